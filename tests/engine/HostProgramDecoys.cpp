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
        m_folder = fs::temp_directory_path() / ("velk-decoys-" + std::to_string(getpid()));
        fs::create_directories(m_folder);
        for (const char* name : {"msiexec", "msiexec.exe", "regsvr32", "regsvr32.exe"}) {
            std::ofstream(m_folder / name) << "#!/bin/sh\nexit 0\n";
            fs::permissions(m_folder / name, fs::perms::owner_all | fs::perms::group_read |
                                                fs::perms::group_exec | fs::perms::others_read |
                                                fs::perms::others_exec);
        }
        const char* path = std::getenv("PATH");
        m_saved = path ? path : "";
        setenv("PATH", (m_folder.string() + ":" + m_saved).c_str(), 1);
    }

    void TearDown() override
    {
        setenv("PATH", m_saved.c_str(), 1);
        std::error_code ignored;
        fs::remove_all(m_folder, ignored);
    }

private:
    fs::path m_folder;
    std::string m_saved;
};

const auto* const kRegistered = ::testing::AddGlobalTestEnvironment(new HostProgramDecoys);

} // namespace
