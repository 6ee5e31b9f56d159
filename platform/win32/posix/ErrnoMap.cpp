// errno to Windows error codes, one line per errno value.
#include "platform/win32/posix/ErrnoMap.h"

#include "platform/win32/WinError.h"

#include <cerrno>

namespace win32::detail {

DWORD ErrorFromErrno(int error)
{
    switch (error) {
    case 0: return ERROR_SUCCESS;
    case E2BIG: return ERROR_INVALID_PARAMETER;
    case EACCES: return ERROR_ACCESS_DENIED;
    case EAGAIN: return ERROR_SHARING_VIOLATION; // also EWOULDBLOCK: flock(LOCK_NB) refused
    case EBADF: return ERROR_INVALID_HANDLE;
    case EBUSY: return ERROR_BUSY;
    case EDQUOT: return ERROR_DISK_FULL;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case EFBIG: return ERROR_DISK_FULL;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case EIO: return ERROR_GEN_FAILURE;
    case EISDIR: return ERROR_ACCESS_DENIED;
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    case EMFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC: return ERROR_DISK_FULL;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case ENOTSUP: return ERROR_NOT_SUPPORTED;
    case ENXIO: return ERROR_CANT_ACCESS_FILE; // open(): a socket, a FIFO nobody reads
    case EPERM: return ERROR_ACCESS_DENIED;
    case EROFS: return ERROR_WRITE_PROTECT;
    case ESPIPE: return ERROR_SEEK;
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    default: return ERROR_GEN_FAILURE;
    }
}

} // namespace win32::detail
