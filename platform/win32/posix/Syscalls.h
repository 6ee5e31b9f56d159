// The one table through which the layer makes its POSIX calls.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names. Every call whose failure the layer reports or acts on goes through
// Sys(), so that a test can make one of them fail (ScopedSyscallFault)
// without any test switch in the product code. The layer calls these
// directly, since they cannot fail or their failure changes nothing:
//   - getpid, geteuid, getegid, uname, clock_gettime, tzset, localtime_r,
//     gmtime_r;
//   - the user and group database (getpwuid_r, getgrouplist, getgroups,
//     getgrnam_r): a failed look-up is a user or group not found;
//   - the started child's own steps between fork and exec that cannot fail
//     or cannot be reported (sigprocmask, sigaction, setsid, _exit, and the
//     write of its failure to its parent), which must stay async-signal-safe;
//   - the environment (getenv, unsetenv, environ), which is memory.
#pragma once

#include <dirent.h>
#include <linux/openat2.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace win32::detail {

// One entry per call, with the POSIX name and signature (open takes its
// mode always; fcntl one int argument; pidfd_open is the system call).
struct Syscalls {
    int (*open)(const char* path, int flags, mode_t mode);
    int (*close)(int fd);
    ssize_t (*read)(int fd, void* buffer, size_t count);
    ssize_t (*write)(int fd, const void* buffer, size_t count);
    off_t (*lseek)(int fd, off_t offset, int whence);
    int (*fstat)(int fd, struct stat* info);
    int (*stat)(const char* path, struct stat* info);
    int (*lstat)(const char* path, struct stat* info);
    int (*fstatat)(int folder, const char* path, struct stat* info, int flags);
    int (*fstatfs)(int fd, struct statfs* info);
    int (*fcntl)(int fd, int command, int argument);
    int (*flock)(int fd, int operation);
    int (*ftruncate)(int fd, off_t length);
    int (*fsync)(int fd);
    int (*fchmod)(int fd, mode_t mode);
    int (*chmod)(const char* path, mode_t mode);
    int (*futimens)(int fd, const struct timespec times[2]);
    int (*unlink)(const char* path);
    int (*rmdir)(const char* path);
    int (*mkdir)(const char* path, mode_t mode);
    int (*rename)(const char* from, const char* to);
    int (*chdir)(const char* path);
    char* (*getcwd)(char* buffer, size_t size);
    ssize_t (*readlink)(const char* path, char* buffer, size_t size);
    DIR* (*opendir)(const char* path);
    struct dirent* (*readdir)(DIR* dir);
    int (*closedir)(DIR* dir);
    std::FILE* (*fdopen)(int fd, const char* mode);
    int (*access)(const char* path, int mode);
    char* (*mkdtemp)(char* pattern);
    int (*mkfifo)(const char* path, mode_t mode);
    int (*pipe2)(int fds[2], int flags);
    int (*poll)(pollfd* fds, nfds_t count, int timeout);
    pid_t (*fork)();
    int (*execve)(const char* path, char* const arguments[], char* const environment[]);
    int (*setgroups)(size_t count, const gid_t* groups);
    int (*setgid)(gid_t gid);
    int (*setuid)(uid_t uid);
    pid_t (*waitpid)(pid_t pid, int* status, int options);
    int (*waitid)(idtype_t type, id_t id, siginfo_t* info, int options);
    int (*pidfd_open)(pid_t pid, unsigned int flags);
    int (*inotify_init1)(int flags);
    int (*inotify_add_watch)(int queue, const char* path, uint32_t mask);
    int (*inotify_rm_watch)(int queue, int watch);
    // Calls relative to an open folder (openat2 is the system call).
    int (*openat)(int dir, const char* path, int flags, mode_t mode);
    int (*openat2)(int dir, const char* path, const open_how* how, size_t size);
    int (*mkdirat)(int dir, const char* path, mode_t mode);
    int (*renameat2)(int fromDir, const char* from, int toDir, const char* to, unsigned int flags);
    int (*unlinkat)(int dir, const char* path, int flags);
    int (*fchown)(int fd, uid_t owner, gid_t group);
};

// The live table.
const Syscalls& Sys();

// Calls `call` again while it fails with EINTR (-1 and errno EINTR).
template <typename Call>
auto RetryOnInterrupt(Call call)
{
    for (;;) {
        auto result = call();
        if (!(result == -1 && errno == EINTR))
            return result;
    }
}

// open() as the layer always does it: O_CLOEXEC added, EINTR retried, and
// never a descriptor 0-2 (a process started with a standard stream closed
// must not write file data to it by accident).
int RobustOpen(const char* path, int flags, mode_t mode = 0);
// The same for a path relative to the open folder `dir` (openat), and for
// openat2 with its resolution flags.
int RobustOpenAt(int dir, const char* path, int flags, mode_t mode = 0);
int RobustOpenAt2(int dir, const char* path, open_how how);

// Test-only: makes the nth next call (1 = the very next) of the entry named
// `call` ("open", "write", "rename", ...) fail with `error`, leaving every
// other call untouched; the table is restored when the guard ends. One
// guard at a time. An unknown name throws std::invalid_argument. A started
// program's child makes its calls between fork and exec (chdir, setgroups,
// setgid, setuid, execve) on its own copy of the guard: a fault it meets
// shows in the start's outcome, not in Fired().
class ScopedSyscallFault {
public:
    ScopedSyscallFault(const char* call, int error, int nth = 1);
    ~ScopedSyscallFault();
    ScopedSyscallFault(const ScopedSyscallFault&) = delete;
    ScopedSyscallFault& operator=(const ScopedSyscallFault&) = delete;

    // True once the fault has been delivered.
    bool Fired() const;
};

// Test-only: the entries a test sets in Table() stand in for the host's
// calls while the guard lives; the table is restored when it ends. One
// guard at a time; a ScopedSyscallFault may be taken inside it. A stand-in
// reaches the host's own call through Host():
//     ScopedSyscallStandIns standIns;
//     standIns.Table().fstatfs = [](int fd, struct statfs* info) {
//         int result = ScopedSyscallStandIns::Host().fstatfs(fd, info);
//         info->f_type = 0x6969; // NFS
//         return result;
//     };
class ScopedSyscallStandIns {
public:
    ScopedSyscallStandIns();
    ~ScopedSyscallStandIns();
    ScopedSyscallStandIns(const ScopedSyscallStandIns&) = delete;
    ScopedSyscallStandIns& operator=(const ScopedSyscallStandIns&) = delete;

    Syscalls& Table();
    static const Syscalls& Host();

private:
    Syscalls m_saved;
};

} // namespace win32::detail
