// The Windows locations of this machine, from the variables Windows uses.
//
// Each is read from the environment at every call (names without regard to
// case, as Windows names are); an unset or empty variable has the POSIX
// default below. Folders come back in the canonical Windows form, also when
// the variable holds a POSIX path ("/srv/win" => C:\srv\win).
//
//   variable      default
//   SystemRoot    /var/lib/velk/Windows
//   ProgramData   /var/lib/velk/ProgramData
//   PUBLIC        /var/lib/velk/Users/Public
//   USERPROFILE   $HOME (else the home folder of the effective user)
//   APPDATA       %USERPROFILE%\AppData\Roaming
//   ComSpec       the command interpreter of platform/cmd as built: "cmd" in
//                 the top folder of the build output, beside the program
//   PATHEXT       .COM;.EXE;.BAT;.CMD
//
// /var/lib/velk stands for the machine's Windows installation. The machine
// registry is the file named by VELK_REGISTRY_FILE, by default
// /var/lib/velk/registry.reg (WinRegistry.h). GetEnvironmentVariableW and
// ExpandEnvironmentStringsW see these variables with the same values.
#pragma once

#include <string>
#include <string_view>

namespace win32::detail {

// The folder that stands for the Windows installation's data: "/var/lib/velk".
inline constexpr std::string_view kMachineFolder = "/var/lib/velk";

std::wstring SystemRootFolder();
// The system folder of this 32-bit program: %SystemRoot%\SysWOW64 on a
// 64-bit kernel (as WOW64 redirects System32), %SystemRoot%\System32 on a
// 32-bit one.
std::wstring SystemFolder();
std::wstring ProgramDataFolder();
std::wstring PublicFolder();
std::wstring UserProfileFolder();
std::wstring AppDataFolder();
// The command interpreter (a path, in the Windows form).
std::wstring CommandInterpreter();
// PATHEXT as written: ".COM;.EXE;.BAT;.CMD".
std::wstring PathExtensions();
// The machine registry's file (Windows form).
std::wstring RegistryFile();

// The value of variable `name` as the programs of this layer see it: the
// environment's (found without regard to case; an exact match first), or
// for the variables above, their location. False when it has none.
bool LookUpVariable(std::wstring_view name, std::wstring& value);

// Sets the environment's variable `name` (a valid name) to `value`; every
// variable of that name in another letter case goes. An empty value removes
// it.
void SetVariable(std::wstring_view name, std::wstring_view value);

} // namespace win32::detail
