// The shortcut step: real ".lnk" files in the test machine's shell folders
// re-pointed from the executable to the configured main file.
#include "config/CVelkUpdateConfig.h"
#include "support/FolderBoundary.h"
#include "tests/engine/MachineFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <thread>

namespace fs = std::filesystem;

namespace velk::test {
namespace {

// These are the exact texts the step logs, in the order a full step logs them, em dashes included.
// The tests compare Steps() against sequences built from them.
const CString kShould = L"ShouldUpdateLinks --> TRUE";
const CString kCoInitialize = L"UpdateExecutableLocation \u2014 CoInitializeEx";
const CString kDesktop = L"UpdateExecutableLocation \u2014 UpdateDesktopLinks";
const CString kDesktopUpdated = L"UpdateExecutableLocation \u2014 Desktop links updated";
const CString kMenu = L"UpdateExecutableLocation \u2014 UpdateMenu";
const CString kMenuUpdated = L"UpdateExecutableLocation \u2014 Menu updated";
const CString kTaskBar = L"UpdateExecutableLocation \u2014 UpdateTaskBar";
const CString kTaskBarUpdated = L"UpdateExecutableLocation \u2014 Task bar updated";
const CString kRestartName = L"UpdateExecutableLocation \u2014 updating restart EXE file name";
const CString kErrors = L"UpdateExecutableLocation \u2014 errors were found";

std::string Config(const std::string& mainFile)
{
    // The MainFile element appears only for a non-empty name. Its Icon="3" reappears as the icon
    // index of re-pointed shortcuts.
    std::string main = mainFile.empty() ? "" : "<MainFile Icon=\"3\">" + mainFile + "</MainFile>";
    return "<VelkUpdate><UpdaterFile>VelkUpdater</UpdaterFile>" + main + "</VelkUpdate>";
}

class ShortcutStepTest : public MachineFixture {
protected:
    void Configure(const std::string& mainFile)
    {
        m_engine->SetConfig(std::make_unique<CVelkUpdateConfig>(Config(mainFile), true));
    }

    // The step on a thread of its own, whose COM ends with it.
    int RunStep()
    {
        // result starts at -1 so an exception leaves a value no case expects. join() finishes
        // before result and error, both captured by reference, are read.
        int result = -1;
        std::exception_ptr error;
        std::thread([&] {
            try {
                result = m_engine->UpdateExecutableLocation();
            } catch (...) {
                error = std::current_exception();
            }
        }).join();
        // Any exception from the step fails the test here instead of ending the process on the
        // thread.
        EXPECT_FALSE(error);
        return result;
    }

    // Windows form of a path in the application folder.
    CString App(const wchar_t* name) const { return m_params.applicationFolder + L"\\" + name; }

    // A file at `relative` ("\\" or "/" between names) in the application folder.
    void MakeAppFile(const std::string& relative) const
    {
        std::string host = relative;
        // Backslashes become slashes so the host filesystem sees separate names.
        std::replace(host.begin(), host.end(), '\\', '/');
        // relative_path() drops a leading root, so "\\abs\\y.exe" lands at abs/y.exe inside the
        // folder.
        const fs::path path = m_appDir / fs::path(host).relative_path();
        fs::create_directories(path.parent_path());
        WriteBytes(path, "a program");
    }

    RecordingReport m_report;
    // One engine per step: its COM flag belongs to the thread it ran on.
    std::unique_ptr<CSoftwareUpdater> m_engine =
        std::make_unique<CSoftwareUpdater>(&m_params, &m_report);
};

TEST_F(ShortcutStepTest, ShortcutsAreRepointedOnlyForTheProductsRenamedExecutable)
{
    // There is something to do only when all of these hold: a configuration is present, the
    // software code is exactly "VELK", a main file and an executable are both given, and their
    // names differ. The names are compared ignoring letter case, so "VELK.EXE" matches "velk.exe".
    // "Bin\\Velk.exe" still differs from "Velk.exe".
    struct Case {
        bool configured;
        const wchar_t* software;
        const char* mainFile;
        const wchar_t* executable;
        bool should;
    } const cases[] = {
        {true, L"VELK", "New.exe", L"Velk.exe", true},
        {true, L"VELK", "Bin\\Velk.exe", L"Velk.exe", true},
        {false, L"VELK", "", L"Velk.exe", false},
        {true, L"Velk", "New.exe", L"Velk.exe", false}, // the code's letter case counts
        {true, L"VELK2", "New.exe", L"Velk.exe", false},
        {true, L"VELK", "", L"Velk.exe", false},
        {true, L"VELK", "New.exe", L"", false},
        {true, L"VELK", "VELK.EXE", L"velk.exe", false}, // the names' letter case does not
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(CString(c.software)) + " " + c.mainFile + " " +
                     ::testing::PrintToString(CString(c.executable)));
        if (c.configured)
            Configure(c.mainFile);
        else
            m_engine->SetConfig(nullptr);
        m_params.software = c.software;
        m_params.executable = c.executable;
        EXPECT_EQ(m_engine->ShouldUpdateLinks(), c.should);
        // With nothing to do, the step returns UpToDate and the restart executable stays the
        // current one, with no records, not even kShould.
        if (!c.should) {
            EXPECT_EQ(m_engine->UpdateExecutableLocation(), UpdateResult::UpToDate);
            EXPECT_EQ(m_engine->GetRestartExecutable(), c.executable);
        }
    }
    // Nothing logged for the steps that had nothing to do.
    EXPECT_TRUE(m_report.records.empty());
}

TEST_F(ShortcutStepTest, MatchingShortcutsOfEachFolderArePointedAtTheMainFile)
{
    const CString old = App(L"Velk.exe");
    const CString kOther = L"C:\\Other\\Other.exe";
    struct Link {
        fs::path path;
        CString target;
    };
    // A shortcut matches by its target, ignoring letter case and at any depth below the start
    // menus. Under Quick Launch only the pinned task bar folder is searched. "Velk.exe.bak" shows
    // the whole name must match.
    struct Case {
        const char* title;
        const char* mainFile;
        std::vector<Link> links;
        // Each folder group logs its start, and its "updated" text only when one of its shortcuts
        // changed. kRestartName comes last.
        std::vector<CString> stages; // the logged texts after the CoInitializeEx one
        std::vector<Link> after;     // re-pointed; the others stay as they were
    } const cases[] = {
        {"public desktop",
         "New.exe",
         {{m_publicDesktop / "Velk.lnk", old}, {m_userDesktop / "Other.lnk", kOther}},
         {kDesktop, kDesktopUpdated, kMenu, kTaskBar, kRestartName},
         {{m_publicDesktop / "Velk.lnk", App(L"New.exe")}}},
        {"start menus, in sub-folders and any letter case",
         "New.exe",
         {{m_commonPrograms / "Velk" / "Velk.lnk", old},
          {m_programs / "A" / "B" / "Velk.lnk", App(L"VELK.EXE")}},
         {kDesktop, kMenu, kMenuUpdated, kTaskBar, kRestartName},
         {{m_commonPrograms / "Velk" / "Velk.lnk", App(L"New.exe")},
          {m_programs / "A" / "B" / "Velk.lnk", App(L"New.exe")}}},
        {"pinned to the task bar; Quick Launch itself is not searched",
         "New.exe",
         {{m_quickLaunch / "User Pinned" / "TaskBar" / "Velk.lnk", old},
          {m_quickLaunch / "Velk.lnk", old}},
         {kDesktop, kMenu, kTaskBar, kTaskBarUpdated, kRestartName},
         {{m_quickLaunch / "User Pinned" / "TaskBar" / "Velk.lnk", App(L"New.exe")}}},
        {"none points at the executable",
         "New.exe",
         {{m_userDesktop / "Other.lnk", kOther},
          {m_publicDesktop / "Near.lnk", App(L"Velk.exe.bak")}},
         {kDesktop, kMenu, kTaskBar, kRestartName},
         {}},
        {"a main file in a sub-folder",
         "Bin\\New.exe",
         {{m_userDesktop / "Velk.lnk", old}},
         {kDesktop, kDesktopUpdated, kMenu, kTaskBar, kRestartName},
         {{m_userDesktop / "Velk.lnk", App(L"Bin\\New.exe")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Each folder is emptied and recreated so one case's shortcuts cannot leak into the next.
        for (const fs::path& folder : {m_publicDesktop, m_userDesktop, m_commonPrograms, m_programs, m_quickLaunch}) {
            fs::remove_all(folder);
            fs::create_directories(folder);
        }
        for (const Link& link : c.links)
            WriteShortcut(link.path, link.target);
        // The main file has to exist in the folder, or the step refuses it, as the next test
        // shows.
        MakeAppFile(c.mainFile);
        m_engine = std::make_unique<CSoftwareUpdater>(&m_params, &m_report);
        Configure(c.mainFile);
        m_report.records.clear();

        // Updated only when some shortcut changed; a step that ran but changed nothing gives
        // UpToDate.
        EXPECT_EQ(RunStep(), c.after.empty() ? UpdateResult::UpToDate : UpdateResult::Updated);
        // The restart name is the main file as configured, relative to the folder, for example
        // "Bin\\New.exe".
        EXPECT_EQ(m_engine->GetRestartExecutable(), CString(c.mainFile));
        std::vector<CString> expected = {kShould, kCoInitialize};
        expected.insert(expected.end(), c.stages.begin(), c.stages.end());
        EXPECT_EQ(m_report.Steps(), expected);
        EXPECT_TRUE(m_report.Problems().empty());

        for (const Link& link : c.links) {
            SCOPED_TRACE(link.path.string());
            ShortcutState state = ReadShortcut(link.path);
            auto repointed = std::find_if(c.after.begin(), c.after.end(),
                                          [&](const Link& a) { return a.path == link.path; });
            if (repointed != c.after.end()) {
                EXPECT_EQ(state.target, repointed->target);
                // Re-pointed shortcuts take icon index 3 from the configuration; the others keep
                // 0.
                EXPECT_EQ(state.iconIndex, 3);
            } else {
                EXPECT_EQ(state.target, link.target);
                EXPECT_EQ(state.iconIndex, 0);
            }
        }
    }
}

TEST_F(ShortcutStepTest, OnlyAFileOfTheFolderIsPointedAtAndStarted)
{
    // Files that a main file could name outside the folder, or through a
    // link below it.
    fs::create_directories(m_appDir.parent_path() / "outside");
    // Reachable as "Sub\\..\\..\\z.exe", which climbs out of the folder.
    WriteBytes(m_appDir.parent_path() / "outside" / "New.exe", "outside");
    WriteBytes(m_appDir.parent_path() / "z.exe", "beside the folder");
    // Linked is a directory link out of the folder, so "Linked\\New.exe" exists but leads outside.
    fs::create_directory_symlink(m_appDir.parent_path() / "outside", m_appDir / "Linked");
    // A folder with a program's name, which is not a file.
    fs::create_directories(m_appDir / "Folder.exe");
    for (const char* inside : {"Bin/New.exe", "New.exe", "abs/y.exe"})
        MakeAppFile(inside);
    struct Case {
        const char* mainFile;
        // The restart name keeps the configured path with slashes turned to backslashes and a
        // leading root dropped: "\\abs\\y.exe" becomes "abs\\y.exe". "Sub\\..\\New.exe" stays as
        // written even though Sub does not exist.
        const wchar_t* restart; // also the shortcut's new target in the folder; null: none
    } const cases[] = {
        // Files of the folder, named relative to it.
        {"Bin/New.exe", L"Bin\\New.exe"},
        {"Sub\\..\\New.exe", L"Sub\\..\\New.exe"},
        {"\\abs\\y.exe", L"abs\\y.exe"},
        // None: above the folder, through a link, on PATH only, a folder,
        // nothing, no name.
        {"C:\\elsewhere\\x.exe", nullptr},
        {"..\\..\\usr\\bin\\env", nullptr},
        {"Sub\\..\\..\\z.exe", nullptr},
        {"Linked\\New.exe", nullptr},
        {"id", nullptr},
        {"sh", nullptr},
        {"Folder.exe", nullptr},
        {"Missing.exe", nullptr},
        {"C:..", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mainFile);
        // Rewritten each case, so an unchanged target is checked against the original.
        WriteShortcut(m_userDesktop / "Velk.lnk", App(L"Velk.exe"));
        m_engine = std::make_unique<CSoftwareUpdater>(&m_params, &m_report);
        Configure(c.mainFile);
        m_report.records.clear();

        if (c.restart) {
            EXPECT_EQ(RunStep(), UpdateResult::Updated);
            EXPECT_EQ(m_engine->GetRestartExecutable(), c.restart);
            EXPECT_EQ(ReadShortcut(m_userDesktop / "Velk.lnk").target,
                      CanonicalPath(App(c.restart)));
            EXPECT_TRUE(m_report.Problems().empty());
            continue;
        }
        // Reported; nothing to restart, no shortcut touched.
        EXPECT_EQ(RunStep(), UpdateResult::UpToDate);
        EXPECT_EQ(m_engine->GetRestartExecutable(), L"");
        EXPECT_EQ(ReadShortcut(m_userDesktop / "Velk.lnk").target, App(L"Velk.exe"));
        // A refused main file logs no step text at all, not even kShould, and one
        // ProgramNotInFolder problem carries the configured name.
        EXPECT_TRUE(m_report.Steps().empty());
        const std::vector<ReceivedRecord> problems = m_report.Problems();
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].kind, ReportKind::ProgramNotInFolder);
        EXPECT_EQ(problems[0].data, CString(c.mainFile));
    }

    // The executable the updater was started for goes to the restart as it
    // is: the dialog starts it only when it is a file of the folder.
    m_params.executable = L"..\\..\\bin\\sh";
    m_engine = std::make_unique<CSoftwareUpdater>(&m_params, &m_report);
    EXPECT_EQ(RunStep(), UpdateResult::UpToDate);
    EXPECT_EQ(m_engine->GetRestartExecutable(), L"..\\..\\bin\\sh");
}

TEST_F(ShortcutStepTest, FailuresAreReportedAndTheStepGoesOn)
{
    // The public desktop holds a valid shortcut. The user desktop holds a broken file ahead of a
    // valid one.
    WriteShortcut(m_publicDesktop / "Velk.lnk", App(L"Velk.exe"));
    WriteBytes(m_userDesktop / "Broken.lnk", "not a shortcut");
    WriteShortcut(m_userDesktop / "Velk.lnk", App(L"Velk.exe")); // after the broken one
    // Removing Quick Launch makes the pinned task bar search fail.
    fs::remove_all(m_quickLaunch);
    MakeAppFile("New.exe");
    Configure("New.exe");

    // Still Updated, because the public desktop shortcut changed.
    EXPECT_EQ(RunStep(), UpdateResult::Updated);
    EXPECT_EQ(m_engine->GetRestartExecutable(), L"New.exe");
    // After all the normal stages, kErrors is appended once at the end.
    EXPECT_EQ(m_report.Steps(), (std::vector<CString>{kShould, kCoInitialize, kDesktop, kDesktopUpdated,
                                                    kMenu, kTaskBar, kRestartName, kErrors}));
    std::vector<ReceivedRecord> problems = m_report.Problems();
    ASSERT_EQ(problems.size(), 2u);
    // There is one problem per failing search, in search order. The second is the task bar path
    // below the removed folder.
    EXPECT_EQ(problems[0].data, L"{B4BFCC3A-DB2C-424C-B029-7FE99A87C641}/, U: 1, R: 0, S: 0");
    EXPECT_EQ(problems[1].data,
              L"{52A4F021-7B75-48A9-9F6B-4B87A210BC8F}/User Pinned\\TaskBar, U: 1, R: 0, S: 0");
    for (const ReceivedRecord& problem : problems) {
        EXPECT_EQ(problem.kind, ReportKind::LinksUpdateError);
        EXPECT_EQ(problem.tag, L"UpdateOrCheckLinks");
        EXPECT_TRUE(problem.hasError);
        // Each problem carries an exception but no system error code.
        EXPECT_EQ(problem.lastError, 0u);
    }
    EXPECT_EQ(ReadShortcut(m_publicDesktop / "Velk.lnk").target, App(L"New.exe"));
    // The valid shortcut after the broken file keeps its old target: the failure ended that
    // folder's search.
    EXPECT_EQ(ReadShortcut(m_userDesktop / "Velk.lnk").target, App(L"Velk.exe"));
}

// Whole runs: StartUpdate leaves the thread's COM as it found it, and a
// thread already in another apartment ends the run.
TEST_F(ShortcutStepTest, RunBalancesComAndEndsWhenItCannotBeInitialised)
{
    // The server offers a configuration naming New.exe, and the file itself.
    m_server.Publish("VelkUpdate.xml", Config("New.exe"));
    m_server.Publish("New.exe", "the renamed product");
    WriteShortcut(m_publicDesktop / "Velk.lnk", App(L"Velk.exe"));

    RecordingReport first;
    EXPECT_EQ(Run(first), UpdateResult::Updated);
    EXPECT_THAT(first.Steps(), ::testing::Contains(kDesktopUpdated));
    EXPECT_EQ(first.restartNames, (std::vector<CString>{L"New.exe"}));
    // S_OK rather than S_FALSE shows COM is no longer initialised on this thread after the run.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();

    WriteShortcut(m_publicDesktop / "Velk.lnk", App(L"Velk.exe"));
    // The thread now sits in a single-threaded apartment, so the run's own initialisation is
    // refused and the run stops right after logging kCoInitialize.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    RecordingReport second;
    EXPECT_EQ(Run(second), UpdateResult::NotCompleted);
    // This undoes only the test's own initialisation; the next check shows nothing else was left
    // behind.
    CoUninitialize();
    EXPECT_EQ(second.Steps().back(), kCoInitialize);
    // The restart name is still reported once, empty.
    EXPECT_EQ(second.restartNames, (std::vector<CString>{CString()}));
    std::vector<ReceivedRecord> problems = second.Problems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].kind, ReportKind::GeneralError);
    EXPECT_EQ(problems[0].tag, L"Start update");
    // The shortcut is untouched, since the step never got past COM.
    EXPECT_EQ(ReadShortcut(m_publicDesktop / "Velk.lnk").target, App(L"Velk.exe"));
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
}

} // namespace
} // namespace velk::test
