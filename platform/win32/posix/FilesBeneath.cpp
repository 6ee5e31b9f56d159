// Files and folders below an open folder handle: every call resolves its
// path below the root and acts on the folder so reached, relative to it.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#include "platform/win32/WinError.h"
#include "platform/win32/WinFileBeneath.h"
#include "platform/win32/posix/BeneathPath.h"
#include "platform/win32/posix/CallFailure.h"
#include "platform/win32/posix/FileInfo.h"
#include "platform/win32/posix/FileObject.h"
#include "platform/win32/posix/OpenedEntry.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>

#include <memory>

using namespace win32::detail;

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

// Attempts of a call that another process keeps changing under it.
constexpr int kAttempts = 8;

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Neither a regular file nor a folder: a FIFO, a socket or a device, which
// an open could wait on or read without end.
bool IsSpecial(const struct stat& info)
{
    return !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode);
}

// The path resolved below `root`; a bad root handle fails the path with
// ERROR_INVALID_HANDLE, a file's with ERROR_DIRECTORY.
BeneathPath Resolve(HANDLE root, LPCWSTR name)
{
    FileObject* folder = HandleAs<FileObject>(root);
    BeneathPath path;
    if (folder == nullptr) {
        path.error = ERROR_INVALID_HANDLE;
        return path;
    }
    struct stat info {};
    if (Sys().fstat(folder->Fd(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        path.host = folder->Host();
        path.error = ERROR_DIRECTORY;
        return path;
    }
    return ResolveBeneath(folder->Fd(), folder->Host(), name);
}

// Whether `name` in the folder `dir` still names the file open on `fd`
// (not following a link).
NamedFile NamedAt(int fd, int dir, const std::string& name)
{
    const Syscalls& sys = Sys();
    struct stat open {};
    if (sys.fstat(fd, &open) != 0)
        return NamedFile::Unknown;
    if (open.st_nlink == 0)
        return NamedFile::Other;
    struct stat named {};
    if (sys.fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? NamedFile::Other : NamedFile::Unknown;
    return SameFile(named, open) ? NamedFile::Same : NamedFile::Other;
}

// LockForReplace (FileInfo.h) for the file `name` in the folder `dir`:
// invalid with errno EWOULDBLOCK when another handle holds it or the name
// came to name another file, ELOOP when it is a link.
UniqueFd LockAt(int dir, const std::string& name)
{
    UniqueFd fd(RobustOpenAt(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.Valid())
        return fd;
    int error = 0;
    if (RetryOnInterrupt([&] { return Sys().flock(fd.Get(), LOCK_EX | LOCK_NB); }) != 0) {
        error = errno;
    } else {
        switch (NamedAt(fd.Get(), dir, name)) {
        case NamedFile::Same: return fd;
        case NamedFile::Other: error = EWOULDBLOCK; break;
        case NamedFile::Unknown: error = errno; break;
        }
    }
    fd.Reset();
    errno = error;
    return fd;
}

// The file `name` in `dir` is the image of a running process, which cannot
// be replaced.
bool IsRunningProgramAt(int dir, const std::string& name)
{
    UniqueFd probe(RobustOpenAt(dir, name.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW));
    return !probe.Valid() && errno == ETXTBSY;
}

bool Creates(DWORD disposition)
{
    return disposition == CREATE_NEW || disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS;
}

bool Truncates(DWORD disposition)
{
    return disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
}

int OpenFlags(DWORD access, DWORD disposition)
{
    bool reads = (access & GENERIC_READ) != 0;
    bool writes = (access & GENERIC_WRITE) != 0 || Truncates(disposition);
    if (reads && writes)
        return O_RDWR;
    return writes ? O_WRONLY : O_RDONLY;
}

} // namespace

// ---------------------------------------------------------------------------
// OpenFolder (the root handles of CreateFileW)
// ---------------------------------------------------------------------------
namespace win32::detail {

UniqueFd OpenFolder(const HostPath& path)
{
    if (path.error != 0)
        return FailWith(path.error, path, UniqueFd{}, "open");
    UniqueFd fd(RobustOpen(path.host.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK));
    if (!fd.Valid()) {
        if (errno == ENOTDIR)
            return FailWith(ERROR_DIRECTORY, path, UniqueFd{}, "open");
        return FailCall(errno, path, UniqueFd{}, "open");
    }
    return fd;
}

} // namespace win32::detail

// ---------------------------------------------------------------------------
// CreateFileBeneathW
// ---------------------------------------------------------------------------
HANDLE CreateFileBeneathW(HANDLE root, LPCWSTR fileName, DWORD desiredAccess, DWORD shareMode,
                          DWORD creationDisposition)
{
    BeneathPath path = Resolve(root, fileName);
    if (path.error != 0)
        return FailWith(path.error, path.host, INVALID_HANDLE_VALUE, "openat");
    if (creationDisposition < CREATE_NEW || creationDisposition > TRUNCATE_EXISTING)
        return FailWith(ERROR_INVALID_PARAMETER, path.host, INVALID_HANDLE_VALUE, "openat");
    const Syscalls& sys = Sys();
    const int flags =
        OpenFlags(desiredAccess, creationDisposition) | O_NOFOLLOW | kOpenNeverBlocks;
    // A handle for attributes only (access 0) meets no share mode and
    // imposes none, as on Windows.
    const bool queryOnly =
        (desiredAccess & (GENERIC_READ | GENERIC_WRITE)) == 0 && !Truncates(creationDisposition);
    const int lock = (shareMode == 0 ? LOCK_EX : LOCK_SH) | LOCK_NB;

    // Another process may create, remove or replace the file between our
    // steps: each of those starts the open again.
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string host = path.LeafHost();
        if (path.exists) {
            if (S_ISLNK(path.info.st_mode))
                return FailWith(ERROR_STOPPED_ON_SYMLINK, host, INVALID_HANDLE_VALUE, "openat");
            if (creationDisposition == CREATE_NEW)
                return FailWith(ERROR_FILE_EXISTS, host, INVALID_HANDLE_VALUE, "openat");
            if (IsSpecial(path.info))
                return FailWith(ERROR_CANT_ACCESS_FILE, host, INVALID_HANDLE_VALUE, "openat");
        }

        // Open what exists; create only what does not (O_EXCL), so that we
        // know which of the two happened.
        UniqueFd fd;
        bool existed = false;
        std::string name = path.leaf;
        if (path.exists) {
            fd = UniqueFd(RobustOpenAt(path.parent, name.c_str(), flags));
            if (fd.Valid()) {
                existed = true;
            } else if (errno == ENOENT) {
                LookUpLeaf(path, path.givenLeaf); // gone meanwhile
                continue;
            } else {
                // ENXIO: a pipe or socket put in its place meanwhile.
                if (errno == ENXIO)
                    return FailWith(ERROR_CANT_ACCESS_FILE, host, INVALID_HANDLE_VALUE, "openat");
                return FailWith(path.ErrorFor(errno), host, INVALID_HANDLE_VALUE, "openat");
            }
        } else {
            if (!Creates(creationDisposition))
                return FailWith(ERROR_FILE_NOT_FOUND, host, INVALID_HANDLE_VALUE, "openat");
            name = path.givenLeaf;
            fd = UniqueFd(RobustOpenAt(path.parent, name.c_str(), flags | O_CREAT | O_EXCL,
                                       NewFileMode(name)));
            if (!fd.Valid()) {
                if (errno == EEXIST) {
                    LookUpLeaf(path, path.givenLeaf); // made meanwhile
                    continue;
                }
                if (errno == ENOENT) // the folder was removed meanwhile
                    return FailWith(ERROR_PATH_NOT_FOUND, host, INVALID_HANDLE_VALUE, "openat");
                return FailWith(path.ErrorFor(errno), host, INVALID_HANDLE_VALUE, "openat");
            }
        }

        // A failure from here on takes back a file that this open made,
        // unless another process holds it by now: then it is theirs.
        auto fail = [&](const char* call) {
            int error = errno;
            fd.Reset();
            if (!existed && error != EWOULDBLOCK)
                sys.unlinkat(path.parent, name.c_str(), 0);
            return FailWith(path.ErrorFor(error), host, INVALID_HANDLE_VALUE, call);
        };
        struct stat info {};
        if (sys.fstat(fd.Get(), &info) != 0)
            return fail("fstat");
        if (DWORD refused = AcceptOpenedEntry(fd.Get(), info)) {
            fd.Reset();
            if (!existed)
                sys.unlinkat(path.parent, name.c_str(), 0);
            return FailWith(refused, host, INVALID_HANDLE_VALUE, "openat");
        }
        if (existed && (flags & (O_WRONLY | O_RDWR)) != 0 && IsReadOnly(info))
            return FailWith(ERROR_ACCESS_DENIED, host, INVALID_HANDLE_VALUE, "openat");
        if (!queryOnly) {
            if (RetryOnInterrupt([&] { return sys.flock(fd.Get(), lock); }) != 0)
                return fail("flock");
            switch (NamedAt(fd.Get(), path.parent, name)) {
            case NamedFile::Same: break;
            case NamedFile::Other: LookUpLeaf(path, path.givenLeaf); continue;
            case NamedFile::Unknown: return fail("fstatat");
            }
        }
        if (existed && Truncates(creationDisposition) &&
            RetryOnInterrupt([&] { return sys.ftruncate(fd.Get(), 0); }) != 0)
            return fail("ftruncate");

        // Windows reports whether CREATE_ALWAYS / OPEN_ALWAYS met a file.
        if (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS)
            ::SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
        return RegisterHandle(std::make_unique<FileObject>(
            std::move(fd), desiredAccess, path.host == "/" ? "/" + name : path.host + "/" + name));
    }
    return FailWith(ERROR_SHARING_VIOLATION, path.LeafHost(), INVALID_HANDLE_VALUE, "openat");
}

// ---------------------------------------------------------------------------
// GetFileAttributesBeneathW, SetFileAttributesBeneathW
// ---------------------------------------------------------------------------
DWORD GetFileAttributesBeneathW(HANDLE root, LPCWSTR fileName)
{
    BeneathPath path = Resolve(root, fileName);
    if (path.error != 0)
        return FailWith(path.error, path.host, INVALID_FILE_ATTRIBUTES, "fstatat");
    if (!path.exists)
        return FailWith(ERROR_FILE_NOT_FOUND, path.LeafHost(), INVALID_FILE_ATTRIBUTES, "fstatat");
    if (!S_ISLNK(path.info.st_mode))
        return AttributesOf(path.info);
    // The link itself; where it points is only looked at.
    struct stat target {};
    bool toFolder =
        Sys().fstatat(path.parent, path.leaf.c_str(), &target, 0) == 0 && S_ISDIR(target.st_mode);
    return FILE_ATTRIBUTE_REPARSE_POINT |
           (toFolder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE);
}

BOOL SetFileAttributesBeneathW(HANDLE root, LPCWSTR fileName, DWORD attributes)
{
    BeneathPath path = Resolve(root, fileName);
    if (path.error != 0)
        return FailWith(path.error, path.host, FALSE, "fchmod");
    const std::string host = path.LeafHost();
    if (!path.exists)
        return FailWith(ERROR_FILE_NOT_FOUND, host, FALSE, "fchmod");
    if (S_ISLNK(path.info.st_mode))
        return FailWith(ERROR_STOPPED_ON_SYMLINK, host, FALSE, "fchmod");
    // A folder's read-only bit means nothing on Windows: leave its mode.
    if (S_ISDIR(path.info.st_mode))
        return TRUE;
    if (!S_ISREG(path.info.st_mode))
        return FailWith(ERROR_CANT_ACCESS_FILE, host, FALSE, "fchmod");
    // Changed through a descriptor of the file found, never through a name.
    UniqueFd fd(RobustOpenAt(path.parent, path.leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.Valid())
        return FailWith(path.ErrorFor(errno), host, FALSE, "openat");
    struct stat info {};
    if (Sys().fstat(fd.Get(), &info) != 0)
        return FailCall(errno, host, FALSE, "fstat");
    if (!S_ISREG(info.st_mode))
        return FailWith(ERROR_CANT_ACCESS_FILE, host, FALSE, "fchmod");
    mode_t mode = info.st_mode & 07777;
    mode_t wanted = (attributes & FILE_ATTRIBUTE_READONLY) != 0 ? mode & ~S_IWUSR : mode | S_IWUSR;
    if (wanted == mode)
        return TRUE;
    if (info.st_nlink > 1)
        return FailWith(ERROR_ACCESS_DENIED, host, FALSE, "fchmod");
    if (Sys().fchmod(fd.Get(), wanted) != 0)
        return FailCall(errno, host, FALSE, "fchmod");
    return TRUE;
}

// ---------------------------------------------------------------------------
// CreateDirectoryBeneathW, RemoveDirectoryBeneathW
// ---------------------------------------------------------------------------
BOOL CreateDirectoryBeneathW(HANDLE root, LPCWSTR pathName)
{
    BeneathPath path = Resolve(root, pathName);
    if (path.error != 0)
        return FailWith(path.error, path.host, FALSE, "mkdirat");
    if (path.exists)
        return FailWith(ERROR_ALREADY_EXISTS, path.LeafHost(), FALSE, "mkdirat");
    if (Sys().mkdirat(path.parent, path.givenLeaf.c_str(), 0777) != 0) {
        // ENOENT: the folder that should hold it was removed meanwhile.
        DWORD code = errno == ENOENT ? ERROR_PATH_NOT_FOUND : path.ErrorFor(errno);
        return FailWith(code, path.LeafHost(), FALSE, "mkdirat");
    }
    return TRUE;
}

BOOL RemoveDirectoryBeneathW(HANDLE root, LPCWSTR pathName)
{
    BeneathPath path = Resolve(root, pathName);
    if (path.error != 0)
        return FailWith(path.error, path.host, FALSE, "unlinkat");
    const std::string host = path.LeafHost();
    if (!path.exists)
        return FailWith(ERROR_FILE_NOT_FOUND, host, FALSE, "unlinkat");
    const Syscalls& sys = Sys();
    if (S_ISLNK(path.info.st_mode)) {
        // A link to a folder goes itself; what it points to stays untouched.
        struct stat target {};
        if (sys.fstatat(path.parent, path.leaf.c_str(), &target, 0) != 0 ||
            !S_ISDIR(target.st_mode))
            return FailWith(ERROR_DIRECTORY, host, FALSE, "unlinkat");
        if (sys.unlinkat(path.parent, path.leaf.c_str(), 0) != 0)
            return FailCall(errno, host, FALSE, "unlinkat");
        return TRUE;
    }
    if (!S_ISDIR(path.info.st_mode))
        return FailWith(ERROR_DIRECTORY, host, FALSE, "unlinkat");
    if (sys.unlinkat(path.parent, path.leaf.c_str(), AT_REMOVEDIR) != 0) {
        // POSIX allows EEXIST for a folder that is not empty.
        if (errno == EEXIST)
            return FailWith(ERROR_DIR_NOT_EMPTY, host, FALSE, "unlinkat");
        return FailCall(errno, host, FALSE, "unlinkat");
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// DeleteFileBeneathW
// ---------------------------------------------------------------------------
BOOL DeleteFileBeneathW(HANDLE root, LPCWSTR fileName)
{
    BeneathPath path = Resolve(root, fileName);
    if (path.error != 0)
        return FailWith(path.error, path.host, FALSE, "unlinkat");
    const std::string host = path.LeafHost();
    if (!path.exists)
        return FailWith(ERROR_FILE_NOT_FOUND, host, FALSE, "unlinkat");
    if (S_ISDIR(path.info.st_mode))
        return FailWith(ERROR_ACCESS_DENIED, host, FALSE, "unlinkat");
    // A link is removed itself: no check of, and no effect on, its target.
    UniqueFd lock;
    if (S_ISREG(path.info.st_mode)) {
        if (IsReadOnly(path.info))
            return FailWith(ERROR_ACCESS_DENIED, host, FALSE, "unlinkat");
        lock = LockAt(path.parent, path.leaf);
        if (!lock.Valid())
            return FailWith(path.ErrorFor(errno), host, FALSE, "flock");
    }
    if (Sys().unlinkat(path.parent, path.leaf.c_str(), 0) != 0)
        return FailCall(errno, host, FALSE, "unlinkat");
    return TRUE;
}

// ---------------------------------------------------------------------------
// MoveFileBeneathW, ReplaceFileBeneathW
// ---------------------------------------------------------------------------
BOOL MoveFileBeneathW(HANDLE root, LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags)
{
    BeneathPath source = Resolve(root, existingFileName);
    if (source.error != 0)
        return FailWith(source.error, source.host, FALSE, "renameat2");
    BeneathPath target = Resolve(root, newFileName);
    if (target.error != 0)
        return FailWith(target.error, target.host, FALSE, "renameat2");
    if (!source.exists)
        return FailWith(ERROR_FILE_NOT_FOUND, source.LeafHost(), FALSE, "renameat2");
    if (S_ISLNK(source.info.st_mode))
        return FailWith(ERROR_STOPPED_ON_SYMLINK, source.LeafHost(), FALSE, "renameat2");
    const Syscalls& sys = Sys();

    // Moving a file needs it free of every other handle (no delete sharing).
    UniqueFd sourceLock;
    if (S_ISREG(source.info.st_mode)) {
        sourceLock = LockAt(source.parent, source.leaf);
        if (!sourceLock.Valid())
            return FailWith(source.ErrorFor(errno), source.LeafHost(), FALSE, "flock");
    }

    std::string destination = target.givenLeaf;
    unsigned int renameFlags = RENAME_NOREPLACE;
    UniqueFd targetLock;
    if (target.exists) {
        const std::string host = target.LeafHost();
        if (S_ISLNK(target.info.st_mode))
            return FailWith(ERROR_STOPPED_ON_SYMLINK, host, FALSE, "renameat2");
        if (SameFile(source.info, target.info)) {
            // Only the letter case changes: "a.txt" -> "A.TXT".
            if (source.leaf == target.givenLeaf && source.host == target.host)
                return TRUE;
            renameFlags = 0;
        } else {
            if ((flags & MOVEFILE_REPLACE_EXISTING) == 0)
                return FailWith(ERROR_ALREADY_EXISTS, host, FALSE, "renameat2");
            if (S_ISDIR(target.info.st_mode) || S_ISDIR(source.info.st_mode))
                return FailWith(ERROR_ACCESS_DENIED, host, FALSE, "renameat2");
            if (S_ISREG(target.info.st_mode)) {
                if (IsReadOnly(target.info))
                    return FailWith(ERROR_ACCESS_DENIED, host, FALSE, "renameat2");
                targetLock = LockAt(target.parent, target.leaf);
                if (!targetLock.Valid())
                    return FailWith(target.ErrorFor(errno), host, FALSE, "flock");
                // A program that is running cannot be replaced either.
                if (IsRunningProgramAt(target.parent, target.leaf))
                    return FailWith(ERROR_SHARING_VIOLATION, host, FALSE, "openat");
            }
            destination = target.leaf;
            renameFlags = 0;
        }
    }

    int done = sys.renameat2(source.parent, source.leaf.c_str(), target.parent, destination.c_str(),
                             renameFlags);
    if (done != 0 && errno == EINVAL && renameFlags == RENAME_NOREPLACE) {
        // A file system that cannot refuse a replacement itself (NFS, SMB):
        // refused here, as the name is still free a moment before.
        struct stat taken {};
        if (sys.fstatat(target.parent, destination.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0)
            errno = EEXIST;
        else
            done = sys.renameat2(source.parent, source.leaf.c_str(), target.parent,
                                 destination.c_str(), 0);
    }
    if (done == 0)
        return TRUE;
    int error = errno;
    const std::string host =
        target.host == "/" ? "/" + destination : target.host + "/" + destination;
    if (error == EEXIST)
        return FailWith(ERROR_ALREADY_EXISTS, host, FALSE, "renameat2");
    if (error == ENOENT)
        return FailWith(ERROR_PATH_NOT_FOUND, host, FALSE, "renameat2");
    return FailWith(target.ErrorFor(error), host, FALSE, "renameat2");
}

BOOL ReplaceFileBeneathW(HANDLE root, LPCWSTR replacedFileName, LPCWSTR replacementFileName)
{
    BeneathPath replaced = Resolve(root, replacedFileName);
    if (replaced.error != 0)
        return FailWith(replaced.error, replaced.host, FALSE, "renameat2");
    BeneathPath replacement = Resolve(root, replacementFileName);
    if (replacement.error != 0)
        return FailWith(replacement.error, replacement.host, FALSE, "renameat2");
    const Syscalls& sys = Sys();

    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string host = replaced.LeafHost();
        const std::string newHost = replacement.LeafHost();
        if (!replaced.exists)
            return FailWith(ERROR_FILE_NOT_FOUND, host, FALSE, "renameat2");
        if (!replacement.exists)
            return FailWith(ERROR_FILE_NOT_FOUND, newHost, FALSE, "renameat2");
        for (const BeneathPath* file : {&replaced, &replacement}) {
            const std::string fileHost = file->LeafHost();
            if (S_ISLNK(file->info.st_mode))
                return FailWith(ERROR_STOPPED_ON_SYMLINK, fileHost, FALSE, "renameat2");
            if (S_ISDIR(file->info.st_mode))
                return FailWith(ERROR_ACCESS_DENIED, fileHost, FALSE, "renameat2");
            if (!S_ISREG(file->info.st_mode))
                return FailWith(ERROR_CANT_ACCESS_FILE, fileHost, FALSE, "renameat2");
        }
        if (SameFile(replaced.info, replacement.info))
            return FailWith(ERROR_SHARING_VIOLATION, host, FALSE, "renameat2");
        if (IsReadOnly(replaced.info))
            return FailWith(ERROR_ACCESS_DENIED, host, FALSE, "renameat2");

        // Both files are held by us alone from here on.
        UniqueFd newFile = LockAt(replacement.parent, replacement.leaf);
        if (!newFile.Valid())
            return FailWith(replacement.ErrorFor(errno), newHost, FALSE, "flock");
        UniqueFd oldFile = LockAt(replaced.parent, replaced.leaf);
        if (!oldFile.Valid()) {
            if (errno == ENOENT) {
                LookUpLeaf(replaced, replaced.givenLeaf); // gone meanwhile
                continue;
            }
            return FailWith(replaced.ErrorFor(errno), host, FALSE, "flock");
        }
        struct stat old {};
        if (sys.fstat(oldFile.Get(), &old) != 0)
            return FailCall(errno, host, FALSE, "fstat");
        if (!SameFile(old, replaced.info)) {
            replaced.info = old; // replaced meanwhile: judged again
            continue;
        }
        if (IsRunningProgramAt(replaced.parent, replaced.leaf))
            return FailWith(ERROR_SHARING_VIOLATION, host, FALSE, "openat");

        // The replacement takes the owner and the bits of the file it
        // replaces. An owner that we may not give stays ours; the group
        // may still be one of ours.
        if (sys.fchown(newFile.Get(), old.st_uid, old.st_gid) != 0) {
            if (errno != EPERM)
                return FailCall(errno, newHost, FALSE, "fchown");
            sys.fchown(newFile.Get(), static_cast<uid_t>(-1), old.st_gid);
        }
        if (sys.fchmod(newFile.Get(), old.st_mode & 07777) != 0)
            return FailCall(errno, newHost, FALSE, "fchmod");

        if (sys.renameat2(replacement.parent, replacement.leaf.c_str(), replaced.parent,
                          replaced.leaf.c_str(), 0) != 0)
            return FailWith(replaced.ErrorFor(errno), host, FALSE, "renameat2");
        return TRUE;
    }
    return FailWith(ERROR_SHARING_VIOLATION, replaced.LeafHost(), FALSE, "renameat2");
}
