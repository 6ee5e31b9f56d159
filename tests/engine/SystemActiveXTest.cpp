// System ActiveX controls: the acceptance of the registered copy, and the
// copy into the system folder with its registration by regsvr32 (a stand-in
// in the test machine's system folder).
#include "engine/SystemActiveX.h"

#include "client/CMAJWeb.h"
#include "config/CVelkUpdateConfig.h"
#include "tests/common/PeFixtures.h"
#include "tests/engine/MachineFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace fs = std::filesystem;

namespace velk::test {
namespace {

constexpr const char* kClsid = "{0A1B2C3D-0000-4000-8000-00000000AC01}";

// One control item: fetched as `source`, at least `version`.
std::string Control(const std::string& key, const std::string& version,
                    const std::string& source = "ctl.ocx", const std::string& clsid = kClsid)
{
    return "<File ClsId=\"" + clsid + "\" Source=\"" + source + "\" Version=\"" + version + "\">" +
           key + "</File>";
}

std::string Config(const std::string& controls)
{
    return "<VelkUpdate><UpdaterFile>VelkUpdater</UpdaterFile><SystemActiveX>" + controls +
           "</SystemActiveX></VelkUpdate>";
}

// The same section in the 64-bit view.
std::string In64BitView(std::string section)
{
    return section.erase(section.find("WOW6432Node\\"), 12);
}

class SystemActiveXTest : public MachineFixture {
protected:
    void Configure(const std::string& xml)
    {
        m_engine.SetConfig(std::make_unique<CVelkUpdateConfig>(xml, true));
    }

    int UpdateControls(bool update, bool is64BitOs = true)
    {
        CMAJWeb web(m_params.userName, m_params.password, m_params.software, &m_report);
        return m_engine.UpdateSystemActiveXFiles(web, is64BitOs, update);
    }

    // The server path now registered for kClsid; "" when none.
    CString Registered()
    {
        CString path;
        m_engine.GetActiveXServerPath(CString(kClsid), path);
        return path;
    }

    RecordingReport m_report;
    CSoftwareUpdater m_engine{&m_params, &m_report};
};

TEST_F(SystemActiveXTest, NoConfiguredControlTouchesNothing)
{
    WriteBytes(m_registryFile, "not a registry");
    for (bool update : {false, true}) {
        SCOPED_TRACE(update);
        EXPECT_EQ(UpdateControls(update), UpdateResult::UpToDate);
        Configure("<VelkUpdate><UpdaterFile>U</UpdaterFile><SystemActiveX/></VelkUpdate>");
        EXPECT_EQ(UpdateControls(update), UpdateResult::UpToDate);
        m_engine.SetConfig(nullptr);
    }
    EXPECT_TRUE(m_report.records.empty());
    EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(SystemActiveXTest, RegisteredCopyIsAcceptedOnlyWhenRecentAndOutsideAnyProduct)
{
    const std::string ocx = PeFixture("version-1.4.9.0.ocx");
    WriteBytes(m_machine / "Shared" / "Ctl.ocx", ocx);
    WriteBytes(m_appDir / "Ctl.ocx", ocx);
    WriteBytes(m_machine / "Programs" / "VELK" / "Ctl.ocx", ocx);
    WriteBytes(m_machine / "Product" / "Ctl.ocx", ocx);
    WriteBytes(m_machine / "Product" / "Velk.exe", "product");
    WriteBytes(m_machine / "ProductV3" / "Ctl.ocx", ocx);
    WriteBytes(m_machine / "ProductV3" / "VelkV3.exe", "product");
    WriteBytes(m_systemFolder / "Ctl.ocx", ocx);
    const std::string shared = CStringToUtf8(WindowsPath(m_machine / "Shared" / "Ctl.ocx"));

    struct Case {
        const char* title;
        std::string registry;
        const char* version;
        int result; // in check mode
    } const cases[] = {
        {"outside, recent enough", ServerSection(kClsid, shared), "1.4", 0},
        {"outside, the same version", ServerSection(kClsid, shared), "1.4.9.0", 0},
        {"outside, too old", ServerSection(kClsid, shared), "1.5", 1},
        {"not registered", "", "1.4", 1},
        {"registered file missing",
         ServerSection(kClsid, CStringToUtf8(WindowsPath(m_machine / "Gone" / "Ctl.ocx"))), "1.4",
         1},
        {"the application's own copy",
         ServerSection(kClsid, CStringToUtf8(m_params.applicationFolder) + "\\CTL.OCX"), "1.4", 1},
        {"a folder named Velk",
         ServerSection(kClsid,
                       CStringToUtf8(WindowsPath(m_machine / "Programs" / "velk" / "Ctl.ocx"))),
         "1.4", 1},
        {"a folder holding Velk.exe",
         ServerSection(kClsid, CStringToUtf8(WindowsPath(m_machine / "Product" / "Ctl.ocx"))),
         "1.4", 1},
        {"a folder holding VelkV3.exe",
         ServerSection(kClsid, CStringToUtf8(WindowsPath(m_machine / "ProductV3" / "Ctl.ocx"))),
         "1.4", 1},
        {"no folder in the path", ServerSection(kClsid, "Ctl.ocx"), "1.4", 1},
        // Read unexpanded: no file has that name.
        {"an environment variable",
         "[HKEY_CLASSES_ROOT\\WOW6432Node\\CLSID\\" + std::string(kClsid) +
             "\\InprocServer32]\r\n@=hex(2):25,00,53,00,79,00,73,00,74,00,65,00,6d,00,52,00,6f,00,"
             "6f,00,74,00,25,00,5c,00,53,00,79,00,73,00,57,00,4f,00,57,00,36,00,34,00,5c,00,43,00,"
             "74,00,6c,00,2e,00,6f,00,63,00,78,00,00,00\r\n",
         "1.4", 1},
        // The 64-bit view is not read.
        {"registered in the 64-bit view only", In64BitView(ServerSection(kClsid, shared)), "1.4",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        WriteRegistry(c.registry);
        Configure(Config(Control("Ctl.ocx", c.version)));
        EXPECT_EQ(UpdateControls(false), c.result);
        if (c.result == 0) {
            EXPECT_EQ(UpdateControls(true), 0);
        }
    }
    // Neither mode fetched, copied or registered anything.
    EXPECT_TRUE(m_server.Requests().empty());
    EXPECT_TRUE(m_report.records.empty());
    EXPECT_EQ(ReadBytes(m_systemFolder / "Ctl.ocx"), ocx);
}

TEST_F(SystemActiveXTest, ReportManVersionsBeginningWith10RankFirst)
{
    struct Normalized {
        const wchar_t* version;
        const wchar_t* normalized;
    } const normalized[] = {
        {L"1.0.2.0", L"2.1.0.2.0"}, {L"4.0.0.0", L"1.4.0.0.0"}, {L"1.0", L"2.1.0"},
        {L"1.05", L"2.1.05"},       {L"1.", L"1.1."},           {L"1", L"1.1"},
        {L"", L"1."},
    };
    for (const Normalized& c : normalized) {
        SCOPED_TRACE(::testing::PrintToString(CString(c.version)));
        EXPECT_EQ(NormalizeReportManVersion(c.version), c.normalized);
    }

    // A control of version 1.4.9.0 under several names.
    const std::string ocx = PeFixture("version-1.4.9.0.ocx");
    for (const char* name : {"ReportMan.ocx", "reportman.OCX", "Other.ocx"})
        WriteBytes(m_machine / "Controls" / name, ocx);
    WriteBytes(m_machine / "Controls" / "Plain.dll", PeFixture("garbage.dll"));
    const CString folder = WindowsPath(m_machine / "Controls");
    struct Case {
        CString path;
        const wchar_t* wanted;
        bool upToDate;
    } const cases[] = {
        {folder + L"\\ReportMan.ocx", L"1.4.9.0", true},
        {folder + L"\\ReportMan.ocx", L"1.0", false}, // 1.1.4.9.0 < 2.1.0
        {folder + L"\\reportman.OCX", L"1.0", false},
        {folder + L"\\Other.ocx", L"1.0", true},
        {folder + L"\\Other.ocx", L"1.4.10", false},
        {folder + L"\\Plain.dll", L"", false}, // no version resource
        {folder + L"\\Missing.ocx", L"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.path) + " " + CStringToUtf8(c.wanted));
        SystemActiveXInfo info;
        info.Version = c.wanted;
        EXPECT_EQ(CSoftwareUpdater::IsActiveXUpToDate(info, c.path), c.upToDate);
    }
}

TEST_F(SystemActiveXTest, UpdateCopiesIntoTheSystemFolderOfTheBitnessAndRegisters)
{
    const std::string newer = PeFixture("version-2.0.0.0.dll");
    m_server.PublishExtra("ctl.ocx", newer);
    struct Case {
        bool is64BitOs;
        const char* folder;   // as created
        const wchar_t* named; // as the engine names it
        const char* key;
    } const cases[] = {
        {true, "SysWOW64", L"SysWoW64", "Ctl.ocx"},
        // A name with a blank reaches regsvr32 as one file.
        {false, "System32", L"System32", "My Control.ocx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        WriteRegistry("");
        fs::path folder = m_windows / c.folder;
        fs::path regsvr32 = folder / "regsvr32.exe";
        WriteBytes(regsvr32, Regsvr32Script(kClsid));
        // An older copy that is read-only is replaced.
        WriteBytes(folder / c.key, PeFixture("version-1.4.9.0.ocx"));
        MakeReadOnly(folder / c.key);
        Configure(Config(Control(c.key, "2.0")));

        EXPECT_EQ(UpdateControls(true, c.is64BitOs), UpdateResult::Updated);
        const CString target = WindowsPath(m_windows) + L"\\" + c.named + L"\\" + CString(c.key);
        EXPECT_EQ(ReadBytes(folder / c.key), newer);
        EXPECT_EQ(ReadBytes(m_appDir / "Setups" / c.key), newer);
        std::vector<StandInRun> runs = RunsOf(regsvr32);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_EQ(runs[0].arguments, (std::vector<std::string>{"/s", CStringToUtf8(target)}));
        EXPECT_EQ(Registered(), target);
        EXPECT_TRUE(m_report.records.empty());
    }
}

// A control whose registration did not take effect, or whose copy is too
// old, is not reported as updated.
TEST_F(SystemActiveXTest, ControlThatIsNotRegisteredAfterwardsIsARegistryError)
{
    struct Case {
        const char* title;
        std::string source;   // the fetched file
        bool regsvr32;        // installed
        bool registers;       // it writes the registration
        std::vector<ReportKind> problems;
    } const cases[] = {
        {"regsvr32 fails silently", PeFixture("version-2.0.0.0.dll"), true, false,
         {ReportKind::ActiveXRegisterError}},
        {"regsvr32 cannot start", PeFixture("version-2.0.0.0.dll"), false, false,
         {ReportKind::ExternalSetupError, ReportKind::ActiveXRegisterError}},
        {"the copy is too old", PeFixture("version-1.4.9.0.ocx"), true, true,
         {ReportKind::ActiveXRegisterError}},
    };
    Configure(Config(Control("Ctl.ocx", "2.0")));
    const CString target = WindowsPath(m_systemFolder.parent_path()) + L"\\SysWoW64\\Ctl.ocx";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        WriteRegistry("");
        m_server.PublishExtra("ctl.ocx", c.source);
        fs::remove(m_systemFolder / "regsvr32.exe");
        if (c.regsvr32)
            InstallStandIn("regsvr32.exe", Regsvr32Script(kClsid, c.registers));
        m_report.records.clear();

        EXPECT_EQ(UpdateControls(true), UpdateResult::RegistryError);
        std::vector<ReceivedRecord> problems = m_report.Problems();
        ASSERT_EQ(problems.size(), c.problems.size());
        for (std::size_t i = 0; i < problems.size(); ++i)
            EXPECT_EQ(problems[i].kind, c.problems[i]);
        EXPECT_EQ(problems.back().data, target);
        EXPECT_EQ(problems.back().lastError, 0u);
        EXPECT_EQ(ReadBytes(m_systemFolder / "Ctl.ocx"), c.source);
    }
}

TEST_F(SystemActiveXTest, CopyThatFailsIsAFileUpdateError)
{
    m_server.PublishExtra("ctl.ocx", PeFixture("version-2.0.0.0.dll"));
    InstallStandIn("regsvr32.exe", Regsvr32Script(kClsid));
    Configure(Config(Control("Ctl.ocx", "2.0")));
    const CString target = WindowsPath(m_windows) + L"\\SysWoW64\\Ctl.ocx";
    const std::string longRoot = "/" + std::string(300, 'w');
    struct Case {
        const char* title;
        std::function<void()> arrange;
        const char* systemRoot; // null: the machine's
        DWORD error;
        CString data;
    } const cases[] = {
        {"the target is a folder", [&] { fs::create_directories(m_systemFolder / "Ctl.ocx"); }, nullptr,
         ERROR_ACCESS_DENIED, target},
        {"no system folder", [&] { fs::remove_all(m_systemFolder); }, nullptr, ERROR_PATH_NOT_FOUND,
         target},
        {"%systemroot% longer than a path", [] {}, longRoot.c_str(), ERROR_INSUFFICIENT_BUFFER,
         L"%systemroot%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        c.arrange();
        ScopedEnv root("SystemRoot", c.systemRoot ? c.systemRoot : m_windows.string().c_str());
        m_report.records.clear();
        EXPECT_EQ(UpdateControls(true), UpdateResult::FileUpdateError);
        std::vector<ReceivedRecord> problems = m_report.Problems();
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].kind, ReportKind::ActiveXCopyError);
        EXPECT_EQ(problems[0].lastError, c.error);
        EXPECT_EQ(problems[0].data, c.data);
    }
    EXPECT_TRUE(RunsOf(m_systemFolder / "regsvr32.exe").empty());
}

// A receiver whose log fails once, on the first record of one kind, as a
// log that cannot be written throws out of Report.
class FailingOnceReport final : public Solmere::Utilities::IReportProgress {
public:
    explicit FailingOnceReport(ReportKind failOn) : m_failOn(failOn) {}

    void RunBatchFile(const CString& path, bool elevate) override { inner.RunBatchFile(path, elevate); }
    void Report(const ReportRecord& record) override
    {
        inner.Report(record);
        if (record.kind == m_failOn && !m_failed) {
            m_failed = true;
            throw std::runtime_error("the log cannot be written");
        }
    }
    void UpdateFinished(int result, const CString& name) override { inner.UpdateFinished(result, name); }
    void Progress(std::int64_t done, std::int64_t total) override
    {
        inner.Progress(done, total);
    }

    RecordingReport inner;

private:
    ReportKind m_failOn;
    bool m_failed = false;
};

TEST_F(SystemActiveXTest, ExceptionInOneControlIsReportedAndTheWalkGoesOn)
{
    // "A.ocx" has a registration that is no string: its report throws.
    // "B.ocx" is not registered, and the server has no file for it.
    WriteRegistry("[HKEY_CLASSES_ROOT\\WOW6432Node\\CLSID\\{A}\\InprocServer32]\r\n@=dword:1\r\n");
    const std::string xml =
        Config(Control("A.ocx", "1.0", "a.ocx", "{A}") + Control("B.ocx", "1.0", "b.ocx", "{B}"));
    struct Case {
        bool update;
        ReportKind kind;
        int result; // B's alone
    } const cases[] = {
        {false, ReportKind::ActiveXCheckError, UpdateResult::Updated},
        {true, ReportKind::ActiveXUpdateError, UpdateResult::InvalidConfiguration},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.update);
        FailingOnceReport failing(ReportKind::RegistryQueryError);
        CSoftwareUpdater walker(&m_params, &failing);
        walker.SetConfig(std::make_unique<CVelkUpdateConfig>(xml, true));
        CMAJWeb web(m_params.userName, m_params.password, m_params.software, &failing);
        EXPECT_EQ(walker.UpdateSystemActiveXFiles(web, true, c.update), c.result);

        std::vector<ReceivedRecord> problems = failing.inner.Problems();
        ASSERT_GE(problems.size(), 2u);
        EXPECT_EQ(problems[0].kind, ReportKind::RegistryQueryError);
        EXPECT_EQ(problems[1].kind, c.kind);
        EXPECT_EQ(problems[1].data, L"A.ocx");
        EXPECT_TRUE(problems[1].hasError);
        EXPECT_FALSE(problems[1].hasTag);
        ASSERT_EQ(failing.inner.errorTexts.size(), 1u);
        EXPECT_EQ(failing.inner.errorTexts[0], L"the log cannot be written");
    }
}

} // namespace
} // namespace velk::test
