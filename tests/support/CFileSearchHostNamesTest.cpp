// A search over host names that Windows cannot hold: a folder named "\" is a
// folder of its own, entered once, and no found path climbs out.
#include "support/CFileSearch.h"

#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using velk::test::WriteBytes;

class CFileSearchHostNamesTest : public velk::test::TempFolderTest {};

TEST_F(CFileSearchHostNamesTest, NamesHoldingSeparatorsAreSearchedAsTheyAre)
{
    fs::create_directory(HostOf("\\"));
    WriteBytes(HostOf("\\/inner.txt"), "inner");
    fs::create_directory(HostOf("..\\up"));
    WriteBytes(HostOf("..\\up/deep.txt"), "deep");
    WriteBytes(HostOf("..\\outside\\victim.txt"), "victim");
    WriteBytes(HostOf("a:b*.txt"), "ab");

    CFileSearch search(Win(), L"*.*");
    search.Search(search.folder, true, true);

    const CString root = Win() + L"\\";
    std::vector<std::wstring> files;
    std::vector<std::wstring> names;
    for (const FoundFileInfo& file : search.files) {
        files.push_back(file.fullPath.Mid(root.GetLength()).Str());
        names.push_back(file.fileName.Str());
    }
    EXPECT_EQ(files, (std::vector<std::wstring>{L"..\uF05Coutside\uF05Cvictim.txt", L"..\uF05Cup\\deep.txt",
                                                L"a\uF03Ab\uF02A.txt", L"\uF05C\\inner.txt"}));
    EXPECT_EQ(names, (std::vector<std::wstring>{L"..\uF05Coutside\uF05Cvictim.txt", L"deep.txt",
                                                L"a\uF03Ab\uF02A.txt", L"inner.txt"}));
    std::vector<std::wstring> folders;
    for (const CString& folder : search.folders)
        folders.push_back(folder.Mid(root.GetLength()).Str());
    EXPECT_EQ(folders, (std::vector<std::wstring>{L"..\uF05Cup", L"\uF05C"}));
    // The lengths are those of the host files the names stand for.
    std::vector<ULONGLONG> lengths;
    for (const FoundFileInfo& file : search.files)
        lengths.push_back(file.length);
    EXPECT_EQ(lengths, (std::vector<ULONGLONG>{6, 4, 2, 5}));
}

} // namespace
