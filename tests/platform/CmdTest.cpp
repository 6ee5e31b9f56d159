// The command interpreter (%ComSpec%) running the updater's batch files.
#include "platform/win32/win32.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/StandIns.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

namespace {

using velk::test::LastRun;
using velk::test::ScopedEnv;
using velk::test::Wide;

class CmdTest : public velk::test::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        MakeFolder(L"App Folder");
        m_env = std::make_unique<ScopedEnv>("ComSpec", VELK_CMD_PATH);
    }
    void TearDown() override
    {
        m_env.reset();
        TempFolderTest::TearDown();
    }

    // Runs `cmd ARGUMENTS` in `folder` through the shell, its output in
    // out.txt and err.txt there; returns its exit code.
    DWORD RunInterpreter(const std::string& arguments, const std::wstring& folder)
    {
        std::wstring parameters = L"-c \"" + Wide(VELK_CMD_PATH) + L" " + Wide(arguments) + L" >out.txt 2>err.txt\"";
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = SEE_MASK_NOCLOSEPROCESS;
        info.lpFile = L"/bin/sh";
        info.lpParameters = parameters.c_str();
        info.lpDirectory = folder.c_str();
        EXPECT_TRUE(ShellExecuteExW(&info)) << GetLastError();
        if (!info.hProcess)
            return 0xFFFFFFFF;
        EXPECT_EQ(WaitForSingleObject(info.hProcess, 60000), WAIT_OBJECT_0);
        DWORD code = 0xFFFFFFFF;
        GetExitCodeProcess(info.hProcess, &code);
        CloseHandle(info.hProcess);
        return code;
    }

    // Runs a script of the folder "App Folder" with the interpreter.
    DWORD RunScript(const wchar_t* name)
    {
        std::string script = HostOf("App Folder").string() + "/" + std::string(name, name + std::wcslen(name));
        return RunInterpreter("/c '" + script + "'", Folder());
    }

    std::string Output() const { return ReadAll(L"out.txt"); }
    std::string Errors() const { return ReadAll(L"err.txt"); }

    std::unique_ptr<ScopedEnv> m_env;
};

TEST_F(CmdTest, UpdateBatchReplacesTheUpdaterAndRelaunchesIt)
{
    // As the self-update writes it: elevated (cd /d), with both moves.
    MakeFile(L"App Folder\\SolmereVUZ.exe", "old updater");
    MakeFile(L"App Folder\\SolmereVUZ.bak", "older updater");
    MakeFile(L"App Folder\\SolmereVUZ.tmp", velk::test::RecorderScript());
    std::string folder = HostOf("App Folder").string();
    MakeFile(L"App Folder\\update.bat", "echo off\r\n"
                                         "PING 127.0.0.1 -n 1 -w 2000 >NUL\r\n"
                                         "cd /d \"" + folder + "\"\r\n"
                                         "MOVE SolmereVUZ.exe SolmereVUZ.bak\r\n"
                                         "MOVE SolmereVUZ.tmp SolmereVUZ.exe\r\n"
                                         "SolmereVUZ.exe user p%%ss VELK Velk.exe \r\n"
                                         "EXIT");
    EXPECT_EQ(RunScript(L"update.bat"), 0u);
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(ReadAll(L"App Folder\\SolmereVUZ.bak"), "old updater"); // replaced without a question
    EXPECT_FALSE(PathFileExistsW(PathOf(L"App Folder\\SolmereVUZ.tmp").c_str()));
    auto record = LastRun(ReadAll(L"App Folder\\SolmereVUZ.exe.txt"));
    EXPECT_EQ(record.arguments, (std::vector<std::string>{"user", "p%ss", "VELK", "Velk.exe"}));
    EXPECT_EQ(record.values["cwd"], folder);
    // The batch file stays.
    EXPECT_TRUE(PathFileExistsW(PathOf(L"App Folder\\update.bat").c_str()));
}

TEST_F(CmdTest, ALockedFileDoesNotMoveAndTheScriptGoesOn)
{
    MakeFile(L"App Folder\\locked.txt", "held");
    MakeFile(L"App Folder\\free.txt", "free");
    std::string folder = HostOf("App Folder").string();
    MakeFile(L"App Folder\\moves.bat", "cd /d " + folder + "\r\n"
                                        "MOVE locked.txt moved.txt\r\n"
                                        "nosuchprogram with arguments\r\n"
                                        "MOVE free.txt freed.txt\r\n");
    HANDLE held = CreateFileW(PathOf(L"App Folder\\locked.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    RunScript(L"moves.bat");
    CloseHandle(held);

    EXPECT_EQ(ReadAll(L"App Folder\\locked.txt"), "held");
    EXPECT_FALSE(PathFileExistsW(PathOf(L"App Folder\\moved.txt").c_str()));
    EXPECT_EQ(ReadAll(L"App Folder\\freed.txt"), "free");
    std::string errors = Errors();
    EXPECT_NE(errors.find("The file is in use by another process"), std::string::npos) << errors;
    EXPECT_NE(errors.find("'nosuchprogram' is not recognized as an internal or external command"),
              std::string::npos)
        << errors;
}

TEST_F(CmdTest, RestartBatchStartsWithoutWaitingAndDeletesItself)
{
    // As the dialog writes it: the folder unquoted, with a space in it.
    MakeFile(L"App Folder\\Velk.exe", velk::test::WaiterScript());
    std::string folder = HostOf("App Folder").string();
    MakeFile(L"App Folder\\Restart.bat", "CD /D " + folder + "\r\n"
                                          "start Velk.exe\r\n"
                                          "del Restart.bat\r\n"
                                          "EXIT");
    EXPECT_EQ(RunScript(L"Restart.bat"), 1u); // the next line can no longer be read
    EXPECT_FALSE(PathFileExistsW(PathOf(L"App Folder\\Restart.bat").c_str()));
    EXPECT_NE(Errors().find("The batch file cannot be found."), std::string::npos) << Errors();

    // The interpreter has ended while the product still runs.
    ASSERT_TRUE(AppearsSoon(L"App Folder\\Velk.exe.pid"));
    EXPECT_FALSE(PathFileExistsW(PathOf(L"App Folder\\Velk.exe.txt").c_str()));
    MakeFile(L"App Folder\\Velk.exe.go", "");
    EXPECT_TRUE(AppearsSoon(L"App Folder\\Velk.exe.txt"));
}

TEST_F(CmdTest, StartTakesItsFirstQuotedWordForTheTitle)
{
    // As Windows' start reads it: start "" "C:\App Folder\Velk.exe" starts
    // the program by its full path; a lone quoted word is a title, and
    // starts nothing.
    for (const wchar_t* name : {L"App Folder\\One.exe", L"App Folder\\Two.exe", L"App Folder\\None.exe"})
        MakeFile(name, velk::test::RecorderScript());
    auto program = [&](const char* name) {
        return "\"" + velk::test::CStringToUtf8(Win(std::string("App Folder/") + name)) + "\"";
    };
    MakeFile(L"starts.bat", "start \"\" " + program("One.exe") + " one\r\n"
                            "start \"A title\" " + program("Two.exe") + " two\r\n"
                            "start " + program("None.exe") + "\r\n"
                            "EXIT");
    EXPECT_EQ(RunInterpreter("/c starts.bat", Folder()), 0u);
    for (const char* started : {"One", "Two"}) {
        const std::wstring record = L"App Folder\\" + Wide(started) + L".exe.txt";
        ASSERT_TRUE(AppearsSoon(record)) << started;
        EXPECT_EQ(velk::test::LastRun(ReadAll(record)).arguments,
                  (std::vector<std::string>{started == std::string("One") ? "one" : "two"}));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(PathFileExistsW(PathOf(L"App Folder\\None.exe.txt").c_str()));
}

TEST_F(CmdTest, LinesAreReadWithCaretsPercentsAndPauses)
{
    std::string folder = HostOf("App Folder").string();
    MakeFile(L"App Folder\\text.bat", "echo off\r\n"
                                       "cd /d \"" + folder + "\"\r\n"
                                       "echo a^&b ^^ 100%% \"q^x\"\r\n"
                                       "PING 127.0.0.1 -n 2 -w 2000 >NUL\r\n"
                                       "echo %1 after\r\n"
                                       "EXIT 7");
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunScript(L"text.bat"), 7u); // the last line has no line end
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(900)); // -n 2: about one second
    EXPECT_EQ(Errors(), "");
    std::string output = Output();
    EXPECT_NE(output.find("a&b ^ 100% \"q^x\"\n"), std::string::npos) << output;
    EXPECT_NE(output.find(" after\n"), std::string::npos) << output;
}

TEST_F(CmdTest, LinesAreDecodedInTheConsoleCodePageThatChcpChanges)
{
    // As Windows reads a batch file: the OEM code page of the locale (437,
    // or 850 in Western Europe) until chcp names another, from the next line.
    struct Case {
        const char* locale;
        std::string lines;
        const wchar_t* made; // the name the last MOVE gives a.dat
    } const cases[] = {
        {"en_US.UTF-8", "MOVE a.dat Caf\xE9.dat\r\n", L"Caf\u0398.dat"},
        {"fr_FR.UTF-8", "MOVE a.dat Caf\xE9.dat\r\n", L"Caf\u00DA.dat"},
        {"C.UTF-8", "chcp 1252 >NUL\r\nMOVE a.dat Caf\xE9.dat\r\n", L"Caf\u00E9.dat"},
        {"fr_FR.UTF-8", "chcp 1252 >NUL\r\nMOVE a.dat \x80\x9C\xFF.dat\r\n", L"\u20AC\u0153\u00FF.dat"},
        {"en_US.UTF-8", "chcp 850 >NUL\r\nMOVE a.dat Caf\x82\x9B.dat\r\n", L"Caf\u00E9\u00F8.dat"},
        {"fr_FR.UTF-8", "chcp 65001 >NUL\r\nMOVE a.dat Caf\xC3\xA9.dat\r\n", L"Caf\u00E9.dat"},
        // The line before chcp is still read in the OEM code page.
        {"fr_FR.UTF-8", "MOVE a.dat \xE9.dat\r\nchcp 1252 >NUL\r\nMOVE \xDA.dat \xE9.dat\r\n", L"\u00E9.dat"},
        // A code page that it does not know changes nothing.
        {"fr_FR.UTF-8", "chcp 1251 >NUL\r\nMOVE a.dat Caf\xE9.dat\r\n", L"Caf\u00DA.dat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale + (" " + c.lines));
        ScopedEnv locale({{"LANG", c.locale}, {"LC_ALL", nullptr}, {"LC_CTYPE", nullptr}});
        MakeFolder(L"cp");
        MakeFile(L"cp\\a.dat", "a");
        MakeFile(L"cp\\names.bat", "echo off\r\n" + c.lines + "EXIT");
        RunInterpreter("/c names.bat", PathOf(L"cp"));
        EXPECT_EQ(ListNames(PathOf(L"cp\\*.dat")), (std::vector<std::wstring>{c.made}));
        std::filesystem::remove_all(HostOf("cp"));
    }
    std::filesystem::create_directories(HostOf("cp"));
    MakeFile(L"cp\\pages.bat", "chcp\r\nchcp 1252\r\nchcp 1251\r\nchcp");
    ScopedEnv locale({{"LANG", "de_DE.UTF-8"}, {"LC_ALL", nullptr}, {"LC_CTYPE", nullptr}});
    EXPECT_EQ(RunInterpreter("/c pages.bat", PathOf(L"cp")), 0u);
    EXPECT_EQ(ReadAll(L"cp\\out.txt"),
              "Active code page: 850\nActive code page: 1252\nActive code page: 1252\n");
    EXPECT_EQ(ReadAll(L"cp\\err.txt"), "Invalid code page\n");
}

TEST_F(CmdTest, EveryCarriageReturnIsDroppedAndCtrlZEndsALine)
{
    MakeFile(L"lines.bat", "echo a\rb\r\r\n"
                           "echo one\x1A" "echo two\r\n"
                           "MOVE x\ry.txt z.txt >NUL\r\n"
                           "echo last\x1A");
    MakeFile(L"xy.txt", "x");
    RunInterpreter("/c lines.bat", Folder());
    EXPECT_EQ(Output(), "ab\none\ntwo\nlast\n");
    EXPECT_EQ(ReadAll(L"z.txt"), "x");
}

TEST_F(CmdTest, SetGivesTheVariableToWhatFollowsAndToProgramsStarted)
{
    MakeFile(L"showenv.exe", "#!/bin/sh\nprintf '%s|%s' \"$VELK_CMD_A\" \"$VELK_CMD_B\" > \"$0.txt\"\n");
    MakeFile(L"vars.bat", "echo off\r\n"
                          "set VELK_CMD_A=a b\r\n"
                          "set \"VELK_CMD_B=q\" ignored\r\n"
                          "echo [%VELK_CMD_A%] [%velk_cmd_b%]\r\n"
                          "showenv\r\n"
                          "set VELK_CMD_A=\r\n"
                          "echo [%VELK_CMD_A%]\r\n"
                          "set /a x=1\r\n"
                          "set novalue\r\n"
                          "EXIT");
    RunInterpreter("/c vars.bat", Folder());
    EXPECT_EQ(Output(), "[a b] [q]\n[]\n");
    EXPECT_EQ(ReadAll(L"showenv.exe.txt"), "a b|q");
    // What it does not know is refused.
    EXPECT_EQ(Errors(), "The syntax of the command is incorrect.\nThe syntax of the command is incorrect.\n");
}

TEST_F(CmdTest, EscapedWordsReachTheRelaunchedProgramAsWritten)
{
    // The relaunch line as the self-update writes it: a quoted name with a
    // blank, then the launch values with their carets and doubled "%".
    std::string folder = HostOf("App Folder").string();
    struct Case {
        std::string written;
        std::string received;
    } const cases[] = {
        {"se%%cr^^et", "se%cr^et"}, {"pa^>ss", "pa>ss"}, {"pa^\"ss", "pa\"ss"}, {"a^&b", "a&b"},
        {"a^|b", "a|b"},           {"a^<b", "a<b"},    {"^\"^^^&^<^>^|%%", "\"^&<>|%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        MakeFile(L"App Folder\\Velk Upd.tmp", velk::test::RecorderScript());
        MakeFile(L"App Folder\\update.bat", "echo off\r\n"
                                             "cd /d \"" + folder + "\"\r\n"
                                             "MOVE \"Velk Upd.tmp\" \"Velk Upd.exe\"\r\n"
                                             "\"Velk Upd.exe\" tester " + c.written + " VELK Velk.exe /silent\r\n"
                                             "EXIT");
        EXPECT_EQ(RunScript(L"update.bat"), 0u);
        EXPECT_EQ(Errors(), "");
        auto record = LastRun(ReadAll(L"App Folder\\Velk Upd.exe.txt"));
        EXPECT_EQ(record.values["VELK_WIN32_COMMAND_LINE"], "tester " + c.received + " VELK Velk.exe /silent");
    }
}

TEST_F(CmdTest, CommandsJoinedOnOneLine)
{
    MakeFile(L"a=b.txt", "a");
    MakeFile(L"list.bat", "echo one & echo two\r\n"
                          "MOVE missing.txt x.txt && echo not shown\r\n"
                          "MOVE missing.txt x.txt || echo shown\r\n"
                          "echo three>NUL & echo four 2>&1 <NUL\r\n"
                          "echo piped | echo refused\r\n"
                          "echo kept ^& ^| ^< ^>\r\n"
                          "MOVE a=b.txt c;d.txt\r\n"
                          "MOVE \"a=b.txt\" \"c;d.txt\"\r\n"
                          "EXIT");
    RunInterpreter("/c list.bat", Folder());
    // Blanks before an operator or left by a redirection are echoed, as
    // Windows echoes them.
    EXPECT_EQ(Output(), "one \ntwo\nshown\nfour  \nkept & | < >\n        1 file(s) moved.\n");
    std::string errors = Errors();
    EXPECT_NE(errors.find("Pipes are not supported here."), std::string::npos) << errors;
    EXPECT_NE(errors.find("The syntax of the command is incorrect."), std::string::npos) << errors;
    EXPECT_EQ(ReadAll(L"c;d.txt"), "a");
}

TEST_F(CmdTest, CommandLineAfterSlashC)
{
    ScopedEnv env("VELK_X", "value");
    MakeFile(L"b.txt", "b");
    EXPECT_EQ(RunInterpreter("/c echo %VELK_X% 50%%", Folder()), 0u);
    EXPECT_EQ(Output(), "value 50%%\n");
    EXPECT_EQ(RunInterpreter("/C MOVE b.txt c.txt", Folder()), 0u);
    EXPECT_EQ(ReadAll(L"c.txt"), "b");
    EXPECT_NE(RunInterpreter("", Folder()), 0u); // no /c: the usage line
    EXPECT_NE(Errors().find("Usage"), std::string::npos);
}

} // namespace
