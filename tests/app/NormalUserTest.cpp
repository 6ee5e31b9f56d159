// The updater run by a normal user (not root, no administrators' group):
// the built program under "/silent" in a process that gave up root, with
// the hand-over to a relaunch through "update.bat" ("runas" through a
// stand-in for pkexec), and the dialog's watch of the running product.
#include "platform/win32/posix/LayerEnvironment.h"
#include "res/resource.h"
#include "support/ProcessElevation.h"
#include "support/SystemInfo.h"
#include "tests/app/DialogFixture.h"
#include "tests/app/ProgramFixture.h"
#include "tests/common/NormalUser.h"
#include "tests/common/ProgramRun.h"
#include "tests/common/RunasStandIn.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace velk::test {
namespace {

namespace fs = std::filesystem;

// The updater's own configuration, with the product's main file.
std::string Config(const std::string& mainFile, const std::string& more = "")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VelkUpdate>"
           "<UpdaterFile>VelkUpdate.exe</UpdaterFile><MainFile>" +
           mainFile + "</MainFile>" + more + "</VelkUpdate>\n";
}

// The runs that a log holds, each from its command line to its closing line.
std::vector<std::vector<LogEntry>> Runs(const std::vector<LogEntry>& entries)
{
    std::vector<std::vector<LogEntry>> runs;
    for (const LogEntry& entry : entries) {
        if (entry.message.Find(L"Running ") == 0 && entry.message.Find(L" with arguments") > 0)
            runs.emplace_back();
        if (!runs.empty())
            runs.back().push_back(entry);
    }
    return runs;
}

std::vector<CString> Messages(const std::vector<LogEntry>& entries)
{
    std::vector<CString> messages;
    for (const LogEntry& entry : entries)
        messages.push_back(entry.message);
    return messages;
}

class NormalUserTest : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        m_server.Publish("Velk.exe", "the product");
        m_server.Publish("Bin/velkcore.dll", std::string(7000, 'd'));
    }

    // The program in the application folder, run by the normal user, who
    // owns the folder.
    ProgramRun RunAsNormalUser(const fs::path& program, const std::string& arguments)
    {
        GiveToNormalUser(m_folder.Path());
        ProgramOptions options;
        options.asNormalUser = true;
        options.timeoutSeconds = 60;
        return RunProgram(m_folder.Path(), program, arguments, options);
    }

    // Waits until the log holds `count` ended runs.
    bool WaitForRuns(std::size_t count)
    {
        return WaitFor(
            [&] {
                std::vector<CString> messages = LogMessages(m_folder.Log());
                return static_cast<std::size_t>(std::count(messages.begin(), messages.end(),
                                                           CString(L"Closing updater main window."))) >=
                       count;
            },
            std::chrono::seconds(60));
    }

    NormalUserAccess m_access{m_server.CaPath(), VELK_CMD_PATH};
};

TEST_F(NormalUserTest, ElevationIsAskedThroughRunasAndMayBeRefused)
{
    // The configuration renames the product's main file: its shortcuts must
    // be re-pointed, which needs rights the normal user lacks. The updater
    // on the server is this one: only the rights are missing.
    m_server.Publish("VelkUpdate.xml", Config("VelkV3.exe"));
    m_server.PublishExtra("VelkUpdate.exe", ReadBytes(m_exe));
    // The user agrees the first time (the batch file runs, without raised
    // rights here) and refuses when the relaunched updater asks again.
    RunasStandIn runas({RunasStandIn::Answer::Run, RunasStandIn::Answer::Decline});

    ProgramRun run = RunAsNormalUser(m_exe, "tester secret VELK Velk.exe /silent");
    EXPECT_EQ(run.exitCode, 9) << run.error; // handed over
    ASSERT_TRUE(WaitForRuns(2)) << "the relaunched updater did not end";

    // "update.bat" changes to the application folder first, as it runs
    // elevated; it moves nothing.
    const CString windowsFolder = WindowsPath(m_folder.Path());
    const fs::path batch = m_folder.Path() / "update.bat";
    EXPECT_EQ(ReadBytes(batch), "echo off\r\nPING 127.0.0.1 -n 1 -w 2000 >NUL\r\ncd /d \"" +
                                    CStringToUtf8(windowsFolder) +
                                    "\"\r\nset VELK_RELAUNCHED=1\r\n"
                                    "VelkUpdate.exe tester secret VELK Velk.exe /silent\r\n"
                                    "EXIT");

    // The hand-over, exactly: pkexec runs env in the folder with the
    // layer's environment, then the shell that signals the start, then the
    // command interpreter with the batch file.
    std::vector<RunasStandIn::Call> calls = runas.Calls();
    ASSERT_EQ(calls.size(), 2u);
    std::vector<std::string> expected = {"/usr/bin/env", "-C", m_folder.Path().string()};
    for (const std::string& setting : win32::detail::LayerEnvironment())
        expected.push_back(setting);
    expected.insert(expected.end(), {"/bin/sh", "-c", "printf x >\"$0\" && exec \"$@\"",
                                     "<start signal>", m_access.CommandInterpreter().string(), "/c",
                                     CStringToUtf8(WindowsPath(batch))});
    // The settings stand in the order of the caller's environment.
    const std::size_t kSettings = 3;
    const std::size_t settingsEnd = expected.size() - 7;
    std::sort(expected.begin() + kSettings, expected.begin() + settingsEnd);
    for (const RunasStandIn::Call& call : calls) {
        EXPECT_EQ(call.uid, std::to_string(NormalUser().uid));
        std::vector<std::string> arguments = call.arguments;
        ASSERT_EQ(arguments.size(), expected.size());
        std::sort(arguments.begin() + kSettings, arguments.begin() + settingsEnd);
        // A FIFO in a private folder of the temporary folder.
        const std::size_t signal = expected.size() - 4;
        const char* temporary = std::getenv("TMPDIR");
        const std::string folderStart =
            std::string(temporary && *temporary ? temporary : "/tmp") + "/velk-runas-";
        EXPECT_EQ(arguments[signal].rfind(folderStart, 0), 0u) << arguments[signal];
        EXPECT_THAT(arguments[signal], ::testing::EndsWith("/started"));
        arguments[signal] = "<start signal>";
        EXPECT_EQ(arguments, expected);
    }
    // The updater asked as the user; the relaunched one ran in the
    // environment that pkexec gives, which is enough for a whole start.
    EXPECT_EQ(calls[0].environment.count("PKEXEC_UID"), 0u);
    EXPECT_EQ(calls[1].environment["PKEXEC_UID"], std::to_string(NormalUser().uid));
    EXPECT_EQ(calls[1].environment["https_proxy"], m_server.ProxyUrl());

    // Both runs: a standard user, not elevated, asking for elevation.
    std::vector<std::vector<LogEntry>> runs = Runs(ReadLog(m_folder.Log()));
    ASSERT_EQ(runs.size(), 2u);
    for (const std::vector<LogEntry>& entries : runs) {
        std::vector<CString> messages = Messages(entries);
        // The second run's prompt was refused: said after the hand-over.
        if (&entries == &runs.back()) {
            ASSERT_GE(messages.size(), 3u);
            EXPECT_EQ(messages[messages.size() - 3],
                      L"The batch file could not be started: " + WindowsPath(batch) + L".\r\n" +
                          Text(IDS_LAST_ERROR, static_cast<UINT>(ERROR_CANCELLED),
                               GetSystemErrorMessage(ERROR_CANCELLED)));
            messages.erase(messages.end() - 3);
        }
        ASSERT_GE(messages.size(), 7u);
        EXPECT_EQ(messages[1], L"Version 3.0.1.5 ");
        EXPECT_EQ(messages[2], L"Running updater as a standard user.");
        EXPECT_EQ(messages[3], L"Running updater with standard priviledges.");
        std::vector<CString> steps = Steps(entries);
        EXPECT_THAT(steps, ::testing::Contains(CString(L"\x00c9l\x00e9vation requise")));
        EXPECT_EQ(steps.back(), L"Erreur de CheckSelfUpdate");
        EXPECT_EQ(std::vector<CString>(messages.end() - 3, messages.end()),
                  (std::vector<CString>{
                      L"Executing batch file with elevation: " + WindowsPath(batch) + L"\r\n",
                      L"Update completed with state: Software update required\r\n",
                      L"Closing updater main window."}));
    }
    // Refused: nothing ran a third time, and no product file came.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(runas.Calls().size(), 2u);
    EXPECT_EQ(Runs(ReadLog(m_folder.Log())).size(), 2u);
    EXPECT_FALSE(fs::exists(m_folder.Path() / "Velk.exe"));
}

TEST_F(NormalUserTest, WithoutPkexecTheElevatedHandOverFails)
{
    // No program can give the rights: "runas" fails as a declined prompt;
    // the updater logs the hand-over and ends, and nothing runs after it.
    m_server.Publish("VelkUpdate.xml", Config("VelkV3.exe"));
    m_server.PublishExtra("VelkUpdate.exe", ReadBytes(m_exe));
    ScopedEnv path("PATH", "/nonexistent");

    ProgramRun run = RunAsNormalUser(m_exe, "tester secret VELK Velk.exe /silent");
    EXPECT_EQ(run.exitCode, 4) << run.error; // the hand-over did not start: not completed
    std::vector<std::vector<LogEntry>> runs = Runs(ReadLog(m_folder.Log()));
    ASSERT_EQ(runs.size(), 1u);
    std::vector<CString> messages = Messages(runs[0]);
    ASSERT_GE(messages.size(), 4u);
    const CString batch = WindowsPath(m_folder.Path() / "update.bat");
    EXPECT_EQ(messages[messages.size() - 4],
              L"Executing batch file with elevation: " + batch + L"\r\n");
    EXPECT_EQ(messages[messages.size() - 3],
              L"The batch file could not be started: " + batch + L".\r\n" +
                  Text(IDS_LAST_ERROR, static_cast<UINT>(ERROR_CANCELLED),
                       GetSystemErrorMessage(ERROR_CANCELLED)));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Runs(ReadLog(m_folder.Log())).size(), 1u);
    EXPECT_FALSE(fs::exists(m_folder.Path() / "Velk.exe"));
}

TEST_F(NormalUserTest, OtherExecutableNameHandsOverToTheConfiguredUpdater)
{
    // The configured updater is there and current; the program runs under
    // another name. It hands over to the configured one without moving a
    // file and without elevation, and that one updates the product.
    // The clean-up keeps the batch file and the other name, to be looked at.
    m_server.Publish("VelkUpdate.xml",
                   Config("Velk.exe", "<PermanentFiles><File>update.bat</File>"
                                      "<File>Updater.exe</File></PermanentFiles>"));
    const std::string updater = ReadBytes(m_exe);
    m_server.PublishExtra("VelkUpdate.exe", updater);
    const fs::path other = m_folder.Path() / "Updater.exe";
    fs::copy_file(m_exe, other);

    ProgramRun run = RunAsNormalUser(other, "tester secret VELK Velk.exe /silent");
    EXPECT_EQ(run.exitCode, 9) << run.error; // handed over
    ASSERT_TRUE(WaitForRuns(2)) << "the configured updater did not run";
    EXPECT_EQ(ReadBytes(m_folder.Path() / "update.bat"),
              "echo off\r\nPING 127.0.0.1 -n 1 -w 2000 >NUL\r\nset VELK_RELAUNCHED=1\r\n"
              "VelkUpdate.exe tester secret VELK Velk.exe /silent\r\nEXIT");

    std::vector<std::vector<LogEntry>> runs = Runs(ReadLog(m_folder.Log()));
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0][0].message.Find(L"Running " + WindowsPath(other) + L" with"), 0);
    std::vector<CString> steps = Steps(runs[0]);
    EXPECT_THAT(steps, ::testing::Contains(
                           CString(L"Changement d'ex\x00e9" L"cutable de mise \x00e0 jour")));
    EXPECT_THAT(steps, ::testing::Not(::testing::Contains(CString(L"\x00c9l\x00e9vation requise"))));
    EXPECT_EQ(steps.back(), L"Erreur de CheckSelfUpdate");
    std::vector<CString> first = Messages(runs[0]);
    EXPECT_EQ(first[first.size() - 3],
              L"Executing batch file: " + WindowsPath(m_folder.Path() / "update.bat") + L"\r\n");

    // The configured updater, as the same user: nothing more to hand over.
    EXPECT_EQ(runs[1][0].message.Find(L"Running " + WindowsPath(m_exe) + L" with"), 0);
    std::vector<CString> second = Messages(runs[1]);
    EXPECT_EQ(second[second.size() - 2],
              L"Update completed with state: Software update required\r\n");
    EXPECT_EQ(Steps(runs[1]).back(), L"Fin de la mise \x00e0 jour");
    EXPECT_EQ(ReadBytes(m_folder.Path() / "Velk.exe"), "the product");
    struct stat info {};
    ASSERT_EQ(stat((m_folder.Path() / "Velk.exe").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, NormalUser().uid);
    // Nothing was moved.
    EXPECT_EQ(ReadBytes(m_exe), updater);
    EXPECT_EQ(ReadBytes(other), updater);
    EXPECT_FALSE(fs::exists(m_folder.Path() / "VelkUpdate.bak"));
    EXPECT_FALSE(fs::exists(m_folder.Path() / "VelkUpdate.tmp"));
}

// ---------------------------------------------------------------------------
// The running product, watched by a standard updater
// ---------------------------------------------------------------------------

class NormalUserProductTest : public DialogFixture {
protected:
    // A copy of sleep named `name` in `where`, started by root or by the
    // normal user.
    pid_t Start(const fs::path& where, const std::string& name, bool asNormalUser)
    {
        fs::create_directories(where);
        const fs::path program = where / name;
        if (!fs::exists(program))
            fs::copy_file("/bin/sleep", program);
        fs::permissions(program, fs::perms::owner_all | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
        const pid_t pid = fork();
        if (pid == 0) {
            if (!asNormalUser || BecomeNormalUser())
                execl(program.c_str(), name.c_str(), "30", static_cast<char*>(nullptr));
            _exit(127);
        }
        m_started.push_back(pid);
        // Running once it is the program.
        const fs::path exe = "/proc/" + std::to_string(pid) + "/exe";
        EXPECT_TRUE(WaitFor([&] {
            std::error_code error;
            return fs::read_symlink(exe, error) == program;
        })) << name;
        return pid;
    }

    void TearDown() override
    {
        for (pid_t pid : m_started) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        DialogFixture::TearDown();
    }

    std::vector<pid_t> m_started;
};

TEST_F(NormalUserProductTest, OnlyTheGivenExecutableFromTheApplicationFolderIsWatched)
{
    // Names of this test's own where a name is free: an elevated updater of
    // another test would wait for a "Velk.exe" or "VelkV3.exe" of ours.
    const std::string product = "VelkProbe" + std::to_string(getpid()) + ".exe";
    const fs::path app = m_folder.Path();
    const fs::path elsewhere = app / "Elsewhere";
    Start(app, "Brasker.exe", true);
    Start(elsewhere, product, true);
    const std::string rootProduct = "RootProbe" + std::to_string(getpid()) + ".exe";
    Start(app, rootProduct, false);
    GiveToNormalUser(app);

    struct Case {
        std::string executable;
        bool running;
    };
    const std::vector<Case> cases = {
        {product, false},       // runs, but from another folder
        {"Brasker.exe", false}, // runs here, never watched
        {rootProduct, false},   // runs here, but its modules cannot be read
        {"", false},
    };
    EXPECT_TRUE(PassesAsNormalUser([&] {
        EXPECT_FALSE(IsProcessElevated());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.executable);
            Open(Wide("u p VELK " + c.executable).c_str());
            EXPECT_EQ(m_dialog->IsApplicationRunning(), c.running);
            Close();
        }
        // Brasker.exe is there, by name and folder.
        Open(L"u p VELK Brasker.exe");
        EXPECT_TRUE(m_dialog->IsProcessRunning(L"BRASKER.exe"));
        Close();
    }));

    // The product started here by the user counts, whatever the letter case.
    Start(app, product, true);
    EXPECT_TRUE(PassesAsNormalUser([&] {
        Open(Wide("u p VELK " + product).c_str());
        EXPECT_TRUE(m_dialog->IsApplicationRunning());
        Close();
        CString upper(Wide(product).c_str());
        upper.MakeUpper();
        Open((L"u p VELK " + upper).GetString());
        EXPECT_TRUE(m_dialog->IsApplicationRunning());
        Close();
    }));
}

} // namespace
} // namespace velk::test
