// Running a built program as a whole.
#include "tests/common/ProgramRun.h"

#include "tests/common/FileBytes.h"
#include "tests/common/NormalUser.h"

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace velk::test {

namespace {

// The shell command's wait status, run by the normal user when asked.
int RunShell(const std::string& command, bool asNormalUser)
{
    if (!asNormalUser)
        return std::system(command.c_str());
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (BecomeNormalUser())
            execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return status;
}

} // namespace

ProgramRun RunProgram(const std::filesystem::path& folder, const std::filesystem::path& exe,
                      const std::string& arguments, const ProgramOptions& options)
{
    namespace fs = std::filesystem;
    static std::atomic<int> counter{0};
    const fs::path outputs =
        fs::temp_directory_path() /
        ("velk-program-run-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    fs::create_directories(outputs);
    if (options.asNormalUser)
        GiveToNormalUser(outputs);
    const std::string place = folder.empty() ? std::string() : "cd '" + folder.string() + "' && ";
    const std::string environment =
        options.display
            ? "/usr/bin/env -u WAYLAND_DISPLAY DISPLAY='" + std::string(options.display) + "'"
            : "/usr/bin/env -u DISPLAY -u WAYLAND_DISPLAY";
    // Whole paths: the program may be given a PATH without them.
    const std::string command = place + environment + " /usr/bin/timeout " +
                                std::to_string(options.timeoutSeconds) + " '" + exe.string() +
                                "' " + arguments + " >'" + (outputs / "out").string() + "' 2>'" +
                                (outputs / "err").string() + "'";
    const int status = RunShell(command, options.asNormalUser);
    ProgramRun run;
    run.exitCode = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.output = ReadBytes(outputs / "out");
    run.error = ReadBytes(outputs / "err");
    fs::remove_all(outputs);
    return run;
}

ProgramRun RunProgram(const std::filesystem::path& folder, const std::filesystem::path& exe,
                      const std::string& arguments, const char* display)
{
    ProgramOptions options;
    options.display = display;
    return RunProgram(folder, exe, arguments, options);
}

} // namespace velk::test
