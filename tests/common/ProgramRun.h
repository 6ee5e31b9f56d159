// Runs a built program as a whole and collects what it wrote and how it
// ended.
#pragma once

#include <filesystem>
#include <string>

namespace velk::test {

struct ProgramRun {
    int exitCode = -1; // -1 when a signal ended it
    std::string output;
    std::string error;
};

struct ProgramOptions {
    // The display for the program; without one, DISPLAY and WAYLAND_DISPLAY
    // are removed.
    const char* display = nullptr;
    // Run as the normal user (tests/common/NormalUser.h) instead of the
    // tests' own user.
    bool asNormalUser = false;
    // Ended after this long.
    int timeoutSeconds = 120;
};

// Runs `exe` with `arguments` (as a shell would pass them) in `folder` (the
// current one when empty) and waits for it.
ProgramRun RunProgram(const std::filesystem::path& folder, const std::filesystem::path& exe,
                      const std::string& arguments, const ProgramOptions& options);
// The same, without the normal user, on `display` when one is named.
ProgramRun RunProgram(const std::filesystem::path& folder, const std::filesystem::path& exe,
                      const std::string& arguments, const char* display = nullptr);

} // namespace velk::test
