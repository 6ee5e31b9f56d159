// Lists the files, and optionally the folders, below one folder.
#include "support/CFileSearch.h"

#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using velk::test::WriteBytes;

// The fixture builds trees in the temp folder and turns a search's sets into Windows-form paths
// relative to that folder, so they can be compared with sorted expectations.
class CFileSearchTest : public velk::test::TempFolderTest {
protected:
    // Files and folders, relative to the test folder; a name ending in "/"
    // is a folder.
    void Make(std::initializer_list<const char*> names)
    {
        // The name is taken by value so that its last character can be looked at.
        for (std::string name : names) {
            if (name.back() == '/') {
                fs::create_directories(HostOf(name));
            } else {
                fs::create_directories(HostOf(name).parent_path());
                // The file's content is its own name, so its length equals the name's length;
                // RecordsLengthAndFileName relies on this.
                WriteBytes(HostOf(name), name);   // its length is its name's
            }
        }
    }

    // The sets as Windows-form paths relative to the test folder.
    std::vector<std::wstring> Relative(const CFileSearch& search) const
    {
        std::vector<std::wstring> paths;
        // The set's own order is kept, so expectations are passed through Sorted before they are
        // compared.
        for (const FoundFileInfo& file : search.files)
            paths.push_back(Strip(file.fullPath));
        return paths;
    }
    std::vector<std::wstring> RelativeFolders(const CFileSearch& search) const
    {
        std::vector<std::wstring> paths;
        for (const CString& folder : search.folders)
            paths.push_back(Strip(folder));
        return paths;
    }

    std::wstring Strip(const CString& path) const
    {
        const CString prefix = Win() + L"\\";
        // Every found path must begin with the test folder in Windows form followed by a
        // backslash, and Mid then drops that prefix.
        EXPECT_EQ(path.Left(prefix.GetLength()), prefix);
        return path.Mid(prefix.GetLength()).Str();
    }

    // Sorted the way the sets sort.
    static std::vector<std::wstring> Sorted(std::vector<std::wstring> paths)
    {
        // Sorts case-insensitively, as the sets do, so "a.lnk" comes before "B.LNK".
        std::sort(paths.begin(), paths.end(), [](const std::wstring& a, const std::wstring& b) {
            return lstrcmpiW(a.c_str(), b.c_str()) < 0;
        });
        return paths;
    }
};

using Paths = std::vector<std::wstring>;

TEST_F(CFileSearchTest, PatternAndModesChooseWhatIsTaken)
{
    // A folder named x.lnk, a file with no extension, a dot file and a.lnkx, whose extension only
    // begins with lnk, test how the mask matches.
    Make({"a.lnk", "B.LNK", "a.lnkx", "README", ".hidden", "x.lnk/", "x.lnk/inner.lnk",
          "Sub/c.lnk", "Sub/d.txt", "Sub/Deep/e.lnk", "Sub/Deep/f"});
    // Without recursion, the mask also picks folders, so x.lnk is taken and Sub is not; an empty
    // mask takes everything, as "*.*" does. With recursion, every folder is entered whatever the
    // mask, and only files are filtered.
    const struct {
        const char* pattern;
        bool recursive;
        bool collectFolders;
        Paths files;
        Paths folders;
    } cases[] = {
        // Not recursive: the pattern is the listing mask.
        {"*.lnk", false, false, {L"a.lnk", L"B.LNK"}, {}},
        {"*.lnk", false, true, {L"a.lnk", L"B.LNK"}, {L"x.lnk"}},
        {"", false, true, {L".hidden", L"a.lnk", L"a.lnkx", L"B.LNK", L"README"}, {L"Sub", L"x.lnk"}},
        {"*.*", false, false, {L".hidden", L"a.lnk", L"a.lnkx", L"B.LNK", L"README"}, {}},
        // Recursive: every folder is entered whatever its name.
        {"*.lnk", true, false,
         {L"a.lnk", L"B.LNK", L"Sub\\c.lnk", L"Sub\\Deep\\e.lnk", L"x.lnk\\inner.lnk"}, {}},
        {"*.*", true, true,
         {L".hidden", L"a.lnk", L"a.lnkx", L"B.LNK", L"README", L"Sub\\c.lnk", L"Sub\\d.txt",
          L"Sub\\Deep\\e.lnk", L"Sub\\Deep\\f", L"x.lnk\\inner.lnk"},
         {L"Sub", L"Sub\\Deep", L"x.lnk"}},
        {"", true, false,
         {L".hidden", L"a.lnk", L"a.lnkx", L"B.LNK", L"README", L"Sub\\c.lnk", L"Sub\\d.txt",
          L"Sub\\Deep\\e.lnk", L"Sub\\Deep\\f", L"x.lnk\\inner.lnk"},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pattern \"" << c.pattern << "\" recursive " << c.recursive
                                        << " folders " << c.collectFolders);
        // Each case gets a fresh search so earlier results do not carry over.
        CFileSearch search(Win(), CString(c.pattern));
        search.Search(search.folder, c.recursive, c.collectFolders);
        EXPECT_EQ(Relative(search), Sorted(c.files));
        EXPECT_EQ(RelativeFolders(search), Sorted(c.folders));
    }
}

TEST_F(CFileSearchTest, RecordsLengthAndFileName)
{
    Make({"Sub/twelve.txt"});
    CFileSearch search(Win(), L"*.*");
    search.Search(search.folder, true, false);
    // Only the one file is found, because folders are not collected here.
    ASSERT_EQ(search.files.size(), 1u);
    const FoundFileInfo& found = *search.files.begin();
    EXPECT_EQ(found.fullPath, Win("Sub/twelve.txt"));
    EXPECT_EQ(found.fileName, CString(L"twelve.txt"));
    // The expected length is 14, the length of the content Make wrote.
    EXPECT_EQ(found.length, std::string("Sub/twelve.txt").size());
}

TEST(FoundFileInfo, FileNameFollowsTheLastSeparatorOfEitherKind)
{
    const struct {
        const wchar_t* fullPath;
        const wchar_t* fileName;
    } cases[] = {
        {L"C:\\a\\b.txt", L"b.txt"},
        {L"C:\\a/b\\c.txt", L"c.txt"},
        {L"C:\\a\\b/c.txt", L"c.txt"},
        {L"plain", L"plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fullPath);
        // The length argument 3 plays no part in fileName, and "plain", which has no separator, is
        // taken whole.
        EXPECT_EQ(FoundFileInfo(c.fullPath, 3).fileName, CString(c.fileName));
    }
}

TEST_F(CFileSearchTest, SearchesAddUpAndPathsDifferingInCaseCountOnce)
{
    Make({"one.lnk", "Sub/two.lnk"});
    CFileSearch search(Win(), L"*.lnk");
    // Searches add to the same sets; the second one lists Sub on its own, yet its path is still
    // relative to the top folder.
    search.Search(search.folder, false, false);
    search.Search(Win("Sub"), false, false);
    EXPECT_EQ(Relative(search), (Paths{L"one.lnk", L"Sub\\two.lnk"}));

    // The same folder named in another letter case adds nothing new.
    search.Search(Win("SUB"), false, false);
    search.Search(Win(), true, true);
    EXPECT_EQ(Relative(search), (Paths{L"one.lnk", L"Sub\\two.lnk"}));
    EXPECT_EQ(RelativeFolders(search), (Paths{L"Sub"}));
    // A repeated search leaves both counts unchanged.
    search.Search(Win(), true, true);
    EXPECT_EQ(search.files.size(), 2u);
    EXPECT_EQ(search.folders.size(), 1u);
}

TEST_F(CFileSearchTest, AFolderThatCannotBeListedAddsNothing)
{
    Make({"kept.txt", "plain-file"});
    // An empty mask takes every file, plain-file included.
    CFileSearch search(Win(), L"");
    search.Search(search.folder, true, true);
    ASSERT_EQ(search.files.size(), 2u);
    // A missing folder, a path that names a file and a folder below a missing one: each search,
    // recursive or not, adds nothing and collects no folder.
    for (const char* missing : {"missing", "plain-file", "missing/deeper"}) {
        SCOPED_TRACE(missing);
        search.Search(Win(missing), true, true);
        search.Search(Win(missing), false, false);
        EXPECT_EQ(Relative(search), (Paths{L"kept.txt", L"plain-file"}));
        EXPECT_TRUE(search.folders.empty());
    }
}

TEST_F(CFileSearchTest, LinksToFoldersAreListedButNeverEntered)
{
    // A loop back to the top, a link out of the folder, and a dangling link.
    Make({"top.txt", "Sub/inner.txt"});
    // A sibling of the test folder, outside the searched tree.
    const fs::path outside = Host().parent_path() / (Host().filename().string() + "-outside");
    fs::create_directories(outside);
    WriteBytes(outside / "secret.txt", "x");
    // Sub/loop points back at the top, so entering it would list every file again.
    fs::create_directory_symlink(Host(), HostOf("Sub") / "loop");
    fs::create_directory_symlink(outside, HostOf("out"));
    fs::create_directory_symlink(HostOf("nowhere"), HostOf("dangling"));
    fs::create_symlink(HostOf("top.txt"), HostOf("file-link.txt"));

    CFileSearch search(Win(), L"*.*");
    search.Search(search.folder, true, true);
    // The folder is removed once the search is done, and the checks use only the recorded paths.
    fs::remove_all(outside);

    const Paths files = Relative(search);
    // The file is found exactly once, so the loop link was not followed.
    EXPECT_EQ(std::count(files.begin(), files.end(), L"Sub\\inner.txt"), 1);
    EXPECT_EQ(std::count(files.begin(), files.end(), L"top.txt"), 1);
    for (const std::wstring& file : files)
        EXPECT_EQ(file.find(L"secret"), std::wstring::npos) << file;
    for (const std::wstring& file : files)
        EXPECT_EQ(file.find(L"loop\\"), std::wstring::npos) << file;
    const Paths folders = RelativeFolders(search);
    // The folder links are recorded as folders even though they are never entered.
    EXPECT_NE(std::find(folders.begin(), folders.end(), L"Sub\\loop"), folders.end());
    EXPECT_NE(std::find(folders.begin(), folders.end(), L"out"), folders.end());
}

TEST_F(CFileSearchTest, LinksToFilesAndDanglingLinksAreListedAsFilesUnderTheirOwnNames)
{
    Make({"Sub/target.lnk", "Sub/plain.txt"});
    // Another sibling folder, outside the searched tree.
    const fs::path outside = Host().parent_path() / (Host().filename().string() + "-elsewhere");
    fs::create_directories(outside);
    WriteBytes(outside / "far.lnk", "far");
    fs::create_symlink(HostOf("Sub/target.lnk"), HostOf("near.lnk"));
    fs::create_symlink(outside / "far.lnk", HostOf("Sub") / "far.lnk");
    // Both dangling links point at names that do not exist.
    fs::create_symlink(HostOf("gone.lnk"), HostOf("dangling.lnk"));
    fs::create_symlink(HostOf("gone.txt"), HostOf("Sub") / "dangling.txt");

    // Links are matched against the mask by their own names, whether their targets exist, lie
    // outside the tree or are missing.
    const struct {
        const wchar_t* pattern;
        bool recursive;
        Paths files;
    } cases[] = {
        {L"*.lnk", false, {L"dangling.lnk", L"near.lnk"}},
        {L"*.lnk", true, {L"dangling.lnk", L"near.lnk", L"Sub\\far.lnk", L"Sub\\target.lnk"}},
        {L"*.*", true,
         {L"dangling.lnk", L"near.lnk", L"Sub\\dangling.txt", L"Sub\\far.lnk", L"Sub\\plain.txt",
          L"Sub\\target.lnk"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << testing::PrintToString(std::wstring(c.pattern))
                                        << (c.recursive ? " recursive" : ""));
        CFileSearch search(Win(), c.pattern);
        search.Search(search.folder, c.recursive, false);
        EXPECT_EQ(Relative(search), Sorted(c.files));
        // collectFolders is false, so no folder is recorded.
        EXPECT_TRUE(search.folders.empty());
    }
    // The sibling folder is removed at the end.
    fs::remove_all(outside);
}

} // namespace
