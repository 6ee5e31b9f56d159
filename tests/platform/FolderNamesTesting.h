// Helpers of the folder-name lookup's tests: large folders made on the host,
// and stand-ins for the calls the lookup makes (its folder reads counted,
// the file-system type it is told, the change reports it receives).
#pragma once

#include "platform/win32/posix/FolderNames.h"
#include "platform/win32/posix/Syscalls.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>

namespace velk::test {

// `count` empty files "<prefix>0.dat", "<prefix>1.dat", ... in `folder`
// (made when missing).
inline void MakeHostFiles(const std::filesystem::path& folder, int count,
                          const std::string& prefix = "f")
{
    std::filesystem::create_directories(folder);
    for (int i = 0; i < count; ++i) {
        const std::string path = (folder / (prefix + std::to_string(i) + ".dat")).string();
        const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0)
            ::close(fd);
    }
}

// What the stand-ins do; the test sets it (stand-ins are plain functions).
enum class QueueReads { Host, Overflow, Nothing };

struct LookupStandIns {
    static inline std::atomic<int> folderReads{0};
    static inline std::atomic<unsigned long> fileSystemType{0}; // 0: the host's answer
    static inline std::atomic<QueueReads> queueReads{QueueReads::Host};
    static inline std::atomic<ino_t> removedFolder{0}; // told to have no link left
};

// True when `fd` is an inotify queue.
inline bool IsChangeQueue(int fd)
{
    char target[64] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    return ::readlink(link.c_str(), target, sizeof target - 1) > 0 &&
           std::strcmp(target, "anon_inode:inotify") == 0;
}

// Puts the stand-ins in place while it lives: every folder read is
// counted; fstat tells of `removedFolder` that no link is left; fstatfs answers `fileSystemType`
// when set; a read of the change queue gives what `queueReads` says: the host's reports, an
// overflow in place of them (as the kernel reports lost changes), or nothing (the changes go
// unreported).
class ScopedLookupStandIns {
public:
    ScopedLookupStandIns()
    {
        using win32::detail::ScopedSyscallStandIns;
        LookupStandIns::folderReads = 0;
        LookupStandIns::fileSystemType = 0;
        LookupStandIns::queueReads = QueueReads::Host;
        LookupStandIns::removedFolder = 0;
        m_standIns.Table().fstat = [](int fd, struct stat* info) {
            const int result = ScopedSyscallStandIns::Host().fstat(fd, info);
            if (result == 0 && info->st_ino == LookupStandIns::removedFolder)
                info->st_nlink = 0;
            return result;
        };
        m_standIns.Table().opendir = [](const char* path) {
            ++LookupStandIns::folderReads;
            return ScopedSyscallStandIns::Host().opendir(path);
        };
        m_standIns.Table().fstatfs = [](int fd, struct statfs* info) {
            const int result = ScopedSyscallStandIns::Host().fstatfs(fd, info);
            if (result == 0 && LookupStandIns::fileSystemType != 0)
                info->f_type =
                    static_cast<decltype(info->f_type)>(LookupStandIns::fileSystemType.load());
            return result;
        };
        m_standIns.Table().read = [](int fd, void* buffer, size_t count) -> ssize_t {
            const QueueReads mode = LookupStandIns::queueReads;
            if (mode == QueueReads::Host || !IsChangeQueue(fd))
                return ScopedSyscallStandIns::Host().read(fd, buffer, count);
            if (mode == QueueReads::Nothing) {
                errno = EAGAIN;
                return -1;
            }
            // The reports are lost; one overflow report stands for them.
            while (ScopedSyscallStandIns::Host().read(fd, buffer, count) > 0) {
            }
            LookupStandIns::queueReads = QueueReads::Host;
            inotify_event overflow{};
            overflow.wd = -1;
            overflow.mask = IN_Q_OVERFLOW;
            std::memcpy(buffer, &overflow, sizeof overflow);
            return static_cast<ssize_t>(sizeof overflow);
        };
    }

private:
    win32::detail::ScopedSyscallStandIns m_standIns;
};

} // namespace velk::test
