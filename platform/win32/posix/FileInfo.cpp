// File attributes, times, modes of new files, and the replace lock.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#include "platform/win32/posix/FileInfo.h"

#include "platform/win32/NameMatch.h"

#include <fcntl.h>
#include <sys/file.h>

namespace win32::detail {

DWORD AttributesOf(const struct stat& info)
{
    DWORD attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE;
    if (IsReadOnly(info))
        attributes |= FILE_ATTRIBUTE_READONLY;
    return attributes;
}

bool IsReadOnly(const struct stat& info)
{
    return (info.st_mode & S_IWUSR) == 0;
}

FILETIME FileTimeOf(const struct timespec& time)
{
    constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;
    std::int64_t ticks = (static_cast<std::int64_t>(time.tv_sec) + kSecondsFrom1601To1970) * 10000000 +
                         time.tv_nsec / 100;
    auto value = static_cast<std::uint64_t>(ticks);
    return FILETIME{static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32)};
}

mode_t NewFileMode(std::string_view name)
{
    std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        std::wstring extension(name.begin() + static_cast<std::ptrdiff_t>(dot), name.end());
        for (const wchar_t* executable : {L".exe", L".com", L".bat", L".cmd"}) {
            if (SameNameIgnoringCase(extension, executable))
                return 0777;
        }
    }
    return 0666;
}

NamedFile NamedBy(int fd, const std::string& host, bool followLink)
{
    const Syscalls& sys = Sys();
    struct stat open {};
    if (sys.fstat(fd, &open) != 0)
        return NamedFile::Unknown;
    if (open.st_nlink == 0)
        return NamedFile::Other;
    struct stat named {};
    if ((followLink ? sys.stat(host.c_str(), &named) : sys.lstat(host.c_str(), &named)) != 0)
        return errno == ENOENT ? NamedFile::Other : NamedFile::Unknown;
    return named.st_dev == open.st_dev && named.st_ino == open.st_ino ? NamedFile::Same
                                                                        : NamedFile::Other;
}

UniqueFd LockForReplace(const std::string& host)
{
    UniqueFd fd(RobustOpen(host.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK));
    if (!fd.Valid())
        return fd;
    if (RetryOnInterrupt([&] { return Sys().flock(fd.Get(), LOCK_EX | LOCK_NB); }) != 0) {
        int error = errno;
        fd.Reset();
        errno = error;
        return fd;
    }
    switch (NamedBy(fd.Get(), host, false)) {
    case NamedFile::Same:
        break;
    case NamedFile::Other:
        // Replaced since the open: the file now there belongs to someone else.
        fd.Reset();
        errno = EWOULDBLOCK;
        break;
    case NamedFile::Unknown: {
        int error = errno;
        fd.Reset();
        errno = error;
        break;
    }
    }
    return fd;
}

} // namespace win32::detail
