// The shell's path helpers: relative paths, masks, cutting paths, and
// PathFileExistsW with its last error.
#include "platform/win32/win32.h"
#include "tests/common/Poison.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using velk::test::kPoison;
using velk::test::kPoisonError;

constexpr DWORD kDir = FILE_ATTRIBUTE_DIRECTORY;

// Converts a possibly null wide string into text for trace messages; null is printed as "(null)"
// because building a std::wstring from a null pointer is undefined.
std::string Show(const wchar_t* text)
{
    return text == nullptr ? "(null)" : testing::PrintToString(std::wstring(text));
}

// Each case gives both ends with an attribute: kDir marks a folder and 0 a file, so a file end
// counts from its folder. A case with FALSE must leave an empty string in the buffer.
TEST(ShellPathsTest, RelativePathFromTheApplicationFolder)
{
    struct Case {
        const wchar_t* from;
        DWORD attrFrom;
        const wchar_t* to;
        DWORD attrTo;
        BOOL result;
        const wchar_t* expected;
    } const cases[] = {
        // Below `from`: ".\" and the rest, a trailing separator kept
        {L"C:\\App", kDir, L"C:\\App\\a.dll", 0, TRUE, L".\\a.dll"},
        {L"C:\\App", kDir, L"C:\\App\\Sub", kDir, TRUE, L".\\Sub"},
        {L"C:\\App", kDir, L"C:\\App\\Sub\\", kDir, TRUE, L".\\Sub\\"},
        {L"C:\\App", kDir, L"C:\\App\\Sub\\a.dll", 0, TRUE, L".\\Sub\\a.dll"},
        {L"C:\\App\\", kDir, L"C:\\App\\a.dll", 0, TRUE, L".\\a.dll"},
        {L"C:\\", kDir, L"C:\\x", 0, TRUE, L".\\x"},
        {L"C:\\App", kDir, L"C:\\App", kDir, TRUE, L"."},
        // Letter case and "/" do not matter; components count, not characters
        {L"c:\\app", kDir, L"C:\\APP\\x", 0, TRUE, L".\\x"},
        {L"C:\\App", kDir, L"C:/App/x", 0, TRUE, L".\\x"},
        {L"C:\\App", kDir, L"C:\\Application\\x", 0, TRUE, L"..\\Application\\x"},
        // From a file: from its folder
        {L"C:\\App\\VelkUpdate.exe", 0, L"C:\\App\\x", 0, TRUE, L".\\x"},
        // Climbing out
        {L"C:\\App", kDir, L"C:\\Other\\b.txt", 0, TRUE, L"..\\Other\\b.txt"},
        {L"C:\\App\\Sub", kDir, L"C:\\App", kDir, TRUE, L".."},
        {L"C:\\App\\Sub\\Deep", kDir, L"C:\\Other\\x", 0, TRUE, L"..\\..\\..\\Other\\x"},
        // No common root
        {L"C:\\App", kDir, L"D:\\App\\x", 0, FALSE, L""},
        {L"C:\\App", kDir, L"App\\x", 0, FALSE, L""},
        {L"\\a", kDir, L"\\b", 0, FALSE, L""}, // "\" alone is no common root
        {L"\\a", kDir, L"\\a\\b", 0, TRUE, L".\\b"},
        {L"\\\\srv\\share\\a", kDir, L"\\\\SRV\\share\\b", 0, TRUE, L"..\\b"},
        {L"\\\\srv\\one\\a", kDir, L"\\\\srv\\two\\a", 0, FALSE, L""},
    };
    // For "C:\\App\\Sub\\Deep" to "C:\\Other\\x", the common root is "C:\\" and three folders lie
    // below it, so the result climbs three times: "..\\..\\..\\Other\\x".
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << Show(c.from) << " to " << Show(c.to));
        wchar_t buffer[MAX_PATH];
        // The buffer is filled with kPoison before each call, so the string compared below,
        // including the empty one after FALSE, must have been written by the call itself.
        std::fill(std::begin(buffer), std::end(buffer), kPoison);
        EXPECT_EQ(PathRelativePathToW(buffer, c.from, c.attrFrom, c.to, c.attrTo), c.result);
        EXPECT_EQ(std::wstring(buffer), c.expected);
    }
}

TEST(ShellPathsTest, RelativePathLongerThanTheBufferFails)
{
    // The result would be ".\\" followed by 300 characters, 302 in all, which does not fit in
    // MAX_PATH (260) characters, so the call must fail.
    std::wstring deep = L"C:\\App\\" + std::wstring(300, L'x');
    wchar_t buffer[MAX_PATH];
    EXPECT_FALSE(PathRelativePathToW(buffer, L"C:\\App", kDir, deep.c_str(), 0));
    // Even on overflow the buffer must hold an empty, terminated string rather than a cut-off
    // path.
    EXPECT_EQ(buffer[0], L'\0');
}

// Patterns are split at ";" with blanks after it skipped, "?" takes exactly one character and "*"
// any run; "*.*" takes names with no dot and names that start with one.
TEST(ShellPathsTest, MatchSpecIgnoresCaseAndStarDotStarTakesEveryName)
{
    struct Case {
        const wchar_t* file;
        const wchar_t* pattern;
        BOOL matches;
    } const cases[] = {
        {L"a.lnk", L"*.lnk", TRUE},
        {L"A.LNK", L"*.lnk", TRUE},
        {L"a.lnkx", L"*.lnk", FALSE},
        {L"a.lnk.txt", L"*.lnk", FALSE},
        {L"C:\\Users\\Public\\Desktop\\a.lnk", L"*.lnk", TRUE},
        {L"README", L"*.*", TRUE},
        {L"a.b.c", L"*.*", TRUE},
        {L".hidden", L"*.*", TRUE},
        {L"README", L"*", TRUE},
        {L"abc", L"a?c", TRUE},
        {L"ac", L"a?c", FALSE},
        {L"xabycd", L"*ab*cd", TRUE},
        {L"xabycdz", L"*ab*cd", FALSE},
        {L"ab", L"ab*", TRUE},
        {L"x.dll", L"*.exe;*.dll", TRUE},
        {L"x.dll", L"*.exe; *.dll", TRUE},
        {L"x.ocx", L"*.exe;*.dll", FALSE},
        {L"\u00C9t\u00E9.TXT", L"\u00E9T\u00C9*.txt", TRUE}, // é and É are one letter
        {L"a", L"", FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << Show(c.file) << " vs " << Show(c.pattern));
        EXPECT_EQ(PathMatchSpecW(c.file, c.pattern), c.matches);
    }
    // A null file name or a null pattern gives FALSE.
    EXPECT_FALSE(PathMatchSpecW(nullptr, L"*"));
    EXPECT_FALSE(PathMatchSpecW(L"a", nullptr));
}

// Only a dot inside the last component counts, whether it follows "\\" or "/". A name that starts
// with a dot loses all of it, and a trailing dot is removed alone.
TEST(ShellPathsTest, RemoveExtensionCutsOnlyTheLastComponent)
{
    struct Case {
        const wchar_t* path;
        const wchar_t* expected;
    } const cases[] = {
        {L"C:\\App\\VelkUpdate.exe", L"C:\\App\\VelkUpdate"},
        {L"archive.tar.gz", L"archive.tar"},
        {L"C:\\App.d\\file", L"C:\\App.d\\file"},
        {L"C:/App.d/file", L"C:/App.d/file"},
        {L"C:\\App\\.hidden", L"C:\\App\\"},
        {L"noext", L"noext"},
        {L"trailing.", L"trailing"},
        {L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.path));
        wchar_t buffer[MAX_PATH];
        // std::wstring::copy writes no terminator, so the next line ends the string at its own
        // length.
        std::wstring(c.path).copy(buffer, MAX_PATH);
        buffer[std::wstring(c.path).size()] = L'\0';
        PathRemoveExtensionW(buffer);
        EXPECT_EQ(std::wstring(buffer), c.expected);
    }
}

// The call returns FALSE and leaves the buffer unchanged when only a root or drive remains
// ("C:\\", "C:"), or when the string is empty. A single name with no separator is cut to the empty
// string with TRUE.
TEST(ShellPathsTest, RemoveFileSpecKeepsTheRoot)
{
    struct Case {
        const wchar_t* path;
        BOOL result;
        const wchar_t* expected;
    } const cases[] = {
        {L"C:\\App\\a.dll", TRUE, L"C:\\App"},
        {L"C:\\App", TRUE, L"C:\\"},
        {L"C:\\App\\", TRUE, L"C:\\App"},
        {L"C:\\", FALSE, L"C:\\"},
        {L"C:", FALSE, L"C:"},
        {L"\\App", TRUE, L"\\"},
        {L"a/b", TRUE, L"a"},
        {L"a", TRUE, L""},
        {L"", FALSE, L""},
        {L"\\\\srv\\share", TRUE, L"\\\\srv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.path));
        wchar_t buffer[MAX_PATH];
        std::wstring(c.path).copy(buffer, MAX_PATH);
        buffer[std::wstring(c.path).size()] = L'\0';
        EXPECT_EQ(PathRemoveFileSpecW(buffer), c.result);
        EXPECT_EQ(std::wstring(buffer), c.expected);
    }
}

// Gives the test a temporary folder with MakeFolder, MakeFile and PathOf helpers; the relative
// names below are resolved in it.
class PathFileExistsTest : public velk::test::TempFolderTest {};

TEST_F(PathFileExistsTest, AnswersForFilesAndFoldersAndSetsTheLastErrorOnFalse)
{
    MakeFolder(L"Sub");
    MakeFile(L"Sub\\File.txt");
    struct Case {
        std::wstring path;
        BOOL exists;
        DWORD error; // after FALSE; untouched after TRUE
    } const cases[] = {
        {L"Sub", TRUE, kPoisonError},
        {L"sub\\FILE.TXT", TRUE, kPoisonError},
        {PathOf(L"SUB/file.txt"), TRUE, kPoisonError},
        {L"file.txt", FALSE, ERROR_FILE_NOT_FOUND},
        {L"Missing\\file.txt", FALSE, ERROR_PATH_NOT_FOUND},
        {L"Sub\\File.txt\\x", FALSE, ERROR_PATH_NOT_FOUND},
        {L"D:\\", FALSE, ERROR_PATH_NOT_FOUND},
        {L"\\\\srv\\share\\x", FALSE, ERROR_PATH_NOT_FOUND},
        {L"", FALSE, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.path));
        // The last error is poisoned before each call, so that a TRUE case shows it untouched and
        // a FALSE case shows the code the call set.
        SetLastError(kPoisonError);
        EXPECT_EQ(PathFileExistsW(c.path.c_str()), c.exists);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

} // namespace
