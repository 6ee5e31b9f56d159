// Current folder, module path, full paths and the shell's path helpers.
//
// Every path the layer hands back is in one Windows form: drive "C:" for
// the POSIX root, "\" separators, no trailing separator (except the root
// "C:\"), "." and ".." resolved, repeated separators collapsed:
//     /home/u/app          => C:\home\u\app
//     C:/home//u/./app/    => C:\home\u\app
// The system compares paths from different calls with lstrcmpiW, so they
// must agree character for character. A host name that holds a character
// Windows names cannot hold is handed back mapped, as WinFile.h says:
//     /tmp/a\b            => C:\tmp\a U+F05C b
#pragma once

#include "platform/win32/WinTypes.h"

// Buffer protocol: `size` in WCHARs. When the folder and its terminator fit,
// returns its length without the terminator; otherwise (a null buffer too)
// returns the size needed, terminator included, and leaves the buffer and
// the last error untouched.
DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer);
// ERROR_DIRECTORY when the path is a file.
BOOL SetCurrentDirectoryW(LPCWSTR pathName);

// The running executable (module null; any other module:
// ERROR_MOD_NOT_FOUND) in the Windows form. Returns the length without the
// terminator; when the buffer is too small, the name is cut to size - 1
// characters and terminated, the result is `size`, and the last error is
// ERROR_INSUFFICIENT_BUFFER (size 0: result 0, nothing written).
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size);

// The absolute Windows form of `fileName` (relative to the current folder),
// on text alone: letter case is kept, nothing needs to exist; another drive
// or a UNC share is made canonical too ("D:\x\..\y" => D:\y). Returns the
// length without the terminator; when the buffer is too small, the size
// needed with the terminator, buffer untouched. *filePart, when asked for,
// points at the last component in the buffer (null for a root or on
// failure). Empty name: 0 and ERROR_INVALID_NAME.
DWORD GetFullPathNameW(LPCWSTR fileName, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart);

// TRUE for an existing file or folder; FALSE otherwise, with the last error
// set (ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND).
BOOL PathFileExistsW(LPCWSTR path);

// Wildcard match of a file name against a pattern of "*" and "?", without
// regard to case. Several specs may be given separated by ";". "*.*"
// matches every name, with or without a dot; "*" too.
BOOL PathMatchSpecW(LPCWSTR file, LPCWSTR pattern);

// Relative path from `from` to `to` into `path` (MAX_PATH characters):
//     from C:\App (dir)  to C:\App\a.dll        => .\a.dll
//     from C:\App (dir)  to C:\App\Sub (dir)    => .\Sub
//     from C:\App (dir)  to C:\App\Sub\ (dir)   => .\Sub\          (trailing "\" kept)
//     from C:\App (dir)  to C:\Other\b.txt      => ..\Other\b.txt
//     from C:\App\Sub (dir) to C:\App (dir)  => ..
//     from C:\App (dir)  to C:\App              => .
// A `from` without FILE_ATTRIBUTE_DIRECTORY is a file: its folder counts.
// `to` is taken as written (attrTo is not needed). On text alone:
// components compared without regard to case, "\" and "/" both separate,
// "." and ".." are names. FALSE, with `path` empty, when the two share no
// root (another drive or share, a relative path against an absolute one;
// "\" alone or nothing is no common root) or the result does not fit.
BOOL PathRelativePathToW(LPWSTR path, LPCWSTR from, DWORD attrFrom, LPCWSTR to, DWORD attrTo);

// In place: removes the last "." and what follows it in the last path
// component ("\" or "/" separate); nothing when that component has no ".".
void PathRemoveExtensionW(LPWSTR path);
// In place: removes the last component and its separator, keeping a root
// ("C:\a" => "C:\", "C:\a\b\" => "C:\a\b", "a" => ""); TRUE when something
// was removed.
BOOL PathRemoveFileSpecW(LPWSTR path);
