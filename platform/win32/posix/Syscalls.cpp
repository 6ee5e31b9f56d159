// The system-call table, its robust open, and the test-only fault guard.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#include "platform/win32/posix/Syscalls.h"

#include <fcntl.h>
#include <grp.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace win32::detail {

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

constexpr Syscalls kHostCalls = {
    .open = [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
    .close = ::close,
    .read = ::read,
    .write = ::write,
    .lseek = ::lseek,
    .fstat = ::fstat,
    .stat = ::stat,
    .lstat = ::lstat,
    .fstatat = ::fstatat,
    .fstatfs = ::fstatfs,
    .fcntl = [](int fd, int command, int argument) { return ::fcntl(fd, command, argument); },
    .flock = ::flock,
    .ftruncate = ::ftruncate,
    .fsync = ::fsync,
    .fchmod = ::fchmod,
    .chmod = ::chmod,
    .futimens = ::futimens,
    .unlink = ::unlink,
    .rmdir = ::rmdir,
    .mkdir = ::mkdir,
    .rename = ::rename,
    .chdir = ::chdir,
    .getcwd = ::getcwd,
    .readlink = ::readlink,
    .opendir = ::opendir,
    .readdir = ::readdir,
    .closedir = ::closedir,
    .fdopen = ::fdopen,
    .access = ::access,
    .mkdtemp = ::mkdtemp,
    .mkfifo = ::mkfifo,
    .pipe2 = ::pipe2,
    .poll = ::poll,
    .fork = ::fork,
    .execve = ::execve,
    .setgroups = ::setgroups,
    .setgid = ::setgid,
    .setuid = ::setuid,
    .waitpid = ::waitpid,
    .waitid = ::waitid,
    .pidfd_open =
        [](pid_t pid, unsigned int flags) {
            return static_cast<int>(::syscall(SYS_pidfd_open, pid, flags));
        },
    .inotify_init1 = ::inotify_init1,
    .inotify_add_watch = ::inotify_add_watch,
    .inotify_rm_watch = ::inotify_rm_watch,
    .openat = [](int dir, const char* path, int flags,
                 mode_t mode) { return ::openat(dir, path, flags, mode); },
    .openat2 =
        [](int dir, const char* path, const open_how* how, size_t size) {
            return static_cast<int>(::syscall(SYS_openat2, dir, path, how, size));
        },
    .mkdirat = ::mkdirat,
    .renameat2 = ::renameat2,
    .unlinkat = ::unlinkat,
    .fchown = ::fchown,
};

Syscalls& LiveTable()
{
    static Syscalls table = kHostCalls;
    return table;
}

// The one pending fault (test-only). The calls that count towards it may
// come from several threads at once, and from a forked child: the count and
// the flag are lock-free atomics.
struct PendingFault {
    bool active = false;
    std::atomic<bool> fired = false;
    int error = 0;
    std::atomic<int> remaining = 0;
    Syscalls saved{};
};

PendingFault& Fault()
{
    static PendingFault fault;
    return fault;
}

// True when this call is the one to fail.
bool TakeFault()
{
    PendingFault& fault = Fault();
    if (!fault.active || fault.fired || fault.remaining.fetch_sub(1) > 1)
        return false;
    bool expected = false;
    return fault.fired.compare_exchange_strong(expected, true);   // one call fails
}

template <typename R>
R FailureValue()
{
    if constexpr (std::is_pointer_v<R>)
        return nullptr;
    else
        return static_cast<R>(-1);
}

template <auto M>
constexpr bool kReleasesAnyway = false;
template <>
constexpr bool kReleasesAnyway<&Syscalls::close> = true;
template <>
constexpr bool kReleasesAnyway<&Syscalls::closedir> = true;

// The faulting stand-in of entry M: fails once when its turn comes, else
// calls the saved entry. A failing close or closedir still releases the
// descriptor, as Linux does.
template <auto M>
struct Faulting;

template <typename R, typename... A, R (*Syscalls::*M)(A...)>
struct Faulting<M> {
    static R Call(A... args)
    {
        if (TakeFault()) {
            if constexpr (kReleasesAnyway<M>)
                (Fault().saved.*M)(args...);
            errno = Fault().error;
            return FailureValue<R>();
        }
        return (Fault().saved.*M)(args...);
    }
};

template <auto M>
void Install()
{
    LiveTable().*M = &Faulting<M>::Call;
}

struct NamedEntry {
    const char* name;
    void (*install)();
};

constexpr NamedEntry kEntries[] = {
    {"open", &Install<&Syscalls::open>},
    {"close", &Install<&Syscalls::close>},
    {"read", &Install<&Syscalls::read>},
    {"write", &Install<&Syscalls::write>},
    {"lseek", &Install<&Syscalls::lseek>},
    {"fstat", &Install<&Syscalls::fstat>},
    {"stat", &Install<&Syscalls::stat>},
    {"lstat", &Install<&Syscalls::lstat>},
    {"fstatat", &Install<&Syscalls::fstatat>},
    {"fstatfs", &Install<&Syscalls::fstatfs>},
    {"fcntl", &Install<&Syscalls::fcntl>},
    {"flock", &Install<&Syscalls::flock>},
    {"ftruncate", &Install<&Syscalls::ftruncate>},
    {"fsync", &Install<&Syscalls::fsync>},
    {"fchmod", &Install<&Syscalls::fchmod>},
    {"chmod", &Install<&Syscalls::chmod>},
    {"futimens", &Install<&Syscalls::futimens>},
    {"unlink", &Install<&Syscalls::unlink>},
    {"rmdir", &Install<&Syscalls::rmdir>},
    {"mkdir", &Install<&Syscalls::mkdir>},
    {"rename", &Install<&Syscalls::rename>},
    {"chdir", &Install<&Syscalls::chdir>},
    {"getcwd", &Install<&Syscalls::getcwd>},
    {"readlink", &Install<&Syscalls::readlink>},
    {"opendir", &Install<&Syscalls::opendir>},
    {"readdir", &Install<&Syscalls::readdir>},
    {"closedir", &Install<&Syscalls::closedir>},
    {"fdopen", &Install<&Syscalls::fdopen>},
    {"access", &Install<&Syscalls::access>},
    {"mkdtemp", &Install<&Syscalls::mkdtemp>},
    {"mkfifo", &Install<&Syscalls::mkfifo>},
    {"pipe2", &Install<&Syscalls::pipe2>},
    {"poll", &Install<&Syscalls::poll>},
    {"fork", &Install<&Syscalls::fork>},
    {"execve", &Install<&Syscalls::execve>},
    {"setgroups", &Install<&Syscalls::setgroups>},
    {"setgid", &Install<&Syscalls::setgid>},
    {"setuid", &Install<&Syscalls::setuid>},
    {"waitpid", &Install<&Syscalls::waitpid>},
    {"waitid", &Install<&Syscalls::waitid>},
    {"pidfd_open", &Install<&Syscalls::pidfd_open>},
    {"inotify_init1", &Install<&Syscalls::inotify_init1>},
    {"inotify_add_watch", &Install<&Syscalls::inotify_add_watch>},
    {"inotify_rm_watch", &Install<&Syscalls::inotify_rm_watch>},
    {"openat", &Install<&Syscalls::openat>},
    {"openat2", &Install<&Syscalls::openat2>},
    {"mkdirat", &Install<&Syscalls::mkdirat>},
    {"renameat2", &Install<&Syscalls::renameat2>},
    {"unlinkat", &Install<&Syscalls::unlinkat>},
    {"fchown", &Install<&Syscalls::fchown>},
};

// A descriptor 0-2 (a standard stream was closed) moved out of its way.
int AboveStandardStreams(int fd)
{
    if (fd < 0 || fd > STDERR_FILENO)
        return fd;
    const Syscalls& sys = Sys();
    int moved = sys.fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    int error = errno;
    sys.close(fd);
    errno = error;
    return moved;
}

} // namespace

// ---------------------------------------------------------------------------
// Sys, RobustOpen
// ---------------------------------------------------------------------------
const Syscalls& Sys()
{
    return LiveTable();
}

int RobustOpen(const char* path, int flags, mode_t mode)
{
    const Syscalls& sys = Sys();
    return AboveStandardStreams(
        RetryOnInterrupt([&] { return sys.open(path, flags | O_CLOEXEC, mode); }));
}

int RobustOpenAt(int dir, const char* path, int flags, mode_t mode)
{
    const Syscalls& sys = Sys();
    return AboveStandardStreams(
        RetryOnInterrupt([&] { return sys.openat(dir, path, flags | O_CLOEXEC, mode); }));
}

int RobustOpenAt2(int dir, const char* path, open_how how)
{
    const Syscalls& sys = Sys();
    how.flags |= O_CLOEXEC;
    return AboveStandardStreams(
        RetryOnInterrupt([&] { return sys.openat2(dir, path, &how, sizeof how); }));
}

// ---------------------------------------------------------------------------
// ScopedSyscallFault
// ---------------------------------------------------------------------------
ScopedSyscallFault::ScopedSyscallFault(const char* call, int error, int nth)
{
    const NamedEntry* entry = nullptr;
    for (const NamedEntry& candidate : kEntries) {
        if (std::strcmp(candidate.name, call) == 0)
            entry = &candidate;
    }
    if (entry == nullptr)
        throw std::invalid_argument(std::string("no system call named ") + call);
    if (Fault().active)
        throw std::logic_error("one ScopedSyscallFault at a time");
    PendingFault& fault = Fault();
    fault.saved = LiveTable();
    fault.error = error;
    fault.remaining = nth;
    fault.fired = false;
    fault.active = true;
    entry->install();
}

ScopedSyscallFault::~ScopedSyscallFault()
{
    PendingFault& fault = Fault();
    LiveTable() = fault.saved;
    fault.active = false;
}

bool ScopedSyscallFault::Fired() const
{
    return Fault().fired;
}

// ---------------------------------------------------------------------------
// ScopedSyscallStandIns
// ---------------------------------------------------------------------------
namespace {

bool& StandInsActive()
{
    static bool active = false;
    return active;
}

} // namespace

ScopedSyscallStandIns::ScopedSyscallStandIns() : m_saved(LiveTable())
{
    if (StandInsActive())
        throw std::logic_error("one ScopedSyscallStandIns at a time");
    if (Fault().active)
        throw std::logic_error("a ScopedSyscallStandIns inside a ScopedSyscallFault");
    StandInsActive() = true;
}

ScopedSyscallStandIns::~ScopedSyscallStandIns()
{
    LiveTable() = m_saved;
    StandInsActive() = false;
}

Syscalls& ScopedSyscallStandIns::Table()
{
    return LiveTable();
}

const Syscalls& ScopedSyscallStandIns::Host()
{
    return kHostCalls;
}

} // namespace win32::detail
