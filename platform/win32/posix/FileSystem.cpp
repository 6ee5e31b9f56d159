// Attributes, folders and deletion: the calls that work on a path.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#include "platform/win32/WinError.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/posix/CallFailure.h"
#include "platform/win32/posix/FileInfo.h"

using namespace win32::detail;

// ---------------------------------------------------------------------------
// GetFileAttributesW, SetFileAttributesW
// ---------------------------------------------------------------------------
DWORD GetFileAttributesW(LPCWSTR fileName)
{
    HostPath path = ResolveHostPath(fileName);
    if (path.error != 0)
        return FailWith(path.error, path, INVALID_FILE_ATTRIBUTES, "stat");
    struct stat info {};
    if (Sys().stat(path.host.c_str(), &info) != 0)
        return FailCall(errno, path, INVALID_FILE_ATTRIBUTES, "stat");
    return AttributesOf(info);
}

BOOL SetFileAttributesW(LPCWSTR fileName, DWORD attributes)
{
    HostPath path = ResolveHostPath(fileName);
    if (path.error != 0)
        return FailWith(path.error, path, FALSE, "chmod");
    struct stat info {};
    if (Sys().stat(path.host.c_str(), &info) != 0)
        return FailCall(errno, path, FALSE, "stat");
    // A folder's read-only bit means nothing on Windows: leave its mode.
    if (S_ISDIR(info.st_mode))
        return TRUE;
    mode_t mode = info.st_mode & 07777;
    mode_t wanted = (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? mode & ~S_IWUSR : mode | S_IWUSR;
    if (wanted != mode && Sys().chmod(path.host.c_str(), wanted) != 0)
        return FailCall(errno, path, FALSE, "chmod");
    return TRUE;
}

// ---------------------------------------------------------------------------
// CreateDirectoryW, RemoveDirectoryW
// ---------------------------------------------------------------------------
BOOL CreateDirectoryW(LPCWSTR pathName, LPSECURITY_ATTRIBUTES /*securityAttributes*/)
{
    HostPath path = ResolveHostPath(pathName);
    if (path.error != 0)
        return FailWith(path.error, path, FALSE, "mkdir");
    if (Sys().mkdir(path.host.c_str(), 0777) != 0) {
        // ENOENT: the folder that should hold it is missing.
        if (errno == ENOENT)
            return FailWith(ERROR_PATH_NOT_FOUND, path, FALSE, "mkdir");
        return FailCall(errno, path, FALSE, "mkdir");
    }
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR pathName)
{
    HostPath path = ResolveHostPath(pathName);
    if (path.error != 0)
        return FailWith(path.error, path, FALSE, "rmdir");
    const Syscalls& sys = Sys();
    struct stat info {};
    if (sys.lstat(path.host.c_str(), &info) != 0)
        return FailCall(errno, path, FALSE, "lstat");
    if (S_ISLNK(info.st_mode)) {
        // A link to a folder goes itself; what it points to stays untouched.
        struct stat target {};
        if (sys.stat(path.host.c_str(), &target) != 0 || !S_ISDIR(target.st_mode))
            return FailWith(ERROR_DIRECTORY, path, FALSE, "rmdir");
        if (sys.unlink(path.host.c_str()) != 0)
            return FailCall(errno, path, FALSE, "unlink");
        return TRUE;
    }
    if (!S_ISDIR(info.st_mode))
        return FailWith(ERROR_DIRECTORY, path, FALSE, "rmdir");
    if (sys.rmdir(path.host.c_str()) != 0) {
        // POSIX allows EEXIST for a folder that is not empty.
        if (errno == EEXIST)
            return FailWith(ERROR_DIR_NOT_EMPTY, path, FALSE, "rmdir");
        return FailCall(errno, path, FALSE, "rmdir");
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// DeleteFileW
// ---------------------------------------------------------------------------
BOOL DeleteFileW(LPCWSTR fileName)
{
    HostPath path = ResolveHostPath(fileName);
    if (path.error != 0)
        return FailWith(path.error, path, FALSE, "unlink");
    const Syscalls& sys = Sys();
    struct stat info {};
    if (sys.lstat(path.host.c_str(), &info) != 0)
        return FailCall(errno, path, FALSE, "lstat");
    if (S_ISDIR(info.st_mode))
        return FailWith(ERROR_ACCESS_DENIED, path, FALSE, "unlink");
    // A link is removed itself: no check of, and no effect on, its target.
    UniqueFd lock;
    if (S_ISREG(info.st_mode)) {
        if (IsReadOnly(info))
            return FailWith(ERROR_ACCESS_DENIED, path, FALSE, "unlink");
        lock = LockForReplace(path.host);
        if (!lock.Valid())
            return FailCall(errno, path, FALSE, "flock");
    }
    if (sys.unlink(path.host.c_str()) != 0)
        return FailCall(errno, path, FALSE, "unlink");
    return TRUE;
}
