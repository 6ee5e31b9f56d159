// The self-update through the real command interpreter: the built updater
// swaps itself with "update.bat" and is started again with exactly its
// arguments, whatever characters the password holds and whatever the
// updater's name; an executable that cannot be replaced is started again
// once, and that run gives up.
#include "res/resource.h"
#include "tests/app/AppTestSupport.h"
#include "tests/common/ForkedChild.h"
#include "tests/common/LocalUpdateServer.h"
#include "tests/common/Md5Text.h"
#include "tests/common/ProgramRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace velk::test {
namespace {

namespace fs = std::filesystem;

// The updater, an application folder, and a server whose user has
// `password`.
class SelfUpdateRelaunch {
public:
    SelfUpdateRelaunch(const std::string& password, const std::string& updaterName)
        : m_password(password), m_exe(m_folder.Path() / updaterName)
    {
        fs::copy_file(VELK_APP_EXE, m_exe);
        LocalUpdateServer::Options options;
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
        RunProgram(m_folder.Path(), m_exe, "tester " + quoted + " VELK Velk.exe /silent");
        ASSERT_TRUE(WaitFor([&] { return Count(L"Closing updater main window.") >= runs; },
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
    EXPECT_EQ(ReadBytes(relaunch.Exe()), relaunch.Next());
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

TEST(UpdaterNameRelaunchTest, ANameWithABlankIsSwappedAndStartedAgain)
{
    SelfUpdateRelaunch relaunch("secret", "Velk Upd.exe");
    relaunch.RunAndWait(2);
    ExpectRelaunchedWithTheSamePassword(relaunch, "secret");
    EXPECT_FALSE(fs::exists(relaunch.Folder() / "Velk Upd.tmp"));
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
    EXPECT_EQ(ReadBytes(relaunch.Exe()), relaunch.Current());
    EXPECT_FALSE(fs::exists(relaunch.Folder() / "VelkUpdate.tmp"));
}

} // namespace
} // namespace velk::test
