// Copying and moving files.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#include "platform/win32/WinError.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/posix/CallFailure.h"
#include "platform/win32/posix/FileInfo.h"
#include "platform/win32/posix/OpenedEntry.h"

#include <fcntl.h>
#include <sys/file.h>

#include <vector>

using namespace win32::detail;

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when the file is the image of a running process: the system then
// refuses to open it for writing (ETXTBSY).
bool IsRunningProgram(const std::string& host)
{
    UniqueFd probe(RobustOpen(host.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW));
    return !probe.Valid() && errno == ETXTBSY;
}

// Copies the bytes of `in` to `out`; false with errno set.
bool CopyBytes(int in, int out)
{
    const Syscalls& sys = Sys();
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        ssize_t count = RetryOnInterrupt([&] { return sys.read(in, buffer.data(), buffer.size()); });
        if (count < 0)
            return false;
        if (count == 0)
            return true;
        for (ssize_t done = 0; done < count;) {
            ssize_t wrote = RetryOnInterrupt(
                [&] { return sys.write(out, buffer.data() + done, static_cast<size_t>(count - done)); });
            if (wrote <= 0) {
                if (wrote == 0)
                    errno = ENOSPC;
                return false;
            }
            done += wrote;
        }
    }
}

// CopyFileW on resolved paths.
BOOL CopyResolved(const HostPath& source, const HostPath& target, bool failIfExists)
{
    if (source.error != 0)
        return FailWith(source.error, source, FALSE, "open");
    if (target.error != 0)
        return FailWith(target.error, target, FALSE, "open");
    const Syscalls& sys = Sys();

    // The source is read under a shared lock: a file held exclusively
    // cannot be copied.
    UniqueFd in(RobustOpen(source.host.c_str(), O_RDONLY | kOpenNeverBlocks));
    if (!in.Valid())
        return FailCall(errno, source, FALSE, "open");
    struct stat from {};
    if (sys.fstat(in.Get(), &from) != 0)
        return FailCall(errno, source, FALSE, "fstat");
    if (DWORD refused = AcceptOpenedEntry(in.Get(), from))
        return FailWith(refused, source, FALSE, "open");
    if (RetryOnInterrupt([&] { return sys.flock(in.Get(), LOCK_SH | LOCK_NB); }) != 0)
        return FailCall(errno, source, FALSE, "flock");

    // The target: refused when it must not be replaced, else opened,
    // locked, and only then cut.
    struct stat to {};
    bool existed = sys.stat(target.host.c_str(), &to) == 0;
    if (existed) {
        if (failIfExists)
            return FailWith(ERROR_FILE_EXISTS, target, FALSE, "open");
        if (S_ISDIR(to.st_mode))
            return FailWith(ERROR_ACCESS_DENIED, target, FALSE, "open");
        if (SameFile(from, to))
            return FailWith(ERROR_SHARING_VIOLATION, target, FALSE, "open");
        if (IsReadOnly(to))
            return FailWith(ERROR_ACCESS_DENIED, target, FALSE, "open");
    }
    UniqueFd out(existed ? RobustOpen(target.host.c_str(), O_WRONLY | kOpenNeverBlocks)
                         : RobustOpen(target.host.c_str(), O_WRONLY | O_CREAT | O_EXCL,
                                      NewFileMode(target.leaf)));
    if (!out.Valid()) {
        if (errno == EEXIST)
            return FailWith(failIfExists ? ERROR_FILE_EXISTS : ERROR_SHARING_VIOLATION, target,
                            FALSE, "open");
        if (errno == ENOENT && !existed)
            return FailWith(ERROR_PATH_NOT_FOUND, target, FALSE, "open");
        return FailCall(errno, target, FALSE, "open");
    }
    // From here on a failure removes the target: a file made by this copy,
    // or one that is already cut. A target held by another handle stays,
    // also one that this copy made and another process locked first.
    auto fail = [&](const char* call, bool remove = true) {
        int error = errno;
        out.Reset();
        if (remove)
            sys.unlink(target.host.c_str());
        return FailCall(error, target, FALSE, call);
    };
    struct stat opened {};
    if (sys.fstat(out.Get(), &opened) != 0)
        return fail("fstat", !existed);
    if (DWORD refused = AcceptOpenedEntry(out.Get(), opened)) {
        out.Reset();
        if (!existed)
            sys.unlink(target.host.c_str());
        return FailWith(refused, target, FALSE, "open");
    }
    if (RetryOnInterrupt([&] { return sys.flock(out.Get(), LOCK_EX | LOCK_NB); }) != 0)
        return fail("flock", !existed && errno != EWOULDBLOCK);
    switch (NamedBy(out.Get(), target.host)) {
    case NamedFile::Same:
        break;
    case NamedFile::Other:
        // Removed or replaced since our open: the name is someone else's.
        errno = EWOULDBLOCK;
        return fail("flock", false);
    case NamedFile::Unknown:
        return fail("stat", !existed);
    }
    if (existed && RetryOnInterrupt([&] { return sys.ftruncate(out.Get(), 0); }) != 0)
        return fail("ftruncate");
    if (!CopyBytes(in.Get(), out.Get()))
        return fail("write");
    // Attributes (read-only included) and the last-write time go along.
    if (sys.fchmod(out.Get(), from.st_mode & 07777) != 0)
        return fail("fchmod");
    const struct timespec times[2] = {{0, UTIME_OMIT}, from.st_mtim};
    if (sys.futimens(out.Get(), times) != 0)
        return fail("futimens");
    if (out.Reset() != 0)
        return fail("close");
    return TRUE;
}

} // namespace

// ---------------------------------------------------------------------------
// CopyFileW
// ---------------------------------------------------------------------------
BOOL CopyFileW(LPCWSTR existingFileName, LPCWSTR newFileName, BOOL failIfExists)
{
    return CopyResolved(ResolveHostPath(existingFileName), ResolveHostPath(newFileName),
                        failIfExists != FALSE);
}

// ---------------------------------------------------------------------------
// MoveFileExW
// ---------------------------------------------------------------------------
BOOL MoveFileExW(LPCWSTR existingFileName, LPCWSTR newFileName, DWORD flags)
{
    HostPath source = ResolveHostPath(existingFileName);
    HostPath target = ResolveHostPath(newFileName);
    if (source.error != 0)
        return FailWith(source.error, source, FALSE, "rename");
    if (target.error != 0)
        return FailWith(target.error, target, FALSE, "rename");
    const Syscalls& sys = Sys();

    struct stat from {};
    if (sys.lstat(source.host.c_str(), &from) != 0)
        return FailCall(errno, source, FALSE, "lstat");
    // Moving a file needs it free of every other handle (no delete sharing).
    UniqueFd sourceLock;
    if (S_ISREG(from.st_mode)) {
        sourceLock = LockForReplace(source.host);
        if (!sourceLock.Valid())
            return FailCall(errno, source, FALSE, "flock");
    }

    std::string destination = target.host;
    UniqueFd targetLock;
    struct stat to {};
    if (sys.lstat(target.host.c_str(), &to) == 0) {
        if (SameFile(from, to)) {
            // Only the letter case changes: "a.txt" -> "A.TXT".
            destination = target.parent == "/" ? "/" + target.givenLeaf
                                               : target.parent + "/" + target.givenLeaf;
            if (destination == source.host)
                return TRUE;
        } else {
            if ((flags & MOVEFILE_REPLACE_EXISTING) == 0)
                return FailWith(ERROR_ALREADY_EXISTS, target, FALSE, "rename");
            if (S_ISDIR(to.st_mode) || S_ISDIR(from.st_mode))
                return FailWith(ERROR_ACCESS_DENIED, target, FALSE, "rename");
            if (S_ISREG(to.st_mode)) {
                if (IsReadOnly(to))
                    return FailWith(ERROR_ACCESS_DENIED, target, FALSE, "rename");
                targetLock = LockForReplace(target.host);
                if (!targetLock.Valid())
                    return FailCall(errno, target, FALSE, "flock");
                // A program that is running cannot be replaced either.
                if (IsRunningProgram(target.host))
                    return FailWith(ERROR_SHARING_VIOLATION, target, FALSE, "open");
            }
        }
    }

    if (sys.rename(source.host.c_str(), destination.c_str()) == 0)
        return TRUE;
    int error = errno;
    if (error == ENOENT)
        return FailWith(ERROR_PATH_NOT_FOUND, target, FALSE, "rename");
    if (error != EXDEV || (flags & MOVEFILE_COPY_ALLOWED) == 0 || !S_ISREG(from.st_mode))
        return FailCall(error, target, FALSE, "rename");

    // Another file system: copy, then remove the source.
    sourceLock.Reset();
    targetLock.Reset();
    if (!CopyResolved(source, target, (flags & MOVEFILE_REPLACE_EXISTING) == 0))
        return FALSE;
    if (sys.unlink(source.host.c_str()) != 0)
        return FailCall(errno, source, FALSE, "unlink");
    return TRUE;
}
