// Setup files fetched into the Setups folder, and external programs started
// and waited for, against the local update server.
#include "client/CMAJWeb.h"
#include "tests/engine/MachineFixture.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace velk::test {
namespace {

// One receiver and one engine serve every call in a test. Progress and problem records therefore
// pile up until a test clears them.
class SetupFilesTest : public UpdateRunFixture {
protected:
    // A fresh web client per call, built from the run's parameters and reporting into the same
    // receiver as the engine.
    CMAJWeb Web()
    {
        return CMAJWeb(m_params.userName, m_params.password, m_params.software, &m_report);
    }

    // The "<fichier>" element of the server's entry for an extra file.
    std::string EntryOf(const char* name)
    {
        // The lookup answer for a published extra file is cut from the first "<fichier>" through
        // its closing tag. The 10 added to end is the length of "</fichier>", so the closing tag
        // is kept.
        CMAJWeb web = Web();
        std::string list;
        EXPECT_TRUE(web.GetXMLFile(CString(name), list));
        std::size_t begin = list.find("<fichier>");
        std::size_t end = list.find("</fichier>");
        EXPECT_NE(end, std::string::npos);
        return list.substr(begin, end + 10 - begin);
    }

    // The Setups folder in the Windows form the engine uses, directly under the application
    // folder.
    CString Setups() const { return m_params.applicationFolder + L"\\Setups"; }

    RecordingReport m_report;
    // Declared after m_report because members are built in declaration order and the engine is
    // handed the receiver's address.
    CSoftwareUpdater m_engine{&m_params, &m_report};
};

TEST_F(SetupFilesTest, FirstEntryOfTheAnswerIsFetchedUnderTheLocalName)
{
    m_server.PublishExtra("first.msi", "first package");
    m_server.PublishExtra("second.msi", "second package");
    // The answer lists two entries, and the lookups and downloads checked below show only the
    // first is fetched.
    const std::string list =
        "<VUZ><fichiers>" + EntryOf("first.msi") + EntryOf("second.msi") + "</fichiers></VUZ>";
    // Lookups by name for "setup.msi" now get this body instead of the server's own answer.
    m_server.SetRules(R"([{"on": "name", "value": "setup.msi", "action": "body", "text": ")" +
                      list + R"("}])");
    // Clearing the log keeps the two EntryOf lookups out of NameLookups() and Downloads().
    m_server.ClearLog();

    CMAJWeb web = Web();
    CString path;
    // 1 is the success result. The file is stored under the local name given, not under the
    // entry's own name.
    EXPECT_EQ(m_engine.FetchSetupFile(web, L"setup.msi", L"Driver.msi", path), 1);
    EXPECT_EQ(m_engine.GetSetupsFolder(), Setups());
    EXPECT_EQ(path, Setups() + L"\\Driver.msi");
    EXPECT_EQ(ReadBytes(m_appDir / "Setups" / "Driver.msi"), "first package");
    EXPECT_FALSE(fs::exists(m_appDir / "Setups" / "first.msi"));
    EXPECT_EQ(NameLookups(), (std::vector<std::string>{"setup.msi"}));
    EXPECT_EQ(Downloads(), (std::vector<std::string>{Md5("first package")}));
    // One progress report for the download: first value 0, second positive.
    ASSERT_EQ(m_report.progress.size(), 1u);
    EXPECT_EQ(m_report.progress[0].first, 0);
    EXPECT_GT(m_report.progress[0].second, 0);
    EXPECT_TRUE(m_report.Problems().empty());
}

// A character reference to NUL in the setup's list reads as "?": a digest
// followed by one is not that digest.
TEST_F(SetupFilesTest, ANulReferenceInItsListReadsAsAQuestionMark)
{
    m_server.PublishExtra("first.msi", "first package");
    std::string entry = EntryOf("first.msi");
    const std::string md5 = "<md5>" + Md5("first package");
    // "&#0;" goes right after the digest text, inside the md5 element, so the parsed digest gains
    // one trailing character.
    entry.insert(entry.find(md5) + md5.size(), "&#0;");
    m_server.SetRules(R"([{"on": "name", "value": "setup.msi", "action": "body", "text": "<VUZ><fichiers>)" +
                      entry + R"(</fichiers></VUZ>"}])");
    m_server.ClearLog();

    CMAJWeb web = Web();
    CString path;
    EXPECT_NE(m_engine.FetchSetupFile(web, L"setup.msi", L"Driver.msi", path), 1);
    // The client asks for the digest with "?" appended. That download does not match, so the call
    // fails and nothing is stored.
    EXPECT_EQ(Downloads(), (std::vector<std::string>{Md5("first package") + "?"}));
    EXPECT_FALSE(fs::exists(m_appDir / "Setups" / "Driver.msi"));
}

TEST_F(SetupFilesTest, AnswerWithoutAUsableEntryFetchesNothing)
{
    // No rule leaves the server's own answer for an unpublished name. An empty list and nothing
    // published give InvalidConfiguration. A list without file elements or cut-off XML gives
    // DownloadError. A 500 status gives ConnectionError.
    struct Case {
        const char* rule; // for the lookup of "setup.msi"; null: nothing published
        int result;
    } const cases[] = {
        {nullptr, UpdateResult::InvalidConfiguration},
        {R"("action": "body", "text": "<VUZ><fichiers></fichiers></VUZ>")",
         UpdateResult::InvalidConfiguration},
        {R"("action": "body", "text": "<VUZ><liste/></VUZ>")", UpdateResult::DownloadError},
        {R"("action": "body", "text": "<VUZ><fichiers>")", UpdateResult::DownloadError},
        {R"("action": "status", "status": 500)", UpdateResult::ConnectionError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule ? c.rule : "nothing published");
        if (c.rule)
            m_server.SetRules(std::string(R"([{"on": "name", )") + c.rule + "}]");
        else
            m_server.ClearRules();
        m_server.ClearLog();
        m_report.progress.clear();

        CMAJWeb web = Web();
        // path starts non-empty to show each failure empties it.
        CString path(L"poison");
        EXPECT_EQ(m_engine.FetchSetupFile(web, L"setup.msi", L"Driver.msi", path), c.result);
        EXPECT_TRUE(path.IsEmpty());
        EXPECT_EQ(NameLookups(), (std::vector<std::string>{"setup.msi"}));
        EXPECT_TRUE(Downloads().empty());
        EXPECT_TRUE(m_report.progress.empty());
        // No failed lookup creates the Setups folder.
        EXPECT_FALSE(fs::exists(m_appDir / "Setups"));
    }
}

TEST_F(SetupFilesTest, CachedCopyIsUsedOnlyWithTheListedContent)
{
    m_server.PublishExtra("setup.msi", "the package");
    struct Case {
        const char* cached;
        bool downloaded;
    } const cases[] = {
        {"the package", false},
        {"an older package", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cached);
        // The cached copy sits under the local name before each call. The second case overwrites
        // the package the first case left there.
        WriteBytes(m_appDir / "Setups" / "Driver.msi", c.cached);
        m_server.ClearLog();
        m_report.progress.clear();

        CMAJWeb web = Web();
        CString path;
        // Both cases succeed. A copy with the listed content is kept as it is; one with other
        // content is replaced.
        EXPECT_EQ(m_engine.FetchSetupFile(web, L"setup.msi", L"Driver.msi", path), 1);
        EXPECT_EQ(path, Setups() + L"\\Driver.msi");
        EXPECT_EQ(ReadBytes(m_appDir / "Setups" / "Driver.msi"), "the package");
        // The list entry is asked for on every call.
        EXPECT_EQ(NameLookups(), (std::vector<std::string>{"setup.msi"}));
        // A download, and its one progress report, happen only when the cached bytes differ from
        // the listed package.
        EXPECT_EQ(Downloads().size(), c.downloaded ? 1u : 0u);
        EXPECT_EQ(m_report.progress.size(), c.downloaded ? 1u : 0u);
    }
    EXPECT_TRUE(m_report.Problems().empty());
}

TEST_F(SetupFilesTest, FailedDownloadEmptiesThePath)
{
    m_server.PublishExtra("setup.msi", "the package");
    // Downloads by digest get a 500 status, while lookups by name still work.
    m_server.SetRules(R"([{"on": "md5", "action": "status", "status": 500}])");
    CMAJWeb web = Web();
    CString path;
    EXPECT_EQ(m_engine.FetchSetupFile(web, L"setup.msi", L"Driver.msi", path),
              UpdateResult::DownloadError);
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_FALSE(fs::exists(m_appDir / "Setups" / "Driver.msi"));
    // The client reported the cause; nothing is added to it.
    std::vector<ReceivedRecord> problems = m_report.Problems();
    ASSERT_EQ(problems.size(), 1u);
    // The single problem is the client's ServerError; the engine adds no record of its own.
    EXPECT_EQ(problems[0].kind, ReportKind::ServerError);
}

// The local name comes from the configuration: a name that would place the
// file outside the Setups folder is refused before anything is written.
TEST_F(SetupFilesTest, LocalNameThatLeavesTheSetupsFolderIsRefused)
{
    m_server.PublishExtra("setup.msi", "the package");
    // Every name is refused: parent references with either separator, a sub-folder (even one that
    // stays inside), a drive-relative name, dot names, the empty name and a wildcard.
    for (const wchar_t* name : {L"..\\Velk.exe", L"../Velk.exe", L"Sub\\Velk.exe", L"C:Velk.exe",
                                L"..", L".", L"", L"*.msi"}) {
        SCOPED_TRACE(::testing::PrintToString(CString(name)));
        m_server.ClearLog();
        // Records are cleared per name, so each refusal must produce exactly one record.
        m_report.records.clear();
        CMAJWeb web = Web();
        CString path(L"poison");
        EXPECT_EQ(m_engine.FetchSetupFile(web, L"setup.msi", name, path),
                  UpdateResult::InvalidConfiguration);
        EXPECT_TRUE(path.IsEmpty());
        EXPECT_TRUE(Downloads().empty());
        // One record says which name was refused.
        ASSERT_EQ(m_report.records.size(), 1u);
        EXPECT_EQ(m_report.records[0].kind, ReportKind::FileCreateError);
        EXPECT_EQ(m_report.records[0].data, name);
        EXPECT_EQ(m_report.records[0].lastError, ERROR_INVALID_NAME);
    }
    // After all the names, nothing was written beside the folder, no Setups folder was made and no
    // progress was reported.
    EXPECT_FALSE(fs::exists(m_appDir / "Velk.exe"));
    EXPECT_FALSE(fs::exists(m_appDir / "Setups"));
    EXPECT_TRUE(m_report.progress.empty());
}

// A Setups folder that is a link leads nowhere: nothing is read, written or
// run through it.
TEST_F(SetupFilesTest, SetupsFolderThatIsALinkIsRefused)
{
    m_server.PublishExtra("setup.msi", "the package");
    // A sibling of the application folder, named after it plus "-outside", removed at the end.
    const fs::path outside = m_appDir.parent_path() / (m_appDir.filename().string() + "-outside");
    fs::create_directories(outside);
    WriteBytes(outside / "driver.msi", "kept");
    // Setups itself is a directory link to that folder, which already holds a driver.msi.
    fs::create_directory_symlink(outside, m_appDir / "Setups");

    CMAJWeb web = Web();
    CString path(L"poison");
    // The call fails before any download, and the file behind the link keeps "kept".
    EXPECT_EQ(m_engine.FetchSetupFile(web, L"setup.msi", L"driver.msi", path),
              UpdateResult::DownloadError);
    EXPECT_TRUE(path.IsEmpty());
    EXPECT_TRUE(Downloads().empty());
    EXPECT_EQ(ReadBytes(outside / "driver.msi"), "kept");
    ASSERT_EQ(m_report.records.size(), 1u);
    EXPECT_EQ(m_report.records[0].kind, ReportKind::FileCreateError);
    // The record names the path through the link, not the link's target.
    EXPECT_EQ(m_report.records[0].data, Setups() + L"\\driver.msi");
    EXPECT_EQ(m_report.records[0].lastError, ERROR_STOPPED_ON_SYMLINK);
    fs::remove_all(outside);
}

TEST_F(SetupFilesTest, ProgramThatCannotStartIsReportedAndTheCallReturns)
{
    // notes.txt is no program. tool.exe is a shell script that exits at once.
    WriteBytes(m_appDir / "notes.txt", "not a program");
    WriteBytes(m_appDir / "tool.exe", "#!/bin/sh\nexit 0\n");
    const CString app = m_params.applicationFolder;
    const CString missing = app + L"\\missing.exe";
    const CString notes = app + L"\\notes.txt";
    const CString tool = app + L"\\tool.exe";
    const CString nowhere = app + L"\\nowhere";
    struct Case {
        const wchar_t* verb;
        const wchar_t* file;
        const wchar_t* directory;
        DWORD error;
    } const cases[] = {
        {L"open", missing, nullptr, ERROR_FILE_NOT_FOUND},
        {L"open", L"msiexec", app, ERROR_FILE_NOT_FOUND}, // no msiexec anywhere
        {L"runas", notes, nullptr, ERROR_NO_ASSOCIATION},
        {L"open", tool, nowhere, ERROR_DIRECTORY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(CString(c.file)));
        // For one case only, SystemRoot and PATH point at folders never created, so bare names are
        // found nowhere.
        ScopedEnv env({{"SystemRoot", (m_appDir / "NoWindows").string().c_str()},
                                   {"PATH", (m_appDir / "NoPrograms").string().c_str()}});
        m_report.records.clear();
        // ExecuteAndWait returns nothing. A failure shows only as one ExternalSetupError record
        // carrying the file as data and the system error code.
        m_engine.ExecuteAndWait(c.verb, c.file, L"/i x", c.directory, SW_SHOW);
        ASSERT_EQ(m_report.records.size(), 1u);
        const ReceivedRecord& record = m_report.records[0];
        EXPECT_EQ(record.kind, ReportKind::ExternalSetupError);
        EXPECT_EQ(record.lastError, c.error);
        EXPECT_EQ(record.data, c.file);
        EXPECT_FALSE(record.hasTag);
        EXPECT_FALSE(record.hasError);
    }
}

TEST_F(SetupFilesTest, ProgramIsWaitedForAndItsExitCodeIsNotJudged)
{
    // It records its start only after a pause, then fails.
    fs::path program = m_appDir / "Tools" / "setup.exe";
    // The script pauses 0.3 s before recording its run, then exits 1603. If the call returned
    // before the program ended, RunsOf would find no run.
    WriteBytes(program, "#!/bin/sh\nsleep 0.3\n" + RecordingLines() +
                            "exit 1603\n");
    fs::create_directories(m_appDir / "Work");
    // The quoted path with a space arrives as one argument with its quotes removed: three
    // arguments in all.
    m_engine.ExecuteAndWait(L"open", m_params.applicationFolder + L"\\Tools\\setup.exe",
                          L"/i \"C:\\a b\\c.msi\" X=1", m_params.applicationFolder + L"\\Work",
                          SW_SHOW);
    std::vector<StandInRun> runs = RunsOf(program);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].arguments, (std::vector<std::string>{"/i", "C:\\a b\\c.msi", "X=1"}));
    EXPECT_EQ(fs::path(runs[0].values["cwd"]), m_appDir / "Work");
    // Exit code 1603 produces no record.
    EXPECT_TRUE(m_report.records.empty());
}

} // namespace
} // namespace velk::test
