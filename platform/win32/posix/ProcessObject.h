// The object behind a process HANDLE: a child process of this one, with a
// pidfd to wait on and its exit status once it has been reaped.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#pragma once

#include "platform/win32/Handles.h"
#include "platform/win32/WinTypes.h"
#include "platform/win32/posix/UniqueFd.h"

#include <sys/types.h>

#include <mutex>

namespace win32::detail {

class ProcessObject : public HandleObject {
public:
    explicit ProcessObject(pid_t pid);
    // A process still running when its last handle closes is reaped later,
    // in the background, so that it leaves no zombie.
    ~ProcessObject() override;

    // True when the process ended within `milliseconds` (INFINITE: no limit).
    bool WaitForEnd(DWORD milliseconds);
    // STILL_ACTIVE, or the exit code once it has ended.
    DWORD ExitCode();

private:
    // Reaps the process when it has ended; true when it has.
    bool Reap(bool block);

    pid_t m_pid;
    UniqueFd m_pidfd;
    std::mutex m_lock;
    bool m_ended = false;
    DWORD m_exitCode = 0;
};

// Reaps a started process that nobody holds a handle to once it ends.
void ReapWhenEnded(pid_t pid);

} // namespace win32::detail
