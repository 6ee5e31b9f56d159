// Whole updates with the window, on the display of these tests: the
// dialog's user (tests/app/user) runs in the application folder, as the
// updater must, against the local update server; where no user is needed,
// the built program itself. What they did is read from the folder and the
// log.
#include "tests/app/AppTestSupport.h"
#include "tests/common/LocalUpdateServer.h"
#include "tests/common/NormalUser.h"
#include "tests/common/ProgramRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace velk::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A product that says where and as whom it was started.
constexpr const char* kProductScript =
    "#!/bin/sh\nprintf '%s %s\\n' \"$(pwd)\" \"$(id -u)\" > started.txt\n";

// The dialog's user and the updater run as the normal user: not elevated,
// they watch only the product named on their command line, from their own
// folder; an elevated one would wait for any "Velk.exe" that another test
// runs meanwhile. The product has a name of this test's own for the same
// reason.
class DialogUserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_server.Publish(kProduct, kProductScript);
        m_commandLine = "tester secret VELK " + kProduct;
    }

    ProgramOptions OnTheDisplay(bool asNormalUser = false) const
    {
        ProgramOptions options;
        options.display = std::getenv("DISPLAY");
        options.asNormalUser = asNormalUser;
        options.timeoutSeconds = 60;
        return options;
    }

    // Scenario `name` of the dialog's user, copied into `folder` as the
    // updater, with `commandLine`; it must pass.
    void RunScenario(const fs::path& folder, const std::string& name)
    {
        const fs::path copy = folder / "VelkUpdate.exe";
        fs::copy_file(VELK_DIALOG_USER, copy, fs::copy_options::overwrite_existing);
        GiveToNormalUser(folder);
        ScopedEnv parameters({{"VELK_COMMAND_LINE", m_commandLine.c_str()},
                              {"VELK_PRODUCT", kProduct.c_str()}});
        ProgramRun run = RunProgram(folder, copy, "--gtest_filter=DialogUser." + name,
                                                OnTheDisplay(true));
        EXPECT_EQ(run.exitCode, 0) << run.output << run.error;
        EXPECT_THAT(run.output, HasSubstr("[  PASSED  ] 1 test"));
    }

    // The built updater, copied into `folder`, run there with `arguments`.
    ProgramRun RunUpdater(const fs::path& folder, const std::string& arguments)
    {
        const fs::path copy = folder / "VelkUpdate.exe";
        fs::copy_file(VELK_APP_EXE, copy, fs::copy_options::overwrite_existing);
        GiveToNormalUser(folder);
        ProgramOptions options = OnTheDisplay(true);
        options.timeoutSeconds = 30; // a question that nobody answers ends it
        return RunProgram(folder, copy, arguments, options);
    }

    static std::ptrdiff_t Count(const std::vector<CString>& messages, const CString& message)
    {
        return std::count(messages.begin(), messages.end(), message);
    }

    // Where and as whom the product was started, once it was: directly, in
    // its folder, as the user.
    static std::string Started(const AppFolder& folder)
    {
        const fs::path record = folder.Path() / "started.txt";
        WaitFor([&] { return !ReadBytes(record).empty(); });
        return ReadBytes(record);
    }
    static std::string StartedByTheUserIn(const AppFolder& folder)
    {
        return folder.Path().string() + " " + std::to_string(NormalUser().uid) + "\n";
    }

    const std::string kProduct = "VelkProduct" + std::to_string(getpid()) + ".exe";
    std::string m_commandLine;
    CString m_restartLine = L"Restarting application " + CString(kProduct.c_str()) + L".";

    EnglishUser m_english;
    LocalUpdateServer m_server;
    ScopedServerEnvironment m_serverEnvironment{m_server};
    NormalUserAccess m_access{m_server.CaPath(), VELK_CMD_PATH};
    // No accessibility bus to wait for.
    ScopedEnv m_environment{"NO_AT_BRIDGE", "1"};
};

TEST_F(DialogUserTest, UpdatesWithTheWindowInBothLanguages)
{
    std::string large(3 << 20, '\0');
    unsigned seed = 7;
    for (char& byte : large) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<char>(seed >> 24);
    }
    m_server.Publish("Bin/velkdata.bin", large); // several progress steps
    m_commandLine = "tester secret"; // no product to restart: the result box
    struct Case {
        const char* locale;
        const wchar_t* threadLine;
        const wchar_t* resultLine;
        const wchar_t* closedLine;
        const wchar_t* lastLine;
    };
    const Case cases[] = {
        {"en_US.UTF-8", L"Starting update thread",
         L"Update completed with state: Software update required\r\n",
         L"Updater closed by the user", L"Closing updater main window."},
        {"fr_FR.UTF-8", L"D\x00e9marrage du fil d'ex\x00e9" L"cution de la mise \x00e0 jour",
         L"Mise \x00e0 jour compl\x00e9t\x00e9" L"e avec l'\x00e9tat : Mise \x00e0 jour requise\r\n",
         L"Application ferm\x00e9" L"e par l'utilisateur",
         L"Fermeture de la fen\x00ea" L"tre principale de l'application."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        ScopedEnv locale({{"LANG", c.locale}, {"LC_NUMERIC", c.locale}, {"LC_ALL", nullptr}});
        AppFolder folder;
        RunScenario(folder.Path(), "UpdatesWithTheWindow");

        EXPECT_EQ(ReadBytes(folder.Path() / kProduct), kProductScript);
        EXPECT_EQ(ReadBytes(folder.Path() / "Bin" / "velkdata.bin"), large);
        // The worker thread, the result, closed by the user once (the
        // Escape at the start was refused), then the last line.
        std::vector<CString> messages = LogMessages(folder.Log());
        ASSERT_GE(messages.size(), 4u);
        EXPECT_EQ(Count(messages, c.threadLine), 1);
        EXPECT_EQ(Count(messages, c.closedLine), 1);
        EXPECT_EQ(std::vector<CString>(messages.end() - 3, messages.end()),
                  (std::vector<CString>{c.resultLine, c.closedLine, c.lastLine}));
    }
}

TEST_F(DialogUserTest, KeysDuringTheRunAreRefusedAndTheFailureIsShown)
{
    m_server.SetRules(R"([{"on": "md5", "action": "stall", "seconds": 2}])");
    m_commandLine = "tester secret";
    AppFolder folder;
    RunScenario(folder.Path(), "KeysWaitDuringTheRunAndTheFailureIsShown");

    std::vector<CString> messages = LogMessages(folder.Log());
    ASSERT_GE(messages.size(), 3u);
    EXPECT_EQ(Count(messages, L"Starting update thread"), 1);
    EXPECT_EQ(Count(messages, L"Updater closed by the user"), 1);
    EXPECT_EQ(std::vector<CString>(messages.end() - 3, messages.end()),
              (std::vector<CString>{L"Update completed with state: Download error\r\n",
                                    L"Updater closed by the user",
                                    L"Closing updater main window."}));
    EXPECT_FALSE(fs::exists(folder.Path() / kProduct));
}

TEST_F(DialogUserTest, FolderThatIsNotTheProductsAsksTheUser)
{
    for (const char* answer : {"no", "yes"}) {
        SCOPED_TRACE(answer);
        ScopedEnv given("VELK_USER_ANSWER", answer);
        AppFolder folder("updater-app-");
        CString upper = WindowsPath(folder.Path());
        upper.MakeUpper();
        ASSERT_EQ(upper.Find(L"VELK"), -1) << "the temporary folder's path names the product";
        RunScenario(folder.Path(), "AnswersTheFolderQuestion");

        std::vector<CString> messages = LogMessages(folder.Log());
        ASSERT_GE(messages.size(), 2u);
        EXPECT_EQ(messages.back(), L"Closing updater main window.");
        if (answer == std::string("no")) {
            // Ended before anything else, and not as closed by the user.
            EXPECT_EQ(messages.size(), 2u);
            EXPECT_FALSE(fs::exists(folder.Path() / kProduct));
            continue;
        }
        EXPECT_EQ(Count(messages, L"Starting update thread"), 1);
        EXPECT_EQ(Count(messages, m_restartLine), 1);
        EXPECT_EQ(Count(messages, L"Updater closed by the user"), 0);
        EXPECT_EQ(Started(folder), StartedByTheUserIn(folder));
    }
}

TEST_F(DialogUserTest, RunningProductMakesANormalUserWait)
{
    // The product runs from the application folder, started by the same
    // normal user as the updater; the updater asks until it is gone.
    for (const char* answer : {"cancel", "retry"}) {
        SCOPED_TRACE(answer);
        AppFolder folder("updater-app-");
        const fs::path running = folder.Path() / kProduct;
        fs::copy_file("/bin/sleep", running);
        GiveToNormalUser(folder.Path());
        const pid_t pid = fork();
        if (pid == 0) {
            if (BecomeNormalUser())
                execl(running.c_str(), kProduct.c_str(), "60", static_cast<char*>(nullptr));
            _exit(127);
        }
        ASSERT_TRUE(WaitFor([&] {
            std::error_code error;
            return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error) == running;
        }));
        const std::string pidText = std::to_string(pid);
        ScopedEnv given({{"VELK_USER_ANSWER", answer}, {"VELK_PRODUCT_PID", pidText.c_str()}});
        RunScenario(folder.Path(), "WaitsForTheRunningProduct");
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);

        // The product was there: no question about the folder. One line for
        // each box.
        std::vector<CString> messages = LogMessages(folder.Log());
        ASSERT_GE(messages.size(), 6u);
        EXPECT_EQ(messages[2], L"Running updater as a standard user.");
        EXPECT_EQ(messages[3], L"Running updater with standard priviledges.");
        const CString waiting = L"The following process is running : " + CString(kProduct.c_str()) +
                                L".\r\nPlease close the application prior restarting the update.";
        if (answer == std::string("cancel")) {
            EXPECT_EQ(std::vector<CString>(messages.begin() + 4, messages.end()),
                      (std::vector<CString>{waiting, L"Updater closed by the user",
                                            L"Closing updater main window."}));
            continue;
        }
        ASSERT_GE(messages.size(), 7u);
        EXPECT_EQ(std::vector<CString>(messages.begin() + 4, messages.begin() + 7),
                  (std::vector<CString>{waiting, waiting, L"Starting update thread"}));
        EXPECT_EQ(Count(messages, waiting), 2);
        // Not elevated: the product is started directly, in its folder, as
        // the user.
        EXPECT_EQ(std::vector<CString>(messages.end() - 3, messages.end()),
                  (std::vector<CString>{L"Update completed with state: Software update required\r\n",
                                        m_restartLine, L"Closing updater main window."}));
        EXPECT_EQ(Started(folder), StartedByTheUserIn(folder));
        EXPECT_FALSE(fs::exists(folder.Path() / "Restart.bat"));
    }
}

TEST_F(DialogUserTest, ProgramStartsWithoutAQuestionWhereTheProductBelongs)
{
    // The product's executable is there, or the folder's name holds the
    // product's code in any letter case: the update starts by itself, and
    // ends by starting the product again, with nobody at the dialog.
    struct Case {
        const char* prefix;
        bool productThere;
    };
    for (const Case& c : {Case{"updater-app-", true}, Case{"Product-vElK-", false}}) {
        SCOPED_TRACE(c.prefix);
        AppFolder folder(c.prefix);
        if (c.productThere)
            WriteBytes(folder.Path() / kProduct, "#!/bin/sh\nexit 0\n");
        ProgramRun run = RunUpdater(folder.Path(), m_commandLine);
        EXPECT_EQ(run.exitCode, 0) << run.error;
        std::vector<CString> messages = LogMessages(folder.Log());
        EXPECT_EQ(Count(messages, L"Starting update thread"), 1);
        EXPECT_EQ(Count(messages, m_restartLine), 1);
        EXPECT_EQ(Started(folder), StartedByTheUserIn(folder));
    }
}

TEST_F(DialogUserTest, SilentRunOnADisplayShowsNoBox)
{
    // A user name the boxes refuse: under "/silent" the refusal is logged
    // and the run does not start, with no box waiting on the display.
    AppFolder folder;
    ProgramRun run = RunUpdater(folder.Path(), std::string(51, 'u') + " secret VELK " + kProduct +
                                                   " /silent");
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(LogMessages(folder.Log()),
              (std::vector<CString>{LogMessages(folder.Log()).front(),
                                    L"Please enter no more than 50 characters.",
                                    L"Closing updater main window."}));
    EXPECT_TRUE(m_server.Requests().empty());
}

} // namespace
} // namespace velk::test
