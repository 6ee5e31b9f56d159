// Update runs whose server list names the configuration "VelkUpdate.xml",
// end to end against the local update server, on a real application folder.
#include "tests/common/PeFixtures.h"
#include "tests/common/RunSteps.h"
#include "tests/engine/MachineFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::Not;

namespace velk::test {
namespace {

// A configuration naming the updater "VelkUpdater", with more elements.
std::string Config(const std::string& elements = "")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VelkUpdate>"
           "<UpdaterFile>VelkUpdater</UpdaterFile>" +
           elements + "</VelkUpdate>\n";
}

class ConfiguredRunTest : public MachineFixture {
protected:
    // A folder beside the application folder, removed at the end.
    fs::path Outside()
    {
        fs::path outside = m_appDir.parent_path() / (m_appDir.filename().string() + "-outside");
        m_outsideDirs.push_back(outside);
        return outside;
    }

    void TearDown() override
    {
        MachineFixture::TearDown();
        for (const fs::path& dir : m_outsideDirs)
            fs::remove_all(dir);
    }

    // The one problem record of a run that an exception ended.
    void ExpectEndedByAnException(const RecordingReport& report)
    {
        std::vector<ReceivedRecord> problems = report.Problems();
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].kind, ReportKind::GeneralError);
        EXPECT_EQ(problems[0].tag, L"Start update");
        EXPECT_TRUE(problems[0].hasError);
        EXPECT_EQ(report.finishedResults, (std::vector<int>{UpdateResult::NotCompleted}));
        EXPECT_EQ(report.restartNames, (std::vector<CString>{CString()}));
    }

    std::vector<fs::path> m_outsideDirs;
};

TEST_F(ConfiguredRunTest, RunLogsItsStepsAndReplacesInUpdateOrder)
{
    std::string config = Config("<MainFile Icon=\"2\">Velk.exe</MainFile>");
    m_server.Publish("VelkUpdate.xml", config);
    m_server.Publish("a.exe", "executable");
    m_server.Publish("b.dll", "library");
    m_server.Publish("c.txt", "text");
    m_server.Publish("Sub/d.txt", "sub-folder text");

    RecordingReport report;
    EXPECT_EQ(Run(report), UpdateResult::Updated);
    EXPECT_EQ(report.Steps(), kConfiguredRunSteps);
    EXPECT_TRUE(report.Problems().empty());
    EXPECT_EQ(report.restartNames, (std::vector<CString>{L"Velk.exe"}));

    // The self-update asks for the configured updater.
    EXPECT_EQ(NameLookups(), (std::vector<std::string>{"VelkUpdater.exe"}));
    // The configuration first, then the sorted list: sub-folders, other
    // files, libraries, executables.
    EXPECT_EQ(Downloads(), (std::vector<std::string>{Md5(config), Md5("sub-folder text"),
                                                     Md5("text"), Md5(config), Md5("library"),
                                                     Md5("executable")}));
    EXPECT_EQ(ReadBytes(m_appDir / "VelkUpdate.xml"), config);
    EXPECT_EQ(ReadBytes(m_appDir / "Sub" / "d.txt"), "sub-folder text");
}

TEST_F(ConfiguredRunTest, ConfigurationInASubFolderDoesNotCount)
{
    m_server.Publish("Sub/VelkUpdate.xml", "not a configuration"); // would end the run with 4
    m_server.Publish("readme.txt", "read me\n");
    WriteBytes(m_appDir / "mine.txt", "never listed");

    RecordingReport report;
    EXPECT_EQ(Run(report), UpdateResult::Updated);
    std::vector<CString> steps = report.Steps();
    for (const wchar_t* step : {L"GetVelkUpdateXml", L"AddStandardFiles", L"std::sort"})
        EXPECT_THAT(steps, Not(Contains(CString(step))));
    EXPECT_THAT(steps, Contains(CString(L"DeleteObsoleteFiles")));
    EXPECT_EQ(NameLookups(), (std::vector<std::string>{"SolmereVUZ.exe"}));
    // The clean-up without configuration spares what no list named.
    EXPECT_EQ(ReadBytes(m_appDir / "mine.txt"), "never listed");
    EXPECT_EQ(ReadBytes(m_appDir / "Sub" / "VelkUpdate.xml"), "not a configuration");
}

TEST_F(ConfiguredRunTest, ConfigurationNameIgnoresLetterCase)
{
    m_server.Publish("velkupdate.XML", Config());
    m_server.Publish("readme.txt", "read me\n");
    WriteBytes(m_appDir / "mine.txt", "never listed");

    RecordingReport report;
    EXPECT_EQ(Run(report), UpdateResult::Updated);
    EXPECT_EQ(report.Steps(), kConfiguredRunSteps);
    EXPECT_EQ(NameLookups(), (std::vector<std::string>{"VelkUpdater.exe"}));
    EXPECT_FALSE(fs::exists(m_appDir / "mine.txt")); // the configured clean-up
}

TEST_F(ConfiguredRunTest, ConfigurationThatFailsItsDigestIsADownloadError)
{
    std::string config = Config();
    m_server.Publish("VelkUpdate.xml", config);
    m_server.Publish("readme.txt", "read me\n");
    for (const char* action : {"corrupt", "wrong_md5gz"}) {
        SCOPED_TRACE(action);
        m_server.SetRules(std::string(R"([{"on": "md5", "value": ")") + Md5(config) +
                        R"(", "action": ")" + action + R"("}])");
        m_server.ClearLog();
        RecordingReport report;
        EXPECT_EQ(Run(report), UpdateResult::DownloadError);
        ExpectFailedAt(report, L"GetVelkUpdateXml");
        std::vector<ReceivedRecord> problems = report.Problems();
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].kind, ReportKind::ChecksumError);
        EXPECT_EQ(problems[0].data, L"VelkUpdate.xml");
        EXPECT_TRUE(NameLookups().empty()); // no self-update
        EXPECT_FALSE(fs::exists(m_appDir / "readme.txt"));
    }
}

TEST_F(ConfiguredRunTest, InvalidConfigurationEndsTheRunWithNotCompleted)
{
    for (const char* text : {"<VelkUpdate><MainFile>Velk.exe</MainFile></VelkUpdate>",
                             "<VelkUpdate><UpdaterFile>a\\b</UpdaterFile></VelkUpdate>",
                             "not xml"}) {
        SCOPED_TRACE(text);
        m_server.Publish("VelkUpdate.xml", text);
        m_server.Publish("readme.txt", "read me\n");
        m_server.ClearLog();
        RecordingReport report;
        EXPECT_EQ(Run(report), UpdateResult::NotCompleted);
        ExpectEndedByAnException(report);
        EXPECT_EQ(report.Steps().back(), L"make_unique<CVelkUpdateConfig>");
        EXPECT_TRUE(NameLookups().empty());
        EXPECT_FALSE(fs::exists(m_appDir / "readme.txt"));
    }
}

TEST_F(ConfiguredRunTest, CleanUpDeletesEverythingUnlistedAndNotPermanent)
{
    m_server.Publish("VelkUpdate.xml", Config("<PermanentFiles><File>data/</File>"
                                            "<File>settings.ini</File>"
                                            "<File>Logs\\keep.log</File></PermanentFiles>"));
    m_server.Publish("readme.txt", "read me\n");
    m_server.Publish("Sub/lib.dll", "library");
    m_server.Publish("Sub/Deeper/data.bin", "data");
    // Listed but never fetched: these files stay missing.
    m_server.Publish("Shots/Thumbs.db", "thumbnails");
    m_server.Publish("Shots/Deep/Thumbs.db", "thumbnails");

    const char* unlisted[] = {"junk.txt", "update.bat", "Logs/drop.log",
                              "Shots/junk.txt", "Shots/Deep/old.txt", "Setups/setup.msi",
                              "Setups/Old/x.msi", "Empty/Nested/Deeper/x.txt"};
    const char* permanent[] = {"Data/a.txt", "Data/Sub/b.txt", "settings.ini", "Logs/keep.log"};
    for (const char* file : unlisted)
        WriteBytes(m_appDir / file, "unlisted");
    for (const char* file : permanent)
        WriteBytes(m_appDir / file, "permanent");
    WriteBytes(m_appDir / "VelkUpdate.log", "the log");
    WriteBytes(m_appDir / "README.TXT", "listed in another letter case");
    fs::create_directories(m_appDir / "Data" / "EmptySub");
    fs::create_directories(m_appDir / "Vide");
    WriteBytes(m_appDir / "Locked" / "Inner" / "ro.txt", "read-only");
    MakeReadOnly(m_appDir / "Locked" / "Inner" / "ro.txt");

    // Links to things outside the folder are never followed.
    fs::path outside = Outside();
    WriteBytes(outside / "inside-link.txt", "outside");
    WriteBytes(outside / "target.txt", "outside");
    fs::create_directories(outside / "empty");
    fs::create_directory_symlink(outside, m_appDir / "Link");
    fs::create_directory_symlink(outside / "empty", m_appDir / "EmptyLink");
    fs::create_symlink(outside / "target.txt", m_appDir / "link.txt");

    RecordingReport report;
    CSoftwareUpdater engine(&m_params, &report);
    engine.StartUpdate();
    ASSERT_EQ(report.finishedResults, (std::vector<int>{UpdateResult::Updated}));
    EXPECT_TRUE(report.Problems().empty());

    for (const char* file : unlisted) {
        SCOPED_TRACE(file);
        EXPECT_FALSE(fs::exists(m_appDir / file));
    }
    // The updater's own state stays: the list this run wrote, and the log.
    EXPECT_EQ(ReadBytes(m_appDir / "version.xml"), ServerList());
    EXPECT_EQ(ReadBytes(m_appDir / "VelkUpdate.log"), "the log");
    // Emptied folders are removed, nested ones included, and so is one
    // that was empty before; Setups is swept after a successful run.
    for (const char* folder : {"Empty", "Vide", "Setups"}) {
        SCOPED_TRACE(folder);
        EXPECT_FALSE(fs::exists(m_appDir / folder));
    }

    for (const char* file : permanent) {
        SCOPED_TRACE(file);
        EXPECT_EQ(ReadBytes(m_appDir / file), "permanent");
    }
    EXPECT_TRUE(fs::is_directory(m_appDir / "Data" / "EmptySub"));
    // Listed in another letter case: the same file, replaced and kept.
    EXPECT_EQ(ReadBytes(m_appDir / "README.TXT"), "read me\n");
    EXPECT_FALSE(fs::exists(m_appDir / "readme.txt"));
    EXPECT_EQ(ReadBytes(m_appDir / "Sub" / "lib.dll"), "library");
    EXPECT_EQ(ReadBytes(m_appDir / "Sub" / "Deeper" / "data.bin"), "data");
    EXPECT_TRUE(fs::exists(m_appDir / "VelkUpdate.xml"));
    // Folders above a listed file stay though the file is missing.
    EXPECT_TRUE(fs::is_directory(m_appDir / "Shots" / "Deep"));
    EXPECT_FALSE(fs::exists(m_appDir / "Shots" / "Deep" / "Thumbs.db"));
    // A file that cannot be deleted keeps its folders.
    EXPECT_EQ(ReadBytes(m_appDir / "Locked" / "Inner" / "ro.txt"), "read-only");

    EXPECT_EQ(ReadBytes(outside / "inside-link.txt"), "outside");
    EXPECT_EQ(ReadBytes(outside / "target.txt"), "outside");
    EXPECT_TRUE(fs::is_directory(outside / "empty"));

    // The running executable is spared wherever it lies.
    const KeptPaths* kept = engine.GetKeptPaths();
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->keptFiles.count(GetModulePath()), 1u);
}

TEST_F(ConfiguredRunTest, SecondConfiguredRunHasNothingToDo)
{
    m_server.Publish("VelkUpdate.xml", Config());
    m_server.Publish("readme.txt", "read me\n");
    m_server.Publish("Sub/lib.dll", "library");
    RecordingReport first;
    ASSERT_EQ(Run(first), UpdateResult::Updated);
    m_server.ClearLog();

    // The local list survives the clean-up, so nothing is fetched again but
    // the configuration itself, which every configured run reads.
    RecordingReport second;
    EXPECT_EQ(Run(second), UpdateResult::UpToDate);
    EXPECT_EQ(Downloads(), (std::vector<std::string>{Md5(Config())}));
    EXPECT_TRUE(second.Problems().empty());
}

TEST_F(ConfiguredRunTest, PermanentFoldersAfterAConfiguredRun)
{
    m_server.Publish("VelkUpdate.xml",
                   Config("<PermanentFiles><File>Data\\</File><File>settings.ini</File>"
                          "<File>Logs/Keep/</File></PermanentFiles>"));
    RecordingReport report;
    CSoftwareUpdater engine(&m_params, &report);
    engine.StartUpdate();
    ASSERT_EQ(report.finishedResults, (std::vector<int>{UpdateResult::Updated}));

    const CString app = m_params.applicationFolder;
    struct Case {
        CString folder;
        bool permanent;
    } cases[] = {
        {app + L"\\Data", true},
        {app + L"\\Data\\", true},
        {app + L"\\DATA\\Sub", true},
        {app + L"/Data/Sub/", true},
        {app + L"\\Logs\\Keep", true},
        {app + L"\\Logs", false},
        {app + L"\\settings.ini", false}, // a file entry covers no folder
        {app + L"\\Other", false},
        {app + L"\\Database", false},
        {app, false},
        {L"", true},           // cannot be related: kept
        {L"D:\\Data", true},   // another drive: kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.folder));
        EXPECT_EQ(engine.IsPermanentDirectory(c.folder), c.permanent);
    }

    EXPECT_TRUE(engine.IsInPermanentDirectory(app + L"\\settings.ini", false));
    EXPECT_TRUE(engine.IsInPermanentDirectory(app + L"\\Data\\x\\y.txt", false));
    EXPECT_FALSE(engine.IsInPermanentDirectory(app + L"\\settings.ini.bak", false));
    EXPECT_FALSE(engine.IsInPermanentDirectory(app + L"\\Logs\\other.log", false));
}

// A driver, an ActiveX control and a shortcut in one configuration. The
// first run installs the driver and re-points the shortcut, but the
// control's registration does not take effect: the run ends with the larger
// code, and the fetched setups are spared. The second run registers the
// control from the cached file and sweeps the Setups folder.
TEST_F(ConfiguredRunTest, ClosingStepsTogetherEndWithTheLargerResult)
{
    const char* clsid = "{0A1B2C3D-0000-4000-8000-00000000AC01}";
    const std::string config = Config(
        "<MainFile Icon=\"2\">New.exe</MainFile>"
        "<AppId>{01234567-89AB-CDEF-0123-456789ABCDEF}</AppId>"
        "<ODBCDrivers><File Name=\"SQL Driver\" Source=\"driver.msi\" Version=\"11.0\" "
        "Arguments=\"/qn\" IsWin64=\"true\">Driver.msi</File></ODBCDrivers>"
        "<SystemActiveX><File ClsId=\"" + std::string(clsid) +
        "\" Source=\"ctl.ocx\" Version=\"2.0\">Ctl.ocx</File></SystemActiveX>");
    const std::string control = PeFixture("version-2.0.0.0.dll");
    m_server.Publish("VelkUpdate.xml", config);
    m_server.Publish("readme.txt", "read me\n");
    m_server.Publish("New.exe", "the renamed product"); // the main file the shortcuts point at
    m_server.PublishExtra("driver.msi", "driver package");
    m_server.PublishExtra("ctl.ocx", control);
    fs::path msiexec = InstallStandIn(
        "msiexec.exe", MsiexecScript(DriverVersionSection("SQL Driver", "11.0")));
    fs::path regsvr32 = InstallStandIn("regsvr32.exe", Regsvr32Script(clsid, false));
    WriteShortcut(m_publicDesktop / "Velk.lnk", m_params.applicationFolder + L"\\Velk.exe");
    const CString target = WindowsPath(m_windows) + L"\\SysWoW64\\Ctl.ocx";
    const CString setup = m_params.applicationFolder + L"\\Setups\\Driver.msi";

    RecordingReport first;
    CSoftwareUpdater engine(&m_params, &first);
    engine.StartUpdate();
    EXPECT_EQ(first.finishedResults, (std::vector<int>{UpdateResult::RegistryError}));
    EXPECT_EQ(first.restartNames, (std::vector<CString>{L"New.exe"}));
    std::vector<CString> steps = first.Steps();
    std::vector<CString> closing(std::find(steps.begin(), steps.end(), L"Réussite de IsUpdateSuccess"),
                                 steps.end());
    EXPECT_EQ(closing, (std::vector<CString>{
                           L"Réussite de IsUpdateSuccess",
                           L"UpdateSystemActiveXFiles",
                           L"UpdateSqlDrivers",
                           L"UpdateExecutableLocation",
                           L"ShouldUpdateLinks --> TRUE",
                           L"UpdateExecutableLocation \u2014 CoInitializeEx",
                           L"UpdateExecutableLocation \u2014 UpdateDesktopLinks",
                           L"UpdateExecutableLocation \u2014 Desktop links updated",
                           L"UpdateExecutableLocation \u2014 UpdateMenu",
                           L"UpdateExecutableLocation \u2014 UpdateTaskBar",
                           L"UpdateExecutableLocation \u2014 updating restart EXE file name",
                           L"IsPermanentDirectory",
                           L"DeleteObsoleteFiles",
                           L"Fin de la mise à jour",
                       }));
    std::vector<ReceivedRecord> problems = first.Problems();
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].kind, ReportKind::ActiveXRegisterError);
    EXPECT_EQ(problems[0].data, target);
    EXPECT_EQ(problems[1].kind, ReportKind::RegistryOpenError); // the driver before its setup
    EXPECT_EQ(problems[1].lastError, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    std::vector<StandInRun> setups = RunsOf(msiexec);
    ASSERT_EQ(setups.size(), 1u);
    EXPECT_EQ(setups[0].arguments,
              (std::vector<std::string>{"/i", CStringToUtf8(setup),
                                        "APPGUID={01234567-89AB-CDEF-0123-456789ABCDEF}", "/qn"}));
    ASSERT_EQ(RunsOf(regsvr32).size(), 1u);
    EXPECT_EQ(ReadBytes(m_systemFolder / "Ctl.ocx"), control);
    ShortcutState shortcut = ReadShortcut(m_publicDesktop / "Velk.lnk");
    EXPECT_EQ(shortcut.target, m_params.applicationFolder + L"\\New.exe");
    EXPECT_EQ(shortcut.iconIndex, 2);
    // The unregistered control is kept, and so are the fetched setups.
    ASSERT_NE(engine.GetKeptPaths(), nullptr);
    EXPECT_EQ(engine.GetKeptPaths()->keptFiles.count(target), 1u);
    EXPECT_EQ(ReadBytes(m_appDir / "Setups" / "Driver.msi"), "driver package");
    EXPECT_EQ(ReadBytes(m_appDir / "Setups" / "Ctl.ocx"), control);

    // regsvr32 now works; the cached control is not fetched again.
    InstallStandIn("regsvr32.exe", Regsvr32Script(clsid));
    m_server.ClearLog();
    RecordingReport second;
    EXPECT_EQ(Run(second), UpdateResult::Updated);
    EXPECT_TRUE(second.Problems().empty());
    EXPECT_EQ(second.restartNames, (std::vector<CString>{L"New.exe"}));
    EXPECT_EQ(Downloads(), (std::vector<std::string>{Md5(config)}));
    EXPECT_THAT(second.Steps(), Not(Contains(CString(L"IsPermanentDirectory"))));
    EXPECT_THAT(second.Steps(),
                Not(Contains(CString(L"UpdateExecutableLocation \u2014 Desktop links updated"))));
    EXPECT_EQ(RunsOf(msiexec).size(), 1u);
    EXPECT_EQ(RunsOf(regsvr32).size(), 2u);
    EXPECT_FALSE(fs::exists(m_appDir / "Setups"));
}

} // namespace
} // namespace velk::test
