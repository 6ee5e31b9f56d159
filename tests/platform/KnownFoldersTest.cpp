// The shell's known folders, built from the Windows locations.
#include "platform/win32/win32.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using velk::test::ScopedEnv;

class KnownFoldersTest : public velk::test::TempFolderTest {
protected:
    // SHGetKnownFolderPath's result and text; the text poisoned first.
    static std::pair<HRESULT, std::wstring> KnownFolder(REFKNOWNFOLDERID id)
    {
        // A non-null sentinel: if the call leaves it as it is, the result reads <untouched>, which
        // tells that apart from a call that sets the output to null.
        PWSTR path = reinterpret_cast<PWSTR>(0x1);
        HRESULT result = SHGetKnownFolderPath(id, 0, nullptr, &path);
        if (path == reinterpret_cast<PWSTR>(0x1))
            return {result, L"<untouched>"};
        std::wstring text = path ? std::wstring(path) : L"<null>";
        // The text comes from the COM task allocator and must be released with CoTaskMemFree,
        // which also accepts null.
        CoTaskMemFree(path);
        return {result, text};
    }

    // Every folder of a relative path, one level at a time.
    void MakeFolders(const std::wstring& relative)
    {
        // Stops at each backslash in turn: for "a\b\c" it creates a, then a\b, then a\b\c, since
        // substr with npos takes the whole string; failures, such as a folder that already exists,
        // are ignored.
        for (std::size_t end = relative.find(L'\\'); ; end = relative.find(L'\\', end + 1)) {
            CreateDirectoryW(PathOf(relative.substr(0, end)).c_str(), nullptr);
            if (end == std::wstring::npos)
                break;
        }
    }

    // A folder of the test folder as the environment gives it: a POSIX path.
    std::string Host(const char* name) const { return HostOf(name).string(); }

    static std::wstring Text(const GUID& id)
    {
        wchar_t text[39];
        // StringFromGUID2 needs 39 characters, 38 for the braced form plus the terminator, and
        // returns 0 when the buffer is short, which gives an empty string here.
        return StringFromGUID2(id, text, 39) ? text : L"";
    }
};

TEST_F(KnownFoldersTest, EachFolderLiesInItsLocationAndMustExist)
{
    const std::string pub = Host("pub"), profile = Host("profile"), data = Host("data"),
                      roaming = Host("roaming");
    // The four variables are given POSIX paths below the test folder that are not yet made.
    ScopedEnv env({{"PUBLIC", pub.c_str()},
                   {"USERPROFILE", profile.c_str()},
                   {"ProgramData", data.c_str()},
                   {"APPDATA", roaming.c_str()}});
    const struct {
        const KNOWNFOLDERID& id;
        const wchar_t* text;   // as it reaches the log
        std::wstring folder;   // below the test folder
    } cases[] = {
        {FOLDERID_PublicDesktop, L"{C4AA340D-F20F-4863-AFEF-F87EF2E6BA25}", L"pub\\Desktop"},
        {FOLDERID_Desktop, L"{B4BFCC3A-DB2C-424C-B029-7FE99A87C641}", L"profile\\Desktop"},
        {FOLDERID_CommonPrograms, L"{0139D44E-6AFE-49F2-8690-3DAFCAE6FFB8}",
         L"data\\Microsoft\\Windows\\Start Menu\\Programs"},
        {FOLDERID_Programs, L"{A77F5D77-2E2B-44C3-A6A2-ABA601054A51}",
         L"roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
        {FOLDERID_QuickLaunch, L"{52A4F021-7B75-48A9-9F6B-4B87A210BC8F}",
         L"roaming\\Microsoft\\Internet Explorer\\Quick Launch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        EXPECT_EQ(Text(c.id), c.text);
        // Before its folder exists the call fails with ERROR_FILE_NOT_FOUND as an HRESULT and sets
        // the output to null.
        EXPECT_EQ(KnownFolder(c.id), std::make_pair(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND),
                                                    std::wstring(L"<null>")));
        MakeFolders(c.folder);
        // Once MakeFolders has made the folder, the call succeeds with the Windows form of that
        // same path.
        EXPECT_EQ(KnownFolder(c.id), std::make_pair(S_OK, PathOf(c.folder)));
    }
}

TEST_F(KnownFoldersTest, UnsetApplicationDataFollowsTheProfile)
{
    // A Windows-form value comes back canonical too.
    const std::string profile = "C:" + Host("profile") + "//";
    // With APPDATA unset, the roaming folder is taken as AppData\Roaming under USERPROFILE; the
    // profile value here is in Windows form with a trailing double slash.
    ScopedEnv env({{"USERPROFILE", profile.c_str()}, {"APPDATA", nullptr}});
    const std::wstring kQuickLaunch = L"profile\\AppData\\Roaming\\Microsoft\\Internet Explorer\\Quick Launch";
    MakeFolders(kQuickLaunch);
    EXPECT_EQ(KnownFolder(FOLDERID_QuickLaunch), std::make_pair(S_OK, PathOf(kQuickLaunch)));
}

TEST_F(KnownFoldersTest, RefusesOtherIdsAndFilesInPlaceOfFolders)
{
    const std::string pub = Host("pub");
    ScopedEnv env("PUBLIC", pub.c_str());
    MakeFolder(L"pub");
    // A file named Desktop in the place of the folder does not count as the folder.
    MakeFile(L"pub\\Desktop");
    EXPECT_EQ(KnownFolder(FOLDERID_PublicDesktop),
              std::make_pair(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), std::wstring(L"<null>")));
    // CLSID_ShellLink is not a known-folder id, so the call refuses it with E_INVALIDARG and a
    // null output.
    EXPECT_EQ(KnownFolder(CLSID_ShellLink), std::make_pair(E_INVALIDARG, std::wstring(L"<null>")));
    // A null output pointer is refused as well.
    EXPECT_EQ(SHGetKnownFolderPath(FOLDERID_PublicDesktop, 0, nullptr, nullptr), E_INVALIDARG);
}

} // namespace
