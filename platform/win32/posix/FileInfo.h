// What the host knows about a file, in Windows terms, and the checks that
// every replacing or removing call makes first.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#pragma once

#include "platform/win32/WinFile.h"
#include "platform/win32/posix/UniqueFd.h"

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace win32::detail {

// DIRECTORY for a folder, ARCHIVE for anything else, plus READONLY when the
// owner's write bit is absent.
DWORD AttributesOf(const struct stat& info);

bool IsReadOnly(const struct stat& info);

// 100-ns intervals since 1601-01-01 UTC.
FILETIME FileTimeOf(const struct timespec& time);

// Mode for a new file named `name` (umask applies on top): 0777 for
// ".exe", ".com", ".bat", ".cmd" (any case), 0666 otherwise.
mode_t NewFileMode(std::string_view name);

// Whether `host` still names the file open on `fd`. A lock is taken after
// the open, so another process may remove or replace the file in between: a
// lock on a file that the path no longer names protects nothing.
// `followLink` false looks at a link itself. Unknown when a call failed,
// with errno set.
enum class NamedFile { Same, Other, Unknown };
NamedFile NamedBy(int fd, const std::string& host, bool followLink = true);

// Opens the regular file `host` (not following a link) and takes an
// exclusive lock without waiting, so that nobody else holds the file while
// it is replaced or removed; the lock lasts as long as the descriptor.
// Invalid with errno EWOULDBLOCK when another handle holds a lock on it, or
// when the file was removed or replaced before the lock was taken.
UniqueFd LockForReplace(const std::string& host);

} // namespace win32::detail
