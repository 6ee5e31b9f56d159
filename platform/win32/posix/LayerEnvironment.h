// The environment that programs started by the layer need from it.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace win32::detail {

// The variable that hands a started program its command line (see
// ProgramCommandLine); set for that one start, never inherited further.
inline constexpr std::string_view kCommandLineVariable = "VELK_WIN32_COMMAND_LINE";

// "NAME=value" settings, values in host form, that a program started with
// raised rights must be given, since pkexec starts it with a fresh
// environment: the Windows locations (their effective values, defaults
// included, as host paths), the registry file, and, when set, the proxy and
// CA variables, the locale (LANG, LANGUAGE, LC_*), the display (DISPLAY,
// XAUTHORITY, WAYLAND_DISPLAY, XDG_RUNTIME_DIR) and VELK_WIN32_TRACE.
std::vector<std::string> LayerEnvironment();

// The host path of a Windows or POSIX path text, as the layer resolves it.
std::string HostPathOf(const std::wstring& path);

} // namespace win32::detail
