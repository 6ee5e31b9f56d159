// The one way the layer opens a file.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#include "platform/win32/posix/FileOpen.h"

#include "platform/win32/WinError.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/posix/CallFailure.h"
#include "platform/win32/posix/FileInfo.h"
#include "platform/win32/posix/OpenedEntry.h"

#include <fcntl.h>
#include <sys/file.h>

namespace win32::detail {

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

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
// OpenFile
// ---------------------------------------------------------------------------
UniqueFd OpenFile(const HostPath& path, DWORD access, DWORD shareMode, DWORD disposition,
                  DWORD fileFlags, int extraFlags)
{
    if (path.error != 0)
        return FailWith(path.error, path, UniqueFd{}, "open");
    if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING)
        return FailWith(ERROR_INVALID_PARAMETER, path, UniqueFd{}, "open");
    const Syscalls& sys = Sys();
    const int noFollow = (fileFlags & FILE_FLAG_OPEN_REPARSE_POINT) != 0 ? O_NOFOLLOW : 0;
    const int flags = OpenFlags(access, disposition) | extraFlags | noFollow | kOpenNeverBlocks;
    // A handle for attributes only (access 0) meets no share mode and
    // imposes none, as on Windows.
    const bool queryOnly = (access & (GENERIC_READ | GENERIC_WRITE)) == 0 && !Truncates(disposition);
    const int lock = (shareMode == 0 ? LOCK_EX : LOCK_SH) | LOCK_NB;

    auto openFailed = [&](int error) {
        // The host cannot open a link itself: a link that must not be
        // followed ends the open.
        if (error == ELOOP && noFollow != 0)
            return FailWith(ERROR_STOPPED_ON_SYMLINK, path, UniqueFd{}, "open");
        return FailCall(error, path, UniqueFd{}, "open");
    };

    // Another process may create, remove or replace the file between our
    // steps: each of those starts the open again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // Open what exists; create only what does not (O_EXCL), so that we
        // know which of the two happened.
        UniqueFd fd;
        bool existed = false;
        if (disposition != CREATE_NEW) {
            fd = UniqueFd(RobustOpen(path.host.c_str(), flags));
            if (fd.Valid())
                existed = true;
            else if (errno != ENOENT || !Creates(disposition))
                return openFailed(errno);
        }
        if (!fd.Valid()) {
            fd = UniqueFd(RobustOpen(path.host.c_str(), flags | O_CREAT | O_EXCL,
                                     NewFileMode(path.leaf)));
            if (!fd.Valid()) {
                if (errno == EEXIST && disposition == CREATE_NEW)
                    return FailWith(ERROR_FILE_EXISTS, path, UniqueFd{}, "open");
                if (errno == ENOENT)
                    return FailWith(ERROR_PATH_NOT_FOUND, path, UniqueFd{}, "open");
                if (errno != EEXIST)
                    return openFailed(errno);
                continue;
            }
        }

        // A failure from here on takes back a file that this open made,
        // unless another process holds it by now: then it is theirs.
        auto fail = [&](const char* call) {
            int error = errno;
            fd.Reset();
            if (!existed && error != EWOULDBLOCK)
                sys.unlink(path.host.c_str());
            return FailCall(error, path, UniqueFd{}, call);
        };
        // What the name led to is judged before it is locked, cut or used.
        struct stat info {};
        if (sys.fstat(fd.Get(), &info) != 0)
            return fail("fstat");
        if (DWORD refused = AcceptOpenedEntry(fd.Get(), info)) {
            fd.Reset();
            if (!existed)
                sys.unlink(path.host.c_str());
            return FailWith(refused, path, UniqueFd{}, "open");
        }
        if (existed && (flags & (O_WRONLY | O_RDWR)) != 0 && IsReadOnly(info))
            return FailWith(ERROR_ACCESS_DENIED, path, UniqueFd{}, "open");
        if (!queryOnly) {
            if (RetryOnInterrupt([&] { return sys.flock(fd.Get(), lock); }) != 0)
                return fail("flock");
            switch (NamedBy(fd.Get(), path.host, noFollow == 0)) {
            case NamedFile::Same:
                break;
            case NamedFile::Other:
                continue;
            case NamedFile::Unknown:
                return fail("stat");
            }
        }
        if (existed && Truncates(disposition) &&
            RetryOnInterrupt([&] { return sys.ftruncate(fd.Get(), 0); }) != 0)
            return fail("ftruncate");

        // Windows reports whether CREATE_ALWAYS / OPEN_ALWAYS met a file.
        if (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)
            ::SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
        return fd;
    }
    return FailWith(ERROR_SHARING_VIOLATION, path, UniqueFd{}, "open");
}

} // namespace win32::detail
