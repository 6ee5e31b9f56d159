// The application folder as a boundary.
//
// Whatever the server's lists, the configuration or the folder's own
// contents say, every file the updater writes, creates, moves, deletes or
// starts lies inside the application folder, bears a plain file name, and is
// reached without passing a symbolic link below the folder (the folder itself
// may be reached through links). Every writer asks these functions.
#pragma once

#include "platform/afx/afx.h"

// The absolute Windows form of path ("." and "..", doubled and "/"
// separators resolved), whole whatever its length; path itself when the
// platform cannot make one.
CString CanonicalPath(const CString& path);

// One name without any folder, as Windows allows it:
//     Driver.msi, a b.txt => yes
//     "", ".", "..", Sub\a.msi, ..\Velk.exe, a/b, C:a.msi, "a\0b", *.dll => no
bool IsPlainFileName(const CString& name);

// Whether the entry at path is itself a symbolic link (never followed).
bool IsSymbolicLink(const CString& path);

// Throws CFileException* (accessDenied, ERROR_STOPPED_ON_SYMLINK, path) when
// the entry at path is a symbolic link: a file that is written in place (the
// log, "Restart.bat") must be a file of its own folder.
void ThrowIfSymbolicLink(const CString& path);

// 0 when path may be touched as a file below folder; otherwise the Windows
// code that says why:
//   ERROR_INVALID_NAME        what path adds to folder is not a relative
//                             path ("C:\App" + "\x", "C:\x", a NUL, a ":")
//   ERROR_BAD_PATHNAME        resolved, path does not lie strictly below
//                             folder ("C:\App\..\x", "C:\App")
//   ERROR_STOPPED_ON_SYMLINK  a component below folder is a symbolic link,
//                             the last one included
DWORD CheckPathInFolder(const CString& path, const CString& folder);

// CheckPathInFolder gives 0.
bool IsInsideFolder(const CString& path, const CString& folder);
