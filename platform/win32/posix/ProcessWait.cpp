// Process handles: waiting for a process, its exit code, and reaping it.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#include "platform/win32/WinError.h"
#include "platform/win32/WinProcess.h"
#include "platform/win32/WinShellExecute.h"
#include "platform/win32/posix/CallFailure.h"
#include "platform/win32/posix/ProcessObject.h"
#include "platform/win32/posix/Syscalls.h"

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <thread>

namespace win32::detail {

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

DWORD ExitCodeOf(int status)
{
    if (WIFEXITED(status))
        return static_cast<DWORD>(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return 128 + static_cast<DWORD>(WTERMSIG(status));
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------
// ProcessObject, ReapWhenEnded
// ---------------------------------------------------------------------------
ProcessObject::ProcessObject(pid_t pid)
    : m_pid(pid), m_pidfd(Sys().pidfd_open(pid, 0))
{
}

ProcessObject::~ProcessObject()
{
    if (!Reap(false))
        ReapWhenEnded(m_pid);
}

bool ProcessObject::Reap(bool block)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_ended)
        return true;
    int status = 0;
    pid_t reaped = RetryOnInterrupt([&] { return Sys().waitpid(m_pid, &status, block ? 0 : WNOHANG); });
    if (reaped == m_pid) {
        m_ended = true;
        m_exitCode = ExitCodeOf(status);
    } else if (reaped < 0) {
        // Reaped elsewhere (or never ours): it has ended, its code is lost.
        m_ended = true;
    }
    return m_ended;
}

bool ProcessObject::WaitForEnd(DWORD milliseconds)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    if (!m_pidfd.Valid()) {
        // Without a pidfd (an old kernel): look every 10 ms.
        while (!Reap(false)) {
            if (milliseconds != INFINITE && Clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_ended)
                return true;
        }
        int timeout = -1;
        if (milliseconds != INFINITE) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            timeout = static_cast<int>(std::clamp<long long>(left, 0, INT_MAX));
        }
        pollfd entry{m_pidfd.Get(), POLLIN, 0};
        int ready = Sys().poll(&entry, 1, timeout);
        if (ready > 0)
            return Reap(true);
        if (ready < 0 && errno != EINTR)
            return Reap(false);
        if (ready == 0 && timeout != -1 && Clock::now() >= deadline)
            return Reap(false);
    }
}

DWORD ProcessObject::ExitCode()
{
    if (!Reap(false))
        return STILL_ACTIVE;
    std::lock_guard<std::mutex> guard(m_lock);
    return m_exitCode;
}

void ReapWhenEnded(pid_t pid)
{
    int status = 0;
    if (RetryOnInterrupt([&] { return Sys().waitpid(pid, &status, WNOHANG); }) != 0)
        return; // ended and reaped now, or not ours
    std::thread([pid] {
        int ignored = 0;
        RetryOnInterrupt([&] { return Sys().waitpid(pid, &ignored, 0); });
    }).detach();
}

} // namespace win32::detail

using win32::detail::FailWith;
using win32::detail::HandleAs;
using win32::detail::ProcessObject;

// ---------------------------------------------------------------------------
// WaitForSingleObject, GetExitCodeProcess
// ---------------------------------------------------------------------------
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    if (handle == GetCurrentProcess()) {
        // This process cannot end while it waits for itself.
        if (milliseconds == INFINITE) {
            for (;;)
                std::this_thread::sleep_for(std::chrono::hours(24));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return WAIT_TIMEOUT;
    }
    ProcessObject* process = HandleAs<ProcessObject>(handle);
    if (!process)
        return FailWith(ERROR_INVALID_HANDLE, WAIT_FAILED);
    return process->WaitForEnd(milliseconds) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode)
{
    if (!exitCode)
        return FailWith(ERROR_INVALID_PARAMETER, FALSE);
    if (process == GetCurrentProcess()) {
        *exitCode = STILL_ACTIVE;
        return TRUE;
    }
    ProcessObject* object = HandleAs<ProcessObject>(process);
    if (!object)
        return FailWith(ERROR_INVALID_HANDLE, FALSE);
    *exitCode = object->ExitCode();
    return TRUE;
}
