// The rule for what an open met.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#include "platform/win32/posix/OpenedEntry.h"

#include "platform/win32/WinError.h"
#include "platform/win32/posix/ErrnoMap.h"
#include "platform/win32/posix/Syscalls.h"

namespace win32::detail {

DWORD AcceptOpenedEntry(int fd, const struct stat& info)
{
    if (S_ISDIR(info.st_mode))
        return ERROR_ACCESS_DENIED;
    if (!S_ISREG(info.st_mode))
        return ERROR_CANT_ACCESS_FILE;
    const Syscalls& sys = Sys();
    const int flags = sys.fcntl(fd, F_GETFL, 0);
    if (flags < 0 || sys.fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return ErrorFromErrno(errno);
    return ERROR_SUCCESS;
}

} // namespace win32::detail
