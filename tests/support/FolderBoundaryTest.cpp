// The application folder as a boundary: plain names, paths that stay below
// the folder, and symbolic links that are never passed.
#include "support/FolderBoundary.h"

#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

TEST(FolderBoundaryTest, PlainFileNamesAreWhatWindowsAllowsInOneName)
{
    struct Case {
        CString name;
        bool plain;
    } const cases[] = {
        {L"Driver.msi", true},
        {L"a b.txt", true},
        {L"...x", true},
        {L"100% sure & co.exe", true},
        {L"\u00e9t\u00e9.dll", true},
        {L"", false},
        {L".", false},
        {L"..", false},
        {L"Sub\\a.msi", false},
        {L"..\\Velk.exe", false},
        {L"a/b", false},
        {L"C:a.msi", false},
        {L"file.txt:stream", false},
        {CString(L"a\0b.txt", 7), false},
        {L"*.dll", false},
        {L"a?.dll", false},
        {L"a\"b", false},
        {L"a<b", false},
        {L"a>b", false},
        {L"a|b", false},
        {L"tab\there", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.name));
        EXPECT_EQ(IsPlainFileName(c.name), c.plain);
    }
}

TEST(FolderBoundaryTest, PathsAreJudgedAfterResolvingAgainstTheFolder)
{
    const CString kApp = L"C:\\velk-boundary-none\\App";
    struct Case {
        CString path;
        DWORD fault;
    } const cases[] = {
        {kApp + L"\\a.txt", 0},
        {kApp + L"\\Sub\\Deeper\\a.txt", 0},
        {kApp + L"\\Sub\\..\\a.txt", 0},
        {kApp + L"/Sub/a.txt", 0},
        {L"c:\\VELK-BOUNDARY-NONE\\app\\a.txt", 0},
        {kApp + L"\\..\\x.txt", ERROR_BAD_PATHNAME},
        {kApp + L"\\Sub\\..\\..\\..\\..", ERROR_BAD_PATHNAME},
        {kApp + L"\\..\\AppOther\\x.txt", ERROR_BAD_PATHNAME},
        {kApp + L"Other\\x.txt", ERROR_BAD_PATHNAME},
        {kApp, ERROR_BAD_PATHNAME},
        {kApp + L"\\", ERROR_BAD_PATHNAME},
        {kApp + L"\\.", ERROR_BAD_PATHNAME},
        {L"C:\\elsewhere\\x.txt", ERROR_BAD_PATHNAME},
        {kApp + L"\\\\x\\a.txt", ERROR_INVALID_NAME},    // "\x" appended
        {kApp + L"\\/x\\a.txt", ERROR_INVALID_NAME},
        {kApp + L"\\C:\\x\\a.txt", ERROR_INVALID_NAME},   // "C:\x" appended
        {kApp + L"\\a:b.txt", ERROR_INVALID_NAME},
        {kApp + L"\\Sub\\*.txt", ERROR_INVALID_NAME},
        {kApp + CString(L"\\a\0b.txt", 8), ERROR_INVALID_NAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.path));
        EXPECT_EQ(CheckPathInFolder(c.path, kApp), c.fault);
        EXPECT_EQ(IsInsideFolder(c.path, kApp), c.fault == 0);
    }
}

class FolderBoundaryLinkTest : public velk::test::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        fs::create_directories(HostOf("app/Real"));
        fs::create_directories(HostOf("outside"));
        velk::test::WriteBytes(HostOf("outside/victim.txt"), "victim");
        fs::create_directory_symlink(HostOf("outside"), HostOf("app/Linked"));
        fs::create_symlink(HostOf("outside/victim.txt"), HostOf("app/Velk.exe"));
        fs::create_symlink(HostOf("outside/missing.txt"), HostOf("app/dangling.txt"));
        fs::create_directory_symlink(HostOf("app"), HostOf("appLink"));
    }
};

TEST_F(FolderBoundaryLinkTest, NoSymbolicLinkBelowTheFolderIsPassed)
{
    const CString app = Win("app");
    struct Case {
        CString path;
        DWORD fault;
    } const cases[] = {
        {app + L"\\Real\\new.txt", 0},
        {app + L"\\Missing\\Deeper\\new.txt", 0},
        {app + L"\\Linked\\victim.txt", ERROR_STOPPED_ON_SYMLINK},
        {app + L"\\Linked\\new\\x.txt", ERROR_STOPPED_ON_SYMLINK},
        {app + L"\\Linked", ERROR_STOPPED_ON_SYMLINK},
        {app + L"\\Velk.exe", ERROR_STOPPED_ON_SYMLINK},
        {app + L"\\VELK.EXE", ERROR_STOPPED_ON_SYMLINK},
        {app + L"\\dangling.txt", ERROR_STOPPED_ON_SYMLINK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.path));
        EXPECT_EQ(CheckPathInFolder(c.path, app), c.fault);
    }
    EXPECT_TRUE(IsSymbolicLink(app + L"\\Velk.exe"));
    EXPECT_TRUE(IsSymbolicLink(app + L"\\Linked"));
    EXPECT_FALSE(IsSymbolicLink(app + L"\\Real"));
    EXPECT_FALSE(IsSymbolicLink(app + L"\\nothing.txt"));
}

TEST_F(FolderBoundaryLinkTest, TheFolderItselfMayBeReachedThroughALink)
{
    const CString viaLink = Win("appLink");
    EXPECT_EQ(CheckPathInFolder(viaLink + L"\\Real\\new.txt", viaLink), 0u);
    EXPECT_EQ(CheckPathInFolder(viaLink + L"\\Linked\\victim.txt", viaLink),
              ERROR_STOPPED_ON_SYMLINK);
}

} // namespace
