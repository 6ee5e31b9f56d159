// "update.bat": the interpreter's special characters and blanks in its
// words, the values that the restarted updater could not receive as they
// are, the code page, and a swap that the batch file could not make.
#include "tests/engine/UpdateRunFixture.h"

#include "client/CMAJWeb.h"
#include "support/BatchWords.h"
#include "support/CodePageText.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;

namespace velk::test {
namespace {

class RestartBatchTest : public UpdateRunFixture {};

// The text as the batch file holds it: the ANSI code page, "%" doubled.
std::string ToCodePageBytes(const wchar_t* text)
{
    CString doubled = text;
    doubled.Replace(L"%", L"%%");
    return ToCodePage(doubled, CP_THREAD_ACP);
}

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
                                                        c.moves + "set VELK_RELAUNCHED=1\r\n" +
                                                        c.relaunch + "EXIT");
        fs::remove(m_appDir / CStringToUtf8(files[1]));
    }
}

TEST_F(RestartBatchTest, ValuesTheRestartedUpdaterCannotReceiveAreNeverWritten)
{
    // A new updater waits on the server: every run below would hand over.
    m_server.PublishExtra("SolmereVUZ.exe", "MZ new updater");
    WriteBytes(m_appDir / "SolmereVUZ.exe", "MZ old updater");
    using F = ValueFault;
    struct Problem {
        const wchar_t* label;
        ValueFault fault;
    };
    struct Case {
        const wchar_t* what;
        const wchar_t* userName;
        const wchar_t* password;
        const wchar_t* software;
        const wchar_t* executable;
        const wchar_t* options;
        const wchar_t* relaunch; // the words after the updater; null: not handed over
        std::vector<Problem> problems;
    } const cases[] = {
        // "/silent": no window can ask, so the run ends before the hand-over.
        {L"LF", L"tester", L"pa\nss", L"VELK", L"Velk.exe", L"/silent", nullptr,
         {{L"Password", F::ControlCharacter}}},
        {L"CR", L"tester", L"pa\rss", L"VELK", L"Velk.exe", L"/silent", nullptr,
         {{L"Password", F::ControlCharacter}}},
        {L"Ctrl-Z", L"te\x1Aster", L"secret", L"VELK", L"Velk.exe", L"/silent", nullptr,
         {{L"UserName", F::ControlCharacter}}},
        {L"TAB", L"tester", L"pa\tss", L"VELK", L"Velk.exe", L"/silent", nullptr,
         {{L"Password", F::ControlCharacter}}},
        {L"outside 1252", L"tester", L"\x0142\x00F3\x017C", L"VELK", L"Velk.exe", L"/silent",
         nullptr, {{L"Password", F::OutsideCodePage}}},
        {L"software", L"tester", L"secret", L"VE\nLK", L"Velk.exe", L"/silent", nullptr,
         {{L"Software", F::ControlCharacter}}},
        {L"executable", L"tester", L"secret", L"VELK", L"\x0412elk.exe", L"/silent", nullptr,
         {{L"Executable", F::OutsideCodePage}}},
        // With the window: the credentials are left for it to ask; a switch
        // first keeps the software and executable in their places.
        {L"empty", L"tester", L"", L"VELK", L"Velk.exe", L"/install",
         L"/install VELK Velk.exe", {{L"Password", F::Empty}}},
        {L"inner blank", L"tes ter", L"secret", L"VELK", L"Velk.exe", L"/install",
         L"/install VELK Velk.exe", {{L"UserName", F::Blank}}},
        {L"end blanks", L" tester", L"secret ", L"Other", L"", L"/INSTALL",
         L"/INSTALL Other ", {{L"UserName", F::Blank}, {L"Password", F::Blank}}},
        {L"switch", L"/install", L"/SILENT", L"VELK", L"", L"", L"",
         {{L"UserName", F::Switch}, {L"Password", F::Switch}}},
        {L"empty, defaults", L"", L"", L"VELK", L"", L"", L"",
         {{L"UserName", F::Empty}, {L"Password", F::Empty}}},
        // Without a switch the software and executable would fill the
        // credentials' places.
        {L"empty, product given", L"tester", L"", L"VELK", L"Velk.exe", L"", nullptr,
         {{L"Password", F::Empty}, {L"Executable", F::AfterCredentials}}},
        {L"empty, other software", L"tester", L"", L"Other", L"", L"", nullptr,
         {{L"Password", F::Empty}, {L"Software", F::AfterCredentials}}},
        {L"LF, window", L"tester", L"pa\nss", L"VELK", L"", L"", L"",
         {{L"Password", F::ControlCharacter}}},
        // Carried as they are: 1252 characters, "," ";" "=", a slash.
        {L"1252", L"t\x00E9ster", L"\x20AC\x00FF\x0153,a;b=c/d", L"VELK", L"Velk.exe", L"/silent",
         L"t\x00E9ster \x20AC\x00FF\x0153,a;b=c/d VELK Velk.exe /silent", {}},
        {L"no executable", L"tester", L"/installed", L"VELK", L"", L"/silent",
         L"tester /installed VELK  /silent", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CStringToUtf8(c.what));
        m_params.userName = c.userName;
        m_params.password = c.password;
        m_params.software = c.software;
        m_params.executable = c.executable;
        m_params.options = c.options;
        m_params.silentMode = CString(c.options).Find(L"/silent") >= 0;
        fs::remove(m_appDir / "update.bat");
        fs::remove(m_appDir / "SolmereVUZ.tmp");
        m_server.ClearLog();

        RecordingReport report;
        CSoftwareUpdater engine(&m_params, &report);
        CMAJWeb web(L"tester", L"secret", L"VELK", &report); // the server knows this user
        const int result = engine.CheckSelfUpdate(web);

        std::vector<Problem> problems;
        for (const ReceivedRecord& record : report.Problems()) {
            if (record.kind == ReportKind::ValueNotPassedOn)
                problems.push_back({nullptr, static_cast<ValueFault>(record.lastError)});
        }
        ASSERT_EQ(problems.size(), c.problems.size());
        std::size_t n = 0;
        for (const ReceivedRecord& record : report.Problems()) {
            if (record.kind != ReportKind::ValueNotPassedOn)
                continue;
            EXPECT_EQ(record.data, c.problems[n].label);
            EXPECT_EQ(record.lastError, static_cast<DWORD>(c.problems[n].fault));
            ++n;
        }
        if (!c.relaunch) {
            // Nothing fetched, written or handed over.
            EXPECT_EQ(result, UpdateResult::NotCompleted);
            EXPECT_TRUE(report.batchFiles.empty());
            EXPECT_FALSE(fs::exists(m_appDir / "update.bat"));
            EXPECT_TRUE(Downloads().empty());
            continue;
        }
        EXPECT_EQ(result, UpdateResult::Updated);
        ASSERT_EQ(report.batchFiles.size(), 1u);
        const std::vector<CString> steps = report.Steps();
        const bool asked = std::find(steps.begin(), steps.end(),
                                     CString(L"Relance sans nom d'utilisateur ni mot de passe")) !=
                           steps.end();
        EXPECT_EQ(asked, !c.problems.empty());
        // The relaunch line, and no byte below 0x20 but the line ends.
        const std::string bytes = ReadBytes(m_appDir / "update.bat");
        const std::string line = "SolmereVUZ.exe " + ToCodePageBytes(c.relaunch) + "\r\n";
        EXPECT_NE(bytes.find("\r\n" + line), std::string::npos) << bytes;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (static_cast<unsigned char>(bytes[i]) < 0x20) {
                EXPECT_TRUE(bytes.compare(i, 2, "\r\n") == 0 || (i > 0 && bytes[i - 1] == '\r'))
                    << "byte " << i;
            }
        }
    }
}

TEST_F(RestartBatchTest, TextBeyondAsciiIsReadInTheAnsiCodePage)
{
    // A chcp line before any line that holds such text; none when all is
    // ASCII (the case above).
    m_params.password = L"caf\x00E9";
    const CString files[3] = {L"U.bak", L"U.exe", L"U.tmp"};
    RecordingReport report;
    CSoftwareUpdater engine(&m_params, &report);
    const CString path = m_params.applicationFolder + L"\\update.bat";
    ASSERT_TRUE(engine.WriteRestartBatch(path, files, true, false));
    EXPECT_EQ(ReadBytes(m_appDir / "update.bat"), "echo off\r\n"
                                                "chcp 1252 >NUL\r\n"
                                                "PING 127.0.0.1 -n 1 -w 2000 >NUL\r\n"
                                                "MOVE U.tmp U.exe\r\n"
                                                "set VELK_RELAUNCHED=1\r\n"
                                                "U.exe tester caf\xE9 VELK Velk.exe \r\n"
                                                "EXIT");

    // Names and a folder that the batch file cannot hold are not written.
    m_params.password = L"secret";
    const CString cyrillic[3] = {L"\x0412.bak", L"\x0412.exe", L"\x0412.tmp"};
    const CString broken[3] = {L"U\n.bak", L"U\n.exe", L"U\n.tmp"};
    for (const CString* names : {cyrillic, broken}) {
        RecordingReport refused;
        CSoftwareUpdater other(&m_params, &refused);
        fs::remove(m_appDir / "update.bat");
        EXPECT_FALSE(other.WriteRestartBatch(path, names, true, false));
        EXPECT_FALSE(fs::exists(m_appDir / "update.bat"));
        ASSERT_EQ(refused.Problems().size(), 1u);
        EXPECT_EQ(refused.Problems()[0].kind, ReportKind::FileCreateError);
        EXPECT_EQ(refused.Problems()[0].data, path);
        EXPECT_EQ(refused.Problems()[0].lastError,
                  names == cyrillic ? ERROR_NO_UNICODE_TRANSLATION : ERROR_INVALID_NAME);
    }
}

TEST_F(RestartBatchTest, ALinkInTheBatchFilesPlaceIsNeverWrittenThrough)
{
    // "update.bat" as a link to a file outside the folder, hard or symbolic:
    // that file keeps its content. A hard link's name gets a file of its
    // own; a symbolic link is refused, and nothing is handed over.
    const std::string kUpdater = "MZ new updater";
    m_server.PublishExtra("SolmereVUZ.exe", kUpdater);
    const fs::path outside = m_appDir.parent_path() / (m_appDir.filename().string() + ".outside");
    for (const bool symbolic : {false, true}) {
        SCOPED_TRACE(symbolic ? "symbolic link" : "hard link");
        WriteBytes(m_appDir / "SolmereVUZ.exe", "MZ old updater");
        WriteBytes(outside, "outside, not to be written");
        fs::remove(m_appDir / "update.bat");
        if (symbolic)
            fs::create_symlink(outside, m_appDir / "update.bat");
        else
            fs::create_hard_link(outside, m_appDir / "update.bat");

        RecordingReport report;
        const int result = Run(report);
        EXPECT_EQ(ReadBytes(outside), "outside, not to be written");
        if (symbolic) {
            EXPECT_EQ(result, UpdateResult::FileUpdateError);
            EXPECT_TRUE(report.batchFiles.empty());
            ASSERT_FALSE(report.Problems().empty());
            EXPECT_EQ(report.Problems().back().kind, ReportKind::FileCreateError);
            EXPECT_TRUE(fs::is_symlink(m_appDir / "update.bat"));
        } else {
            EXPECT_EQ(result, UpdateResult::Updated);
            EXPECT_EQ(report.batchFiles.size(), 1u);
            EXPECT_NE(ReadBytes(m_appDir / "update.bat").find("\r\nSolmereVUZ.exe tester"),
                      std::string::npos);
            EXPECT_EQ(fs::hard_link_count(m_appDir / "update.bat"), 1u);
        }
    }
    fs::remove(outside);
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

    // Its moves failed: the run it started, which bears the batch file's
    // mark, finds the updater unchanged.
    m_server.ClearLog();
    fs::remove(m_appDir / "update.bat");
    m_params.relaunched = true;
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
    m_params.relaunched = false;
    RecordingReport again;
    EXPECT_EQ(Run(again), UpdateResult::Updated);
    EXPECT_EQ(again.batchFiles.size(), 1u);
    EXPECT_EQ(Downloads(), (std::vector<std::string>{Md5(kUpdater)}));
}

TEST_F(RestartBatchTest, ALeftoverTmpIsNoSignOfAFailedSwap)
{
    // The batch file never ran (a refused elevation, a kill, no
    // interpreter): the ".tmp" of the last hand-over waits, with the
    // server's updater in it. A run that the user starts does the
    // self-update again.
    const std::string kUpdater = "MZ new updater";
    m_server.PublishExtra("SolmereVUZ.exe", kUpdater);
    WriteBytes(m_appDir / "SolmereVUZ.exe", "MZ old updater");
    RecordingReport first;
    EXPECT_EQ(Run(first), UpdateResult::Updated);
    ASSERT_EQ(ReadBytes(m_appDir / "SolmereVUZ.tmp"), kUpdater);

    m_server.ClearLog();
    RecordingReport again;
    EXPECT_EQ(Run(again), UpdateResult::Updated);
    EXPECT_EQ(again.batchFiles.size(), 1u);
    EXPECT_TRUE(again.Problems().empty());
    EXPECT_EQ(Downloads(), (std::vector<std::string>{Md5(kUpdater)}));
    EXPECT_EQ(ReadBytes(m_appDir / "SolmereVUZ.tmp"), kUpdater);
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
