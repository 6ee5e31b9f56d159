// A host may hold programs under the names of the Windows programs that the
// engine starts (Wine puts an msiexec and a regsvr32 in /usr/bin). For the
// whole test program, harmless programs of those names stand first in PATH,
// so that a test that lets the host's search path decide what starts fails
// on every machine, not only on some.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class HostProgramDecoys : public ::testing::Environment {
public:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() / ("velk-decoys-" + std::to_string(getpid()));
        fs::create_directories(folder_);
        for (const char* name : {"msiexec", "msiexec.exe", "regsvr32", "regsvr32.exe"}) {
            std::ofstream(folder_ / name) << "#!/bin/sh\nexit 0\n";
            fs::permissions(folder_ / name, fs::perms::owner_all | fs::perms::group_read |
                                                fs::perms::group_exec | fs::perms::others_read |
                                                fs::perms::others_exec);
        }
        const char* path = std::getenv("PATH");
        saved_ = path ? path : "";
        setenv("PATH", (folder_.string() + ":" + saved_).c_str(), 1);
    }

    void TearDown() override
    {
        setenv("PATH", saved_.c_str(), 1);
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

private:
    fs::path folder_;
    std::string saved_;
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new HostProgramDecoys);

} // namespace
