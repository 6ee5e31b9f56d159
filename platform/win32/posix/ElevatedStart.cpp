// Starting a program as root through pkexec, and knowing whether it started.
//
// pkexec asks the user for the rights and gives the program a fresh
// environment in root's home folder. So the program is started as
//     pkexec /usr/bin/env -C FOLDER NAME=value... /bin/sh -c SIGNAL FIFO PROGRAM ARGS
// where the shell, now with the rights, writes one byte to a FIFO of ours
// before it becomes the program. The byte means "started"; pkexec ending
// without it means declined or failed, which Windows reports as
// ERROR_CANCELLED.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#include "platform/win32/posix/ElevatedStart.h"

#include "platform/win32/WinError.h"
#include "platform/win32/posix/LayerEnvironment.h"
#include "platform/win32/posix/Syscalls.h"
#include "platform/win32/posix/UniqueFd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace win32::detail {

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

constexpr const char* kEnv = "/usr/bin/env";
constexpr const char* kShell = "/bin/sh";
constexpr const char* kSignalThenRun = "printf x >\"$0\" && exec \"$@\"";

// An executable `name` in a folder of PATH; empty when there is none.
std::string FindInPath(std::string_view name)
{
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    while (!folders.empty()) {
        std::size_t colon = folders.find(':');
        std::string_view folder = folders.substr(0, colon);
        folders.remove_prefix(colon == std::string_view::npos ? folders.size() : colon + 1);
        if (folder.empty() || folder.front() != '/')
            continue;
        std::string candidate = std::string(folder) + "/" + std::string(name);
        if (Sys().access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// A private folder holding the FIFO, removed with it.
class StartSignal {
public:
    StartSignal()
    {
        const char* temporary = std::getenv("TMPDIR");
        std::string folder = std::string(temporary && *temporary ? temporary : "/tmp") + "/velk-runas-XXXXXX";
        if (!Sys().mkdtemp(folder.data()))
            return;
        m_folder = folder;
        m_fifo = m_folder + "/started";
        if (Sys().mkfifo(m_fifo.c_str(), 0600) != 0)
            return;
        m_reader = UniqueFd(RobustOpen(m_fifo.c_str(), O_RDONLY | O_NONBLOCK));
        // A writer of our own, so that the FIFO never reads as hung up.
        m_keeper = UniqueFd(RobustOpen(m_fifo.c_str(), O_WRONLY | O_NONBLOCK));
    }
    ~StartSignal()
    {
        m_reader.Reset();
        m_keeper.Reset();
        if (!m_fifo.empty())
            Sys().unlink(m_fifo.c_str());
        if (!m_folder.empty())
            Sys().rmdir(m_folder.c_str());
    }
    StartSignal(const StartSignal&) = delete;
    StartSignal& operator=(const StartSignal&) = delete;

    bool Ready() const { return m_reader.Valid() && m_keeper.Valid(); }
    const std::string& Path() const { return m_fifo; }

    // Waits until the byte arrives (true) or the process `pid` ends
    // without it (false; the process is then reaped).
    bool WaitForStart(pid_t pid)
    {
        for (;;) {
            pollfd entry{m_reader.Get(), POLLIN, 0};
            if (Sys().poll(&entry, 1, 100) > 0 && TakeByte())
                return true;
            siginfo_t info{};
            // WNOWAIT: an ended process stays to be reaped by its handle.
            int checked = Sys().waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
            if (checked < 0 && errno == EINTR)
                continue;
            if (checked < 0 || info.si_pid == pid) {
                if (TakeByte())
                    return true;
                int status = 0;
                RetryOnInterrupt([&] { return Sys().waitpid(pid, &status, 0); });
                return false;
            }
        }
    }

private:
    bool TakeByte()
    {
        char byte = 0;
        return Sys().read(m_reader.Get(), &byte, 1) == 1;
    }

    std::string m_folder;
    std::string m_fifo;
    UniqueFd m_reader;
    UniqueFd m_keeper;
};

} // namespace

// ---------------------------------------------------------------------------
// SpawnElevated
// ---------------------------------------------------------------------------
DWORD SpawnElevated(const SpawnRequest& request, pid_t* pid)
{
    std::string pkexec = FindInPath("pkexec");
    if (pkexec.empty())
        return ERROR_CANCELLED;
    StartSignal signal;
    if (!signal.Ready())
        return ERROR_CANCELLED;

    SpawnRequest outer;
    outer.program = pkexec;
    outer.arguments = {pkexec, kEnv, "-C", request.folder};
    for (std::string& setting : LayerEnvironment())
        outer.arguments.push_back(std::move(setting));
    const std::string handOver = std::string(kCommandLineVariable) + "=";
    for (const std::string& setting : request.environment) {
        if (setting.starts_with(handOver))
            outer.arguments.push_back(setting);
    }
    outer.arguments.insert(outer.arguments.end(), {kShell, "-c", kSignalThenRun, signal.Path(), request.program});
    outer.arguments.insert(outer.arguments.end(), request.arguments.begin() + (request.arguments.empty() ? 0 : 1),
                           request.arguments.end());
    outer.environment = request.environment;
    outer.folder = request.folder;

    pid_t started = 0;
    if (Spawn(outer, &started) != ERROR_SUCCESS)
        return ERROR_CANCELLED;
    if (!signal.WaitForStart(started))
        return ERROR_CANCELLED;
    *pid = started;
    return ERROR_SUCCESS;
}

} // namespace win32::detail
