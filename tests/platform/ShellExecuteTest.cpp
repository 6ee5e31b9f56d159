// Starting programs through the shell: finding the file, its parameters and
// folder, batch files through %ComSpec%, the verbs, waiting and exit codes.
#include "platform/win32/win32.h"
#include "tests/common/ForkedChild.h"
#include "tests/common/Poison.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/StandIns.h"
#include "tests/common/TempFolder.h"
#include "tests/common/WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include <grp.h>    // only to drop root in a child process
#include <unistd.h>

namespace {

using velk::test::kPoisonError;
using velk::test::LastRun;
using velk::test::ScopedEnv;
using velk::test::StandInRun;
using velk::test::WaitFor;

// Used as both the uid and the gid in AsNobody, and compared with the uid the recorder reports.
constexpr DWORD kNobody = 65534;

class ShellExecuteTest : public velk::test::TempFolderTest {
protected:
    // The fake system root gets a SysWOW64 folder, where bare names such as msiexec are found, and
    // the program folder's name holds a space; ComSpec points at the built command interpreter,
    // and PATHEXT is cleared so the lookups don't depend on the host's value.
    void SetUp() override
    {
        TempFolderTest::SetUp();
        MakeFolder(L"Windows");
        MakeFolder(L"Windows\\SysWOW64");
        MakeFolder(L"App Folder");
        m_systemRoot = HostOf("Windows").string();
        // m_systemRoot is a member, so the c_str handed to ScopedEnv stays valid until m_env is
        // reset in TearDown.
        m_env = std::make_unique<ScopedEnv>(std::initializer_list<ScopedEnv::Setting>{
            {"SystemRoot", m_systemRoot.c_str()}, {"ComSpec", VELK_CMD_PATH}, {"PATHEXT", nullptr}});
    }
    void TearDown() override
    {
        // The environment is restored before the base tear-down, the reverse of SetUp's order.
        m_env.reset();
        TempFolderTest::TearDown();
    }

    // Starts and waits; 0 or the last error of a failed start.
    DWORD RunAndWait(const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                     const wchar_t* directory, DWORD* exitCode = nullptr)
    {
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = SEE_MASK_NOCLOSEPROCESS;
        info.lpVerb = verb;
        info.lpFile = file;
        info.lpParameters = parameters;
        info.lpDirectory = directory;
        info.nShow = SW_SHOW;
        // A sentinel handle: a failed call must reset hProcess to null, and the check in the
        // failure branch catches a value left as it was.
        info.hProcess = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(0x7777));
        if (!ShellExecuteExW(&info)) {
            // hInstApp carries a ShellExecute-style code: at most 32 on failure and above 32 on
            // success.
            EXPECT_LE(reinterpret_cast<INT_PTR>(info.hInstApp), 32);
            EXPECT_EQ(info.hProcess, nullptr);
            return GetLastError();
        }
        EXPECT_GT(reinterpret_cast<INT_PTR>(info.hInstApp), 32);
        // A success without a process handle counts as 0 and leaves *exitCode untouched.
        if (!info.hProcess)
            return 0;
        EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
        // Starting from STILL_ACTIVE means a failed GetExitCodeProcess reads as a process still
        // running rather than as a plausible exit code.
        DWORD code = STILL_ACTIVE;
        EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
        if (exitCode)
            *exitCode = code;
        EXPECT_TRUE(CloseHandle(info.hProcess));
        return 0;
    }

    // The recorder writes its record beside itself as the script's name plus ".txt", e.g. App
    // Folder\rec.exe gives App Folder\rec.exe.txt.
    StandInRun RecordOf(std::wstring_view script) const
    {
        return LastRun(ReadAll(std::wstring(script) + L".txt"));
    }

    // The folder writable by the stand-ins of another user.
    void OpenToEveryone()
    {
        // Both folders get full permissions so that a child running as nobody can create its
        // record files in them.
        std::filesystem::permissions(HostOf(""), std::filesystem::perms::all);
        std::filesystem::permissions(HostOf("App Folder"), std::filesystem::perms::all);
    }

    // A fake pkexec in a folder put first in PATH: it clears the
    // environment as the real one does and runs the rest.
    void InstallFakePkexec(const std::string& body)
    {
        MakeFolder(L"bin");
        // The script's first line writes its arguments, one per line, into pkexec.txt beside
        // itself, and body runs after it.
        MakeFile(L"bin\\pkexec", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/pkexec.txt\"\n" + body);
        // Readable and executable by everyone, but writable only by its owner.
        std::filesystem::permissions(HostOf("bin/pkexec"), std::filesystem::perms::owner_all |
                                                               std::filesystem::perms::group_read |
                                                               std::filesystem::perms::group_exec |
                                                               std::filesystem::perms::others_read |
                                                               std::filesystem::perms::others_exec);
        // bin is opened to everyone so that a run as nobody can write pkexec.txt in it.
        std::filesystem::permissions(HostOf("bin"), std::filesystem::perms::all);
        // The fake comes first, followed by the system folders where sh and env are found.
        m_pathWithFake = HostOf("bin").string() + ":/usr/bin:/bin";
    }

    // Runs `action` in a child process as the user nobody.
    static DWORD AsNobody(const std::function<DWORD()>& action)
    {
        velk::test::ForkedChild child([&] {
            // The groups go first, then the gid, then the uid, because after setuid the process
            // can no longer change its groups or gid; 0xBAD marks a failed drop.
            if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
                return DWORD{0xBAD};
            return action();
        });
        return child.Result();
    }

    std::string m_systemRoot;
    std::string m_pathWithFake;
    std::unique_ptr<ScopedEnv> m_env;
};

TEST_F(ShellExecuteTest, ProgramGetsItsParametersSplitAndItsFolder)
{
    // The recorder exits with 7, which the exit-code check expects.
    MakeFile(L"App Folder\\rec.exe", velk::test::RecorderScript(7));
    DWORD code = 0;
    // Split as a Windows command line: quotes group words and vanish, \" gives a literal quote and
    // "" gives an empty argument, so say\"hi\" becomes say"hi" and the final "" becomes "".
    ASSERT_EQ(RunAndWait(L"open", L"rec.exe", L"/i \"C:\\Setups\\a b.msi\" APPGUID={X} say\\\"hi\\\" \"\"",
                         PathOf(L"App Folder").c_str(), &code),
              0u);
    EXPECT_EQ(code, 7u);
    StandInRun record = RecordOf(L"App Folder\\rec.exe");
    // The working folder is the host form of lpDirectory.
    EXPECT_EQ(record.values["cwd"], HostOf("App Folder").string());
    EXPECT_EQ(record.arguments,
              (std::vector<std::string>{"/i", "C:\\Setups\\a b.msi", "APPGUID={X}", "say\"hi\"", ""}));
}

TEST_F(ShellExecuteTest, ProgramGetsItsParametersAsWrittenForItsCommandLine)
{
    MakeFile(L"rec.exe", velk::test::RecorderScript());
    // An inherited hand-over never reaches a program started without one.
    ScopedEnv stale("VELK_WIN32_COMMAND_LINE", "stale");
    // commandLine is the parameter text exactly as given, passed on in the command-line hand-over
    // variable. In the first case the quote after pa never closes, so "ss VELK Velk.exe /silent"
    // joins pa as one argument; the % and ^ in the second case pass through untouched because no
    // command interpreter sees them.
    struct Case {
        const wchar_t* parameters;
        std::vector<std::string> arguments;
        std::string commandLine;
    } const cases[] = {
        {L"tester pa\"ss VELK Velk.exe /silent", {"tester", "pass VELK Velk.exe /silent"},
         "tester pa\"ss VELK Velk.exe /silent"},
        {L"a  \"b c\" se%cr^et", {"a", "b c", "se%cr^et"}, "a  \"b c\" se%cr^et"},
        {L"", {}, ""},
        {nullptr, {}, ""},
    };
    for (const Case& c : cases) {
        // Null parameters are traced as "(null)", since a wstring can't be built from a null
        // pointer.
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.parameters ? c.parameters : L"(null)")));
        ASSERT_EQ(RunAndWait(L"open", L"rec.exe", c.parameters, nullptr), 0u);
        StandInRun record = RecordOf(L"rec.exe");
        EXPECT_EQ(record.arguments, c.arguments);
        EXPECT_EQ(record.values["VELK_WIN32_COMMAND_LINE"], c.commandLine);
    }
}

TEST_F(ShellExecuteTest, BareNamesAreSearchedWithPathExt)
{
    // "msiexec" is msiexec.exe of the system folder; the given folder comes first.
    MakeFile(L"Windows\\SysWOW64\\MSIEXEC.EXE", velk::test::RecorderScript());
    // The bare name msiexec, with no extension, is found as MSIEXEC.EXE in SysWOW64 under
    // SystemRoot, matched without regard to case, while the working folder is still App Folder.
    ASSERT_EQ(RunAndWait(L"open", L"msiexec", L"/i x.msi", PathOf(L"App Folder").c_str()), 0u);
    EXPECT_EQ(RecordOf(L"Windows\\SysWOW64\\MSIEXEC.EXE").arguments, (std::vector<std::string>{"/i", "x.msi"}));
    EXPECT_EQ(RecordOf(L"Windows\\SysWOW64\\MSIEXEC.EXE").values["cwd"], HostOf("App Folder").string());

    // Now App Folder has its own msiexec.exe, which wins over the system one; the null verb
    // behaves like "open".
    MakeFile(L"App Folder\\msiexec.exe", velk::test::RecorderScript());
    ASSERT_EQ(RunAndWait(nullptr, L"MsiExec", L"local", PathOf(L"App Folder").c_str()), 0u);
    EXPECT_EQ(RecordOf(L"App Folder\\msiexec.exe").arguments, (std::vector<std::string>{"local"}));

    // A full path, and a path relative to the given folder.
    MakeFile(L"Windows\\SysWOW64\\regsvr32.exe", velk::test::RecorderScript());
    std::wstring regsvr32 = PathOf(L"Windows\\SysWOW64\\regsvr32.exe");
    ASSERT_EQ(RunAndWait(L"runas", regsvr32.c_str(), L"/s C:\\x.ocx", nullptr), 0u);
    EXPECT_EQ(RecordOf(L"Windows\\SysWOW64\\regsvr32.exe").arguments, (std::vector<std::string>{"/s", "C:\\x.ocx"}));
    // Resolved against lpDirectory: from App Folder, ..\Windows\SysWOW64\regsvr32 gets .exe added
    // from the extension list.
    ASSERT_EQ(RunAndWait(L"open", L"..\\Windows\\SysWOW64\\regsvr32", L"again", PathOf(L"App Folder").c_str()), 0u);
    EXPECT_EQ(RecordOf(L"Windows\\SysWOW64\\regsvr32.exe").arguments, (std::vector<std::string>{"again"}));
}

TEST_F(ShellExecuteTest, FailuresGiveTheWindowsCodes)
{
    MakeFile(L"notes.txt", "text");
    MakeFile(L"App Folder\\rec.exe", velk::test::RecorderScript());
    // Each case runs through both ShellExecuteExW and ShellExecuteW: error is the last error both
    // must set, and shellResult is the code ShellExecuteW returns in place of an instance. A
    // missing directory gives ERROR_DIRECTORY but SE_ERR_ACCESSDENIED.
    struct Case {
        const wchar_t* verb;
        const wchar_t* file;
        const wchar_t* directory;
        DWORD error;
        INT_PTR shellResult;
    } const cases[] = {
        {L"open", L"missing.exe", nullptr, ERROR_FILE_NOT_FOUND, SE_ERR_FNF},
        {L"open", L"C:\\no\\such\\folder\\x.exe", nullptr, ERROR_FILE_NOT_FOUND, SE_ERR_FNF},
        {L"open", L"", nullptr, ERROR_FILE_NOT_FOUND, SE_ERR_FNF},
        {L"print", L"rec.exe", L"App Folder", ERROR_NO_ASSOCIATION, SE_ERR_NOASSOC},
        {L"open", L"notes.txt", nullptr, ERROR_NO_ASSOCIATION, SE_ERR_NOASSOC},
        {L"open", L"rec.exe", L"No Such Folder", ERROR_DIRECTORY, SE_ERR_ACCESSDENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.file)));
        SetLastError(kPoisonError);
        EXPECT_EQ(RunAndWait(c.verb, c.file, nullptr, c.directory), c.error);
        SetLastError(kPoisonError);
        HINSTANCE result = ShellExecuteW(nullptr, c.verb, c.file, nullptr, c.directory, SW_HIDE);
        EXPECT_EQ(reinterpret_cast<INT_PTR>(result), c.shellResult);
        EXPECT_EQ(GetLastError(), c.error);
    }
    SHELLEXECUTEINFOW info{};
    // A cbSize one byte short is refused with ERROR_INVALID_PARAMETER, whatever the file.
    info.cbSize = sizeof info - 1;
    info.lpFile = L"rec.exe";
    EXPECT_FALSE(ShellExecuteExW(&info));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(ShellExecuteTest, BatchFilesRunThroughComSpec)
{
    MakeFile(L"App Folder\\rec.exe", velk::test::RecorderScript());
    // The batch file passes %1 and 100%%, a literal 100%, to rec.exe, and EXIT 5 becomes the
    // process's exit code.
    MakeFile(L"App Folder\\go.bat", "echo off\r\nrec.exe %1 100%%\r\nEXIT 5");
    DWORD code = 0;
    ASSERT_EQ(RunAndWait(L"open", L"go.bat", L"first", PathOf(L"App Folder").c_str(), &code), 0u);
    EXPECT_EQ(code, 5u);
    EXPECT_EQ(RecordOf(L"App Folder\\rec.exe").arguments, (std::vector<std::string>{"first", "100%"}));

    // Without ComSpec, the interpreter built beside the program.
    ScopedEnv noComSpec("ComSpec", nullptr);
    // The upper-case name with a null verb still finds go.bat; this run's exit code is not
    // checked.
    ASSERT_EQ(RunAndWait(nullptr, L"GO.BAT", L"second", PathOf(L"App Folder").c_str(), &code), 0u);
    EXPECT_EQ(RecordOf(L"App Folder\\rec.exe").arguments, (std::vector<std::string>{"second", "100%"}));
}

TEST_F(ShellExecuteTest, WaitTimesOutWhileTheProcessRuns)
{
    // The waiter stays until wait.exe.go exists and then exits with 3, as the checks below show.
    MakeFile(L"wait.exe", velk::test::WaiterScript(3));
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = L"wait.exe";
    ASSERT_TRUE(ShellExecuteExW(&info));
    ASSERT_NE(info.hProcess, nullptr);
    // 50 ms passes long before the .go file is made, so the wait must time out and the exit code
    // must still read STILL_ACTIVE.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 50), WAIT_TIMEOUT);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, STILL_ACTIVE);

    MakeFile(L"wait.exe.go", "");
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
    // A process that has ended stays signalled, so a second wait with no timeout still succeeds.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 3u);
    EXPECT_TRUE(CloseHandle(info.hProcess));
    // The second CloseHandle fails because the handle is already closed.
    EXPECT_FALSE(CloseHandle(info.hProcess));

    SetLastError(kPoisonError);
    // Waiting on the closed handle fails, and the poisoned last error proves the wait itself set
    // ERROR_INVALID_HANDLE.
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // The current-process pseudo-handle can't be signalled while this process runs, so the wait
    // times out.
    EXPECT_EQ(WaitForSingleObject(GetCurrentProcess(), 10), WAIT_TIMEOUT);
}

// The session id of a process, from /proc.
std::string SessionOf(const std::string& pid)
{
    // The command-name field sits in parentheses and may itself hold spaces or ')', so parsing
    // starts two characters after the last ')'. In "12 (a b) S 1 12 12 ...", that leaves "S 1 12
    // 12", and the fourth field, 12, is the session.
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string state, parent, group, session;
    fields >> state >> parent >> group >> session;
    return session;
}

TEST_F(ShellExecuteTest, StartedProgramsLiveInTheirOwnSessionAndLeaveNoZombie)
{
    // The waiter writes its pid to bg.exe.pid and, once bg.exe.go exists, ends and leaves
    // bg.exe.txt.
    MakeFile(L"bg.exe", velk::test::WaiterScript());
    HINSTANCE result = ShellExecuteW(nullptr, L"open", L"bg.exe", nullptr, nullptr, SW_HIDE);
    ASSERT_GT(reinterpret_cast<INT_PTR>(result), 32);
    ASSERT_TRUE(AppearsSoon(L"bg.exe.pid"));
    std::string pid = ReadAll(L"bg.exe.pid");
    // Trailing newlines are dropped, so the pid can be used in /proc paths.
    pid.erase(pid.find_last_not_of("\n") + 1);
    EXPECT_EQ(SessionOf(pid), pid); // it leads a session of its own
    // The program's session differs from the test's own, so it was taken out of the caller's
    // session.
    EXPECT_NE(SessionOf(pid), SessionOf("self"));

    MakeFile(L"bg.exe.go", "");
    ASSERT_TRUE(AppearsSoon(L"bg.exe.txt"));
    // Once it has ended, nothing of it stays (no zombie).
    EXPECT_TRUE(WaitFor([&] { return !std::filesystem::exists("/proc/" + pid); },
                        std::chrono::seconds(10)));
}

TEST_F(ShellExecuteTest, RunasRunsDirectlyWhenAlreadyRoot)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    // The fake pkexec would leave pkexec.txt if it were used; a root caller must start the program
    // itself.
    InstallFakePkexec("exec env -i \"$@\"\n");
    ScopedEnv path("PATH", m_pathWithFake.c_str());
    MakeFile(L"rec.exe", velk::test::RecorderScript());
    ASSERT_EQ(RunAndWait(L"RunAs", L"rec.exe", L"x", nullptr), 0u);
    EXPECT_EQ(RecordOf(L"rec.exe").values["uid"], "0");
    EXPECT_FALSE(PathFileExistsW(PathOf(L"bin\\pkexec.txt").c_str())) << "pkexec was used";
}

TEST_F(ShellExecuteTest, RunasGoesThroughPkexecWithTheLayersEnvironment)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user";
    // Run as nobody, runas needs elevation and goes through the fake pkexec, whose env -i clears
    // the environment.
    OpenToEveryone();
    InstallFakePkexec("exec env -i \"$@\"\n");
    MakeFile(L"App Folder\\rec.exe", velk::test::RecorderScript(4));
    std::string registry = HostOf("machine.reg").string();
    ScopedEnv env({{"PATH", m_pathWithFake.c_str()}, {"VELK_REGISTRY_FILE", registry.c_str()},
                   {"VELK_PARENT_ONLY", "not passed"}, {"HOME", "/nonexistent"}});
    std::wstring folder = PathOf(L"App Folder");
    // The system root and the registry-file variable still reach the program, so they must travel
    // in the arguments given to pkexec; the parent-only variable is not among them and arrives
    // empty.
    DWORD result = AsNobody([&] {
        DWORD code = 0;
        DWORD error = RunAndWait(L"runas", L"rec.exe", L"a \"b c\"", folder.c_str(), &code);
        // The outcome is packed into one DWORD: a start error as it is, 0 for the expected exit
        // code 4, otherwise 0x1000 plus the code, so exit 9 gives 0x1009.
        return error != 0 ? error : (code == 4 ? 0 : 0x1000 + code);
    });
    ASSERT_EQ(result, 0u);
    StandInRun record = RecordOf(L"App Folder\\rec.exe");
    EXPECT_EQ(record.arguments, (std::vector<std::string>{"a", "b c"}));
    EXPECT_EQ(record.values["VELK_WIN32_COMMAND_LINE"], "a \"b c\"");
    EXPECT_EQ(record.values["cwd"], HostOf("App Folder").string());
    EXPECT_EQ(record.values["SystemRoot"], m_systemRoot);
    EXPECT_EQ(record.values["VELK_REGISTRY_FILE"], registry);
    EXPECT_EQ(record.values["VELK_PARENT_ONLY"], "");
    std::string pkexecArguments = ReadAll(L"bin\\pkexec.txt");
    // pkexec's arguments must begin with /usr/bin/env, -C and the folder, one per line; rfind from
    // position 0 tests for that prefix only.
    EXPECT_EQ(pkexecArguments.rfind("/usr/bin/env\n-C\n" + HostOf("App Folder").string() + "\n", 0), 0u)
        << pkexecArguments;
}

TEST_F(ShellExecuteTest, RunasFailsAsCancelledWhenElevationIsRefusedOrImpossible)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user";
    OpenToEveryone();
    MakeFile(L"rec.exe", velk::test::RecorderScript());
    std::wstring folder = Folder();

    // The user declines: pkexec ends with 126 and nothing started.
    InstallFakePkexec("exit 126\n");
    {
        ScopedEnv path("PATH", m_pathWithFake.c_str());
        // pkexec ending with 126 becomes ERROR_CANCELLED.
        EXPECT_EQ(AsNobody([&] { return RunAndWait(L"runas", L"rec.exe", nullptr, folder.c_str()); }),
                  ERROR_CANCELLED);
    }
    // No pkexec at all.
    {
        ScopedEnv path("PATH", "/nonexistent");
        // With no pkexec anywhere on PATH, the start fails the same way.
        EXPECT_EQ(AsNobody([&] { return RunAndWait(L"runas", L"rec.exe", nullptr, folder.c_str()); }),
                  ERROR_CANCELLED);
    }
    // No record file exists, so rec.exe ran in neither case.
    EXPECT_FALSE(PathFileExistsW(PathOf(L"rec.exe.txt").c_str()));
}

TEST_F(ShellExecuteTest, ExplorerOpensItsFileAsTheDesktopUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    OpenToEveryone();
    MakeFile(L"App Folder\\rec.exe", velk::test::RecorderScript());
    // PKEXEC_UID names the user who asked for elevation; the program opened through explorer runs
    // as that user, with that user's home rather than root's.
    ScopedEnv env({{"PKEXEC_UID", std::to_string(kNobody).c_str()}, {"HOME", "/root"}});
    ASSERT_EQ(RunAndWait(L"open", L"explorer.exe", L"rec.exe", PathOf(L"App Folder").c_str()), 0u);
    StandInRun record = RecordOf(L"App Folder\\rec.exe");
    EXPECT_EQ(record.values["uid"], std::to_string(kNobody));
    // PKEXEC_UID itself is not passed on to the program.
    EXPECT_EQ(record.values["PKEXEC_UID"], "");
    EXPECT_EQ(record.values["HOME"], "/nonexistent"); // nobody's home
    EXPECT_EQ(record.values["cwd"], HostOf("App Folder").string());
    EXPECT_TRUE(record.arguments.empty());

    // Not raised through pkexec or sudo: as the caller.
    ScopedEnv plain({{"PKEXEC_UID", nullptr}, {"SUDO_UID", nullptr}});
    ASSERT_EQ(RunAndWait(L"open", L"explorer.exe", L"rec.exe", PathOf(L"App Folder").c_str()), 0u);
    // With neither variable set, the program runs as the calling root user.
    EXPECT_EQ(RecordOf(L"App Folder\\rec.exe").values["uid"], "0");
    // Nothing to open: nothing starts.
    EXPECT_EQ(RunAndWait(L"open", L"explorer.exe", nullptr, nullptr), 0u);
}

} // namespace
