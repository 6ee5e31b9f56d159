// A running program is in use: a move cannot replace it, though it may move
// itself away, as on Windows.
#include "platform/win32/win32.h"
#include "tests/common/Poison.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

extern char** environ;

namespace velk::test {
namespace {

using velk::test::kPoisonError;

class RunningProgramTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        TempFolderTest::TearDown();
    }

    // Starts a copy of a real program as Prog.exe in the folder.
    void StartProgram()
    {
        std::filesystem::copy_file("/bin/sleep", HostOf("Prog.exe"));
        std::string path = HostOf("Prog.exe").string();
        char* argv[] = {path.data(), const_cast<char*>("30"), nullptr};
        ASSERT_EQ(0, posix_spawn(&m_pid, path.c_str(), nullptr, nullptr, argv, environ));
    }

    pid_t m_pid = -1;
};

TEST_F(RunningProgramTest, AMoveCannotReplaceItButItMayMoveAway)
{
    StartProgram();
    MakeFile(L"New.exe", "new program");
    SetLastError(kPoisonError);
    EXPECT_FALSE(MoveFileExW(Win("New.exe"), Win("Prog.exe"), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ERROR_SHARING_VIOLATION, GetLastError());
    EXPECT_EQ("new program", ReadAll(L"New.exe"));

    // The running program itself moves, and then its name can be taken.
    EXPECT_TRUE(MoveFileExW(Win("Prog.exe"), Win("Prog.bak"), 0));
    EXPECT_TRUE(MoveFileExW(Win("New.exe"), Win("Prog.exe"), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ("new program", ReadAll(L"Prog.exe"));
}

} // namespace
} // namespace velk::test
