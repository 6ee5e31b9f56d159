// Failing system calls: each failure gives its Windows error, and copying
// or moving a file under a failure at any step leaves either the finished
// result or the files as they were.
#include "platform/win32/posix/Syscalls.h"
#include "platform/win32/win32.h"
#include "tests/common/Poison.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <string>

namespace {

using win32::detail::ScopedSyscallFault;
using win32::detail::ScopedSyscallStandIns;
using velk::test::kPoisonError;

// Every entry a copy or a move may use.
const char* const kCalls[] = {"open", "close", "read", "write", "lseek", "fstat", "stat", "lstat", "fcntl",
                              "flock", "ftruncate", "fchmod", "futimens", "unlink", "rename", "getcwd",
                              "opendir", "readdir", "closedir"};

class SyscallFaultTest : public velk::test::TempFolderTest {};

TEST_F(SyscallFaultTest, AFullDiskFailsTheWriteWithDiskFull)
{
    HANDLE file = CreateFileW(L"out.bin", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 7;
    {
        ScopedSyscallFault full("write", ENOSPC);
        SetLastError(kPoisonError);
        EXPECT_FALSE(WriteFile(file, "data", 4, &written, nullptr));
        EXPECT_TRUE(full.Fired());
    }
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(written, 0u);
    // The next write goes through.
    EXPECT_TRUE(WriteFile(file, "data", 4, &written, nullptr));
    EXPECT_EQ(written, 4u);
    CloseHandle(file);
}

TEST_F(SyscallFaultTest, EachFailureGivesItsWindowsError)
{
    MakeFile(L"in.txt");
    struct Case {
        const char* call;
        int error;
        DWORD expected;
    } const cases[] = {
        {"open", EMFILE, ERROR_TOO_MANY_OPEN_FILES},
        {"open", EACCES, ERROR_ACCESS_DENIED},
        {"open", EROFS, ERROR_WRITE_PROTECT},
        {"flock", EWOULDBLOCK, ERROR_SHARING_VIOLATION},
        {"fstat", EIO, ERROR_GEN_FAILURE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.call << " errno " << c.error);
        ScopedSyscallFault fault(c.call, c.error);
        SetLastError(kPoisonError);
        EXPECT_EQ(CreateFileW(L"in.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.expected);
    }
}

TEST_F(SyscallFaultTest, OnlyTheNthCallFailsAndUnknownNamesAreRefused)
{
    MakeFile(L"a.txt", "a");
    {
        ScopedSyscallFault second("open", EMFILE, 2);
        HANDLE first = CreateFileW(L"a.txt", GENERIC_READ, kPoisonError & 1, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(first, INVALID_HANDLE_VALUE);
        EXPECT_FALSE(second.Fired());
        EXPECT_EQ(CreateFileW(L"a.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_TRUE(second.Fired());
        CloseHandle(first);
    }
    EXPECT_THROW(ScopedSyscallFault("no_such_call", EIO), std::invalid_argument);
}

TEST_F(SyscallFaultTest, AStandInAnswersUntilItsGuardEnds)
{
    MakeFile(L"a.txt", "a");
    {
        ScopedSyscallStandIns standIns;
        standIns.Table().stat = [](const char*, struct stat*) {
            errno = EACCES;
            return -1;
        };
        EXPECT_THROW(ScopedSyscallStandIns(), std::logic_error);
        SetLastError(kPoisonError);
        EXPECT_EQ(GetFileAttributesW(L"a.txt"), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
        // The host's own call stays within reach.
        struct stat info {};
        EXPECT_EQ(ScopedSyscallStandIns::Host().stat("a.txt", &info), 0);
    }
    EXPECT_NE(GetFileAttributesW(L"a.txt"), INVALID_FILE_ATTRIBUTES);
}

// Runs `operation` once with each call failing at each step it reaches;
// `check` receives whether the operation succeeded.
template <typename Operation, typename Check>
void ForEveryFailurePoint(Operation operation, Check check, const std::function<void()>& reset)
{
    for (const char* call : kCalls) {
        for (int nth = 1;; ++nth) {
            reset();
            SCOPED_TRACE(testing::Message() << call << " failing at call " << nth);
            bool fired = false;
            BOOL ok = FALSE;
            DWORD error = 0;
            {
                ScopedSyscallFault fault(call, EIO, nth);
                SetLastError(kPoisonError);
                ok = operation();
                error = GetLastError();
                fired = fault.Fired();
            }
            if (!ok) {
                EXPECT_NE(error, kPoisonError) << "failed without a last error";
                EXPECT_NE(error, ERROR_SUCCESS);
            }
            check(ok);
            if (!fired)
                break;
        }
    }
}

TEST_F(SyscallFaultTest, ACopyEitherFinishesOrLeavesNoHalfWrittenFile)
{
    const std::string content(200 * 1024, 'c'); // several read/write rounds
    MakeFile(L"source.bin", content);
    auto reset = [&] { DeleteFileW(L"target.bin"); };
    ForEveryFailurePoint([] { return CopyFileW(L"source.bin", L"target.bin", FALSE); },
                         [&](BOOL ok) {
                             EXPECT_EQ(ReadAll(L"source.bin"), content);
                             std::string target = ReadAll(L"target.bin");
                             if (ok)
                                 EXPECT_EQ(target, content);
                             else
                                 EXPECT_EQ(target, "<missing>");
                         },
                         reset);

    // Over an existing file: the old content or the new, never a mix.
    auto resetOver = [&] { MakeFile(L"target.bin", "old"); };
    ForEveryFailurePoint([] { return CopyFileW(L"source.bin", L"target.bin", FALSE); },
                         [&](BOOL ok) {
                             std::string target = ReadAll(L"target.bin");
                             if (ok)
                                 EXPECT_EQ(target, content);
                             else
                                 EXPECT_TRUE(target == "old" || target == "<missing>") << target.substr(0, 20);
                         },
                         resetOver);
}

TEST_F(SyscallFaultTest, AMoveEitherFinishesOrLeavesBothFiles)
{
    auto reset = [&] {
        DeleteFileW(L"from.txt");
        MakeFile(L"from.txt", "new");
        MakeFile(L"to.txt", "old");
    };
    ForEveryFailurePoint([] { return MoveFileExW(L"from.txt", L"to.txt", MOVEFILE_REPLACE_EXISTING); },
                         [&](BOOL ok) {
                             EXPECT_EQ(ReadAll(L"to.txt"), ok ? "new" : "old");
                             EXPECT_EQ(ReadAll(L"from.txt"), ok ? "<missing>" : "new");
                         },
                         reset);
}

} // namespace
