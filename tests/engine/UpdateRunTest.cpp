// A whole update run without configuration, end to end against the local
// update server, on a real application folder.
#include "tests/common/RunSteps.h"
#include "tests/engine/UpdateRunFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace velk::test {
namespace {

class UpdateRunTest : public UpdateRunFixture {
protected:
    void PublishProduct()
    {
        m_server.Publish("readme.txt", "read me\n");
        m_server.Publish("Velk.exe", std::string(5000, 'x') + "MZ");
        m_server.Publish("Sub\\lib.dll", "library bytes");
        m_server.Publish("Sub/Deeper/data.bin", std::string("\0\1\2\3", 4));
    }
};

TEST_F(UpdateRunTest, FirstInstallFillsAnEmptyFolder)
{
    PublishProduct();
    RecordingReport report;
    EXPECT_EQ(Run(report), UpdateResult::Updated);

    EXPECT_EQ(ReadBytes(m_appDir / "readme.txt"), "read me\n");
    EXPECT_EQ(ReadBytes(m_appDir / "Sub" / "lib.dll"), "library bytes");
    EXPECT_EQ(ReadBytes(m_appDir / "Sub" / "Deeper" / "data.bin"), std::string("\0\1\2\3", 4));
    // The server's list, byte for byte, is the new local list.
    EXPECT_EQ(ReadBytes(m_appDir / "version.xml"), ServerList());
    EXPECT_EQ(Downloads().size(), 4u);

    EXPECT_EQ(report.Steps(), kFullRunSteps);
    EXPECT_TRUE(report.Problems().empty());
    ASSERT_EQ(report.restartNames.size(), 1u);
    EXPECT_EQ(report.restartNames[0], L"Velk.exe");

    // One progress phase over all downloads, then the indeterminate bar.
    ASSERT_GE(report.progress.size(), 2u);
    EXPECT_EQ(report.progress.front().first, 0);
    EXPECT_GT(report.progress.front().second, 0);
    EXPECT_EQ(report.progress.back(), RecordingReport::Count(-1, -1));
}

TEST_F(UpdateRunTest, SecondRunHasNothingToDo)
{
    PublishProduct();
    RecordingReport first;
    ASSERT_EQ(Run(first), UpdateResult::Updated);
    m_server.ClearLog();

    RecordingReport second;
    EXPECT_EQ(Run(second), UpdateResult::UpToDate);
    EXPECT_TRUE(Downloads().empty());
    EXPECT_EQ(second.Steps(), kFullRunSteps);
    EXPECT_EQ(second.progress, (std::vector<RecordingReport::Count>{{-1, -1}}));
}

TEST_F(UpdateRunTest, RepairsChangedFilesOnly)
{
    PublishProduct();
    RecordingReport first;
    ASSERT_EQ(Run(first), UpdateResult::Updated);

    // One file changes on the server, one is deleted locally, one is
    // changed locally with the list unchanged.
    m_server.Publish("Sub\\lib.dll", "library bytes, version 2");
    fs::remove(m_appDir / "readme.txt");
    WriteBytes(m_appDir / "Sub" / "Deeper" / "data.bin", "tampered");
    m_server.ClearLog();

    RecordingReport second;
    EXPECT_EQ(Run(second), UpdateResult::Updated);
    EXPECT_THAT(Downloads(), ::testing::UnorderedElementsAre(
                                 Md5("library bytes, version 2"), Md5("read me\n"),
                                 Md5(std::string("\0\1\2\3", 4))));
    EXPECT_EQ(ReadBytes(m_appDir / "Sub" / "lib.dll"), "library bytes, version 2");
    EXPECT_EQ(ReadBytes(m_appDir / "readme.txt"), "read me\n");
    EXPECT_EQ(ReadBytes(m_appDir / "Sub" / "Deeper" / "data.bin"), std::string("\0\1\2\3", 4));
}

TEST_F(UpdateRunTest, OneFailedDownloadAmongThreeKeepsTheOldList)
{
    m_server.Publish("a.txt", "first");
    m_server.Publish("b.txt", "second");
    m_server.Publish("c.txt", "third");
    m_server.SetRules(R"([{"on": "md5", "value": ")" + Md5("second") +
                    R"(", "action": "status", "status": 500}])");

    RecordingReport report;
    EXPECT_EQ(Run(report), UpdateResult::DownloadError);
    EXPECT_EQ(ReadBytes(m_appDir / "a.txt"), "first");
    EXPECT_EQ(ReadBytes(m_appDir / "c.txt"), "third");
    EXPECT_FALSE(fs::exists(m_appDir / "b.txt"));
    EXPECT_FALSE(fs::exists(m_appDir / "version.xml"));

    // The failure's own report, then the log ends with the end step: no
    // closing step ran.
    std::vector<CString> steps = report.Steps();
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), L"Fin de la mise à jour");
    EXPECT_THAT(steps, ::testing::Not(::testing::Contains(CString(L"DeleteObsoleteFiles"))));
    ASSERT_EQ(report.Problems().size(), 1u);
    EXPECT_EQ(report.Problems()[0].kind, ReportKind::ServerError);
    EXPECT_EQ(report.Problems()[0].data, L"500");
}

TEST_F(UpdateRunTest, UnreachableServerIsAConnectionError)
{
    // A proxy port where nothing listens.
    setenv("https_proxy", "http://127.0.0.1:9", 1);
    setenv("HTTPS_PROXY", "http://127.0.0.1:9", 1);

    RecordingReport report;
    EXPECT_EQ(Run(report), UpdateResult::ConnectionError);
    EXPECT_EQ(report.Steps(), (std::vector<CString>{L"Construction CMAJWeb", L"GetVersionXML",
                                                    L"Erreur de GetVersionXML"}));
    ASSERT_EQ(report.Problems().size(), 1u);
    EXPECT_EQ(report.Problems()[0].kind, ReportKind::GeneralError);
    EXPECT_EQ(report.Problems()[0].tag, L"Get version XML");
    EXPECT_TRUE(report.Problems()[0].hasError);
    EXPECT_EQ(report.restartNames, (std::vector<CString>{CString()}));
}

TEST_F(UpdateRunTest, ListWithoutVuzIsADownloadError)
{
    m_server.SetRules(R"([{"on": "version", "action": "body", "text": "<liste><fichiers/></liste>"}])");
    RecordingReport report;
    EXPECT_EQ(Run(report), UpdateResult::DownloadError);
    EXPECT_EQ(report.Steps(),
              (std::vector<CString>{L"Construction CMAJWeb", L"GetVersionXML", L"ParseXMLMAJ",
                                    L"Erreur de ParseXMLMAJ"}));
}

TEST_F(UpdateRunTest, FileDroppedFromTheListIsDeleted)
{
    PublishProduct();
    m_server.Publish("old.txt", "obsolete");
    RecordingReport first;
    ASSERT_EQ(Run(first), UpdateResult::Updated);
    ASSERT_TRUE(fs::exists(m_appDir / "old.txt"));

    m_server.Remove("old.txt");
    WriteBytes(m_appDir / "mine.txt", "not the server's"); // never listed: stays
    RecordingReport second;
    EXPECT_EQ(Run(second), UpdateResult::UpToDate);
    EXPECT_FALSE(fs::exists(m_appDir / "old.txt"));
    EXPECT_TRUE(fs::exists(m_appDir / "mine.txt"));
    EXPECT_TRUE(fs::exists(m_appDir / "readme.txt"));
}

TEST_F(UpdateRunTest, NameThatChangesOnlyInLetterCaseIsKept)
{
    m_server.Publish("Data.txt", "content");
    RecordingReport first;
    ASSERT_EQ(Run(first), UpdateResult::Updated);

    // The server now names the same file in another letter case: it counts
    // as new and is fetched again, and the old entry's file is the same file,
    // which must not be removed after the download.
    m_server.Remove("Data.txt");
    m_server.Publish("DATA.TXT", "content");
    m_server.ClearLog();
    RecordingReport second;
    EXPECT_EQ(Run(second), UpdateResult::Updated);
    EXPECT_EQ(Downloads().size(), 1u);
    EXPECT_EQ(ReadBytes(m_appDir / "Data.txt"), "content");
    EXPECT_TRUE(second.Problems().empty());
}

TEST_F(UpdateRunTest, FolderHoldingOnlyFoldersIsCreated)
{
    // Nothing lies directly in "Plugins": the download of the first file
    // below it must still find its folder.
    m_server.Publish("Plugins/x86/Codecs/a.dll", "codec");
    m_server.Publish("Plugins/x64/b.dll", "plugin");
    RecordingReport report;
    EXPECT_EQ(Run(report), UpdateResult::Updated);
    EXPECT_EQ(ReadBytes(m_appDir / "Plugins" / "x86" / "Codecs" / "a.dll"), "codec");
    EXPECT_EQ(ReadBytes(m_appDir / "Plugins" / "x64" / "b.dll"), "plugin");
    EXPECT_TRUE(report.Problems().empty());
}

TEST_F(UpdateRunTest, ThumbsDbIsNeverDownloaded)
{
    m_server.Publish("readme.txt", "read me\n");
    m_server.Publish("Thumbs.db", "thumbnails");
    RecordingReport report;
    EXPECT_EQ(Run(report), UpdateResult::Updated);
    EXPECT_EQ(Downloads(), (std::vector<std::string>{Md5("read me\n")}));
    EXPECT_FALSE(fs::exists(m_appDir / "Thumbs.db"));
    EXPECT_EQ(ReadBytes(m_appDir / "version.xml"), ServerList());
}

TEST_F(UpdateRunTest, ListWithoutCompressedSizesStillDownloads)
{
    m_server.Publish("readme.txt", "read me\n");
    {
        RecordingReport probe; // learn the list the server sends
        CSoftwareUpdater engine(&m_params, &probe);
        engine.StartUpdate();
    }
    std::string list = ServerList();
    fs::remove(m_appDir / "readme.txt");
    fs::remove(m_appDir / "version.xml");
    // Drop every "taillegz": the sizes add up to 0.
    for (std::size_t at; (at = list.find("<taillegz>")) != std::string::npos;)
        list.erase(at, list.find("</taillegz>", at) + 11 - at);
    std::string rule = R"([{"on": "version", "action": "body", "text": ")";
    for (char c : list)
        rule += (c == '"' ? std::string("\\\"") : std::string(1, c));
    rule += R"("}])";
    m_server.SetRules(rule);

    RecordingReport report;
    EXPECT_EQ(Run(report), UpdateResult::Updated);
    EXPECT_EQ(ReadBytes(m_appDir / "readme.txt"), "read me\n");
    // No byte count to show, so no progress phase is opened.
    EXPECT_EQ(report.progress, (std::vector<RecordingReport::Count>{{-1, -1}}));
}

TEST_F(UpdateRunTest, StaleEntryOutsideTheApplicationFolderIsNeverRemoved)
{
    fs::path outside = m_appDir.parent_path() / (m_appDir.filename().string() + "-outside.txt");
    WriteBytes(outside, "not ours");
    // A local list that names a file beside the application folder.
    WriteBytes(m_appDir / "version.xml",
               "<VUZ><fichiers><fichier><nom>" + outside.filename().string() +
                   "</nom><dossier>..</dossier><md5>x</md5></fichier></fichiers></VUZ>");
    m_server.Publish("readme.txt", "read me\n");

    RecordingReport report;
    EXPECT_EQ(Run(report), UpdateResult::Updated);
    EXPECT_TRUE(fs::exists(outside));
    ASSERT_EQ(report.Problems().size(), 1u);
    EXPECT_EQ(report.Problems()[0].kind, ReportKind::FileRemoveError);
    fs::remove(outside);
}

TEST_F(UpdateRunTest, NewUpdaterIsHandedToItsBatchFile)
{
    PublishProduct();
    std::string updater = "MZ new updater";
    m_server.PublishExtra("SolmereVUZ.exe", updater);
    m_params.executable = L"Velk%1.exe";
    m_params.options = L"/silent";

    RecordingReport report;
    EXPECT_EQ(Run(report), UpdateResult::Updated);

    // Only the updater was fetched, as the ".tmp" beside the old one.
    EXPECT_EQ(Downloads(), (std::vector<std::string>{Md5(updater)}));
    EXPECT_EQ(ReadBytes(m_appDir / "SolmereVUZ.tmp"), updater);
    EXPECT_FALSE(fs::exists(m_appDir / "readme.txt"));
    EXPECT_FALSE(fs::exists(m_appDir / "version.xml"));

    CString batchPath = m_params.applicationFolder + L"\\update.bat";
    EXPECT_EQ(report.batchFiles, (std::vector<CString>{batchPath}));
    EXPECT_EQ(report.batchElevated, (std::vector<bool>{false})); // root needs no elevation
    EXPECT_EQ(ReadBytes(m_appDir / "update.bat"),
              "echo off\r\n"
              "PING 127.0.0.1 -n 1 -w 2000 >NUL\r\n"
              "MOVE SolmereVUZ.tmp SolmereVUZ.exe\r\n"
              "set VELK_RELAUNCHED=1\r\n"
              "SolmereVUZ.exe tester secret VELK Velk%%1.exe /silent\r\n"
              "EXIT");

    std::vector<CString> steps = report.Steps();
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(steps.back(), L"Erreur de CheckSelfUpdate");
    // The missing local updater is reported while it is checked.
    ASSERT_EQ(report.Problems().size(), 1u);
    EXPECT_EQ(report.Problems()[0].kind, ReportKind::FileReadError);
}

TEST_F(UpdateRunTest, UpdaterInPlaceWithAnExistingCopyIsSwappedAndKept)
{
    std::string updater = "MZ new updater";
    m_server.PublishExtra("SolmereVUZ.exe", updater);
    WriteBytes(m_appDir / "SolmereVUZ.exe", "MZ old updater");

    RecordingReport report;
    EXPECT_EQ(Run(report), UpdateResult::Updated);
    EXPECT_EQ(ReadBytes(m_appDir / "update.bat"),
              "echo off\r\n"
              "PING 127.0.0.1 -n 1 -w 2000 >NUL\r\n"
              "MOVE SolmereVUZ.exe SolmereVUZ.bak\r\n"
              "MOVE SolmereVUZ.tmp SolmereVUZ.exe\r\n"
              "set VELK_RELAUNCHED=1\r\n"
              "SolmereVUZ.exe tester secret VELK Velk.exe \r\n"
              "EXIT");
    EXPECT_EQ(ReadBytes(m_appDir / "SolmereVUZ.exe"), "MZ old updater"); // the batch file swaps it
}

TEST_F(UpdateRunTest, UnwritableBatchFileIsNotHandedOver)
{
    m_server.PublishExtra("SolmereVUZ.exe", "MZ new updater");
    // An older, read-only "update.bat" lies there.
    WriteBytes(m_appDir / "update.bat", "old");
    MakeReadOnly(m_appDir / "update.bat");

    RecordingReport report;
    EXPECT_EQ(Run(report), UpdateResult::FileUpdateError);
    EXPECT_TRUE(report.batchFiles.empty());
    EXPECT_EQ(ReadBytes(m_appDir / "update.bat"), "old");
    bool reported = false;
    for (const auto& r : report.Problems())
        reported = reported || r.kind == ReportKind::FileCreateError;
    EXPECT_TRUE(reported);
}

} // namespace
} // namespace velk::test
