// The one way the layer opens a file, shared by CreateFileW and fopen_s.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#pragma once

#include "platform/win32/WinTypes.h"
#include "platform/win32/posix/HostPath.h"
#include "platform/win32/posix/UniqueFd.h"

namespace win32::detail {

// Opens `path` as CreateFileW does for a file (access GENERIC_READ /
// GENERIC_WRITE, share mode, creation disposition, and
// FILE_FLAG_OPEN_REPARSE_POINT of `fileFlags`); `extraFlags` are added to
// open()'s flags (O_APPEND for fopen_s). The open never blocks, and what it
// meets is judged by AcceptOpenedEntry (OpenedEntry.h) before anything else
// is done with it. An existing file is opened first and locked, and only
// then truncated, so a file held by another handle is never cut. A file that
// another process locked first, even one that this open made, is left to it:
// the open fails with a sharing violation. Invalid on failure, with the last
// error set.
UniqueFd OpenFile(const HostPath& path, DWORD access, DWORD shareMode, DWORD disposition,
                  DWORD fileFlags = 0, int extraFlags = 0);

} // namespace win32::detail
