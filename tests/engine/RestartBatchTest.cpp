// "update.bat": the interpreter's special characters and blanks in its
// words, and a swap that the batch file could not make.
#include "tests/engine/UpdateRunFixture.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace velk::test {
namespace {

class RestartBatchTest : public UpdateRunFixture {};

TEST_F(RestartBatchTest, WordsAreEscapedAndNamesWithBlanksQuoted)
{
    struct Case {
        const wchar_t* base; // the updater's name without extension
        const wchar_t* userName;
        const wchar_t* password;
        const wchar_t* options;
        std::string moves;    // the two MOVE lines
        std::string relaunch; // the line that starts the updater again
    } const cases[] = {
        // Nothing to escape: the lines as they always were.
        {L"SolmereVUZ", L"tester", L"secret", L"/silent",
         "MOVE SolmereVUZ.exe SolmereVUZ.bak\r\nMOVE SolmereVUZ.tmp SolmereVUZ.exe\r\n",
         "SolmereVUZ.exe tester secret VELK Velk.exe /silent\r\n"},
        {L"SolmereVUZ", L"tester", L"", L"", "MOVE SolmereVUZ.exe SolmereVUZ.bak\r\nMOVE SolmereVUZ.tmp SolmereVUZ.exe\r\n",
         "SolmereVUZ.exe tester  VELK Velk.exe \r\n"},
        // Each special character of the interpreter takes a caret; "%" is
        // doubled; the switches stay separate words.
        {L"U", L"tester", L"se%cr^et", L"/install /silent", "MOVE U.exe U.bak\r\nMOVE U.tmp U.exe\r\n",
         "U.exe tester se%%cr^^et VELK Velk.exe /install /silent\r\n"},
        {L"U", L"a&b", L"pa>ss", L"", "MOVE U.exe U.bak\r\nMOVE U.tmp U.exe\r\n",
         "U.exe a^&b pa^>ss VELK Velk.exe \r\n"},
        {L"U", L"x|y", L"pa\"ss", L"", "MOVE U.exe U.bak\r\nMOVE U.tmp U.exe\r\n",
         "U.exe x^|y pa^\"ss VELK Velk.exe \r\n"},
        {L"U", L"<u>", L"\"^&<>|%", L"", "MOVE U.exe U.bak\r\nMOVE U.tmp U.exe\r\n",
         "U.exe ^<u^> ^\"^^^&^<^>^|%% VELK Velk.exe \r\n"},
        // Names: quoted when the interpreter would split them or read them
        // as a block or a hidden line; else escaped.
        {L"Velk Upd", L"tester", L"secret", L"",
         "MOVE \"Velk Upd.exe\" \"Velk Upd.bak\"\r\nMOVE \"Velk Upd.tmp\" \"Velk Upd.exe\"\r\n",
         "\"Velk Upd.exe\" tester secret VELK Velk.exe \r\n"},
        {L"Velk & 100% Co", L"tester", L"secret", L"",
         "MOVE \"Velk & 100%% Co.exe\" \"Velk & 100%% Co.bak\"\r\n"
         "MOVE \"Velk & 100%% Co.tmp\" \"Velk & 100%% Co.exe\"\r\n",
         "\"Velk & 100%% Co.exe\" tester secret VELK Velk.exe \r\n"},
        {L"Velk&Co^", L"tester", L"secret", L"",
         "MOVE Velk^&Co^^.exe Velk^&Co^^.bak\r\nMOVE Velk^&Co^^.tmp Velk^&Co^^.exe\r\n",
         "Velk^&Co^^.exe tester secret VELK Velk.exe \r\n"},
        {L"a=b;c,d", L"tester", L"secret", L"",
         "MOVE \"a=b;c,d.exe\" \"a=b;c,d.bak\"\r\nMOVE \"a=b;c,d.tmp\" \"a=b;c,d.exe\"\r\n",
         "\"a=b;c,d.exe\" tester secret VELK Velk.exe \r\n"},
        {L"@(1)", L"tester", L"secret", L"",
         "MOVE \"@(1).exe\" \"@(1).bak\"\r\nMOVE \"@(1).tmp\" \"@(1).exe\"\r\n",
         "\"@(1).exe\" tester secret VELK Velk.exe \r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CStringToUtf8(CString(c.base) + L" " + c.userName + L" " + c.password));
        m_params.userName = c.userName;
        m_params.password = c.password;
        m_params.options = c.options;
        const CString base = c.base;
        const CString files[3] = {base + L".bak", base + L".exe", base + L".tmp"};
        WriteBytes(m_appDir / CStringToUtf8(files[1]), "old");
        RecordingReport report;
        CSoftwareUpdater engine(&m_params, &report);
        const CString path = m_params.applicationFolder + L"\\update.bat";
        ASSERT_TRUE(engine.WriteRestartBatch(path, files, true, false));
        EXPECT_EQ(ReadBytes(m_appDir / "update.bat"), "echo off\r\n"
                                                    "PING 127.0.0.1 -n 1 -w 2000 >NUL\r\n" +
                                                        c.moves + c.relaunch + "EXIT");
        fs::remove(m_appDir / CStringToUtf8(files[1]));
    }
}

TEST_F(RestartBatchTest, ASwapThatDidNotHappenIsReportedOnceAndNotStartedAgain)
{
    const std::string kUpdater = "MZ new updater";
    m_server.PublishExtra("SolmereVUZ.exe", kUpdater);
    WriteBytes(m_appDir / "SolmereVUZ.exe", "MZ old updater");

    // The first run downloads the new updater and hands over "update.bat".
    RecordingReport first;
    EXPECT_EQ(Run(first), UpdateResult::Updated);
    ASSERT_EQ(first.batchFiles.size(), 1u);
    ASSERT_EQ(ReadBytes(m_appDir / "SolmereVUZ.tmp"), kUpdater);

    // Its moves failed: the run it started finds the ".tmp" still waiting.
    m_server.ClearLog();
    fs::remove(m_appDir / "update.bat");
    RecordingReport relaunched;
    EXPECT_EQ(Run(relaunched), UpdateResult::FileUpdateError);
    EXPECT_TRUE(relaunched.batchFiles.empty());
    EXPECT_FALSE(fs::exists(m_appDir / "update.bat"));
    EXPECT_TRUE(Downloads().empty());
    ASSERT_EQ(relaunched.Problems().size(), 1u);
    EXPECT_EQ(relaunched.Problems()[0].kind, ReportKind::FileCreateError);
    EXPECT_EQ(relaunched.Problems()[0].data, m_params.applicationFolder + L"\\SolmereVUZ.exe");
    EXPECT_EQ(relaunched.Steps().back(), L"Erreur de CheckSelfUpdate");
    EXPECT_FALSE(fs::exists(m_appDir / "SolmereVUZ.tmp"));
    EXPECT_EQ(ReadBytes(m_appDir / "SolmereVUZ.exe"), "MZ old updater");

    // The next run that the user starts tries once more.
    RecordingReport again;
    EXPECT_EQ(Run(again), UpdateResult::Updated);
    EXPECT_EQ(again.batchFiles.size(), 1u);
    EXPECT_EQ(Downloads(), (std::vector<std::string>{Md5(kUpdater)}));
}

TEST_F(RestartBatchTest, AnOlderTmpIsNoSignOfAFailedSwap)
{
    // A ".tmp" left from an earlier updater: downloaded over, as ever.
    const std::string kUpdater = "MZ new updater";
    m_server.PublishExtra("SolmereVUZ.exe", kUpdater);
    WriteBytes(m_appDir / "SolmereVUZ.exe", "MZ old updater");
    WriteBytes(m_appDir / "SolmereVUZ.tmp", "MZ an older download");
    RecordingReport report;
    EXPECT_EQ(Run(report), UpdateResult::Updated);
    EXPECT_EQ(report.batchFiles.size(), 1u);
    EXPECT_TRUE(report.Problems().empty());
    EXPECT_EQ(ReadBytes(m_appDir / "SolmereVUZ.tmp"), kUpdater);
}

} // namespace
} // namespace velk::test
