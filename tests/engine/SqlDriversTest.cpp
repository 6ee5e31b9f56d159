// Database driver setups: the registry check of each configured driver, and
// msiexec (a stand-in in the test machine's system folder) for the missing.
#include "client/CMAJWeb.h"
#include "config/CVelkUpdateConfig.h"
#include "tests/engine/MachineFixture.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace velk::test {
namespace {

// The registry path, under HKEY_LOCAL_MACHINE, that version reports carry in their data. The
// registry files written below place it under WOW6432Node, and a key written at this path without
// that node reads as missing.
constexpr const char* kKey = "SOFTWARE\\Microsoft\\Microsoft SQL Driver\\CurrentVersion";

// One driver item "D.msi" of the running bitness, named "SQL Driver".
std::string Driver(const std::string& version, const std::string& arguments = "",
                   const std::string& key = "D.msi", const std::string& source = "driver.msi")
{
    // The element text is the key that names the local setup file, and Source names what is looked
    // up on the server. Callers vary both so that two drivers can be told apart in lookups and in
    // runs.
    return "<File Name=\"SQL Driver\" Source=\"" + source + "\" Version=\"" + version +
           "\" Arguments=\"" + arguments + "\" IsWin64=\"true\">" + key + "</File>";
}

// `more` goes before ODBCDrivers, as the AppId element does in
// MissingDriverIsInstalledWithMsiexec.
std::string Config(const std::string& drivers, const std::string& more = "")
{
    return "<VelkUpdate><UpdaterFile>VelkUpdater</UpdaterFile>" + more + "<ODBCDrivers>" +
           drivers + "</ODBCDrivers></VelkUpdate>";
}

class SqlDriversTest : public MachineFixture {
protected:
    // Each call replaces the engine's configuration, so a loop can reconfigure it between cases.
    void Configure(const std::string& xml)
    {
        m_engine.SetConfig(std::make_unique<CVelkUpdateConfig>(xml, true));
    }

    int UpdateDrivers()
    {
        // A new client is built for each update and reports into the same m_report as the engine,
        // so its failures show up among the records.
        CMAJWeb web(m_params.userName, m_params.password, m_params.software, &m_report);
        return m_engine.UpdateSqlDrivers(web, true);
    }

    // The kinds and statuses of the records that are not steps.
    std::vector<std::pair<ReportKind, DWORD>> Problems() const
    {
        std::vector<std::pair<ReportKind, DWORD>> problems;
        // Keeps only kind and lastError, in report order, so expected problems can be written as
        // plain pairs.
        for (const ReceivedRecord& r : m_report.Problems())
            problems.emplace_back(r.kind, r.lastError);
        return problems;
    }

    // m_report is declared before m_engine and so is constructed first; the engine keeps its
    // address from construction on.
    RecordingReport m_report;
    CSoftwareUpdater m_engine{&m_params, &m_report};
};

// With no configuration, with no ODBCDrivers element, or with only a driver whose IsWin64 is
// false, the update is UpToDate. It reads no registry, sends no request and runs no msiexec.
TEST_F(SqlDriversTest, NoConfiguredDriverTouchesNothing)
{
    // A registry that cannot be read: any access would be reported.
    WriteBytes(m_registryFile, "not a registry");
    fs::path msiexec = InstallStandIn("msiexec.exe", MsiexecScript(""));
    // The null entry comes first, so the engine is asked before any configuration has been set;
    // the later entries then reconfigure it.
    for (const char* xml :
         {static_cast<const char*>(nullptr), "<VelkUpdate><UpdaterFile>U</UpdaterFile></VelkUpdate>",
          "<VelkUpdate><UpdaterFile>U</UpdaterFile><ODBCDrivers><File Name=\"SQL Driver\" "
          "Source=\"d.msi\" IsWin64=\"false\">D.msi</File></ODBCDrivers></VelkUpdate>"}) {
        SCOPED_TRACE(xml ? xml : "no configuration");
        if (xml)
            Configure(xml);
        EXPECT_EQ(UpdateDrivers(), UpdateResult::UpToDate);
    }
    EXPECT_TRUE(m_report.records.empty());
    EXPECT_TRUE(m_server.Requests().empty());
    EXPECT_TRUE(RunsOf(msiexec).empty());
}

// GetMicrosoftProductVersion reads the Version string under the WOW6432Node view of the product's
// CurrentVersion key. Each case gives whether a version is found, what the output holds, and the
// single report on failure. The 19-digit value is read, but 20 digits give ERROR_MORE_DATA, so the
// read is bounded between those lengths.
TEST_F(SqlDriversTest, VersionIsReadWithTheChecksOfAStringValue)
{
    // Each case appends its value lines after this key header.
    const std::string key = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Microsoft SQL "
                            "Driver\\CurrentVersion]\r\n";
    struct Case {
        std::string registry;
        bool found;
        const wchar_t* version;
        ReportKind kind = ReportKind::GeneralError; // of the one report when not found
        DWORD status = 0;
    } const cases[] = {
        {key + "\"Version\"=\"11.0.7001\"\r\n", true, L"11.0.7001"},
        {key + "\"Version\"=hex(2):25,00,56,00,25,00,00,00\r\n", true, L"%V%"}, // not expanded
        {key + "\"Version\"=\"\"\r\n", true, L""},
        {key + "\"Version\"=hex(1):\r\n", true, L""},                         // 0 bytes
        {key + "\"Version\"=\"1234567890123456789\"\r\n", true, L"1234567890123456789"},
        {key + "\"Version\"=\"12345678901234567890\"\r\n", false, L"", ReportKind::RegistryQueryError,
         ERROR_MORE_DATA},
        {key + "\"Version\"=dword:0000000b\r\n", false, L"", ReportKind::RegistryQueryError,
         ERROR_INVALID_DATA},
        {key + "\"Version\"=hex(1):31,00\r\n", false, L"", ReportKind::RegistryQueryError,
         ERROR_INVALID_DATA}, // no final NUL
        {key + "\"Version\"=hex(1):31,00,00\r\n", false, L"", ReportKind::RegistryQueryError,
         ERROR_INVALID_DATA}, // odd count
        {key + "\"Other\"=\"1\"\r\n", false, L"", ReportKind::RegistryQueryError,
         ERROR_FILE_NOT_FOUND},
        {"", false, L"", ReportKind::RegistryOpenError, ERROR_FILE_NOT_FOUND},
        // Only the 32-bit view is read.
        {"[HKEY_LOCAL_MACHINE\\" + std::string(kKey) + "]\r\n\"Version\"=\"11.0\"\r\n", false, L"",
         ReportKind::RegistryOpenError, ERROR_FILE_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.registry);
        WriteRegistry(c.registry);
        m_report.records.clear();
        // The output starts as "poison" so the test can see that a failure empties it rather than
        // leaving it as it was.
        CString version(L"poison");
        EXPECT_EQ(m_engine.GetMicrosoftProductVersion(L"Microsoft SQL Driver", version), c.found);
        EXPECT_EQ(version, c.version);
        if (c.found) {
            EXPECT_TRUE(m_report.records.empty());
            continue;
        }
        ASSERT_EQ(m_report.records.size(), 1u);
        const ReceivedRecord& record = m_report.records[0];
        EXPECT_EQ(record.kind, c.kind);
        EXPECT_EQ(record.lastError, c.status);
        // The report data carries the path without WOW6432Node: kKey for an open error, and kKey
        // plus "\Version" for a query error.
        CString data(kKey);
        if (c.kind == ReportKind::RegistryQueryError)
            data += L"\\Version";
        EXPECT_EQ(record.data, data);
        EXPECT_FALSE(record.hasTag);
    }

    // A registry that cannot be read is reported with its status.
    WriteBytes(m_registryFile, "REGEDIT4\r\n");
    m_report.records.clear();
    CString version;
    EXPECT_FALSE(m_engine.GetMicrosoftProductVersion(L"Microsoft SQL Driver", version));
    ASSERT_EQ(m_report.records.size(), 1u);
    EXPECT_EQ(m_report.records[0].kind, ReportKind::RegistryOpenError);
    EXPECT_EQ(m_report.records[0].lastError, ERROR_BADDB);
}

// IsSqlDriverInstalled compares the configured Version with the registry's 11.0. Lower or equal
// versions, an empty one and "11,0" pass, while "11.0.0" fails, so extra parts rank higher. The
// comparison itself writes no record.
TEST_F(SqlDriversTest, InstalledWhenTheRegistryVersionIsNewEnough)
{
    WriteRegistry(DriverVersionSection("SQL Driver", "11.0"));
    struct Case {
        const wchar_t* wanted;
        bool installed;
    } const cases[] = {
        {L"11.0", true}, {L"10.9", true},   {L"11,0", true}, {L"", true},
        {L"11.0.0", false}, // 11.0 ranks below 11.0.0
        {L"11.1", false},   {L"12", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(CString(c.wanted)));
        OdbcDriverRecord record;
        record.Name = L"SQL Driver";
        record.Version = c.wanted;
        EXPECT_EQ(m_engine.IsSqlDriverInstalled(record), c.installed);
    }
    EXPECT_TRUE(m_report.records.empty());
}

// An installed 11.0.7001 satisfies a configured 11.0, so nothing is downloaded and msiexec does
// not run.
TEST_F(SqlDriversTest, InstalledDriverRunsNoSetup)
{
    fs::path msiexec = InstallStandIn("msiexec.exe", MsiexecScript(""));
    m_server.PublishExtra("driver.msi", "package");
    WriteRegistry(DriverVersionSection("SQL Driver", "11.0.7001"));
    Configure(Config(Driver("11.0")));
    EXPECT_EQ(UpdateDrivers(), UpdateResult::UpToDate);
    EXPECT_TRUE(m_server.Requests().empty());
    EXPECT_TRUE(RunsOf(msiexec).empty());
    EXPECT_TRUE(m_report.records.empty());
}

// A missing driver is downloaded to Setups\D.msi under the application folder, and msiexec runs
// with "/i" and that path. In the first case the AppId becomes an upper-case APPGUID argument
// placed before the configured arguments, each of which is passed separately.
TEST_F(SqlDriversTest, MissingDriverIsInstalledWithMsiexec)
{
    const std::string setup = CStringToUtf8(m_params.applicationFolder + L"\\Setups\\D.msi");
    struct Case {
        std::string appId;     // the AppId element, or none
        std::string arguments; // the Arguments attribute
        std::vector<std::string> expected;
    } const cases[] = {
        {"<AppId>{01234567-89ab-cdef-0123-456789abcdef}</AppId>", "ALLUSERS=1 /qn",
         {"/i", setup, "APPGUID={01234567-89AB-CDEF-0123-456789ABCDEF}", "ALLUSERS=1", "/qn"}},
        {"", "", {"/i", setup}},
        {"<AppId>{00000000-0000-0000-0000-000000000000}</AppId>", "/qn", {"/i", setup, "/qn"}},
    };
    m_server.PublishExtra("driver.msi", "package");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appId + " " + c.arguments);
        // Each case starts with an empty registry and no Setups folder, so the check, the download
        // and the setup all happen again.
        WriteRegistry("");
        fs::remove_all(m_appDir / "Setups");
        // The setup installs the driver, and fails all the same.
        fs::path msiexec =
            InstallStandIn("msiexec.exe", MsiexecScript(DriverVersionSection("SQL Driver", "11.0"), 3));
        fs::remove(msiexec.string() + ".txt");
        m_report.records.clear();
        m_server.ClearLog();
        Configure(Config(Driver("11.0", c.arguments), c.appId));

        // The result is Updated although msiexec fails, because the driver it wrote is found by
        // the check after the run.
        EXPECT_EQ(UpdateDrivers(), UpdateResult::Updated);
        std::vector<StandInRun> runs = RunsOf(msiexec);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].arguments, c.expected);
        // The setup runs with the application folder as its working directory.
        EXPECT_EQ(fs::path(runs[0].values["cwd"]), m_appDir);
        EXPECT_EQ(NameLookups(), (std::vector<std::string>{"driver.msi"}));
        EXPECT_EQ(ReadBytes(m_appDir / "Setups" / "D.msi"), "package");
        // The driver was missing before the setup, and only then.
        EXPECT_EQ(Problems(), (std::vector<std::pair<ReportKind, DWORD>>{
                                  {ReportKind::RegistryOpenError, ERROR_FILE_NOT_FOUND}}));
    }
}

// After a setup that leaves the driver unusable, the result is ExternalSetupFailed. A second
// missing record follows only when no key was written: the case that installs 10.0 has the key,
// and a version that is too low adds no record.
TEST_F(SqlDriversTest, SetupThatLeavesTheDriverMissingFails)
{
    using Problem = std::pair<ReportKind, DWORD>;
    const Problem missing{ReportKind::RegistryOpenError, ERROR_FILE_NOT_FOUND};
    struct Case {
        const char* title;
        std::string installed; // what msiexec writes; null script: no msiexec at all
        bool msiexec;
        std::vector<Problem> problems;
    } const cases[] = {
        {"installs nothing", "", true, {missing, missing}},
        {"installs an older version", DriverVersionSection("SQL Driver", "10.0"), true, {missing}},
        {"cannot be started", "", false,
         {missing, {ReportKind::ExternalSetupError, ERROR_FILE_NOT_FOUND}, missing}},
    };
    m_server.PublishExtra("driver.msi", "package");
    // Configured once; every case wants the same 11.0 driver.
    Configure(Config(Driver("11.0")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        WriteRegistry("");
        // msiexec is removed each time and put back only when the case has one, so the case that
        // cannot start it finds none.
        fs::remove(m_systemFolder / "msiexec.exe");
        if (c.msiexec)
            InstallStandIn("msiexec.exe", MsiexecScript(c.installed));
        m_report.records.clear();
        EXPECT_EQ(UpdateDrivers(), UpdateResult::ExternalSetupFailed);
        EXPECT_EQ(Problems(), c.problems);
    }
    // The records are those of the last case, whose second problem, the start failure, names
    // msiexec in its data.
    EXPECT_EQ(m_report.Problems()[1].data, L"msiexec");
}

// Two drivers are configured with different outcomes, and the overall result is the largest of
// theirs, InvalidConfiguration.
TEST_F(SqlDriversTest, ResultsOfSeveralDriversMergeByTheLargest)
{
    fs::path msiexec = InstallStandIn("msiexec.exe", MsiexecScript(""));
    m_server.PublishExtra("a.msi", "package a");
    // "B.msi" names a package the server does not have (6); "A.msi" runs and
    // leaves its driver missing (2), though it comes first.
    Configure(Config(Driver("11.0", "", "B.msi", "b.msi") + Driver("11.0", "", "A.msi", "a.msi")));
    EXPECT_EQ(UpdateDrivers(), UpdateResult::InvalidConfiguration);
    // a.msi is looked up before b.msi, although the B.msi driver is configured first.
    EXPECT_EQ(NameLookups(), (std::vector<std::string>{"a.msi", "b.msi"}));
    ASSERT_EQ(RunsOf(msiexec).size(), 1u);
    // Only A's setup ran, and its second argument is the downloaded path after "/i".
    EXPECT_EQ(RunsOf(msiexec)[0].arguments[1],
              CStringToUtf8(m_params.applicationFolder + L"\\Setups\\A.msi"));
}

} // namespace
} // namespace velk::test
