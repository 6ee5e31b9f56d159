// Environment variables as a Windows program sees them.
//
// Names are found without regard to case (an exact match first); an empty
// value counts as unset, as Windows keeps no empty variable. The Windows
// locations (SystemRoot, ComSpec, PATHEXT, USERPROFILE, PUBLIC, APPDATA,
// ProgramData) always have a value: their POSIX default when unset, see
// WindowsLocations.h, and folders in the canonical Windows form.
#pragma once

#include "platform/win32/WinTypes.h"

// Buffer protocol: `size` in WCHARs. When the value and its terminator
// fit, returns its length without the terminator; otherwise (a null buffer
// too) returns the size needed, terminator included, and leaves the buffer
// untouched. An unknown name: 0 and ERROR_ENVVAR_NOT_FOUND.
DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);

// Sets variable `name` to `value` for this process and the programs it
// starts: a variable of that name in another letter case is replaced. A null
// or empty value removes it (removing a variable that is not set succeeds).
// A null or empty name, or one holding "=": FALSE and
// ERROR_INVALID_PARAMETER.
BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value);

// Replaces each %NAME% by the variable's value; a name that is unknown (or
// empty, "%%") stays as written, its first "%" taken literally and the scan
// going on after it:
//     %SystemRoot%\x       => C:\var\lib\velk\Windows\x
//     %NOPE%\x             => %NOPE%\x
//     %%systemroot%%       => %C:\var\lib\velk\Windows%
// Returns the size of the result in WCHARs, terminator included. When the
// buffer is too small (or null), returns that size and leaves the buffer
// untouched. A null source: 0 and ERROR_INVALID_PARAMETER.
DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size);
