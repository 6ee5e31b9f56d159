// Update runs at their edges, end to end against the local update server:
// an application folder named in Cyrillic, a local list that cannot be read,
// the updater's own check failing or naming itself in another letter case, a
// standard file's list that cannot be fetched, a removal that fails, and the
// clean-up sparing the Setups folder.
#include "config/CVelkUpdateConfig.h"
#include "tests/common/ForkedChild.h"
#include "tests/common/RunSteps.h"
#include "tests/engine/MachineFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::Not;

namespace velk::test {
namespace {

// A rule that answers the "?name" request for `name` as `action` says
// (`action` is the rest of the rule's JSON object).
std::string NameRule(const std::string& name, const std::string& action)
{
    // `name` goes in as it is, so it must hold no quote or backslash, while `action` is raw JSON.
    // For example, NameRule("x", "\"action\": \"truncate\"") gives [{"on": "name", "value": "x",
    // "action": "truncate"}].
    return R"([{"on": "name", "value": ")" + name + R"(", )" + action + "}]";
}

// A JSON string holding `text`.
std::string Quoted(const std::string& text)
{
    // Only quotes and backslashes are escaped; for example, a"b becomes "a\"b". A control
    // character would pass through as it is, so `text` must hold none.
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// A JSON string holding a file list of one entry more than a list may hold.
std::string TooLongList()
{
    // The opening quote makes the whole list one JSON string value, ready to follow "text": in a
    // rule.
    std::string list = "\"<VUZ><fichiers>";
    // The loop runs for n from 0 to kLargestFileList inclusive; with a limit of 3 it writes four
    // entries, one over the limit.
    for (std::size_t n = 0; n <= CSoftwareUpdater::kLargestFileList; ++n)
        list += "<fichier/>";
    return list + "</fichiers></VUZ>\"";
}

// A configuration naming the updater "VelkUpdater", with more elements.
std::string Config(const std::string& elements = "")
{
    // Further elements follow UpdaterFile inside the root element.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VelkUpdate>"
           "<UpdaterFile>VelkUpdater</UpdaterFile>" +
           elements + "</VelkUpdate>\n";
}

// Reduces the records to their kinds, so that a whole sequence of problems can be compared in one
// assertion.
std::vector<ReportKind> KindsOf(const std::vector<ReceivedRecord>& records)
{
    std::vector<ReportKind> kinds;
    for (const ReceivedRecord& r : records)
        kinds.push_back(r.kind);
    return kinds;
}

class RunEdgeCasesTest : public MachineFixture {
protected:
    // Three files, one in a subfolder named with a backslash; old.txt is the one that later tests
    // drop from the server to make it obsolete.
    void PublishProduct()
    {
        m_server.Publish("readme.txt", "read me\n");
        m_server.Publish("Sub\\lib.dll", "library bytes");
        m_server.Publish("old.txt", "soon obsolete");
    }

    // The steps of a run that ended with its self-update check.
    static std::vector<CString> StepsEndingInTheSelfUpdate()
    {
        // A run that stopped at its own check: the steps end with the check's name, the change of
        // updater, and then the error step.
        return {L"Construction CMAJWeb", L"GetVersionXML", L"ParseXMLMAJ", L"Is64BitOs",
                L"IsUsingVelkUpdateXml", L"CheckSelfUpdate",
                L"Changement d'exécutable de mise à jour", L"Erreur de CheckSelfUpdate"};
    }
};

// ---------------------------------------------------------------------------
// The local list
// ---------------------------------------------------------------------------

// The application folder is named in a script that the ANSI code page
// cannot write: the local list is still read back.
class CyrillicFolderRunTest : public RunEdgeCasesTest {
protected:
    void SetUp() override
    {
        RunEdgeCasesTest::SetUp();
        // Moves one level down into a folder with a non-Latin name, created before anything runs.
        m_appDir /= u8"\u041E\u0431\u043D\u043E\u0432\u043B\u0435\u043D\u0438\u0435";
        fs::create_directories(m_appDir);
        fs::current_path(m_appDir);
        // The engine gets the folder from the process's current folder after the change, in wide
        // characters.
        m_params.applicationFolder = GetCurrentFolder();
    }

    void TearDown() override
    {
        // The parent is read before the base TearDown runs; the error_code overload keeps a failed
        // removal from throwing during teardown.
        const fs::path top = m_appDir.parent_path();
        RunEdgeCasesTest::TearDown();
        std::error_code ignored;
        fs::remove_all(top, ignored);
    }
};

TEST_F(CyrillicFolderRunTest, SecondRunFindsNothingToDoAndDeletesWhatTheServerDropped)
{
    // The folder's last ten characters must arrive intact, or the rest of the test would not
    // exercise the non-Latin path.
    ASSERT_EQ(m_params.applicationFolder.Right(10),
              CString(L"\u041E\u0431\u043D\u043E\u0432\u043B\u0435\u043D\u0438\u0435"));
    PublishProduct();
    RecordingReport first;
    ASSERT_EQ(Run(first), UpdateResult::Updated);
    EXPECT_EQ(ReadBytes(m_appDir / "version.xml"), ServerList());

    m_server.ClearLog();
    RecordingReport second;
    // Nothing fetched: the local list written by the first run was read back through the non-Latin
    // path.
    EXPECT_EQ(Run(second), UpdateResult::UpToDate);
    EXPECT_TRUE(Downloads().empty());
    EXPECT_TRUE(second.Problems().empty());

    // The third run deletes old.txt because the previous list named it and the server no longer
    // does; with nothing fetched, the result is still UpToDate.
    m_server.Remove("old.txt");
    RecordingReport third;
    EXPECT_EQ(Run(third), UpdateResult::UpToDate);
    EXPECT_FALSE(fs::exists(m_appDir / "old.txt"));
    EXPECT_EQ(ReadBytes(m_appDir / "readme.txt"), "read me\n");
}

TEST_F(RunEdgeCasesTest, LocalListThatCannotBeParsedCountsAsEmpty)
{
    PublishProduct();
    RecordingReport first;
    ASSERT_EQ(Run(first), UpdateResult::Updated);
    m_server.Remove("old.txt");

    // Malformed text, well-formed XML without the file list, and an empty file: each one counts as
    // no list.
    for (const char* text : {"not xml at all <", "<?xml version=\"1.0\"?><other/>", ""}) {
        SCOPED_TRACE(text);
        WriteBytes(m_appDir / "version.xml", text);
        m_server.ClearLog();
        RecordingReport report;
        // Every listed file counts as new and is fetched again; nothing is said.
        EXPECT_EQ(Run(report), UpdateResult::Updated);
        // Two fetches: readme.txt and Sub\lib.dll, since old.txt is no longer on the server.
        EXPECT_EQ(Downloads().size(), 2u);
        EXPECT_TRUE(report.Problems().empty());
        EXPECT_EQ(report.Steps(), kFullRunSteps);
        // Without a previous list nothing is known to be obsolete.
        EXPECT_TRUE(fs::exists(m_appDir / "old.txt"));
        // The bad local list is replaced by the server's list.
        EXPECT_EQ(ReadBytes(m_appDir / "version.xml"), ServerList());
    }
}

TEST_F(RunEdgeCasesTest, LocalListHeldByAnotherProcessCountsAsEmptyAndCannotBeReplaced)
{
    PublishProduct();
    RecordingReport first;
    ASSERT_EQ(Run(first), UpdateResult::Updated);
    const std::string previous = ReadBytes(m_appDir / "version.xml");
    m_server.Remove("old.txt");

    const CString listPath = m_params.applicationFolder + L"\\version.xml";
    ForkedChild holder([&]() -> DWORD {
        // A share mode of 0 keeps every other opener out, for reading and for writing; on failure
        // the child returns the error code, which the assertion then shows.
        HANDLE file = CreateFileW(listPath, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        return file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    });
    ASSERT_EQ(holder.Result(), 0u);

    m_server.ClearLog();
    RecordingReport report;
    // The unreadable list counts as empty, so both files are fetched again; the run then fails
    // only at writing the list.
    EXPECT_EQ(Run(report), UpdateResult::FileUpdateError);
    EXPECT_EQ(Downloads().size(), 2u);
    // Only the list's writing is reported; its reading fails silently.
    ASSERT_EQ(KindsOf(report.Problems()), (std::vector<ReportKind>{ReportKind::FileCreateError}));
    EXPECT_EQ(report.Problems()[0].data, listPath);
    // With no previous list to compare against, old.txt is not known to be obsolete.
    EXPECT_TRUE(fs::exists(m_appDir / "old.txt"));
    // Once the child ends, the list on disk still holds the first run's text.
    EXPECT_EQ(holder.Wait(), 0);
    EXPECT_EQ(ReadBytes(m_appDir / "version.xml"), previous);
}

// ---------------------------------------------------------------------------
// The updater's own check
// ---------------------------------------------------------------------------

TEST_F(RunEdgeCasesTest, UnusableUpdaterNameEndsTheRunWithInvalidConfiguration)
{
    PublishProduct();
    // An empty name, and names that carry a folder with either path separator.
    for (const wchar_t* name : {L"", L"Sub\\VelkUpdater", L"Sub/VelkUpdater"}) {
        SCOPED_TRACE(testing::PrintToString(CString(name)));
        m_server.ClearLog();
        auto config = std::make_unique<CVelkUpdateConfig>(Config(), false);
        config->UpdaterFile = name;
        RecordingReport report;
        CSoftwareUpdater engine(&m_params, &report);
        // The engine takes ownership of the configuration through the unique_ptr.
        engine.SetConfig(std::move(config));
        engine.StartUpdate();
        EXPECT_EQ(report.finishedResults, (std::vector<int>{UpdateResult::InvalidConfiguration}));
        ExpectFailedAt(report, L"CheckSelfUpdate");
        // The name is rejected before the server is asked anything.
        EXPECT_TRUE(NameLookups().empty());
        EXPECT_TRUE(Downloads().empty());
        EXPECT_FALSE(fs::exists(m_appDir / "readme.txt"));
    }
}

TEST_F(RunEdgeCasesTest, UpdaterListThatCannotBeFetchedOrReadEndsTheRun)
{
    PublishProduct();
    m_server.PublishExtra("SolmereVUZ.exe", "MZ new updater");
    const struct {
        const char* title;
        std::string action;
        int result;
    } cases[] = {
        {"refused", R"("action": "status", "status": 500)", UpdateResult::ConnectionError},
        {"connection reset", R"("action": "reset", "after": 0)", UpdateResult::ConnectionError},
        {"not XML", R"("action": "body", "text": "<VUZ><fichiers>")", UpdateResult::DownloadError},
        {"no list", R"("action": "body", "text": "<?xml version=\"1.0\"?><other/>")",
         UpdateResult::DownloadError},
        {"more entries than a list may hold", R"("action": "body", "text": )" + TooLongList(),
         UpdateResult::DownloadError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // The rule answers only the request that asks for the updater's own list, so everything
        // else on the server keeps working.
        m_server.SetRules(NameRule("SolmereVUZ.exe", c.action));
        m_server.ClearLog();
        RecordingReport report;
        EXPECT_EQ(Run(report), c.result);
        // Every case stops at the updater's own check, before any product file is judged.
        EXPECT_EQ(report.Steps(), StepsEndingInTheSelfUpdate());
        EXPECT_TRUE(Downloads().empty());
        EXPECT_TRUE(report.batchFiles.empty());
        // Nothing of the new updater is left behind when its list fails.
        EXPECT_FALSE(fs::exists(m_appDir / "SolmereVUZ.tmp"));
        EXPECT_FALSE(fs::exists(m_appDir / "readme.txt"));
    }
}

TEST_F(RunEdgeCasesTest, UpdaterListedInAnotherLetterCaseIsNoEntryOfIt)
{
    PublishProduct();
    // The updater's name differs only in letter case; the size 14 is the length of "MZ new
    // updater".
    const std::string list =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VUZ><fichiers><fichier><nom>solmerevuz.EXE</nom>"
        "<dossier></dossier><md5>" + Md5("MZ new updater") + "</md5><md5gz>0123</md5gz>"
        "<taille>14</taille><taillegz>30</taillegz></fichier></fichiers></VUZ>";
    m_server.SetRules(NameRule("SolmereVUZ.exe", R"("action": "body", "text": )" + Quoted(list)));
    WriteBytes(m_appDir / "SolmereVUZ.exe", "MZ old updater");

    RecordingReport report;
    // Names are compared exactly, so this entry is not the updater: the run goes on as a full run,
    // with no swap.
    EXPECT_EQ(Run(report), UpdateResult::Updated);
    EXPECT_EQ(report.Steps(), kFullRunSteps);
    EXPECT_TRUE(report.batchFiles.empty());
    EXPECT_FALSE(fs::exists(m_appDir / "SolmereVUZ.tmp"));
    EXPECT_FALSE(fs::exists(m_appDir / "update.bat"));
    EXPECT_EQ(ReadBytes(m_appDir / "SolmereVUZ.exe"), "MZ old updater");
    EXPECT_EQ(ReadBytes(m_appDir / "readme.txt"), "read me\n");
}

TEST_F(RunEdgeCasesTest, UpdaterDownloadThatFailsLeavesTheOldUpdaterAndNoBatchFile)
{
    PublishProduct();
    const std::string updater(20000, 'U');
    m_server.PublishExtra("SolmereVUZ.exe", updater);
    WriteBytes(m_appDir / "SolmereVUZ.exe", "MZ old updater");
    const struct {
        const char* title;
        const char* action;
    } cases[] = {
        {"refused", R"("action": "status", "status": 500)"},
        {"truncated", R"("action": "truncate")"},
        {"corrupted", R"("action": "corrupt")"},
        {"wrong digest", R"("action": "wrong_md5gz")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // The rule is keyed on the MD5 of the updater's content, so it acts only on that download.
        m_server.SetRules(R"([{"on": "md5", "value": ")" + Md5(updater) + R"(", )" + c.action +
                          "}]");
        m_server.ClearLog();
        RecordingReport report;
        EXPECT_EQ(Run(report), UpdateResult::DownloadError);
        // Exactly one attempt: a failed updater download is not retried within the run.
        EXPECT_EQ(Downloads(), (std::vector<std::string>{Md5(updater)}));
        EXPECT_EQ(report.Steps(), StepsEndingInTheSelfUpdate());
        EXPECT_TRUE(report.batchFiles.empty());
        EXPECT_FALSE(fs::exists(m_appDir / "SolmereVUZ.tmp"));
        EXPECT_FALSE(fs::exists(m_appDir / "update.bat"));
        EXPECT_EQ(ReadBytes(m_appDir / "SolmereVUZ.exe"), "MZ old updater");
        // The run ends before any product work, so no local list is written.
        EXPECT_FALSE(fs::exists(m_appDir / "version.xml"));
    }
}

// ---------------------------------------------------------------------------
// Standard files, removal, clean-up
// ---------------------------------------------------------------------------

TEST_F(RunEdgeCasesTest, StandardFileListThatCannotBeFetchedOrReadIsADownloadError)
{
    m_server.Publish("VelkUpdate.xml",
                   Config("<StandardFiles><File Source=\"ViewerStandard.ocx\">Viewer.ocx</File>"
                          "</StandardFiles>"));
    m_server.Publish("readme.txt", "read me\n");
    const struct {
        const char* title;
        std::string action;
    } cases[] = {
        {"refused", R"("action": "status", "status": 500)"},
        {"not XML", R"("action": "body", "text": "<VUZ>")"},
        {"no list", R"("action": "body", "text": "<VUZ/>")"},
        {"more entries than a list may hold", R"("action": "body", "text": )" + TooLongList()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // The rule answers the request for the standard file's source name that the configuration
        // gives.
        m_server.SetRules(NameRule("ViewerStandard.ocx", c.action));
        RecordingReport report;
        EXPECT_EQ(Run(report), UpdateResult::DownloadError);
        ExpectFailedAt(report, L"AddStandardFiles");
        // A failure at AddStandardFiles stops the run before product files are written or the list
        // is saved.
        EXPECT_FALSE(fs::exists(m_appDir / "readme.txt"));
        EXPECT_FALSE(fs::exists(m_appDir / "version.xml"));
    }
}

TEST_F(RunEdgeCasesTest, ObsoleteFileThatCannotBeRemovedIsReportedWithItsException)
{
    PublishProduct();
    RecordingReport first;
    ASSERT_EQ(Run(first), UpdateResult::Updated);
    // The read-only attribute makes the deletion of the now-obsolete file fail.
    MakeReadOnly(m_appDir / "old.txt");
    m_server.Remove("old.txt");
    m_server.Publish("new.txt", "new");

    RecordingReport report;
    // A failed removal does not change the result; it only adds a report.
    EXPECT_EQ(Run(report), UpdateResult::Updated);
    std::vector<ReceivedRecord> problems = report.Problems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].kind, ReportKind::FileRemoveError);
    EXPECT_EQ(problems[0].data, m_params.applicationFolder + L"\\old.txt");
    EXPECT_FALSE(problems[0].hasTag);
    EXPECT_TRUE(problems[0].hasError);
    // The report keeps the exception's class name, and its message names the file.
    EXPECT_EQ(problems[0].exceptionClass, "CFileException");
    EXPECT_NE(problems[0].message.Find(L"old.txt"), -1) << CStringToUtf8(problems[0].message);
    EXPECT_TRUE(fs::exists(m_appDir / "old.txt"));
    EXPECT_EQ(ReadBytes(m_appDir / "new.txt"), "new");
    EXPECT_EQ(report.Steps(), kFullRunSteps);
}

// A driver whose setup leaves it missing ends the run with 2: the fetched
// setups directly in Setups are spared, what lies below them is swept.
TEST_F(RunEdgeCasesTest, SparedSetupsFolderKeepsItsFilesButNotItsSubFolders)
{
    m_server.Publish("VelkUpdate.xml",
                   Config("<AppId>{01234567-89AB-CDEF-0123-456789ABCDEF}</AppId>"
                          "<ODBCDrivers><File Name=\"SQL Driver\" Source=\"driver.msi\" "
                          "Version=\"11.0\" Arguments=\"/qn\" IsWin64=\"true\">Driver.msi</File>"
                          "</ODBCDrivers>"));
    m_server.Publish("readme.txt", "read me\n");
    m_server.PublishExtra("driver.msi", "driver package");
    InstallStandIn("msiexec.exe", MsiexecScript(""));
    // One file directly in Setups, and subfolders below it two levels deep.
    WriteBytes(m_appDir / "Setups" / "earlier.msi", "an earlier setup");
    WriteBytes(m_appDir / "Setups" / "Old" / "x.msi", "old");
    WriteBytes(m_appDir / "Setups" / "Old" / "Deeper" / "y.msi", "older");
    WriteBytes(m_appDir / "stray.txt", "not listed");

    RecordingReport report;
    // The missing driver makes the result ExternalSetupFailed, yet the clean-up still runs, as the
    // steps show.
    EXPECT_EQ(Run(report), UpdateResult::ExternalSetupFailed);
    EXPECT_THAT(report.Steps(), Contains(CString(L"IsPermanentDirectory")));
    EXPECT_EQ(ReadBytes(m_appDir / "Setups" / "Driver.msi"), "driver package");
    EXPECT_EQ(ReadBytes(m_appDir / "Setups" / "earlier.msi"), "an earlier setup");
    // The subfolder goes with everything beneath it, including Deeper.
    EXPECT_FALSE(fs::exists(m_appDir / "Setups" / "Old"));
    // An unlisted file outside Setups is swept, while listed files stay.
    EXPECT_FALSE(fs::exists(m_appDir / "stray.txt"));
    EXPECT_EQ(ReadBytes(m_appDir / "readme.txt"), "read me\n");
}

} // namespace
} // namespace velk::test
