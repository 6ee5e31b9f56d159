// The current process: pseudo-handle, id, bitness, token elevation.
#include "platform/win32/win32.h"
#include "tests/common/Poison.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h> // only to drop root in a child process

namespace {

using velk::test::kPoisonDword;
using velk::test::kPoisonError;

// Windows defines the current-process pseudo-handle as -1. GetCurrentProcess is compared against
// it, and the token cases pass it as a process handle.
const HANDLE kPseudoHandle = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1));

// The effective user id, as /proc tells it.
bool EffectiveUserIsRoot()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // rfind from position 0 can only match at the start of the line, so this is a prefix test
        // for the Uid: line.
        if (line.rfind("Uid:", 0) == 0) {
            std::istringstream fields(line.substr(4));
            unsigned real = 0;
            unsigned effective = 0;
            // The Uid line lists the real id first and the effective id second, so both are read
            // and only the second is used.
            fields >> real >> effective;
            return effective == 0;
        }
    }
    // Reached when the file has no Uid line or could not be opened. The test is marked failed and
    // the user counts as not root.
    ADD_FAILURE() << "no Uid line";
    return false;
}

// The elevation as the system asks for it; -1 when a call fails.
int QueryElevation()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return -1;
    TOKEN_ELEVATION elevation{kPoisonDword};
    DWORD length = 0;
    BOOL ok = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &length);
    // The token is closed before the query result is examined, so both return paths after a
    // successful open release it.
    CloseHandle(token);
    // The reported length must equal the structure size. Any other length counts as a failure, the
    // same as a false return.
    if (!ok || length != sizeof elevation)
        return -1;
    // Any nonzero flag maps to 1, so callers only ever see -1, 0 or 1.
    return elevation.TokenIsElevated != 0 ? 1 : 0;
}

TEST(ProcessTest, CurrentProcessIsAPseudoHandleThatClosesFreely)
{
    EXPECT_EQ(GetCurrentProcess(), kPseudoHandle);
    SetLastError(kPoisonError);
    // Closing the pseudo-handle succeeds every time. The poison surviving both closes shows that
    // close does not touch the last error.
    EXPECT_TRUE(CloseHandle(GetCurrentProcess()));
    EXPECT_TRUE(CloseHandle(GetCurrentProcess()));
    EXPECT_EQ(GetLastError(), kPoisonError);
}

TEST(ProcessTest, ProcessIdIsThisProcesssId)
{
    // /proc/self is a symlink whose target is this process's decimal id.
    const std::string self = std::filesystem::read_symlink("/proc/self").string();
    EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(std::stoul(self)));
}

TEST(ProcessTest, IsWow64ProcessAnswersForThe64BitKernel)
{
    // 7 is neither TRUE nor FALSE, so an output the call never wrote would fail both branches
    // below.
    BOOL wow64 = 7;
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
    if (sizeof(void*) == 8) // a 64-bit program runs on a 64-bit kernel
        EXPECT_EQ(wow64, TRUE);
    else
        EXPECT_TRUE(wow64 == TRUE || wow64 == FALSE);

    SetLastError(kPoisonError);
    // An arbitrary handle value must be refused with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(IsWow64Process(reinterpret_cast<HANDLE>(0x1234), &wow64));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    SetLastError(kPoisonError);
    // A null output pointer gives ERROR_INVALID_PARAMETER rather than a write through null.
    EXPECT_FALSE(IsWow64Process(GetCurrentProcess(), nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(TokenTest, ElevatedExactlyWhenTheEffectiveUserIsRoot)
{
    // Both sides are 0 or 1, so a failed query (-1) never matches either.
    EXPECT_EQ(QueryElevation(), EffectiveUserIsRoot() ? 1 : 0);
}

TEST(TokenTest, NotElevatedOnceRootIsDropped)
{
    // The threadsafe death-test style has the child start the test binary again and run only this
    // test, instead of forking the current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child drops effective root if it has it. Exit 3 means seteuid failed, 1 means elevated
    // or the query failed, and only 0 (not elevated) passes.
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && seteuid(65534) != 0)
                std::_Exit(3);
            std::_Exit(QueryElevation() == 0 ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(TokenTest, TokenInformationFollowsTheSizeProtocol)
{
    HANDLE token = reinterpret_cast<HANDLE>(0x1);
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    ASSERT_NE(token, nullptr);

    // Sizes 0 and 3 are both below the 4 bytes of TOKEN_ELEVATION. Each must fail with
    // ERROR_INSUFFICIENT_BUFFER, report 4 as the needed length, and leave the poisoned buffer
    // untouched.
    for (DWORD size : {0u, 3u}) {
        SCOPED_TRACE(size);
        DWORD buffer = kPoisonDword;
        DWORD length = 0;
        SetLastError(kPoisonError);
        EXPECT_FALSE(GetTokenInformation(token, TokenElevation, &buffer, size, &length));
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        EXPECT_EQ(length, 4u);
        EXPECT_EQ(buffer, kPoisonDword);
    }
    DWORD buffer[2] = {kPoisonDword, kPoisonDword};
    DWORD length = 0;
    // The 8-byte buffer is larger than needed. Only the first DWORD is written, the length stays
    // 4, and the second DWORD keeps its poison.
    EXPECT_TRUE(GetTokenInformation(token, TokenElevation, buffer, 8, &length));
    EXPECT_EQ(length, 4u);
    EXPECT_TRUE(buffer[0] == 0 || buffer[0] == 1);
    EXPECT_EQ(buffer[1], kPoisonDword);

    SetLastError(kPoisonError);
    // A class other than TokenElevation is refused with ERROR_INVALID_PARAMETER even though the
    // buffer is big enough.
    EXPECT_FALSE(GetTokenInformation(token, static_cast<TOKEN_INFORMATION_CLASS>(1), buffer, 8, &length));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    // A token is not a process.
    HANDLE other = reinterpret_cast<HANDLE>(0x1);
    SetLastError(kPoisonError);
    // A token handle in the process slot gives ERROR_ACCESS_DENIED rather than
    // ERROR_INVALID_HANDLE, and the output is still reset to null.
    EXPECT_FALSE(OpenProcessToken(token, TOKEN_QUERY, &other));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(other, nullptr);

    EXPECT_TRUE(CloseHandle(token));
    // After the close the same value is an invalid handle, so both a query and a second close fail
    // with ERROR_INVALID_HANDLE.
    SetLastError(kPoisonError);
    EXPECT_FALSE(GetTokenInformation(token, TokenElevation, buffer, 4, &length));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(CloseHandle(token));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(TokenTest, OpenRefusesOtherAccessAndUnknownProcesses)
{
    // Only TOKEN_QUERY is granted on the current process, so asking for further rights fails with
    // ERROR_ACCESS_DENIED. Unknown and null process handles fail with ERROR_INVALID_HANDLE.
    struct Case {
        HANDLE process;
        DWORD access;
        DWORD error;
    } cases[] = {
        {kPseudoHandle, TOKEN_QUERY | 0x0020 /* TOKEN_ADJUST_PRIVILEGES */, ERROR_ACCESS_DENIED},
        {kPseudoHandle, 0x000F01FF /* TOKEN_ALL_ACCESS */, ERROR_ACCESS_DENIED},
        {reinterpret_cast<HANDLE>(0x1234), TOKEN_QUERY, ERROR_INVALID_HANDLE},
        {nullptr, TOKEN_QUERY, ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.access);
        // Seeded non-null, so the null check below shows that each failing open writes its output.
        HANDLE token = reinterpret_cast<HANDLE>(0x1);
        SetLastError(kPoisonError);
        EXPECT_FALSE(OpenProcessToken(c.process, c.access, &token));
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(token, nullptr);
    }
}

} // namespace
