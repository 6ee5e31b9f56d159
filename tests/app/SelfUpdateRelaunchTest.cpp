// The self-update through the real command interpreter: the built updater
// swaps itself with "update.bat" and is started again with exactly its
// arguments, whatever characters the password holds and whatever the
// updater's name; a value that no batch line can carry is never written,
// and the restarted updater then asks for the credentials or, with
// "/silent", nothing is handed over; an executable that cannot be replaced
// is started again once, and that run gives up.
#include "app/SilentExitStatus.h"
#include "engine/CSoftwareUpdater.h"
#include "res/resource.h"
#include "tests/app/AppTestSupport.h"
#include "tests/common/ForkedChild.h"
#include "tests/common/LocalUpdateServer.h"
#include "tests/common/Md5Text.h"
#include "tests/common/ProgramRun.h"
#include "tests/common/RecordingReport.h"
#include "tests/common/StandIns.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace velk::test {
namespace {

namespace fs = std::filesystem;

// The updater, an application folder, and a server whose user has
// `password` (and `login`).
class SelfUpdateRelaunch {
public:
    SelfUpdateRelaunch(const std::string& password, const std::string& updaterName,
                       const std::string& login = "tester")
        : m_password(password), m_exe(m_folder.Path() / updaterName)
    {
        fs::copy_file(VELK_APP_EXE, m_exe);
        LocalUpdateServer::Options options;
        options.login = login;
        options.password = password;
        m_server = std::make_unique<LocalUpdateServer>(options);
        m_environment = std::make_unique<ScopedServerEnvironment>(*m_server);
        m_server->Publish("VelkUpdate.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VelkUpdate>"
                                           "<UpdaterFile>" + updaterName + "</UpdaterFile></VelkUpdate>\n");
        m_server->Publish("Velk.exe", "the product");
        m_current = ReadBytes(m_exe);
        m_next = m_current + "\nnew updater\n";
        m_server->PublishExtra(updaterName, m_next);
    }

    // Starts the updater as a user would, "/silent", and waits until
    // `runs` runs have closed (the ones that "update.bat" started too).
    void RunAndWait(int runs)
    {
        std::string quoted = "'" + m_password + "'";
        const ProgramRun run =
            RunProgram(m_folder.Path(), m_exe, "tester " + quoted + " VELK Velk.exe /silent");
        EXPECT_EQ(run.exitCode, kHandOverStatus) << run.error;
        ASSERT_TRUE(WaitFor([&] { return Count(L"Closing updater main window.") >= runs; },
                            std::chrono::seconds(60)))
            << "the relaunched updater did not finish";
    }

    // Starts the updater once, "/silent", with the password, and waits for
    // it alone.
    ProgramRun RunOnce()
    {
        return RunProgram(m_folder.Path(), m_exe,
                          "tester '" + m_password + "' VELK Velk.exe /silent");
    }

    // A run with the window, as the dialog makes it for what was typed:
    // the engine, then "update.bat" started as the dialog starts it. Waits
    // until the updater that it started has closed.
    void HandOverFromTheWindow(const CString& userName, const CString& password,
                               const CString& options)
    {
        LaunchParameters params;
        params.software = L"VELK";
        params.userName = userName;
        params.password = password;
        params.executable = L"Velk.exe";
        params.options = options;
        params.applicationFolder = WindowsPath(m_folder.Path());
        RecordingReport report;
        CSoftwareUpdater engine(&params, &report);
        engine.StartUpdate();
        ASSERT_EQ(report.finishedResults, (std::vector<int>{UpdateResult::Updated}));
        ASSERT_EQ(report.batchFiles.size(), 1u);
        const HINSTANCE started =
            ShellExecuteW(nullptr, L"open", report.batchFiles[0], nullptr, nullptr, SW_HIDE);
        ASSERT_GT(reinterpret_cast<INT_PTR>(started), 32);
        ASSERT_TRUE(WaitFor([&] { return Count(L"Closing updater main window.") >= 1; },
                            std::chrono::seconds(60)))
            << "the relaunched updater did not finish";
    }

    // How many log entries start with `text`.
    int Count(const CString& text) const
    {
        int count = 0;
        for (const LogEntry& entry : ReadLog(m_folder.Log()))
            count += entry.message.Find(text) == 0 ? 1 : 0;
        return count;
    }

    // The first entry of every run: its command line.
    CString RunStart() const { return L"Running " + WindowsPath(m_exe) + L" with arguments"; }

    // The entries of the run that "update.bat" started.
    std::vector<LogEntry> RelaunchedRun() const
    {
        std::vector<LogEntry> entries = ReadLog(m_folder.Log());
        if (entries.empty())
            return entries;
        const CString start = RunStart();
        auto second = std::find_if(entries.begin() + 1, entries.end(),
                                   [&](const LogEntry& entry) { return entry.message.Find(start) == 0; });
        return std::vector<LogEntry>(second, entries.end());
    }

    LocalUpdateServer& Server() { return *m_server; }
    const fs::path& Exe() const { return m_exe; }
    const fs::path& Folder() const { return m_folder.Path(); }
    const std::string& Current() const { return m_current; }
    const std::string& Next() const { return m_next; }

private:
    EnglishUser m_english;
    ScopedEnv m_comSpec{"ComSpec", VELK_CMD_PATH};
    AppFolder m_folder;
    std::string m_password;
    fs::path m_exe;
    std::unique_ptr<LocalUpdateServer> m_server;
    std::unique_ptr<ScopedServerEnvironment> m_environment;
    std::string m_current;
    std::string m_next;
};

// The relaunched run went through to its end, and the server saw the same
// password in every request of both runs.
void ExpectRelaunchedWithTheSamePassword(SelfUpdateRelaunch& relaunch, const std::string& password)
{
    EXPECT_EQ(Md5(ReadBytes(relaunch.Exe())), Md5(relaunch.Next())); // no diff of whole programs
    EXPECT_EQ(ReadBytes(relaunch.Folder() / "Velk.exe"), "the product");
    std::vector<CString> steps = Steps(relaunch.RelaunchedRun());
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), L"Fin de la mise à jour");
    int requests = 0;
    for (const LoggedRequest& request : relaunch.Server().Requests()) {
        ++requests;
        EXPECT_EQ(request.status, 200);
        for (const auto& [name, value] : request.fields) {
            if (name == "motdepasse") {
                EXPECT_EQ(value, password);
            }
        }
    }
    EXPECT_GE(requests, 6); // both runs asked
}

class PasswordRelaunchTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PasswordRelaunchTest, TheRelaunchedUpdaterGetsThePasswordAsTyped)
{
    SelfUpdateRelaunch relaunch(GetParam(), "VelkUpdate.exe");
    relaunch.RunAndWait(2);
    ExpectRelaunchedWithTheSamePassword(relaunch, GetParam());
}

// Each special character of the command interpreter, and "%".
INSTANTIATE_TEST_SUITE_P(SpecialCharacters, PasswordRelaunchTest,
                         ::testing::Values("se%cr^et", "pa>ss", "pa\"ss", "a&b", "a|b", "a<b",
                                           "x^\"&<>|%y"));

// Each special character of the command interpreter, "%", and characters
// beyond ASCII in the ANSI code page, read right whatever the console's code
// page (437 here, 850 below).
INSTANTIATE_TEST_SUITE_P(AnsiCharacters, PasswordRelaunchTest,
                         ::testing::Values("caf\xC3\xA9", "\xE2\x82\xAC\xC3\xBF\xC5\x93"));

TEST(ConsoleCodePageRelaunchTest, AWesternEuropeanConsoleReadsThePasswordAsTyped)
{
    ScopedEnv console("LC_CTYPE", "fr_FR.UTF-8");
    SelfUpdateRelaunch relaunch("\xC3\xA9t\xC3\xA9\xE2\x82\xAC", "VelkUpdate.exe");
    relaunch.RunAndWait(2);
    ExpectRelaunchedWithTheSamePassword(relaunch, "\xC3\xA9t\xC3\xA9\xE2\x82\xAC");
}

// A folder first on PATH with stand-ins named as what a broken line would
// run: "ss" from "pa<LF>ss".
class PathStandIns {
public:
    PathStandIns() : m_folder("velk-path-"), m_path("PATH", (m_folder.Path().string() + ":" +
                                                               std::getenv("PATH")).c_str())
    {
        WriteBytes(Recorder(), RecorderScript());
        fs::permissions(Recorder(), fs::perms::owner_all);
    }
    fs::path Recorder() const { return m_folder.Path() / "ss"; }

private:
    AppFolder m_folder;
    ScopedEnv m_path;
};

TEST(UncarriedValueRelaunchTest, SilentRunEndsBeforeTheHandOverAndNothingElseRuns)
{
    struct Case {
        const char* what;
        std::string password;
        UINT why;
    } const cases[] = {
        {"LF", "pa\nss", IDS_VALUE_CONTROL_CHARACTER},
        {"Ctrl-Z", "pa\x1Ass", IDS_VALUE_CONTROL_CHARACTER},
        {"CR", "pa\rss", IDS_VALUE_CONTROL_CHARACTER},
        {"TAB", "pa\tss", IDS_VALUE_CONTROL_CHARACTER},
        {"outside the code page", "pa\xC5\x82ss", IDS_VALUE_OUTSIDE_CODE_PAGE},
    };
    PathStandIns standIns;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path previous = fs::current_path();
        {
            SelfUpdateRelaunch relaunch(c.password, "VelkUpdate.exe");
            const ProgramRun run = relaunch.RunOnce();
            EXPECT_EQ(run.exitCode, UpdateResult::NotCompleted) << run.error;

            // A batch file handed over anyway would run once this run has
            // gone: its end is awaited before anything is judged.
            if (relaunch.Count(L"Executing batch file") > 0) {
                WaitFor([&] { return fs::exists(standIns.Recorder().string() + ".txt"); },
                        std::chrono::seconds(10));
            }

            // One run, which said why and handed nothing over.
            EXPECT_EQ(relaunch.Count(relaunch.RunStart()), 1);
            EXPECT_EQ(relaunch.Count(Text(c.why, L"Password")), 1);
            EXPECT_EQ(relaunch.Count(L"Executing batch file"), 0);
            EXPECT_FALSE(fs::exists(relaunch.Folder() / "update.bat"));
            EXPECT_FALSE(fs::exists(relaunch.Folder() / "VelkUpdate.tmp"));
            EXPECT_EQ(Md5(ReadBytes(relaunch.Exe())), Md5(relaunch.Current()));
            std::vector<CString> steps = Steps(ReadLog(relaunch.Folder() / "VelkUpdate.log"));
            ASSERT_FALSE(steps.empty());
            EXPECT_EQ(steps.back(), L"Erreur de CheckSelfUpdate");
            for (const LoggedRequest& request : relaunch.Server().Requests()) {
                EXPECT_NE(request.value, Md5(relaunch.Next())); // the new updater was not fetched
                EXPECT_EQ(request.status, 200);
            }
        }
        fs::current_path(previous);
        EXPECT_FALSE(fs::exists(standIns.Recorder().string() + ".txt")) << "a stand-in ran";
    }
}

TEST(UncarriedValueRelaunchTest, WithTheWindowTheRestartedUpdaterAsksForTheCredentials)
{
    // What the user typed, and the command line the restarted updater got:
    // without user name and password when they cannot be carried, the
    // switch first so that the software and executable keep their places.
    const CString kMasked = Text(IDS_MASKED_PASSWORD);
    struct Case {
        const char* what;
        const wchar_t* userName;
        const wchar_t* password;
        const wchar_t* options;
        const wchar_t* receivedUser;
        CString shownPassword;
    } const cases[] = {
        {"empty", L"tester", L"", L"/install", L"", L""},
        {"a blank inside", L"tes ter", L"secret", L"/install", L"", L""},
        {"blanks at the ends", L" tester", L"secret ", L"/install", L"", L""},
        {"switch-like", L"/install", L"/SILENT", L"/install", L"", L""},
        {"LF", L"tester", L"pa\nss", L"/install", L"", L""},
        {"outside the code page", L"tester", L"pa\x0142ss", L"/install", L"", L""},
        {"carried", L"t\x00E9ster", L"\x20AC\x00FF", L"/install", L"t\x00E9ster", kMasked},
    };
    PathStandIns standIns;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path previous = fs::current_path();
        {
            SelfUpdateRelaunch relaunch(CStringToUtf8(c.password), "VelkUpdate.exe",
                                        CStringToUtf8(c.userName));
            relaunch.HandOverFromTheWindow(c.userName, c.password, c.options);
            const std::size_t requests = relaunch.Server().Requests().size();

            // The restarted updater (no display here) logged what it got,
            // and asked the server nothing.
            const std::vector<LogEntry> entries = ReadLog(relaunch.Folder() / "VelkUpdate.log");
            ASSERT_FALSE(entries.empty());
            EXPECT_EQ(entries[0].message,
                      Text(IDS_RUNNING_WITH_ARGUMENTS, WindowsPath(relaunch.Exe()), c.receivedUser,
                           c.shownPassword, L"VELK", L"Velk.exe", c.options));
            EXPECT_EQ(relaunch.Server().Requests().size(), requests);
            EXPECT_EQ(Md5(ReadBytes(relaunch.Exe())), Md5(relaunch.Next()));
        }
        fs::current_path(previous);
        EXPECT_FALSE(fs::exists(standIns.Recorder().string() + ".txt")) << "a stand-in ran";
    }
}

TEST(UpdaterNameRelaunchTest, ANameWithABlankIsSwappedAndStartedAgain)
{
    SelfUpdateRelaunch relaunch("secret", "Velk Upd.exe");
    relaunch.RunAndWait(2);
    ExpectRelaunchedWithTheSamePassword(relaunch, "secret");
    EXPECT_FALSE(fs::exists(relaunch.Folder() / "Velk Upd.tmp"));
}

TEST(InterruptedHandOverTest, ALeftoverTmpMakesTheNextRunDoTheSelfUpdateAgain)
{
    SelfUpdateRelaunch relaunch("secret", "VelkUpdate.exe");
    {
        // No interpreter: the batch file cannot start, and the server's
        // updater waits as the ".tmp".
        ScopedEnv noInterpreter("ComSpec", "/nonexistent/cmd");
        const ProgramRun run = relaunch.RunOnce();
        EXPECT_EQ(run.exitCode, UpdateResult::NotCompleted) << run.error;
    }
    EXPECT_EQ(relaunch.Count(L"The batch file could not be started: "), 1);
    ASSERT_EQ(Md5(ReadBytes(relaunch.Folder() / "VelkUpdate.tmp")), Md5(relaunch.Next()));

    // The user's next run does the self-update again, and the run that its
    // batch file starts completes the update.
    relaunch.RunAndWait(3);
    EXPECT_EQ(relaunch.Count(relaunch.RunStart()), 3);
    EXPECT_EQ(Md5(ReadBytes(relaunch.Exe())), Md5(relaunch.Next()));
    EXPECT_EQ(ReadBytes(relaunch.Folder() / "Velk.exe"), "the product");
    std::vector<CString> steps = Steps(ReadLog(relaunch.Folder() / "VelkUpdate.log"));
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), L"Fin de la mise à jour");
    EXPECT_EQ(relaunch.Count(Text(IDS_CANNOT_CREATE_FILE, WindowsPath(relaunch.Exe()))), 0);
}

// Makes a file that no MOVE can take or replace: immutable where the file
// system allows it, else held open by another process.
class Unreplaceable {
public:
    explicit Unreplaceable(const fs::path& path) : m_path(path)
    {
        m_immutable = std::system(("chattr +i '" + path.string() + "' 2>/dev/null").c_str()) == 0;
        if (!m_immutable) {
            const CString windowsPath = WindowsPath(path);
            m_holder = std::make_unique<ForkedChild>([windowsPath] {
                HANDLE file = CreateFileW(windowsPath, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
                return file == INVALID_HANDLE_VALUE ? GetLastError() : DWORD{0};
            });
            EXPECT_EQ(m_holder->Result(), 0u);
        }
    }
    ~Unreplaceable()
    {
        if (m_immutable)
            std::system(("chattr -i '" + m_path.string() + "'").c_str());
    }
    Unreplaceable(const Unreplaceable&) = delete;
    Unreplaceable& operator=(const Unreplaceable&) = delete;

private:
    fs::path m_path;
    bool m_immutable = false;
    std::unique_ptr<ForkedChild> m_holder;
};

TEST(UnreplaceableUpdaterTest, IsStartedAgainOnceAndThatRunGivesUp)
{
    SelfUpdateRelaunch relaunch("secret", "VelkUpdate.exe");
    Unreplaceable guard(relaunch.Exe());
    relaunch.RunAndWait(2);

    // The user's run handed over "update.bat" once; the run it started
    // found the swap undone, said so, and handed over nothing.
    EXPECT_EQ(relaunch.Count(relaunch.RunStart()), 2);
    EXPECT_EQ(relaunch.Count(L"Executing batch file: "), 1);
    const std::vector<LogEntry> second = relaunch.RelaunchedRun();
    std::vector<CString> steps = Steps(second);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), L"Erreur de CheckSelfUpdate");
    const CString reported = Text(IDS_CANNOT_CREATE_FILE, WindowsPath(relaunch.Exe()));
    EXPECT_TRUE(std::any_of(second.begin(), second.end(),
                            [&](const LogEntry& entry) { return entry.message == reported; }))
        << "no report that the updater could not be replaced";

    // The new updater was fetched once, and its copy is not kept.
    std::vector<std::string> downloads;
    for (const LoggedRequest& request : relaunch.Server().Requests()) {
        if (request.kind == "md5")
            downloads.push_back(request.value);
    }
    EXPECT_EQ(std::count(downloads.begin(), downloads.end(), Md5(relaunch.Next())), 1);
    EXPECT_EQ(Md5(ReadBytes(relaunch.Exe())), Md5(relaunch.Current()));
    EXPECT_FALSE(fs::exists(relaunch.Folder() / "VelkUpdate.tmp"));
}

} // namespace
} // namespace velk::test
