// Forking and executing a program in a session of its own.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#include "platform/win32/posix/Spawn.h"

#include "platform/win32/WinError.h"
#include "platform/win32/posix/ErrnoMap.h"
#include "platform/win32/posix/Syscalls.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace win32::detail {

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

// What the child reports through the pipe when a step fails.
enum class Step : int { Folder, User, Exec };

struct ChildFailure {
    Step step;
    int error;
};

// Only async-signal-safe calls from here on: the parent may run threads.
[[noreturn]] void Fail(int pipe, Step step)
{
    ChildFailure failure{step, errno};
    ssize_t ignored = write(pipe, &failure, sizeof failure);
    (void)ignored;
    _exit(127);
}

[[noreturn]] void RunChild(const SpawnRequest& request, char* const* arguments, char* const* environment,
                           int pipe)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &defaultAction, nullptr);
    setsid();
    const Syscalls& sys = Sys();
    if (sys.chdir(request.folder.c_str()) != 0)
        Fail(pipe, Step::Folder);
    if (request.user) {
        const UserSwitch& user = *request.user;
        if (sys.setgroups(user.groups.size(), user.groups.data()) != 0 || sys.setgid(user.gid) != 0 ||
            sys.setuid(user.uid) != 0)
            Fail(pipe, Step::User);
    }
    sys.execve(request.program.c_str(), arguments, environment);
    Fail(pipe, Step::Exec);
}

DWORD ErrorOf(const ChildFailure& failure)
{
    switch (failure.step) {
    case Step::Folder:
        return ERROR_DIRECTORY;
    case Step::User:
        return ERROR_ACCESS_DENIED;
    case Step::Exec:
        break;
    }
    switch (failure.error) {
    case ENOEXEC:
        return ERROR_BAD_EXE_FORMAT;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    default:
        return ErrorFromErrno(failure.error);
    }
}

std::vector<char*> Pointers(const std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (const std::string& text : texts)
        pointers.push_back(const_cast<char*>(text.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

// ---------------------------------------------------------------------------
// Spawn, CurrentEnvironment
// ---------------------------------------------------------------------------
DWORD Spawn(const SpawnRequest& request, pid_t* pid)
{
    std::vector<char*> arguments = Pointers(request.arguments);
    std::vector<char*> environment = Pointers(request.environment);
    const Syscalls& sys = Sys();
    int report[2];
    if (sys.pipe2(report, O_CLOEXEC) != 0)
        return ErrorFromErrno(errno);
    pid_t child = sys.fork();
    if (child < 0) {
        int error = errno;
        sys.close(report[0]);
        sys.close(report[1]);
        return ErrorFromErrno(error);
    }
    if (child == 0) {
        sys.close(report[0]);
        RunChild(request, arguments.data(), environment.data(), report[1]);
    }
    sys.close(report[1]);
    // End of the pipe without a report: execve succeeded (close-on-exec).
    ChildFailure failure{};
    ssize_t count = RetryOnInterrupt([&] { return sys.read(report[0], &failure, sizeof failure); });
    sys.close(report[0]);
    if (count == static_cast<ssize_t>(sizeof failure)) {
        int status = 0;
        RetryOnInterrupt([&] { return sys.waitpid(child, &status, 0); });
        return ErrorOf(failure);
    }
    *pid = child;
    return ERROR_SUCCESS;
}

std::vector<std::string> CurrentEnvironment()
{
    std::vector<std::string> settings;
    for (char** entry = environ; entry && *entry; ++entry)
        settings.emplace_back(*entry);
    return settings;
}

} // namespace win32::detail
