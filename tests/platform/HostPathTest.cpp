// Windows paths to host paths: the case-insensitive lookup, new names in the
// case given, the refinement of "not found", and host names that are not
// UTF-8.
#include "platform/win32/Utf8.h"
#include "platform/win32/posix/HostPath.h"
#include "platform/win32/win32.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using win32::detail::HostPath;
using win32::detail::ResolveHostPath;

// Relative Windows paths in these tests resolve against the temporary folder, so each expectation
// is built with Host from the same relative path written with slashes.
class HostPathTest : public velk::test::TempFolderTest {
protected:
    // The host path of `relative` under the folder, as ResolveHostPath gives it.
    std::string Host(std::string_view relative) const { return HostOf(relative).string(); }
};

TEST_F(HostPathTest, ExistingNamesAreFoundWhateverTheirCase)
{
    MakeFolder(L"Sub");
    MakeFile(L"Sub\\Foo.TXT");
    // Made in precomposed form; the lookup below types it in the opposite case, which shows that
    // case folding also covers letters outside ASCII and that the host string keeps the name as
    // made.
    MakeFolder(L"\u00C9t\u00E9"); // "Été"
    // Each case gives a Windows path, the exact host string expected, and whether a folder on the
    // way to the last name is missing or is a file; error must stay 0 in every case, because
    // resolution still yields a host path when nothing exists there.
    struct Case {
        std::wstring path;
        std::string host;
        bool parentMissing;
    } const cases[] = {
        {L"Sub\\Foo.TXT", Host("Sub/Foo.TXT"), false},
        {L"SUB\\foo.txt", Host("Sub/Foo.TXT"), false},
        {PathOf(L"sub/FOO.txt"), Host("Sub/Foo.TXT"), false},
        // A new name keeps the case given; its folder is found
        {L"SUB\\NewFile.Txt", Host("Sub/NewFile.Txt"), false},
        {L"\u00E9T\u00C9\\x", Host("\xC3\x89t\xC3\xA9/x"), false},
        // A folder on the way is missing, or is a file
        {L"Missing\\x.txt", Host("Missing/x.txt"), true},
        {L"sub\\foo.txt\\x", Host("Sub/Foo.TXT/x"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.path));
        // Existing components come back in their stored case while a missing last name keeps the
        // case typed, as NewFile.Txt shows.
        HostPath path = ResolveHostPath(c.path.c_str());
        EXPECT_EQ(path.error, 0u);
        EXPECT_EQ(path.host, c.host);
        EXPECT_EQ(path.parentMissing, c.parentMissing);
    }
}

TEST_F(HostPathTest, PosixAndWindowsFormsNameTheSameHostPath)
{
    MakeFile(L"a.txt");
    const std::string expected = Host("a.txt");
    // Four spellings of one file: the absolute Windows form, the POSIX host path widened, a bare
    // relative name, and a relative form in another case whose ".." cancels a folder x that is
    // never made, so the dot-dot is applied to the text before any lookup.
    for (const std::wstring& form : {PathOf(L"a.txt"), velk::test::Wide(expected), std::wstring(L"a.txt"),
                                     std::wstring(L".\\x\\..\\A.TXT")}) {
        SCOPED_TRACE(testing::PrintToString(form));
        EXPECT_EQ(ResolveHostPath(form.c_str()).host, expected);
    }
    // The root of drive C: and the POSIX root both map to the host root.
    EXPECT_EQ(ResolveHostPath(L"C:\\").host, "/");
    EXPECT_EQ(ResolveHostPath(L"/").host, "/");
}

TEST_F(HostPathTest, OtherDrivesSharesAndEmptyPathsNameNothing)
{
    // Another drive, a drive-relative path on another drive, shares in both slash styles and the
    // empty string all lie outside the host root.
    for (const wchar_t* path : {L"D:\\x", L"d:x", L"\\\\srv\\share\\x", L"//srv/share/x", L""}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(path)));
        EXPECT_EQ(ResolveHostPath(path).error, ERROR_PATH_NOT_FOUND);
        // Cleared first, so the check below proves GetFileAttributesW set the error itself instead
        // of leaving an earlier one.
        SetLastError(0);
        EXPECT_EQ(GetFileAttributesW(path), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    }
    // A null pointer gives the same error as the empty path.
    EXPECT_EQ(ResolveHostPath(nullptr).error, ERROR_PATH_NOT_FOUND);
}

TEST_F(HostPathTest, SeveralCaseVariantsResolveToTheFirstInByteOrder)
{
    MakeFile(L"ab", "lower");
    MakeFile(L"AB", "upper"); // CREATE_ALWAYS of "AB" finds "ab" and overwrites it
    // Only one name exists after both calls, and it keeps the case of the first creation, because
    // the second call reached it without regard to case.
    EXPECT_EQ(ListNames(L"*"), std::vector<std::wstring>{L"ab"});
    EXPECT_EQ(ReadAll(L"ab"), "upper");
    // Made on the host, both exist; the exact name wins, else "AB" < "ab".
    std::ofstream(HostOf("AB")) << "host";
    EXPECT_EQ(ResolveHostPath(L"ab").host, Host("ab"));
    EXPECT_EQ(ResolveHostPath(L"AB").host, Host("AB"));
    // No exact match for "Ab", so of the two candidates the one that sorts first by byte wins;
    // ASCII uppercase letters have lower values than lowercase ones.
    EXPECT_EQ(ResolveHostPath(L"Ab").host, Host("AB"));
}

TEST_F(HostPathTest, CreatingFindsTheExistingNameAndNewNamesKeepTheirCase)
{
    MakeFile(L"Foo.TXT", "first");
    // OPEN_EXISTING with a name in another case still finds the file made as Foo.TXT.
    HANDLE file = CreateFileW(L"foo.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    CloseHandle(file);

    MakeFolder(L"sub");
    // The parent is typed SUB but exists as sub; the new folder takes the case given, Bar.
    ASSERT_TRUE(CreateDirectoryW(L"SUB\\Bar", nullptr)) << GetLastError();
    // Reached as SUB\bar, the file lands in the existing folder Bar.
    MakeFile(L"SUB\\bar\\New.Txt");
    // The listings show the stored names: each path reused the existing folders' case, and only
    // the newly made last component took the case typed.
    EXPECT_EQ(ListNames(L"*"), (std::vector<std::wstring>{L"Foo.TXT", L"sub"}));
    EXPECT_EQ(ListNames(L"Sub\\*"), std::vector<std::wstring>{L"Bar"});
    EXPECT_EQ(ListNames(L"sub\\bar\\*"), std::vector<std::wstring>{L"New.Txt"});
}

TEST_F(HostPathTest, MissingFileAndMissingFolderGiveDifferentErrors)
{
    MakeFolder(L"Sub");
    MakeFile(L"Sub\\file.txt");
    // Each path fails to open; a missing last name gives ERROR_FILE_NOT_FOUND, while a missing
    // folder on the way, or a file standing where a folder should be, gives ERROR_PATH_NOT_FOUND,
    // both from CreateFileW and from GetFileAttributesW.
    struct Case {
        const wchar_t* path;
        DWORD error;
    } const cases[] = {
        {L"Sub\\missing.txt", ERROR_FILE_NOT_FOUND},
        {L"Missing\\file.txt", ERROR_PATH_NOT_FOUND},
        {L"Sub\\Missing\\file.txt", ERROR_PATH_NOT_FOUND},
        {L"Sub\\file.txt\\x", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
        // Reset before each call, so each check sees only the error of that call.
        SetLastError(0);
        EXPECT_EQ(CreateFileW(c.path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), c.error);
        SetLastError(0);
        EXPECT_EQ(GetFileAttributesW(c.path), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // Creating in a missing folder: the folder is what is missing.
    SetLastError(0);
    EXPECT_EQ(CreateFileW(L"Missing\\new.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(HostPathTest, HostNamesThatAreNotUtf8SurviveAListingAndADelete)
{
    // "\xE9t\xE9" is Latin-1, invalid as UTF-8.
    std::ofstream(HostOf("\xE9t\xE9.txt")) << "latin1";
    // The listing must still return the file although its host name cannot be read as UTF-8.
    std::vector<std::wstring> names = ListNames(L"*.txt");
    ASSERT_EQ(names.size(), 1u);
    // Each byte that cannot be decoded becomes one character, U+DC00 plus that byte, which keeps
    // the wide name distinct and reversible.
    EXPECT_EQ(names[0], std::wstring(L"\xDCE9t\xDCE9.txt"));
    EXPECT_TRUE(PathFileExistsW(names[0].c_str()));
    // Deleting by the wide name must reach the original host bytes, so the mapping has to lead
    // back to the very same file.
    EXPECT_TRUE(DeleteFileW(names[0].c_str())) << GetLastError();
    EXPECT_FALSE(std::filesystem::exists(HostOf("\xE9t\xE9.txt")));
}

TEST(Utf8Test, RoundTripsEveryHostName)
{
    using win32::detail::HostToWide;
    using win32::detail::WideToHost;
    // Every case must convert exactly in both directions: valid text, including a character beyond
    // U+FFFF, maps to its wide form, and each byte of an invalid sequence maps on its own to
    // U+DC00 plus that byte.
    struct Case {
        std::string host;
        std::wstring wide;
    } const cases[] = {
        {"plain", L"plain"},
        {"\xC3\xA9t\xC3\xA9", L"\u00E9t\u00E9"},
        {"\xE2\x82\xAC", L"\u20AC"},
        {"\xF0\x9F\x98\x80", L"\U0001F600"},
        // Invalid bytes: kept as U+DC80..U+DCFF
        {"\xE9", L"\xDCE9"},
        {"\xC3", L"\xDCC3"},           // truncated sequence
        {"\xC0\xAF", L"\xDCC0\xDCAF"}, // overlong "/"
        {"\xED\xA0\x80", L"\xDCED\xDCA0\xDC80"}, // encoded surrogate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.host));
        EXPECT_EQ(HostToWide(c.host), c.wide);
        // WideToHost undoes HostToWide, so the escaped characters give back the exact original
        // bytes.
        EXPECT_EQ(WideToHost(c.wide), c.host);
    }
    // What UTF-8 cannot carry becomes U+FFFD.
    EXPECT_EQ(WideToHost(std::wstring(1, static_cast<wchar_t>(0xD800))), "\xEF\xBF\xBD");
}

} // namespace
