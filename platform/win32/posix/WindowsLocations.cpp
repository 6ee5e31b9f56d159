// The Windows locations with their POSIX defaults, read from an environment
// seen without regard to case, and the environment that programs started
// with raised rights are given.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#include "platform/win32/NameMatch.h"
#include "platform/win32/PathForm.h"
#include "platform/win32/Utf8.h"
#include "platform/win32/WinProcess.h"
#include "platform/win32/WindowsLocations.h"
#include "platform/win32/posix/HostPath.h"
#include "platform/win32/posix/LayerEnvironment.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace win32::detail {

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

constexpr const char* kRegistryFileVariable = "VELK_REGISTRY_FILE";

// The command interpreter as built (a compile definition of the build).
constexpr const char* kBuiltCommandInterpreter = VELK_DEFAULT_COMSPEC;

std::string MachinePath(std::string_view relative)
{
    return std::string(kMachineFolder) + "/" + std::string(relative);
}

// The environment's own value of `name`: the exact name first, then any
// name equal without regard to case. Empty values count as unset.
bool EnvironmentValue(std::wstring_view name, std::wstring& value)
{
    std::string host = WideToHost(name);
    if (host.empty() || host.find('=') != std::string::npos)
        return false;
    if (const char* exact = std::getenv(host.c_str()); exact && *exact) {
        value = HostToWide(exact);
        return true;
    }
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (!equals || equals[1] == '\0')
            continue;
        std::string_view entryName(*entry, static_cast<std::size_t>(equals - *entry));
        if (SameNameIgnoringCase(HostToWide(entryName), name)) {
            value = HostToWide(equals + 1);
            return true;
        }
    }
    return false;
}

// A folder text (Windows form, or a POSIX path) in the canonical form.
std::wstring CanonicalFolder(const std::wstring& text)
{
    if (IsRelativeToCurrentFolder(text))
        return MakeFullPath(text, CurrentFolder()).Text();
    return MakeFullPath(text, L"C:\\").Text();
}

// The home folder of the effective user: HOME, else the password entry.
std::string HomeFolder()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir)
        return found->pw_dir;
    return "/";
}

// One Windows location: its variable, or its default.
std::wstring Location(std::wstring_view name, std::wstring (*fallback)())
{
    std::wstring value;
    if (EnvironmentValue(name, value))
        return CanonicalFolder(value);
    return fallback();
}

struct LocationVariable {
    const wchar_t* name;
    std::wstring (*value)();
    bool isPath;
};

const LocationVariable kLocations[] = {
    {L"SystemRoot", SystemRootFolder, true},
    {L"ComSpec", CommandInterpreter, true},
    {L"PATHEXT", PathExtensions, false},
    {L"USERPROFILE", UserProfileFolder, true},
    {L"PUBLIC", PublicFolder, true},
    {L"APPDATA", AppDataFolder, true},
    {L"ProgramData", ProgramDataFolder, true},
};

// Passed on as they stand when set; names ending in "_" take every
// variable that starts with them.
const char* const kPassedVariables[] = {
    "https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY",
    "no_proxy", "NO_PROXY", "SSL_CERT_FILE", "SSL_CERT_DIR", "CURL_CA_BUNDLE",
    "LANG", "LANGUAGE", "LC_", "DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY",
    "XDG_RUNTIME_DIR", "VELK_WIN32_TRACE",
};

} // namespace

// ---------------------------------------------------------------------------
// The locations
// ---------------------------------------------------------------------------
std::wstring SystemRootFolder()
{
    return Location(L"SystemRoot", [] { return WindowsPathOfHost(MachinePath("Windows")); });
}

std::wstring SystemFolder()
{
    BOOL wow64 = FALSE;
    bool is64Bit = IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
    return SystemRootFolder() + (is64Bit ? L"\\SysWOW64" : L"\\System32");
}

std::wstring ProgramDataFolder()
{
    return Location(L"ProgramData", [] { return WindowsPathOfHost(MachinePath("ProgramData")); });
}

std::wstring PublicFolder()
{
    return Location(L"PUBLIC", [] { return WindowsPathOfHost(MachinePath("Users/Public")); });
}

std::wstring UserProfileFolder()
{
    return Location(L"USERPROFILE", [] { return WindowsPathOfHost(HomeFolder()); });
}

std::wstring AppDataFolder()
{
    return Location(L"APPDATA", [] { return UserProfileFolder() + L"\\AppData\\Roaming"; });
}

std::wstring CommandInterpreter()
{
    return Location(L"ComSpec", [] { return WindowsPathOfHost(kBuiltCommandInterpreter); });
}

std::wstring PathExtensions()
{
    std::wstring value;
    return EnvironmentValue(L"PATHEXT", value) ? value : L".COM;.EXE;.BAT;.CMD";
}

std::wstring RegistryFile()
{
    std::wstring value;
    if (EnvironmentValue(HostToWide(kRegistryFileVariable), value))
        return CanonicalFolder(value);
    return WindowsPathOfHost(MachinePath("registry.reg"));
}

bool LookUpVariable(std::wstring_view name, std::wstring& value)
{
    for (const LocationVariable& location : kLocations) {
        if (SameNameIgnoringCase(name, location.name)) {
            value = location.value();
            return true;
        }
    }
    return EnvironmentValue(name, value);
}

void SetVariable(std::wstring_view name, std::wstring_view value)
{
    // Names of the same letters, collected before the environment changes.
    std::vector<std::string> same;
    for (char** entry = environ; entry && *entry; ++entry) {
        const char* equals = std::strchr(*entry, '=');
        if (!equals)
            continue;
        std::string entryName(*entry, static_cast<std::size_t>(equals - *entry));
        if (SameNameIgnoringCase(HostToWide(entryName), name))
            same.push_back(std::move(entryName));
    }
    for (const std::string& entryName : same)
        unsetenv(entryName.c_str());
    if (!value.empty())
        setenv(WideToHost(name).c_str(), WideToHost(value).c_str(), 1);
}

// ---------------------------------------------------------------------------
// LayerEnvironment, HostPathOf
// ---------------------------------------------------------------------------
std::string HostPathOf(const std::wstring& path)
{
    HostPath resolved = ResolveHostPath(path.c_str());
    return resolved.error == 0 ? resolved.host : WideToHost(path);
}

std::vector<std::string> LayerEnvironment()
{
    std::vector<std::string> settings;
    for (const LocationVariable& location : kLocations) {
        std::wstring value = location.value();
        settings.push_back(WideToHost(location.name) + "=" +
                           (location.isPath ? HostPathOf(value) : WideToHost(value)));
    }
    settings.push_back(std::string(kRegistryFileVariable) + "=" + HostPathOf(RegistryFile()));
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view setting = *entry;
        std::size_t equals = setting.find('=');
        if (equals == std::string_view::npos || equals + 1 == setting.size())
            continue;
        std::string_view name = setting.substr(0, equals);
        for (std::string_view passed : kPassedVariables) {
            bool prefix = passed.back() == '_';
            if (prefix ? name.starts_with(passed) : name == passed) {
                settings.emplace_back(setting);
                break;
            }
        }
    }
    return settings;
}

} // namespace win32::detail
