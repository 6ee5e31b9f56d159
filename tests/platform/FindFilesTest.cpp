// Directory listings: order, masks, attributes, sizes and times, links
// reported and never followed, and the failures.
#include "platform/win32/posix/Syscalls.h"
#include "platform/win32/win32.h"
#include "tests/common/Poison.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using velk::test::kPoisonError;

namespace fs = std::filesystem;

// One entry as a search reports it, with the size joined from its high and low halves.
struct Listed {
    std::wstring name;
    DWORD attributes;
    ULONGLONG size;
};

class FindFilesTest : public velk::test::TempFolderTest {
protected:
    // Collects every entry of one search in the order the search gives them. When FindFirstFileW
    // fails, it returns an empty list and leaves the last error as that call set it, so a caller
    // can still read GetLastError. Any search that starts must end with ERROR_NO_MORE_FILES and
    // close once.
    std::vector<Listed> List(const std::wstring& mask)
    {
        std::vector<Listed> listed;
        WIN32_FIND_DATAW data;
        HANDLE find = FindFirstFileW(mask.c_str(), &data);
        if (find == INVALID_HANDLE_VALUE)
            return listed;
        do {
            // The high half is shifted above the low one: nFileSizeHigh 1 and nFileSizeLow 5 give
            // 4294967301.
            listed.push_back({data.cFileName, data.dwFileAttributes,
                              (ULONGLONG{data.nFileSizeHigh} << 32) | data.nFileSizeLow});
        } while (FindNextFileW(find, &data));
        // The loop stops on any failure of FindNextFileW, so this tells a normal end apart from an
        // error.
        EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
        EXPECT_TRUE(FindClose(find));
        return listed;
    }

    std::vector<std::wstring> Names(const std::wstring& mask)
    {
        std::vector<std::wstring> names;
        for (const Listed& entry : List(mask))
            names.push_back(entry.name);
        return names;
    }
};

TEST_F(FindFilesTest, ListsDotsFirstThenEveryEntrySortedWithoutRegardToCase)
{
    MakeFile(L"b.txt", "12345");
    MakeFile(L"A.lnk");
    MakeFile(L"c.LNK");
    MakeFile(L".hidden");
    MakeFile(L"README");
    MakeFolder(L"Sub");
    MakeFile(L"Sub\\inner.lnk");
    // Dots come first, then the rest sorted without regard to case, so ".hidden" comes before
    // "A.lnk" and "README" comes before "Sub". "Sub\inner.lnk" is absent because a mask does not
    // descend into subfolders.
    const std::vector<std::wstring> all = {L".", L"..", L".hidden", L"A.lnk", L"b.txt", L"c.LNK", L"README", L"Sub"};
    EXPECT_EQ(Names(Folder() + L"\\*"), all);
    EXPECT_EQ(Names(Folder() + L"\\*.*"), all);
    EXPECT_EQ(Names(L"*.*"), all); // relative to the current folder
    // A forward slash works as a separator, and "*.lnk" matches "c.LNK" regardless of case.
    EXPECT_EQ(Names(Folder() + L"/*.lnk"), (std::vector<std::wstring>{L"A.lnk", L"c.LNK"}));
    // An exact name given in another case comes back as it is stored.
    EXPECT_EQ(Names(L"B.TXT"), std::vector<std::wstring>{L"b.txt"});
    // "?" matches exactly one character, so "b.txt" matches while longer stems do not.
    EXPECT_EQ(Names(L"?.txt"), std::vector<std::wstring>{L"b.txt"});
    EXPECT_EQ(Names(L"sub\\*.LNK"), std::vector<std::wstring>{L"inner.lnk"});
}

TEST_F(FindFilesTest, GivesAttributesSizesAndLastWriteTimes)
{
    MakeFile(L"file.txt", "12345");
    MakeFolder(L"Sub");
    MakeFile(L"ro.txt");
    SetFileAttributesW(L"ro.txt", FILE_ATTRIBUTE_READONLY);
    // 2020-01-02 03:04:05 UTC
    const auto when = std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(1577934245)));
    // The time is set on the host path directly, so the listing must read it back from the host.
    fs::last_write_time(HostOf("file.txt"), when);

    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(L"FILE.TXT", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    FindClose(find);
    EXPECT_EQ(std::wstring(data.cFileName), L"file.txt");
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_EQ(data.nFileSizeLow, 5u);
    // FILETIME counts 100-nanosecond ticks since 1601, and 11644473600 seconds separate 1601 from
    // 1970. That gives 13222407845 seconds, or 132224078450000000 ticks.
    const ULONGLONG expected = (1577934245ULL + 11644473600ULL) * 10000000ULL;
    EXPECT_EQ((ULONGLONG{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime, expected);

    std::vector<Listed> listed = List(L"*");
    // Five entries in sorted order: the two dots, "file.txt", "ro.txt", and "Sub".
    ASSERT_EQ(listed.size(), 5u);
    EXPECT_EQ(listed[0].attributes, FILE_ATTRIBUTE_DIRECTORY); // "."
    EXPECT_EQ(listed[1].attributes, FILE_ATTRIBUTE_DIRECTORY); // ".."
    EXPECT_EQ(listed[3].name, L"ro.txt");
    // A file marked read-only keeps its archive bit alongside the read-only bit.
    EXPECT_EQ(listed[3].attributes, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(listed[4].name, L"Sub");
    EXPECT_EQ(listed[4].attributes, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(listed[4].size, 0u);
}

TEST_F(FindFilesTest, ReportsLinksWithoutFollowingThem)
{
    MakeFolder(L"Outside");
    MakeFile(L"Outside\\inside.txt", "1234567");
    MakeFile(L"target.txt", "123");
    MakeLinksTo("Outside");

    std::vector<Listed> listed = List(L"*");
    // The expected seven entries are the two dots, "Outside", "target.txt" and three links.
    // "inside.txt" must not appear, since "ToFolder" is reported but not entered.
    ASSERT_EQ(listed.size(), 7u);
    struct Expected {
        const wchar_t* name;
        DWORD attributes;
    } const expected[] = {
        {L".", FILE_ATTRIBUTE_DIRECTORY},
        {L"..", FILE_ATTRIBUTE_DIRECTORY},
        {L"Dangling", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE},
        {L"Outside", FILE_ATTRIBUTE_DIRECTORY},
        {L"target.txt", FILE_ATTRIBUTE_ARCHIVE},
        {L"ToFile", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE},
        {L"ToFolder", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY},
    };
    // Entries are compared by position; the size assertion above keeps `expected` from being
    // indexed past its end.
    for (std::size_t i = 0; i < listed.size(); ++i) {
        SCOPED_TRACE(testing::PrintToString(listed[i].name));
        EXPECT_EQ(listed[i].name, expected[i].name);
        EXPECT_EQ(listed[i].attributes, expected[i].attributes);
    }
    // A link's own size, not its target's.
    EXPECT_EQ(listed[5].size, 0u);
}

TEST_F(FindFilesTest, FailsForMissingFoldersNoMatchAndUnreadableFolders)
{
    MakeFile(L"file.txt");
    MakeFolder(L"Empty");
    struct Case {
        std::wstring mask;
        DWORD error;
    } const cases[] = {
        {L"Missing\\*", ERROR_PATH_NOT_FOUND},
        {L"Missing\\Deeper\\*", ERROR_PATH_NOT_FOUND},
        {L"file.txt\\*", ERROR_PATH_NOT_FOUND},
        {L"*.lnk", ERROR_FILE_NOT_FOUND},
        {L"Empty\\*.txt", ERROR_FILE_NOT_FOUND},
        {L"Empty\\", ERROR_FILE_NOT_FOUND},
        {L"D:\\*", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.mask));
        WIN32_FIND_DATAW data{};
        // The poison value shows up in the check below if FindFirstFileW fails without setting an
        // error of its own.
        SetLastError(kPoisonError);
        EXPECT_EQ(FindFirstFileW(c.mask.c_str(), &data), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // Nothing is unreadable for root: the host is made to refuse.
    win32::detail::ScopedSyscallFault unreadable("opendir", EACCES);
    WIN32_FIND_DATAW data{};
    EXPECT_EQ(FindFirstFileW(L"*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(FindFilesTest, AnExactNameIsLookedUpWithoutListingItsFolder)
{
    MakeFolder(L"Sub");
    MakeFile(L"Sub\\Deep.txt", "12345");
    MakeFile(L"target.txt", "123");
    MakeLinksTo("Sub");
    struct Case {
        std::wstring name;
        const wchar_t* found; // null: not found, with `error`
        DWORD attributes;
        ULONGLONG size;
        DWORD error;
    } const cases[] = {
        {L"Sub\\Deep.txt", L"Deep.txt", FILE_ATTRIBUTE_ARCHIVE, 5, 0},
        {L"SUB\\deep.TXT", L"Deep.txt", FILE_ATTRIBUTE_ARCHIVE, 5, 0},
        {L"Sub", L"Sub", FILE_ATTRIBUTE_DIRECTORY, 0, 0},
        {L"ToFolder", L"ToFolder", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY, 0, 0},
        {L"ToFile", L"ToFile", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE, 0, 0},
        {L"Dangling", L"Dangling", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE, 0, 0},
        {L"ToFolder\\Deep.txt", L"Deep.txt", FILE_ATTRIBUTE_ARCHIVE, 5, 0},
        {L"missing.txt", nullptr, 0, 0, ERROR_FILE_NOT_FOUND},
        {L"Missing\\x.txt", nullptr, 0, 0, ERROR_PATH_NOT_FOUND},
        {L"target.txt\\x", nullptr, 0, 0, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.name));
        // When a lookup fails, List leaves the error from FindFirstFileW in place, and the poison
        // value rules out a stale one.
        SetLastError(kPoisonError);
        std::vector<Listed> listed = List(c.name);
        if (c.found == nullptr) {
            EXPECT_TRUE(listed.empty());
            EXPECT_EQ(GetLastError(), c.error);
            continue;
        }
        // The cases expect links to report their own attributes and size 0, while
        // "ToFolder\Deep.txt" passes through the link as a path component and finds the 5-byte
        // file.
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed[0].name, c.found);
        EXPECT_EQ(listed[0].attributes, c.attributes);
        EXPECT_EQ(listed[0].size, c.size);
    }
    // A name in its own case needs no listing of the folder at all.
    win32::detail::ScopedSyscallFault unlistable("opendir", EACCES);
    EXPECT_EQ(Names(L"Sub\\Deep.txt"), std::vector<std::wstring>{L"Deep.txt"});
    EXPECT_FALSE(unlistable.Fired());
}

TEST_F(FindFilesTest, HandlesEndAndCloseOnce)
{
    MakeFile(L"only.txt");
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(L"only.txt", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    SetLastError(kPoisonError);
    // Past the last entry, FindNextFileW fails with ERROR_NO_MORE_FILES and must not overwrite
    // `data`.
    EXPECT_FALSE(FindNextFileW(find, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_EQ(std::wstring(data.cFileName), L"only.txt"); // left as it was
    EXPECT_TRUE(FindClose(find));
    // After the first close the handle is gone, so a second close fails with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(FindClose(find));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    // A file handle is no listing.
    HANDLE file = CreateFileW(L"only.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    // FindClose and FindNextFileW reject a handle from CreateFileW, and the file handle must still
    // close normally afterwards.
    EXPECT_FALSE(FindClose(file));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FindNextFileW(file, &data));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(CloseHandle(file));
}

TEST_F(FindFilesTest, TheRootHasNoDots)
{
    std::vector<std::wstring> names = Names(L"C:\\*");
    ASSERT_FALSE(names.empty());
    EXPECT_NE(names[0], L".");
    EXPECT_NE(std::find(names.begin(), names.end(), L"tmp"), names.end());
}

} // namespace
