// Host names that Windows cannot hold ("\" and : * ? " < > |): listed as
// U+F000 + their code, and every path made of a listed name reaches the same
// host file again; the current folder, the module path and Toolhelp's paths
// alike.
#include "platform/win32/posix/HostPath.h"
#include "platform/win32/win32.h"
#include "tests/common/TempFolder.h"
#include "tests/common/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class HostNamesTest : public velk::test::TempFolderTest {
protected:
    static std::wstring CurrentDirectory()
    {
        std::vector<wchar_t> buffer(GetCurrentDirectoryW(0, nullptr));
        GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
        return buffer.data();
    }

    static std::wstring FullPath(const wchar_t* path)
    {
        std::vector<wchar_t> buffer(GetFullPathNameW(path, 0, nullptr, nullptr));
        GetFullPathNameW(path, static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
        return buffer.data();
    }
};

// Each character, alone and inside names; the names climb nowhere.
struct NameCase {
    std::string host;
    std::wstring listed;
};
const NameCase kNameCases[] = {
    {"\\", L"\uF05C"},
    {"a\\b.txt", L"a\uF05Cb.txt"},
    {"..\\outside\\victim.txt", L"..\uF05Coutside\uF05Cvictim.txt"},
    {"x:y", L"x\uF03Ay"},
    {"C:", L"C\uF03A"},
    {"star*", L"star\uF02A"},
    {"what?", L"what\uF03F"},
    {"\"quoted\"", L"\uF022quoted\uF022"},
    {"<angle>", L"\uF03Cangle\uF03E"},
    {"pipe|", L"pipe\uF07C"},
    {"all\\:*?\"<>|", L"all\uF05C\uF03A\uF02A\uF03F\uF022\uF03C\uF03E\uF07C"},
};

TEST_F(HostNamesTest, ListedNamesHoldNoSeparatorAndReachTheSameHostFile)
{
    for (const NameCase& c : kNameCases)
        std::ofstream(HostOf(c.host)) << c.host;
    std::vector<std::wstring> listed = ListNames(Folder() + L"\\*");
    ASSERT_EQ(listed.size(), std::size(kNameCases));
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(c.host);
        EXPECT_NE(std::find(listed.begin(), listed.end(), c.listed), listed.end());
        EXPECT_EQ(c.listed.find_first_of(L"\\/:*?\"<>|"), std::wstring::npos);
        // The listed name, relative and in a full path, is that file.
        EXPECT_EQ(ReadAll(c.listed), c.host);
        EXPECT_EQ(GetFileAttributesW(PathOf(c.listed).c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
        EXPECT_EQ(FullPath(c.listed.c_str()), PathOf(c.listed));
        EXPECT_EQ(ListNames(PathOf(c.listed)), std::vector<std::wstring>{c.listed});
    }
    // Deleting through the listed names removes exactly those files; the
    // outside of the folder is never named.
    for (const NameCase& c : kNameCases)
        EXPECT_TRUE(DeleteFileW(PathOf(c.listed).c_str())) << c.host << ": " << GetLastError();
    EXPECT_TRUE(fs::is_empty(Host()));
}

TEST_F(HostNamesTest, AFolderNamedBackslashIsAFolderOfItsOwn)
{
    fs::create_directory(HostOf("\\"));
    std::ofstream(HostOf("\\/inner.txt")) << "inner";
    std::ofstream(HostOf("outer.txt")) << "outer";
    EXPECT_EQ(ListNames(Folder() + L"\\*"), (std::vector<std::wstring>{L"outer.txt", L"\uF05C"}));
    const std::wstring folder = PathOf(L"\uF05C");
    EXPECT_NE(GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(ListNames(folder + L"\\*"), std::vector<std::wstring>{L"inner.txt"});
    // Created through the layer, a new name lands inside it.
    MakeFile(L"\uF05C\\new:name.txt", "new");
    EXPECT_EQ(velk::test::ReadBytes(HostOf("\\/new:name.txt")), "new");
    EXPECT_EQ(ListNames(folder + L"\\*"), (std::vector<std::wstring>{L"inner.txt", L"new\uF03Aname.txt"}));
    EXPECT_FALSE(RemoveDirectoryW(folder.c_str())); // not empty
    EXPECT_TRUE(DeleteFileW((folder + L"\\inner.txt").c_str()));
    EXPECT_TRUE(DeleteFileW((folder + L"\\new\uF03Aname.txt").c_str()));
    EXPECT_TRUE(RemoveDirectoryW(folder.c_str())) << GetLastError();
    EXPECT_FALSE(fs::exists(HostOf("\\")));
    EXPECT_TRUE(fs::exists(HostOf("outer.txt")));
}

TEST_F(HostNamesTest, ARealPrivateUseCharacterStaysApartFromTheOneItStandsFor)
{
    // "p" U+F05C "q" made on the host is not "p\q".
    const std::string kReal = "p\xEF\x81\x9Cq";
    std::ofstream(HostOf(kReal)) << "real";
    std::ofstream(HostOf("p\\q")) << "backslash";
    const std::wstring kEscaped = L"p\xDCEF\xDC81\xDC9Cq";
    EXPECT_EQ(ListNames(Folder() + L"\\*"), (std::vector<std::wstring>{kEscaped, L"p\uF05Cq"}));
    EXPECT_EQ(ReadAll(kEscaped), "real");
    EXPECT_EQ(ReadAll(L"p\uF05Cq"), "backslash");
    EXPECT_TRUE(DeleteFileW(kEscaped.c_str()));
    EXPECT_FALSE(fs::exists(HostOf(kReal)));
    EXPECT_TRUE(fs::exists(HostOf("p\\q")));
}

TEST_F(HostNamesTest, MappedNamesAreFoundWhateverTheirCase)
{
    std::ofstream(HostOf("Ab:C.txt")) << "mixed";
    EXPECT_EQ(ReadAll(L"aB\uF03Ac.TXT"), "mixed");
    // A name written with the character itself reaches the same file.
    EXPECT_EQ(ReadAll(L"ab:c.txt"), "mixed");
    EXPECT_TRUE(DeleteFileW(L"AB\uF03AC.TXT"));
    EXPECT_FALSE(fs::exists(HostOf("Ab:C.txt")));
}

TEST_F(HostNamesTest, TheCurrentFolderAndFullPathsKeepTheMappedNames)
{
    fs::create_directories(HostOf("cur\\rent:/in*ner"));
    const std::wstring folder = PathOf(L"cur\uF05Crent\uF03A\\in\uF02Aner");
    ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str())) << GetLastError();
    EXPECT_EQ(CurrentDirectory(), folder);
    EXPECT_EQ(FullPath(L"x.txt"), folder + L"\\x.txt");
    EXPECT_EQ(FullPath(L"..\\y.txt"), PathOf(L"cur\uF05Crent\uF03A\\y.txt"));
    MakeFile(L"cur\uF05Crent\uF03A\\in\uF02Aner\\probe.txt", "probe");
    HANDLE file = CreateFileW(L"probe.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
    CloseHandle(file);
    EXPECT_TRUE(fs::exists(HostOf("cur\\rent:/in*ner/probe.txt")));
    // Set again from what it gave: the same folder.
    ASSERT_TRUE(SetCurrentDirectoryW(CurrentDirectory().c_str()));
    EXPECT_EQ(fs::current_path(), HostOf("cur\\rent:/in*ner"));
}

TEST(HostNamesCodecTest, HostPathsInTheWindowsForm)
{
    using win32::detail::HostNameOfWindows;
    using win32::detail::WindowsNameOfHost;
    using win32::detail::WindowsPathOfHost;
    struct Case {
        std::string host;
        std::wstring windows;
    } const cases[] = {
        {"/", L"C:\\"},
        {"/home/u", L"C:\\home\\u"},
        {"/tmp/a\\b", L"C:\\tmp\\a\uF05Cb"},
        {"/tmp/..\\x/./y/../z", L"C:\\tmp\\..\uF05Cx\\z"},
        {"/d:/e|f", L"C:\\d\uF03A\\e\uF07Cf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(WindowsPathOfHost(c.host), c.windows);
    }
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(WindowsNameOfHost(c.host), c.listed);
        EXPECT_EQ(HostNameOfWindows(c.listed), c.host);
    }
    // The other private-use characters and invalid bytes pass as they are.
    EXPECT_EQ(WindowsNameOfHost("\xEF\x80\xA0"), L"\uF020");
    EXPECT_EQ(HostNameOfWindows(L"\uF020\uF02F"), "\xEF\x80\xA0\xEF\x80\xAF");
    EXPECT_EQ(WindowsNameOfHost("\xE9:"), L"\xDCE9\uF03A");
    EXPECT_EQ(HostNameOfWindows(L"\xDCE9\uF03A"), "\xE9:");
}

TEST_F(HostNamesTest, ToolhelpGivesTheMappedNameAndPathOfAProgram)
{
    // A copy of sleep in a folder and under a name that Windows cannot hold.
    fs::create_directory(HostOf("bin\\x:y"));
    fs::copy_file("/bin/sleep", HostOf("bin\\x:y/sl*ep"));
    const std::wstring program = PathOf(L"bin\uF05Cx\uF03Ay\\sl\uF02Aep");
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = L"open";
    info.lpFile = program.c_str();
    info.lpParameters = L"3";
    info.nShow = SW_HIDE;
    ASSERT_TRUE(ShellExecuteExW(&info)) << GetLastError();

    std::optional<DWORD> id;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (std::wstring(entry.szExeFile) == L"sl\uF02Aep")
            id = entry.th32ProcessID;
    }
    CloseHandle(snapshot);
    ASSERT_TRUE(id.has_value()) << "the program is not listed under its mapped name";
    snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, *id);
    ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
    MODULEENTRY32W module{};
    module.dwSize = sizeof module;
    ASSERT_TRUE(Module32FirstW(snapshot, &module));
    EXPECT_EQ(std::wstring(module.szExePath), program);
    CloseHandle(snapshot);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    CloseHandle(info.hProcess);
}

} // namespace
