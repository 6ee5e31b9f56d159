// The program as a whole: the built updater, copied into an application
// folder, run there against the local update server; what it did is read
// from the folder, its exit status and its log.
#include "res/resource.h"
#include "tests/app/ProgramFixture.h"
#include "tests/common/Md5Text.h"
#include "tests/common/ProgramRun.h"
#include "tests/common/RunSteps.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <spawn.h>

extern char** environ;

namespace velk::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class ProgramTest : public ProgramFixture {
protected:
    // The first entry of a run: the command line.
    CString CommandLineEntry(const CString& user, const CString& password, const CString& software,
                             const CString& executable, const CString& options) const
    {
        return L"Running " + WindowsPath(m_exe) + L" with arguments\r\n    UserName: " + user +
               L"\r\n    Password: " + password + L"\r\n        Software: " + software +
               L"\r\n    Executable: " + executable + L"\r\n        Options: " + options +
               L"\r\n";
    }

    void PublishProduct()
    {
        m_server.Publish("Velk.exe", "the product");
        m_server.Publish("Bin/velkcore.dll", std::string(70000, 'd'));
        m_server.Publish("Data/Templates/invoice.tpl", "invoice");
    }

    void ExpectProductInstalled() const
    {
        EXPECT_EQ(ReadBytes(m_folder.Path() / "Velk.exe"), "the product");
        EXPECT_EQ(ReadBytes(m_folder.Path() / "Bin" / "velkcore.dll"), std::string(70000, 'd'));
        EXPECT_EQ(ReadBytes(m_folder.Path() / "Data" / "Templates" / "invoice.tpl"), "invoice");
    }

    ScopedEnv m_comSpec{"ComSpec", VELK_CMD_PATH};
};

TEST_F(ProgramTest, SilentRunUpdatesTheFolderWithoutADisplay)
{
    PublishProduct();
    // A display that cannot be opened: "/silent" must never try it.
    ProgramRun run =
        RunProgram(m_folder.Path(), m_exe, "tester secret VELK Velk.exe /silent", ":219");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.error, "");
    ExpectProductInstalled();
    EXPECT_TRUE(fs::exists(m_folder.Path() / "version.xml"));
    EXPECT_EQ(Downloads().size(), 3u);

    // The log, in order: the command line, the environment, the steps, the
    // result line, the closing line; no thread line under "/silent".
    std::vector<LogEntry> entries = ReadLog(m_folder.Log());
    ASSERT_GE(entries.size(), 5u);
    EXPECT_EQ(entries[0].message,
              CommandLineEntry(L"tester", L"********", L"VELK", L"Velk.exe", L"/silent"));
    EXPECT_EQ(entries[1].message, L"Version 3.0.1.5 ");
    // The tests run as root: an administrator, elevated.
    EXPECT_EQ(entries[2].message, L"Running updater as an administrator.");
    EXPECT_EQ(entries[3].message, L"Running updater with elevated priviledges.");
    EXPECT_EQ(Steps(entries), kFullRunSteps);
    EXPECT_EQ(entries[4].tag, L"Construction CMAJWeb");
    EXPECT_EQ(entries[entries.size() - 3].tag, L"Fin de la mise à jour");
    EXPECT_EQ(entries[entries.size() - 2].tag, L"");
    EXPECT_EQ(entries[entries.size() - 2].message,
              L"Update completed with state: Software update required\r\n");
    EXPECT_EQ(entries.back().tag, L"");
    EXPECT_EQ(entries.back().message, L"Closing updater main window.");
    EXPECT_EQ(entries.size(), 4 + kFullRunSteps.size() + 2); // nothing else
    EXPECT_EQ(ReadBytes(m_folder.Log()).find("secret"), std::string::npos);

    // Again: nothing to do, nothing fetched.
    m_server.ClearLog();
    run = RunProgram(m_folder.Path(), m_exe, "tester secret VELK Velk.exe /silent");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(Downloads().empty());
    ExpectProductInstalled();
    std::vector<LogEntry> again = ReadLog(m_folder.Log());
    ASSERT_EQ(again.size(), 2 * entries.size());
    EXPECT_EQ(Steps(again).size(), 2 * kFullRunSteps.size());
}

TEST_F(ProgramTest, SilentExitStatusTellsFailureFromSuccess)
{
    PublishProduct();
    struct Case {
        const char* rules;
        int status;
        const wchar_t* state; // in the result line
    };
    const Case cases[] = {
        {R"([{"on": "version", "action": "status", "status": 403}])", 8,
         L"Connection error: server unavailable or unauthorized access."},
        {R"([{"on": "version", "action": "reset"}])", 8,
         L"Connection error: server unavailable or unauthorized access."},
        {R"([{"on": "md5", "action": "corrupt"}])", 7, L"Download error"},
        {R"([{"on": "md5", "action": "truncate"}])", 7, L"Download error"},
        {"[]", 0, L"Software update required"},
        {"[]", 0, L"Software is up to date"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rules);
        m_server.SetRules(c.rules);
        fs::remove(m_folder.Log());
        ProgramRun run = RunProgram(m_folder.Path(), m_exe, "tester secret VELK Velk.exe /silent");
        EXPECT_EQ(run.exitCode, c.status);
        std::vector<CString> messages = LogMessages(m_folder.Log());
        ASSERT_GE(messages.size(), 2u);
        EXPECT_EQ(messages[messages.size() - 2],
                  L"Update completed with state: " + CString(c.state) + L"\r\n");
    }
}

TEST_F(ProgramTest, BasicModeIsRefused)
{
    PublishProduct();
    ProgramRun run =
        RunProgram(m_folder.Path(), m_exe, "tester secret VELK Velk.exe /silent /BASIC");
    EXPECT_EQ(run.exitCode, 4); // no run: not completed
    std::vector<CString> messages = LogMessages(m_folder.Log());
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0],
              CommandLineEntry(L"tester", L"********", L"VELK", L"Velk.exe", L"/silent /BASIC"));
    EXPECT_EQ(messages[1], L"Support for /basic mode has been removed. Installation of dispatcher "
                           L"from VELK 4.60 must be donne manually!");
    EXPECT_EQ(messages[2], L"Closing updater main window.");
    EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(ProgramTest, RunFromAnotherFolderIsRefused)
{
    PublishProduct();
    // The current folder is the one updated; it must hold the updater.
    const fs::path other = m_folder.Path() / "Other";
    fs::create_directories(other);
    ProgramRun run = RunProgram(other, m_exe, "tester secret VELK Velk.exe /silent");
    EXPECT_EQ(run.exitCode, 4);
    std::vector<CString> messages = LogMessages(other / "VelkUpdate.log");
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1], Text(IDS_WRONG_START_FOLDER));
    EXPECT_EQ(messages[2], L"Closing updater main window.");
    EXPECT_FALSE(fs::exists(m_folder.Log()));
    EXPECT_TRUE(m_server.Requests().empty());
}

// A link in place of the log would carry the entries out of the folder: the
// run does not start, nothing outside changes, and the status says so.
TEST_F(ProgramTest, LogThatIsALinkIsNotWrittenThrough)
{
    PublishProduct();
    const fs::path outside = m_folder.Path().parent_path() / (m_folder.Path().filename().string() + ".outside");
    WriteBytes(outside, "outside");
    fs::create_symlink(outside, m_folder.Log());
    ProgramRun run = RunProgram(m_folder.Path(), m_exe, "tester secret VELK Velk.exe /silent");
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(ReadBytes(outside), "outside");
    EXPECT_TRUE(fs::is_symlink(m_folder.Log()));
    EXPECT_TRUE(m_server.Requests().empty());
    fs::remove(outside);
}

TEST_F(ProgramTest, RefusedLongUserNameDoesNotStartTheRun)
{
    // 51 characters: no run starts with a value the user never confirmed,
    // the log says why, and under "/silent" no box is shown.
    PublishProduct();
    const std::string user(51, 'u');
    ProgramRun run = RunProgram(m_folder.Path(), m_exe, user + " secret VELK Velk.exe /silent");
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(run.error, "");
    std::vector<CString> messages = LogMessages(m_folder.Log());
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1], L"Please enter no more than 50 characters.");
    EXPECT_EQ(messages[2], L"Closing updater main window.");
    EXPECT_TRUE(m_server.Requests().empty());
    EXPECT_FALSE(fs::exists(m_folder.Path() / "Velk.exe"));
}

TEST_F(ProgramTest, RunningProductAbandonsASilentRun)
{
    PublishProduct();
    // The product runs (a copy of sleep, under a name of this test's own:
    // elevated, the updater waits for any process of that name).
    const std::string name = "Probe" + std::to_string(getpid()) + ".exe";
    const fs::path product = m_folder.Path() / name;
    fs::copy_file("/bin/sleep", product);
    const std::string path = product.string();
    char* const argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("60"), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ), 0);

    ProgramRun run = RunProgram(m_folder.Path(), m_exe, "tester secret VELK " + name + " /silent");
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(run.exitCode, 4);

    // One message, logged once; no step of the run.
    std::vector<LogEntry> entries = ReadLog(m_folder.Log());
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[4].message, L"The following process is running : " + CString(name.c_str()) +
                                      L".\r\nPlease close the application prior restarting "
                                      L"the update.");
    EXPECT_EQ(entries[5].message, L"Closing updater main window.");
    EXPECT_TRUE(Steps(entries).empty());
    EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(ProgramTest, WindowWithoutADisplayEndsWithAnError)
{
    ProgramRun run = RunProgram(m_folder.Path(), m_exe, "tester secret");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_THAT(run.error, HasSubstr("the window cannot be shown"));
    EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(ProgramTest, SelfUpdateSwapsTheExecutableAndRunsItAgain)
{
    // The configuration names the updater; the server first holds this very
    // updater, then a new one (the same program with bytes appended, so
    // that it runs and differs).
    const std::string config = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VelkUpdate>"
                               "<UpdaterFile>VelkUpdate.exe</UpdaterFile></VelkUpdate>\n";
    m_server.Publish("VelkUpdate.xml", config);
    PublishProduct();
    const std::string current = ReadBytes(m_exe);
    m_server.PublishExtra("VelkUpdate.exe", current);
    ASSERT_EQ(RunProgram(m_folder.Path(), m_exe, "tester secret VELK Velk.exe /silent").exitCode,
              0);
    ExpectProductInstalled();
    const std::size_t installRun = ReadLog(m_folder.Log()).size();

    const std::string next = current + "\nnew updater\n";
    m_server.PublishExtra("VelkUpdate.exe", next);
    m_server.ClearLog();
    ProgramRun run = RunProgram(m_folder.Path(), m_exe, "tester secret VELK Velk.exe /silent");
    EXPECT_EQ(run.exitCode, 9); // handed over

    // The batch file outlives this run: wait for the relaunched updater's
    // last line.
    auto closings = [&] {
        int count = 0;
        for (const CString& message : LogMessages(m_folder.Log()))
            count += message == L"Closing updater main window." ? 1 : 0;
        return count;
    };
    ASSERT_TRUE(WaitFor([&] { return closings() == 3; }, std::chrono::seconds(60)))
        << "the relaunched updater did not finish";

    // The new updater is in place, and it is what ran the last time. Only
    // it and the configuration (fetched by every run) came from the server.
    EXPECT_EQ(ReadBytes(m_exe), next);
    EXPECT_EQ(Downloads(), (std::vector<std::string>{Md5(config), Md5(next), Md5(config)}));
    EXPECT_FALSE(fs::exists(m_folder.Path() / "VelkUpdate.tmp"));
    ExpectProductInstalled();

    std::vector<LogEntry> entries = ReadLog(m_folder.Log());
    entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(installRun));
    // The hand-over: the run stops at the self-update and launches the
    // batch file, then ends.
    auto handOver = std::find_if(entries.begin(), entries.end(), [](const LogEntry& entry) {
        return entry.message.Find(L"Executing batch file: ") == 0;
    });
    ASSERT_NE(handOver, entries.end());
    EXPECT_EQ(handOver->message,
              L"Executing batch file: " + WindowsPath(m_folder.Path() / "update.bat") + L"\r\n");
    const std::vector<LogEntry> first(entries.begin(), handOver);
    EXPECT_EQ(Steps(first).back(), L"Erreur de CheckSelfUpdate");
    ASSERT_GE(entries.end() - handOver, 3);
    EXPECT_EQ(handOver[1].message, L"Update completed with state: Software update required\r\n");
    EXPECT_EQ(handOver[2].message, L"Closing updater main window.");

    // The relaunch: the same arguments; its own self-update check finds
    // nothing to do, and the rest of the run too.
    const std::vector<LogEntry> relaunch(handOver + 3, entries.end());
    ASSERT_FALSE(relaunch.empty());
    EXPECT_EQ(relaunch[0].message,
              CommandLineEntry(L"tester", L"********", L"VELK", L"Velk.exe", L"/silent"));
    std::vector<CString> steps = Steps(relaunch);
    EXPECT_THAT(steps, ::testing::Contains(CString(L"CheckSelfUpdate")));
    EXPECT_THAT(steps, ::testing::Not(::testing::Contains(CString(L"Erreur de CheckSelfUpdate"))));
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), L"Fin de la mise à jour");
    EXPECT_EQ(relaunch.back().message, L"Closing updater main window.");
    for (const LogEntry& entry : relaunch)
        EXPECT_TRUE(entry.message == L"Update step" || entry.tag.IsEmpty())
            << "a problem was reported: " << entry.message.GetString();
}

} // namespace
} // namespace velk::test
