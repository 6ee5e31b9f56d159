// Whole runs against a hostile update server and a hostile folder: nothing
// the lists or the folder's links say makes the run write, move or delete
// anything outside the application folder.
#include "config/CVelkUpdateConfig.h"
#include "tests/engine/ContainmentFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

namespace fs = std::filesystem;

namespace velk::test {
namespace {

// Adds nothing to ContainmentFixture, so each test starts from its SetUp: the application folder
// is "app" in the sandbox, outside/victim.txt, x.txt and a.txt lie around it, and good.txt and
// payload.txt are published.
class ContainmentRunTest : public ContainmentFixture {};

// Each case renames only payload.txt's entry in the served list, so good.txt in the same list
// shows that the run refuses that one entry and still installs the rest.
TEST_F(ContainmentRunTest, EntriesThatLeadOutOfTheFolderAreRefusedAndTheOthersReplaced)
{
    // Twenty "..\\" steps; victimFromRoot appends victim.txt's path relative to "/", so once the
    // extra steps stop at the root the name would resolve to the real victim.txt.
    std::string twentyUp;
    for (int i = 0; i < 20; ++i)
        twentyUp += "..\\";
    const std::string victimFromRoot =
        twentyUp + fs::relative(m_sandbox / "outside" / "victim.txt", "/").string();

    // Names in nom give ERROR_INVALID_NAME, while a dossier that climbs out gives
    // ERROR_BAD_PATHNAME. A dossier with a drive, share or device prefix gives ERROR_INVALID_NAME.
    // listedPath is dossier, a backslash and nom, or nom alone when dossier is empty.
    struct Case {
        std::string nom;
        std::string dossier;
        std::wstring listedPath; // below the application folder, as listed
        DWORD reason;
    } const cases[] = {
        {"..\\..\\..\\x.txt", "", L"..\\..\\..\\x.txt", ERROR_INVALID_NAME},
        {"../x.txt", "", L"../x.txt", ERROR_INVALID_NAME},
        {"a.txt", "..\\..\\x", L"..\\..\\x\\a.txt", ERROR_BAD_PATHNAME},
        {"a.txt", "Sub\\..\\..\\..\\..", L"Sub\\..\\..\\..\\..\\a.txt", ERROR_BAD_PATHNAME},
        {"victim.txt", "../outside", L"../outside\\victim.txt", ERROR_BAD_PATHNAME},
        {"victim.txt", "Sub/../../outside", L"Sub/../../outside\\victim.txt", ERROR_BAD_PATHNAME},
        {victimFromRoot, "", Wide(victimFromRoot), ERROR_INVALID_NAME},
        {"victim.txt", twentyUp + "tmp", Wide(twentyUp) + L"tmp\\victim.txt", ERROR_BAD_PATHNAME},
        {"x.txt", "C:\\x", L"C:\\x\\x.txt", ERROR_INVALID_NAME},
        {"x.txt", "\\\\srv\\share", L"\\\\srv\\share\\x.txt", ERROR_INVALID_NAME},
        {"x.txt", "\\\\?\\C:\\x", L"\\\\?\\C:\\x\\x.txt", ERROR_INVALID_NAME},
        {"x.txt", "//./x", L"//./x\\x.txt", ERROR_INVALID_NAME},
        {"a&#0;b.txt", "", L"a?b.txt", ERROR_INVALID_NAME},
        {"C:x.txt", "", L"C:x.txt", ERROR_INVALID_NAME},
        {"..", "", L"..", ERROR_INVALID_NAME},
        {"", "Sub", L"Sub\\", ERROR_INVALID_NAME},
        {"*.txt", "", L"*.txt", ERROR_INVALID_NAME},
        {"~velk-3f09a1c4d2b87e65.txt", "", L"~velk-3f09a1c4d2b87e65.txt", ERROR_INVALID_NAME},
    };
    // Taken once before the loop, so every case is compared with the untouched sandbox and changes
    // cannot build up from one case to the next.
    const auto before = Outside();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom + " in " + c.dossier);
        // ListNaming clears the rules first and fetches the server's real list, so each case
        // changes only payload.txt's entry and nothing left from the previous case.
        ServeList(ListNaming(c.nom, c.dossier));
        // Emptying makes each case download good.txt again and leaves no folder or file from the
        // case before.
        EmptyAppFolder();

        RecordingReport report;
        // A single refused entry is enough to make the whole run end in DownloadError.
        EXPECT_EQ(Run(report), UpdateResult::DownloadError);

        EXPECT_EQ(Outside(), before);
        // The other file is still replaced, and the list is not recorded.
        EXPECT_EQ(ReadBytes(m_appDir / "good.txt"), "good content");
        // A list that holds a refused entry is not written as the local list.
        EXPECT_FALSE(fs::exists(m_appDir / "version.xml"));
        const auto refused = Refused(report);
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].data, m_params.applicationFolder + L"\\" + c.listedPath.c_str());
        // The length check adds what equal text may not show: no extra or cut characters. For
        // example, a 20-character folder and "a?b.txt" give 20 + 1 + 7 = 28.
        EXPECT_EQ(refused[0].data.GetLength(), m_params.applicationFolder.GetLength() + 1 +
                                                   static_cast<int>(c.listedPath.size()));
        EXPECT_EQ(refused[0].lastError, c.reason);
        // Only the listed files inside the folder are there.
        std::vector<std::string> inside;
        // The recursive listing also shows that no folder named in a refused dossier, such as Sub
        // or x, was created on the way.
        for (const auto& entry : fs::recursive_directory_iterator(m_appDir))
            inside.push_back(fs::relative(entry.path(), m_appDir).string());
        EXPECT_THAT(inside, ::testing::UnorderedElementsAre("good.txt"));
    }
}

// An entry outside the folder is refused even when the local list names it
// too and the file there has the listed content: it is not read to be judged.
TEST_F(ContainmentRunTest, AnEntryOutsideTheFolderIsRefusedBeforeItIsJudged)
{
    // victim.txt gets the very content the server serves for the entry. If the run compared it, it
    // would find the file up to date and report nothing.
    WriteBytes(m_sandbox / "outside" / "victim.txt", "payload from the server");
    const std::string list = ListNaming("victim.txt", "..\\outside");
    ServeList(list);
    // The local list equals the served one, so the entry outside is named by both lists.
    WriteBytes(m_appDir / "version.xml", list);
    const auto before = Outside();

    RecordingReport report;
    EXPECT_EQ(Run(report), UpdateResult::DownloadError);
    EXPECT_EQ(Outside(), before);
    EXPECT_EQ(ReadBytes(m_appDir / "version.xml"), list);
    const auto problems = report.Problems();
    // Exactly one problem, and it is the refusal. No other problem about victim.txt is reported
    // next to it.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].kind, ReportKind::FileCreateError);
    EXPECT_EQ(problems[0].lastError, ERROR_BAD_PATHNAME);
}

TEST_F(ContainmentRunTest, EntriesThatStayInsideAfterResolvingAreWritten)
{
    // Each dossier resolves inside the folder. A leading "\\" or "/" is taken from the application
    // folder, so "\\" alone lands at its top. lands uses "/" because it is joined with
    // std::filesystem.
    struct Case {
        std::string dossier;
        const char* lands; // below the application folder
    } const cases[] = {
        {"Sub\\..\\Other", "Other/p.txt"},
        {"\\Data", "Data/p.txt"},
        {"/Data/Deeper", "Data/Deeper/p.txt"},
        {"\\", "p.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dossier);
        EmptyAppFolder();
        // Taken after emptying, per case, because the folder's contents differ between cases while
        // the outside must not change.
        const auto before = Outside();
        ServeList(ListNaming("p.txt", c.dossier));
        RecordingReport report;
        EXPECT_EQ(Run(report), UpdateResult::Updated);
        EXPECT_TRUE(report.Problems().empty());
        EXPECT_EQ(ReadBytes(m_appDir / c.lands), "payload from the server");
        EXPECT_TRUE(fs::exists(m_appDir / "version.xml"));
        EXPECT_EQ(Outside(), before);
        // The next run reads it where it was written: nothing to do.
        RecordingReport again;
        // The second run finds the file where the first wrote it, so its local list matches and
        // nothing is downloaded.
        EXPECT_EQ(Run(again), UpdateResult::UpToDate);
        EXPECT_TRUE(again.Problems().empty());
    }
}

TEST_F(ContainmentRunTest, LinksInTheFolderAreNeverWrittenThrough)
{
    // folderLink chooses a folder link or a file link. The cases are a folder link leading out, a
    // folder below it that does not exist, a file link in place of a listed file, and a dangling
    // link whose write would create outside/created.txt.
    struct Case {
        const char* name;        // of the link in the application folder
        fs::path target;         // outside
        bool folderLink;
        std::string nom;
        std::string dossier;
        std::wstring refusedPath;
    } const cases[] = {
        {"Linked", m_sandbox / "outside", true, "victim.txt", "Linked", L"Linked\\victim.txt"},
        {"Linked", m_sandbox / "outside", true, "new.txt", "Linked\\Deeper",
         L"Linked\\Deeper\\new.txt"},
        {"Velk.exe", m_sandbox / "outside" / "victim.txt", false, "Velk.exe", "", L"Velk.exe"},
        {"dangling.txt", m_sandbox / "outside" / "created.txt", false, "dangling.txt", "",
         L"dangling.txt"},
    };
    const auto before = Outside();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmptyAppFolder();
        // The link is made after emptying, so each case holds only its own link.
        if (c.folderLink)
            fs::create_directory_symlink(c.target, m_appDir / c.name);
        else
            fs::create_symlink(c.target, m_appDir / c.name);
        ServeList(ListNaming(c.nom, c.dossier));

        RecordingReport report;
        EXPECT_EQ(Run(report), UpdateResult::DownloadError);
        EXPECT_EQ(Outside(), before);
        EXPECT_EQ(ReadBytes(m_appDir / "good.txt"), "good content");
        const auto refused = Refused(report);
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].data, m_params.applicationFolder + L"\\" + c.refusedPath.c_str());
        // Folder links and file links are both refused with ERROR_STOPPED_ON_SYMLINK, and good.txt
        // is still written.
        EXPECT_EQ(refused[0].lastError, ERROR_STOPPED_ON_SYMLINK);
    }
}

TEST_F(ContainmentRunTest, ALinkInPlaceOfTheLocalListIsNotWrittenThrough)
{
    // The link stands where the run writes its local list.
    fs::create_symlink(m_sandbox / "outside" / "victim.txt", m_appDir / "version.xml");
    const auto before = Outside();

    RecordingReport report;
    // payload.txt is installed but the list cannot be recorded, so the result is FileUpdateError
    // and not DownloadError.
    EXPECT_EQ(Run(report), UpdateResult::FileUpdateError);
    EXPECT_EQ(Outside(), before);
    EXPECT_EQ(ReadBytes(m_appDir / "payload.txt"), "payload from the server");
    const auto refused = Refused(report);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].data, m_params.applicationFolder + L"\\version.xml");
    EXPECT_EQ(refused[0].lastError, ERROR_STOPPED_ON_SYMLINK);
}

TEST_F(ContainmentRunTest, ALinkInPlaceOfTheConfigurationIsNotWrittenThrough)
{
    // Publishing the configuration makes the run download it onto the name the link holds.
    m_server.Publish("VelkUpdate.xml",
                     "<VelkUpdate><UpdaterFile>Up.exe</UpdaterFile></VelkUpdate>");
    fs::create_symlink(m_sandbox / "outside" / "victim.txt", m_appDir / "VelkUpdate.xml");
    const auto before = Outside();

    RecordingReport report;
    EXPECT_EQ(Run(report), UpdateResult::DownloadError);
    EXPECT_EQ(Outside(), before);
    // The run stops at the configuration step, before any listed file.
    EXPECT_EQ(report.Steps().back(), L"Erreur de GetVelkUpdateXml");
    const auto refused = Refused(report);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].data, m_params.applicationFolder + L"\\VelkUpdate.xml");
    EXPECT_EQ(refused[0].lastError, ERROR_STOPPED_ON_SYMLINK);
}

TEST_F(ContainmentRunTest, TheCleanUpRemovesNothingThroughALinkedFolder)
{
    // The last run installed Linked\victim.txt; Linked is now a link out.
    RecordingReport first;
    // The first run installs a real Linked folder holding victim.txt, and the local list records
    // it.
    ServeList(ListNaming("victim.txt", "Linked"));
    ASSERT_EQ(Run(first), UpdateResult::Updated);
    fs::remove_all(m_appDir / "Linked");
    // outside also holds a victim.txt, so a removal that followed the link would delete it.
    fs::create_directory_symlink(m_sandbox / "outside", m_appDir / "Linked");
    // The server serves its real list again, without Linked\victim.txt, so the second run's
    // clean-up tries to remove that stale entry.
    m_server.ClearRules();
    const auto before = Outside();

    RecordingReport second;
    // The refused removal is reported but does not turn the result into an error.
    EXPECT_EQ(Run(second), UpdateResult::Updated);
    EXPECT_EQ(Outside(), before);
    const auto problems = second.Problems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].kind, ReportKind::FileRemoveError);
    EXPECT_EQ(problems[0].lastError, ERROR_STOPPED_ON_SYMLINK);
    EXPECT_EQ(problems[0].data, m_params.applicationFolder + L"\\Linked\\victim.txt");
}

TEST_F(ContainmentRunTest, TheUpdatersDownloadAndBatchFileAreNotWrittenThroughLinks)
{
    // A new updater on the server makes the run write its download and a batch file, whose names
    // the loop replaces with links.
    m_server.PublishExtra("SolmereVUZ.exe", "new updater");
    for (const char* name : {"SolmereVUZ.tmp", "update.bat"}) {
        SCOPED_TRACE(name);
        EmptyAppFolder();
        fs::create_symlink(m_sandbox / "outside" / "victim.txt", m_appDir / name);
        const auto before = Outside();

        RecordingReport report;
        const int result = Run(report);
        EXPECT_EQ(Outside(), before);
        // No batch file is recorded, whichever of the two names was linked.
        EXPECT_TRUE(report.batchFiles.empty());
        const auto refused = Refused(report);
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].lastError, ERROR_STOPPED_ON_SYMLINK);
        EXPECT_EQ(refused[0].data, m_params.applicationFolder + L"\\" + CString(name));
        // A link on the .tmp file fails the download itself. A link on update.bat fails only after
        // the download, so it gives FileUpdateError.
        EXPECT_EQ(result, std::string(name) == "update.bat" ? UpdateResult::FileUpdateError
                                                            : UpdateResult::DownloadError);
    }
}

} // namespace
} // namespace velk::test
