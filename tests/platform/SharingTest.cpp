// Share modes: a handle opened with share mode 0 keeps every other open,
// delete, copy or move of its file away, in this process and in others.
#include "platform/win32/win32.h"
#include "tests/common/ForkedChild.h"
#include "tests/common/Poison.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

using velk::test::kPoisonError;

// Read and write sharing only: none of the opens in these tests grant FILE_SHARE_DELETE, so any
// open handle here also stands in the way of delete and rename.
constexpr DWORD kRead = GENERIC_READ;
constexpr DWORD kWrite = GENERIC_WRITE;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;

class SharingTest : public velk::test::TempFolderTest {
protected:
    // Each test starts with two files: held.txt, with the 4 bytes "held", is the one kept open,
    // and other.txt is the source for the copy-over and move-over attempts.
    void SetUp() override
    {
        TempFolderTest::SetUp();
        MakeFile(L"held.txt", "held");
        MakeFile(L"other.txt", "other");
    }

    // OPEN_EXISTING makes a missing file fail instead of being created; the relative names used
    // below resolve against the current directory.
    static HANDLE Open(const wchar_t* path, DWORD access, DWORD share)
    {
        return CreateFileW(path, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    // 0 when the call succeeded, else its last error.
    static DWORD ErrorOf(BOOL ok) { return ok ? 0 : GetLastError(); }

    // Every way of reaching a held file, each giving 0 or its error.
    struct Attempt {
        const char* what;
        // Captureless lambdas convert to this plain function pointer, which lets kAttempts be a
        // constexpr table; each run gives 0 on success or GetLastError() after a failure.
        DWORD (*run)();
    };
    // A run that succeeds changes the folder: "move away" renames held.txt to away.txt and "copy
    // from" creates copy.txt, which the tests check for after their loops.
    static constexpr Attempt kAttempts[] = {
        {"open shared", [] {
             // The upper-case name reaches held.txt only if names match without regard to case;
             // otherwise this attempt would fail with a not-found error instead of the expected
             // sharing violation.
             HANDLE h = Open(L"HELD.txt", kRead, kShareAll);
             // The comma expression closes a handle that did open at once, so it holds no lock
             // into the later attempts, and then yields 0.
             return h == INVALID_HANDLE_VALUE ? GetLastError() : (CloseHandle(h), DWORD{0});
         }},
        {"delete", [] { return ErrorOf(DeleteFileW(L"held.txt")); }},
        {"copy over", [] { return ErrorOf(CopyFileW(L"other.txt", L"held.txt", FALSE)); }},
        {"move over", [] { return ErrorOf(MoveFileExW(L"other.txt", L"held.txt", MOVEFILE_REPLACE_EXISTING)); }},
        {"move away", [] { return ErrorOf(MoveFileExW(L"held.txt", L"away.txt", 0)); }},
        {"copy from", [] { return ErrorOf(CopyFileW(L"held.txt", L"copy.txt", FALSE)); }},
    };
};

TEST_F(SharingTest, SecondOpensMeetTheFirstOnesShareMode)
{
    // Both directions count: the second open needs the first's share mode to allow its access, and
    // its own share mode to allow the first's access. Row 4 opens because both sides only read and
    // share reading; row 6 fails because the second wants write access that FILE_SHARE_READ does
    // not grant.
    struct Case {
        DWORD firstAccess, firstShare, secondAccess, secondShare;
        bool secondOpens;
    } const cases[] = {
        {kRead, 0, kRead, FILE_SHARE_READ, false},
        {kRead, 0, kRead, 0, false},
        {kWrite, 0, kRead, kShareAll, false},
        {kRead, FILE_SHARE_READ, kRead, FILE_SHARE_READ, true},
        {kRead, kShareAll, kWrite, kShareAll, true},
        {kRead, FILE_SHARE_READ, kWrite, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "first share " << c.firstShare << ", second share " << c.secondShare);
        HANDLE first = Open(L"held.txt", c.firstAccess, c.firstShare);
        ASSERT_NE(first, INVALID_HANDLE_VALUE);
        // Poisoned first, so the check in the failure branch proves CreateFileW itself set
        // ERROR_SHARING_VIOLATION rather than leaving a stale value.
        SetLastError(kPoisonError);
        HANDLE second = Open(L"held.txt", c.secondAccess, c.secondShare);
        EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens);
        if (second != INVALID_HANDLE_VALUE)
            CloseHandle(second);
        else
            EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
        CloseHandle(first);
        // Closed: the file is free again.
        HANDLE again = Open(L"held.txt", c.secondAccess, 0);
        // An exclusive open right after CloseHandle shows the first handle's lock ended with it; a
        // lingering lock would also break the next case's first open.
        EXPECT_NE(again, INVALID_HANDLE_VALUE);
        CloseHandle(again);
    }
}

TEST_F(SharingTest, HandlesForAttributesOnlyNeitherMeetNorTakeALock)
{
    HANDLE held = Open(L"held.txt", kRead, 0);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // Access 0 asks for neither read nor write, so this open succeeds even though held shares
    // nothing.
    HANDLE query = Open(L"held.txt", 0, 0);
    ASSERT_NE(query, INVALID_HANDLE_VALUE) << GetLastError();
    BY_HANDLE_FILE_INFORMATION info{};
    EXPECT_TRUE(GetFileInformationByHandle(query, &info));
    // 4 is the length of the "held" text written in SetUp.
    EXPECT_EQ(info.nFileSizeLow, 4u);
    CloseHandle(held);
    // The query handle keeps nobody away.
    HANDLE exclusive = Open(L"held.txt", kWrite, 0);
    // held is closed but query is still open, and an exclusive write open still succeeds, so query
    // took no share lock.
    EXPECT_NE(exclusive, INVALID_HANDLE_VALUE);
    CloseHandle(exclusive);
    // The delete succeeds while query is still open; query is closed only afterwards.
    EXPECT_TRUE(DeleteFileW(L"held.txt")) << GetLastError();
    CloseHandle(query);
}

TEST_F(SharingTest, AnExclusiveHandleKeepsEveryChangeAway)
{
    HANDLE held = Open(L"held.txt", kRead, 0);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    // Every attempt must fail with the sharing violation; the file checks after the loop confirm
    // that none of them took effect partly.
    for (const Attempt& attempt : kAttempts) {
        SCOPED_TRACE(attempt.what);
        SetLastError(kPoisonError);
        EXPECT_EQ(attempt.run(), ERROR_SHARING_VIOLATION);
    }
    CloseHandle(held);
    // Nothing changed: both contents are intact and neither "copy from" nor "move away" left its
    // target behind.
    EXPECT_EQ(ReadAll(L"held.txt"), "held");
    EXPECT_EQ(ReadAll(L"other.txt"), "other");
    EXPECT_FALSE(PathFileExistsW(L"copy.txt"));
    EXPECT_FALSE(PathFileExistsW(L"away.txt"));
}

TEST_F(SharingTest, ASharedHandleStillKeepsDeleteCopyOverAndMoveAway)
{
    // Without delete sharing, the file cannot go or be replaced; copying it
    // is reading it, which the share mode allows.
    HANDLE held = Open(L"held.txt", kRead, FILE_SHARE_READ);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    for (const Attempt& attempt : kAttempts) {
        SCOPED_TRACE(attempt.what);
        std::string what = attempt.what;
        // Only the attempts that just read held.txt pass: the shared open reads with full sharing
        // and "copy from" reads; every other attempt deletes, replaces or renames the file.
        bool allowed = what == "open shared" || what == "copy from";
        EXPECT_EQ(attempt.run(), allowed ? 0u : ERROR_SHARING_VIOLATION);
    }
    CloseHandle(held);
    // copy.txt exists only because "copy from" was allowed in the loop.
    EXPECT_EQ(ReadAll(L"copy.txt"), "held");
    EXPECT_EQ(ReadAll(L"held.txt"), "held");
}

TEST_F(SharingTest, AFileHeldByAnotherProcessCannotBeOpenedDeletedOrReplaced)
{
    const std::wstring path = PathOf(L"held.txt");
    // The child opens held.txt exclusively by its absolute path and reports 0 or its error; the
    // checks below depend on its handle staying open between Result() and Wait().
    velk::test::ForkedChild child([&] {
        HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        return h == INVALID_HANDLE_VALUE ? GetLastError() : DWORD{0};
    });
    ASSERT_EQ(child.Result(), 0u) << "the other process could not open the file";

    for (const Attempt& attempt : kAttempts) {
        SCOPED_TRACE(attempt.what);
        SetLastError(kPoisonError);
        EXPECT_EQ(attempt.run(), ERROR_SHARING_VIOLATION);
    }
    std::FILE* stream = nullptr;
    // The C runtime reports the same sharing violation as EACCES.
    EXPECT_EQ(fopen_s(&stream, "held.txt", "rb"), EACCES);

    // Once the other process has ended, everything works.
    child.Wait();
    // After Wait the child's handle is gone, so reading, replacing and deleting all succeed.
    EXPECT_EQ(ReadAll(L"held.txt"), "held");
    EXPECT_TRUE(CopyFileW(L"other.txt", L"held.txt", FALSE)) << GetLastError();
    EXPECT_EQ(ReadAll(L"held.txt"), "other");
    EXPECT_TRUE(DeleteFileW(L"held.txt")) << GetLastError();
}

TEST_F(SharingTest, AnotherProcessCannotOpenAFileHeldHere)
{
    HANDLE held = Open(L"held.txt", kWrite, 0);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const std::wstring path = PathOf(L"held.txt");
    // The child's open is its own (a new open file description), so it
    // meets this process's lock.
    velk::test::ForkedChild child([&] {
        HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
        return h == INVALID_HANDLE_VALUE ? GetLastError() : DWORD{0};
    });
    // The child shares everything, but this process holds write access with share mode 0, so the
    // child's open fails.
    EXPECT_EQ(child.Result(), ERROR_SHARING_VIOLATION);
    // Waiting before CloseHandle keeps the lock in place for the child's whole life.
    child.Wait();
    CloseHandle(held);
}

} // namespace
