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

class FolderBoundaryLinkTest : public velk::test::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        fs::create_directories(HostOf("app/Real"));
        fs::create_directories(HostOf("APP"));
        fs::create_directories(HostOf("outside"));
        velk::test::WriteBytes(HostOf("outside/victim.txt"), "victim");
        fs::create_directory_symlink(HostOf("outside"), HostOf("app/Linked"));
        fs::create_symlink(HostOf("outside/victim.txt"), HostOf("app/Velk.exe"));
        fs::create_symlink(HostOf("outside/missing.txt"), HostOf("app/dangling.txt"));
        fs::create_directory_symlink(HostOf("app"), HostOf("appLink"));
    }
};

TEST_F(FolderBoundaryLinkTest, PathsAreJudgedBelowTheOpenFolder)
{
    const CString app = Win("app");
    const FolderBoundary boundary(app);
    struct Case {
        CString path;
        DWORD fault;
    } const cases[] = {
        // Below the folder, built from its text
        {app + L"\\a.txt", 0},
        {app + L"\\Sub\\Deeper\\a.txt", 0},
        {app + L"\\Sub\\..\\a.txt", 0},
        {app + L"/Sub/a.txt", 0},
        {app + L"\\\\Data\\a.txt", 0}, // "\Data" added
        {app + L"\\/Data\\a.txt", 0},
        {app + L"\\REAL\\new.txt", 0},
        // Not built from its text, or leading out of it
        {app, ERROR_BAD_PATHNAME},
        {app + L"\\", ERROR_BAD_PATHNAME},
        {app + L"\\.", ERROR_BAD_PATHNAME},
        {app + L"\\..\\x.txt", ERROR_BAD_PATHNAME},
        {app + L"\\Sub\\..\\..\\..\\..", ERROR_BAD_PATHNAME},
        {app + L"\\..\\APP\\x.txt", ERROR_BAD_PATHNAME},
        {app + L"\\..\\app\\x.txt", ERROR_BAD_PATHNAME},
        {app + L"Other\\x.txt", ERROR_BAD_PATHNAME},
        {Win("APP") + L"\\x.txt", ERROR_BAD_PATHNAME},
        {L"C:\\elsewhere\\x.txt", ERROR_BAD_PATHNAME},
        // Names Windows does not allow, drives and shares
        {app + L"\\C:\\x\\a.txt", ERROR_INVALID_NAME},
        {app + L"\\\\\\server\\share\\a.txt", ERROR_INVALID_NAME},
        {app + L"\\a:b.txt", ERROR_INVALID_NAME},
        {app + L"\\Sub\\*.txt", ERROR_INVALID_NAME},
        {app + CString(L"\\a\0b.txt", 8), ERROR_INVALID_NAME},
        // Symbolic links below the folder, the last name included
        {app + L"\\Linked\\victim.txt", ERROR_STOPPED_ON_SYMLINK},
        {app + L"\\Linked\\new\\x.txt", ERROR_STOPPED_ON_SYMLINK},
        {app + L"\\Linked", ERROR_STOPPED_ON_SYMLINK},
        {app + L"\\Velk.exe", ERROR_STOPPED_ON_SYMLINK},
        {app + L"\\VELK.EXE", ERROR_STOPPED_ON_SYMLINK},
        {app + L"\\dangling.txt", ERROR_STOPPED_ON_SYMLINK},
        {app + L"\\Missing\\Deeper\\new.txt", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.path));
        EXPECT_EQ(boundary.Check(c.path), c.fault);
    }
    EXPECT_TRUE(IsSymbolicLink(app + L"\\Velk.exe"));
    EXPECT_TRUE(IsSymbolicLink(app + L"\\Linked"));
    EXPECT_FALSE(IsSymbolicLink(app + L"\\Real"));
    EXPECT_FALSE(IsSymbolicLink(app + L"\\nothing.txt"));
}

TEST_F(FolderBoundaryLinkTest, TheFolderItselfMayBeReachedThroughALink)
{
    const CString viaLink = Win("appLink");
    const FolderBoundary boundary(viaLink);
    EXPECT_EQ(boundary.Check(viaLink + L"\\Real\\new.txt"), 0u);
    EXPECT_EQ(boundary.Check(viaLink + L"\\Linked\\victim.txt"), ERROR_STOPPED_ON_SYMLINK);
    EXPECT_TRUE(boundary.IsFolder(viaLink));
    EXPECT_TRUE(boundary.IsFolder(viaLink + L"\\"));
    EXPECT_TRUE(boundary.IsFolder(viaLink + L"\\real"));
    EXPECT_FALSE(boundary.IsFolder(viaLink + L"\\Linked"));
    EXPECT_FALSE(boundary.IsFolder(viaLink + L"\\Velk.exe"));
    EXPECT_FALSE(boundary.IsFolder(Win("outside")));
}

TEST_F(FolderBoundaryLinkTest, AFolderThatCannotBeOpenedRefusesEverything)
{
    const CString missing = Win("missing");
    const FolderBoundary boundary(missing);
    EXPECT_EQ(boundary.Check(missing + L"\\a.txt"), ERROR_FILE_NOT_FOUND);
    SetLastError(0);
    EXPECT_FALSE(boundary.CreateDirectory(missing + L"\\Sub"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(boundary.IsFolder(missing));
    EXPECT_FALSE(fs::exists(HostOf("missing")));
}

TEST_F(FolderBoundaryLinkTest, OperationsActOnTheFolderOpenedWhateverItsPathNamesLater)
{
    const CString app = Win("app");
    const FolderBoundary boundary(app);
    // The folder is moved away and its path made a link out of it.
    fs::rename(HostOf("app"), HostOf("moved"));
    fs::create_directory_symlink(HostOf("outside"), HostOf("app"));
    EXPECT_TRUE(boundary.CreateDirectory(app + L"\\Made"));
    CFile file;
    boundary.Open(file, app + L"\\Made\\new.txt", CFile::modeCreate | CFile::modeWrite);
    file.Write("new", 3);
    file.Close();
    EXPECT_EQ(velk::test::ReadBytes(HostOf("moved/Made/new.txt")), "new");
    EXPECT_TRUE(boundary.DeleteFile(app + L"\\Made\\new.txt"));
    EXPECT_TRUE(boundary.RemoveDirectory(app + L"\\Made"));
    EXPECT_FALSE(fs::exists(HostOf("moved/Made")));
    // An open that fails names the path as given.
    try {
        boundary.Open(file, app + L"\\Linked\\victim.txt", CFile::modeRead);
        ADD_FAILURE() << "opened through a link";
    } catch (CFileException* e) {
        EXPECT_EQ(e->m_lOsError, static_cast<LONG>(ERROR_STOPPED_ON_SYMLINK));
        EXPECT_EQ(e->m_strFileName, app + L"\\Linked\\victim.txt");
        e->Delete();
    }
    EXPECT_EQ(velk::test::ReadBytes(HostOf("outside/victim.txt")), "victim");
    EXPECT_EQ(std::distance(fs::directory_iterator(HostOf("outside")), fs::directory_iterator()),
              1);
    fs::remove(HostOf("app"));
    fs::rename(HostOf("moved"), HostOf("app"));
}

} // namespace
