// Re-pointing the shortcuts of known folders, on real ".lnk" files.
#include "support/LinkUpdateContext.h"

#include "support/ReportRecord.h"
#include "tests/common/RecordingReport.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/TempFolder.h"
#include "tests/common/TreeListing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using velk::test::ReadBytes;
using velk::test::ReceivedRecord;
using velk::test::RecordingReport;
using velk::test::ScopedEnv;
using velk::test::WriteBytes;

const CString kOldTarget = L"C:\\App\\Old.exe";
const CString kNewTarget = L"C:\\App\\bin\\New.exe";
constexpr int kIconIndex = 7;
constexpr HRESULT kInvalidData = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

class LinkUpdateContextTest : public velk::test::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        m_profile = HostOf("profile").string();
        m_pub = HostOf("public").string();
        m_roaming = HostOf("roaming").string();
        m_env = std::make_unique<ScopedEnv>(std::initializer_list<ScopedEnv::Setting>{
            {"USERPROFILE", m_profile.c_str()}, {"PUBLIC", m_pub.c_str()}, {"APPDATA", m_roaming.c_str()}});
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    }

    void TearDown() override
    {
        CoUninitialize();
        m_env.reset();
        TempFolderTest::TearDown();
    }

    // A link at `relative` (its folders made) pointing at `target`; an
    // empty target makes a link without one.
    void MakeLink(const fs::path& relative, const CString& target)
    {
        fs::create_directories(HostOf(relative).parent_path());
        void* created = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_ALL, IID_IShellLinkW, &created), S_OK);
        auto* link = static_cast<IShellLinkW*>(created);
        void* persist = nullptr;
        ASSERT_EQ(link->QueryInterface(IID_IPersistFile, &persist), S_OK);
        auto* file = static_cast<IPersistFile*>(persist);
        if (!target.IsEmpty()) {
            EXPECT_EQ(link->SetPath(target), S_OK);
        }
        EXPECT_EQ(link->SetIconLocation(L"C:\\App\\icons.dll", 2), S_OK);
        EXPECT_EQ(file->Save(Win(relative), TRUE), S_OK);
        file->Release();
        link->Release();
    }

    // The stored target and icon of a link, as "target|icon file|index".
    std::wstring Describe(const fs::path& relative)
    {
        void* created = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_ALL, IID_IShellLinkW, &created), S_OK);
        auto* link = static_cast<IShellLinkW*>(created);
        void* persist = nullptr;
        EXPECT_EQ(link->QueryInterface(IID_IPersistFile, &persist), S_OK);
        auto* file = static_cast<IPersistFile*>(persist);
        std::wstring description = L"<unreadable>";
        if (file->Load(Win(relative), STGM_READ) == S_OK) {
            std::wstring target;
            GetLinkTarget(link, target);
            wchar_t icon[MAX_PATH];
            int index = -1;
            link->GetIconLocation(icon, MAX_PATH, &index);
            description = target + L"|" + icon + L"|" + std::to_wstring(index);
        }
        file->Release();
        link->Release();
        return description;
    }

    LinkUpdateContext Context()
    {
        return LinkUpdateContext{&m_report, &kProductCode, &kOldTarget, &kNewTarget, kIconIndex, false};
    }

    const std::wstring kRepointed = std::wstring(kNewTarget.Str()) + L"||7";
    const CString kProductCode = L"VELK";
    RecordingReport m_report;
    std::string m_profile, m_pub, m_roaming;
    std::unique_ptr<ScopedEnv> m_env;
};

TEST_F(LinkUpdateContextTest, RepointsTheMatchingLinksOfTheFolder)
{
    MakeLink("profile/Desktop/a.lnk", L"c:\\app\\OLD.EXE");       // letter case differs
    MakeLink("profile/Desktop/b.lnk", L"C:\\App\\Other.exe");
    MakeLink("profile/Desktop/c.lnk", L"");                       // no file target
    MakeLink("profile/Desktop/d.lnk", L"%VELK_NO_SUCH_DIR%\\Old.exe");   // another form
    MakeLink("profile/Desktop/sub/e.lnk", kOldTarget);
    const std::string b = ReadBytes(HostOf("profile/Desktop/b.lnk"));
    const std::string c = ReadBytes(HostOf("profile/Desktop/c.lnk"));
    const std::string d = ReadBytes(HostOf("profile/Desktop/d.lnk"));
    const std::string e = ReadBytes(HostOf("profile/Desktop/sub/e.lnk"));

    LinkUpdateContext context = Context();
    EXPECT_TRUE(context.UpdateOrCheckLinks(FOLDERID_Desktop, CString(), false));
    EXPECT_EQ(Describe("profile/Desktop/a.lnk"), kRepointed);
    EXPECT_EQ(ReadBytes(HostOf("profile/Desktop/b.lnk")), b);
    EXPECT_EQ(ReadBytes(HostOf("profile/Desktop/c.lnk")), c);
    EXPECT_EQ(ReadBytes(HostOf("profile/Desktop/d.lnk")), d);
    EXPECT_EQ(ReadBytes(HostOf("profile/Desktop/sub/e.lnk")), e);   // not recursive

    // Recursive: the sub-folder's link too; a.lnk no longer matches.
    EXPECT_TRUE(context.UpdateOrCheckLinks(FOLDERID_Desktop, CString(), true));
    EXPECT_EQ(Describe("profile/Desktop/sub/e.lnk"), kRepointed);
    EXPECT_FALSE(context.UpdateOrCheckLinks(FOLDERID_Desktop, CString(), true));

    EXPECT_TRUE(m_report.records.empty());
    EXPECT_FALSE(context.errorSeen);
}

TEST_F(LinkUpdateContextTest, SearchesTheSubFolderAndTakesAMissingOneAsEmpty)
{
    const fs::path kQuickLaunch = "roaming/Microsoft/Internet Explorer/Quick Launch";
    MakeLink(kQuickLaunch / "q.lnk", kOldTarget);
    LinkUpdateContext context = Context();
    EXPECT_FALSE(context.UpdateOrCheckLinks(FOLDERID_QuickLaunch, L"User Pinned\\TaskBar", false));
    EXPECT_TRUE(m_report.records.empty());
    EXPECT_FALSE(context.errorSeen);
    EXPECT_EQ(Describe(kQuickLaunch / "q.lnk"), std::wstring(kOldTarget.Str()) + L"|C:\\App\\icons.dll|2");

    MakeLink(kQuickLaunch / "User Pinned/TaskBar/t.lnk", kOldTarget);
    EXPECT_TRUE(context.UpdateOrCheckLinks(FOLDERID_QuickLaunch, L"User Pinned\\TaskBar", false));
    EXPECT_EQ(Describe(kQuickLaunch / "User Pinned/TaskBar/t.lnk"), kRepointed);
    EXPECT_TRUE(m_report.records.empty());
}

TEST_F(LinkUpdateContextTest, AFolderThatCannotBeResolvedIsReportedForTheCall)
{
    const struct {
        const KNOWNFOLDERID& folder;
        const wchar_t* subFolder;
        bool recursive;
        const wchar_t* data;
    } cases[] = {
        {FOLDERID_PublicDesktop, L"", false, L"{C4AA340D-F20F-4863-AFEF-F87EF2E6BA25}/, U: 1, R: 0, S: 0"},
        {FOLDERID_QuickLaunch, L"User Pinned\\TaskBar", true,
         L"{52A4F021-7B75-48A9-9F6B-4B87A210BC8F}/User Pinned\\TaskBar, U: 1, R: 1, S: 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(CString(c.data)));
        m_report.records.clear();
        LinkUpdateContext context = Context();
        EXPECT_FALSE(context.UpdateOrCheckLinks(c.folder, c.subFolder, c.recursive));
        EXPECT_TRUE(context.errorSeen);
        ASSERT_EQ(m_report.records.size(), 1u);
        const ReceivedRecord& record = m_report.records[0];
        EXPECT_EQ(record.kind, ReportKind::LinksUpdateError);
        EXPECT_EQ(record.exceptionClass, "COleException");
        EXPECT_EQ(record.sc, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
        EXPECT_EQ(record.data, CString(c.data));
        EXPECT_EQ(record.tag, L"UpdateOrCheckLinks");
    }
}

TEST_F(LinkUpdateContextTest, WithoutComTheCallIsReported)
{
    fs::create_directories(HostOf("profile/Desktop"));
    bool changed = true;
    LinkUpdateContext context = Context();
    std::thread([&] { changed = context.UpdateOrCheckLinks(FOLDERID_Desktop, CString(), false); }).join();
    EXPECT_FALSE(changed);
    ASSERT_EQ(m_report.records.size(), 1u);
    EXPECT_EQ(m_report.records[0].sc, CO_E_NOTINITIALIZED);
    EXPECT_EQ(m_report.records[0].data, CString(L"{B4BFCC3A-DB2C-424C-B029-7FE99A87C641}/, U: 1, R: 0, S: 0"));
}

TEST_F(LinkUpdateContextTest, ACorruptLinkEndsTheFolder)
{
    // Ordered by name: the corrupt one comes first, then the matching one.
    fs::create_directories(HostOf("profile/Desktop"));
    WriteBytes(HostOf("profile/Desktop/a.lnk"), "not a link");
    MakeLink("profile/Desktop/b.lnk", kOldTarget);
    const std::string b = ReadBytes(HostOf("profile/Desktop/b.lnk"));

    LinkUpdateContext context = Context();
    EXPECT_FALSE(context.UpdateOrCheckLinks(FOLDERID_Desktop, CString(), false));
    EXPECT_TRUE(context.errorSeen);
    EXPECT_EQ(ReadBytes(HostOf("profile/Desktop/b.lnk")), b);
    ASSERT_EQ(m_report.records.size(), 1u);
    EXPECT_EQ(m_report.records[0].sc, STG_E_INVALIDHEADER);
    EXPECT_EQ(m_report.records[0].data, CString(L"{B4BFCC3A-DB2C-424C-B029-7FE99A87C641}/, U: 1, R: 0, S: 0"));
}

TEST_F(LinkUpdateContextTest, ALinkSavedBeforeAFailureStillCounts)
{
    MakeLink("profile/Desktop/a.lnk", kOldTarget);
    MakeLink("profile/Desktop/b.lnk", kOldTarget);
    std::string cut = ReadBytes(HostOf("profile/Desktop/b.lnk"));
    cut.resize(cut.size() - 1);   // the terminal block cut short
    WriteBytes(HostOf("profile/Desktop/b.lnk"), cut);

    LinkUpdateContext context = Context();
    EXPECT_TRUE(context.UpdateOrCheckLinks(FOLDERID_Desktop, CString(), false));
    EXPECT_TRUE(context.errorSeen);
    EXPECT_EQ(Describe("profile/Desktop/a.lnk"), kRepointed);
    ASSERT_EQ(m_report.records.size(), 1u);
    EXPECT_EQ(m_report.records[0].sc, kInvalidData);
}

TEST_F(LinkUpdateContextTest, ALinkThatCannotBeSavedIsReportedWithItsTarget)
{
    MakeLink("profile/Desktop/a.lnk", L"C:\\APP\\old.exe");
    MakeLink("profile/Desktop/b.lnk", kOldTarget);
    const CString readOnly = Win("profile/Desktop/a.lnk");
    ASSERT_TRUE(SetFileAttributesW(readOnly, FILE_ATTRIBUTE_READONLY));
    const std::string a = ReadBytes(HostOf("profile/Desktop/a.lnk"));

    LinkUpdateContext context = Context();
    EXPECT_TRUE(context.UpdateOrCheckLinks(FOLDERID_Desktop, CString(), false));
    EXPECT_TRUE(context.errorSeen);
    EXPECT_EQ(ReadBytes(HostOf("profile/Desktop/a.lnk")), a);
    EXPECT_EQ(Describe("profile/Desktop/b.lnk"), kRepointed);
    ASSERT_EQ(m_report.records.size(), 1u);
    const ReceivedRecord& record = m_report.records[0];
    EXPECT_EQ(record.kind, ReportKind::LinksUpdateError);
    EXPECT_EQ(record.sc, E_ACCESSDENIED);
    EXPECT_EQ(record.data, CString(L"C:\\APP\\old.exe"));   // the target as read
    EXPECT_EQ(record.tag, L"UpdateOrCheckLinks");
    SetFileAttributesW(readOnly, FILE_ATTRIBUTE_NORMAL);
}

TEST_F(LinkUpdateContextTest, AShortcutWithAnotherNameElsewhereIsReportedNotWrittenThrough)
{
    // Another user's shortcut, outside the searched folder, hard-linked
    // into it; a shortcut of the folder's own beside it.
    MakeLink("elsewhere/shared.lnk", kOldTarget);
    fs::create_directories(HostOf("profile/Desktop"));
    fs::create_hard_link(HostOf("elsewhere/shared.lnk"), HostOf("profile/Desktop/a.lnk"));
    MakeLink("profile/Desktop/b.lnk", kOldTarget);
    const velk::test::TreeListing elsewhere = velk::test::ListTree(HostOf("elsewhere"));

    LinkUpdateContext context = Context();
    EXPECT_TRUE(context.UpdateOrCheckLinks(FOLDERID_Desktop, CString(), false));
    EXPECT_TRUE(context.errorSeen);
    EXPECT_EQ(velk::test::ListTree(HostOf("elsewhere")), elsewhere);
    EXPECT_EQ(Describe("profile/Desktop/b.lnk"), kRepointed);
    ASSERT_EQ(m_report.records.size(), 1u);
    const ReceivedRecord& record = m_report.records[0];
    EXPECT_EQ(record.kind, ReportKind::LinksUpdateError);
    EXPECT_EQ(record.sc, HRESULT_FROM_WIN32(ERROR_TOO_MANY_LINKS));
    EXPECT_EQ(record.data, kOldTarget);
}

} // namespace
