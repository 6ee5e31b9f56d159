// Failing process calls: a start that fails at any step gives its Windows
// error and no handle; waiting survives interruptions and a kernel without
// pidfds.
#include "platform/win32/posix/Syscalls.h"
#include "platform/win32/win32.h"
#include "tests/common/Poison.h"
#include "tests/common/StandIns.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

namespace {

using win32::detail::ScopedSyscallFault;
using velk::test::kPoisonError;

class ProcessFaultTest : public velk::test::TempFolderTest {
protected:
    // Starts `file` of the test folder with a process handle; null with the
    // last error set when the start fails.
    static HANDLE Start(const wchar_t* file)
    {
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = SEE_MASK_NOCLOSEPROCESS;
        info.lpFile = file;
        info.nShow = SW_HIDE;
        if (!ShellExecuteExW(&info)) {
            EXPECT_EQ(info.hProcess, nullptr);
            return nullptr;
        }
        return info.hProcess;
    }

    // Waits for the process, closes its handle and returns its exit code.
    static DWORD WaitAndClose(HANDLE process)
    {
        EXPECT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0);
        DWORD code = STILL_ACTIVE;
        EXPECT_TRUE(GetExitCodeProcess(process, &code));
        EXPECT_TRUE(CloseHandle(process));
        return code;
    }
};

TEST_F(ProcessFaultTest, EachFailingStepOfAStartGivesItsWindowsError)
{
    MakeFile(L"rec.exe", velk::test::RecorderScript(3));
    struct Case {
        const char* call;
        int error;
        DWORD expected;
    } const cases[] = {
        {"pipe2", EMFILE, ERROR_TOO_MANY_OPEN_FILES},
        {"fork", ENOMEM, ERROR_NOT_ENOUGH_MEMORY},
        // In the child, before its program runs.
        {"chdir", EACCES, ERROR_DIRECTORY},
        {"execve", ENOEXEC, ERROR_BAD_EXE_FORMAT},
        {"execve", ETXTBSY, ERROR_SHARING_VIOLATION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.call << " errno " << c.error);
        ScopedSyscallFault fault(c.call, c.error);
        SetLastError(kPoisonError);
        EXPECT_EQ(Start(L"rec.exe"), nullptr);
        EXPECT_EQ(GetLastError(), c.expected);
    }
    EXPECT_FALSE(std::filesystem::exists(HostOf("rec.exe.txt")));
    // Nothing is left failing: the next start runs the program.
    HANDLE process = Start(L"rec.exe");
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(WaitAndClose(process), 3u);
    EXPECT_TRUE(std::filesystem::exists(HostOf("rec.exe.txt")));
}

TEST_F(ProcessFaultTest, AnInterruptedWaitGoesOn)
{
    MakeFile(L"rec.exe", velk::test::RecorderScript(4));
    for (const char* call : {"poll", "waitpid"}) {
        SCOPED_TRACE(call);
        HANDLE process = Start(L"rec.exe");
        ASSERT_NE(process, nullptr);
        ScopedSyscallFault interrupted(call, EINTR);
        EXPECT_EQ(WaitAndClose(process), 4u);
        EXPECT_TRUE(interrupted.Fired());
    }
}

TEST_F(ProcessFaultTest, WaitingWorksWithoutPidfds)
{
    MakeFile(L"wait.exe", velk::test::WaiterScript(5));
    HANDLE process = nullptr;
    {
        // As on a kernel older than pidfds.
        ScopedSyscallFault old("pidfd_open", ENOSYS);
        process = Start(L"wait.exe");
        EXPECT_TRUE(old.Fired());
    }
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(WaitForSingleObject(process, 50), WAIT_TIMEOUT);
    MakeFile(L"wait.exe.go", "");
    EXPECT_EQ(WaitAndClose(process), 5u);
}

} // namespace
