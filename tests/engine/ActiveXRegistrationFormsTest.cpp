// A control's registration written as REG_SZ or as REG_EXPAND_SZ, in a
// system folder with or without blanks: the check after regsvr32 judges the
// file that the registry names, its variables expanded.
#include "client/CMAJWeb.h"
#include "config/CVelkUpdateConfig.h"
#include "tests/common/PeFixtures.h"
#include "tests/engine/MachineFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace velk::test {
namespace {

// The key that both the configuration and the registry sections use, so that the check after
// regsvr32 finds the server written for it.
constexpr const char* kClsid = "{0A1B2C3D-0000-4000-8000-00000000AC02}";

// The .reg section that registers `server` for kClsid in the 32-bit view,
// as REG_EXPAND_SZ (hex(2): its UTF-16LE bytes and the NUL).
std::string ExpandServerSection(const std::string& server)
{
    // Each character becomes "xx,00,": its byte, then a zero high byte. For example, "A" and its
    // NUL give "41,00,00,00". This holds only for ASCII, since each char becomes one UTF-16 unit.
    std::string bytes;
    for (char c : server + '\0') {
        char pair[8];
        std::snprintf(pair, sizeof pair, "%02x,00,", static_cast<unsigned char>(c));
        bytes += pair;
    }
    // pop_back drops the comma after the final pair.
    bytes.pop_back();
    return "[HKEY_CLASSES_ROOT\\WOW6432Node\\CLSID\\" + std::string(kClsid) +
           "\\InprocServer32]\r\n@=hex(2):" + bytes + "\r\n";
}

// regsvr32: "/s FILE" writes `section` into the registry, whatever FILE is.
std::string Regsvr32Writing(const std::string& section)
{
    // The script exits 3 unless its first argument is "/s". Otherwise it appends a blank line and
    // the section to the file named by VELK_REGISTRY_FILE, then exits 0. The quoted delimiter
    // keeps the shell from expanding the section.
    return RecordingPrologue() + "[ \"$1\" = /s ] || exit 3\n"
           "cat >> \"$VELK_REGISTRY_FILE\" <<'REG'\n\r\n" + section + "REG\nexit 0\n";
}

class ActiveXRegistrationFormsTest : public MachineFixture {
protected:
    // Updates the one control Ctl.ocx, with SystemRoot given as systemRoot, and returns what
    // UpdateSystemActiveXFiles returns. The configuration is read for a 64-bit system, so regsvr32
    // is expected in SysWOW64.
    int UpdateControl(const CString& systemRoot)
    {
        const std::string root = CStringToUtf8(systemRoot);
        ScopedEnv env("SystemRoot", root.c_str());
        CSoftwareUpdater engine(&m_params, &m_report);
        engine.SetConfig(std::make_unique<CVelkUpdateConfig>(
            "<VelkUpdate><UpdaterFile>VelkUpdater</UpdaterFile><SystemActiveX><File ClsId=\"" +
                std::string(kClsid) + "\" Source=\"ctl.ocx\" Version=\"2.0\">Ctl.ocx</File>"
                "</SystemActiveX></VelkUpdate>",
            true));
        CMAJWeb web(m_params.userName, m_params.password, m_params.software, &m_report);
        return engine.UpdateSystemActiveXFiles(web, true, true);
    }

    std::vector<ReportKind> ProblemKinds() const
    {
        std::vector<ReportKind> kinds;
        for (const auto& r : m_report.Problems())
            kinds.push_back(r.kind);
        return kinds;
    }

    RecordingReport m_report;
};

TEST_F(ActiveXRegistrationFormsTest, RegistrationAsTextOrExpandableTextIsJudgedOnItsFile)
{
    m_server.PublishExtra("ctl.ocx", PeFixture("version-2.0.0.0.dll"));
    // "Win dows" puts a blank in the path, which must still reach regsvr32 as a single argument.
    for (const char* windowsName : {"Windows", "Win dows"}) {
        const fs::path root = m_machine / windowsName;
        fs::create_directories(root / "SysWOW64");
        const CString target = WindowsPath(root) + L"\\SysWoW64\\Ctl.ocx";
        const struct {
            const char* title;
            std::string section;
        } cases[] = {
            {"REG_SZ", ServerSection(kClsid, CStringToUtf8(target))},
            {"REG_EXPAND_SZ", ExpandServerSection("%SystemRoot%\\SysWoW64\\Ctl.ocx")},
            {"REG_EXPAND_SZ, variable in other letters", ExpandServerSection("%systemroot%\\SysWOW64\\ctl.OCX")},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << windowsName << ", " << c.title);
            // Each case starts with an empty registry, its own regsvr32 script and a cleared
            // report, so nothing from an earlier case carries over.
            WriteRegistry("");
            WriteBytes(root / "SysWOW64" / "regsvr32.exe", Regsvr32Writing(c.section));
            fs::permissions(root / "SysWOW64" / "regsvr32.exe", fs::perms::owner_all);
            m_report.records.clear();

            EXPECT_EQ(UpdateControl(WindowsPath(root)), UpdateResult::Updated);
            EXPECT_TRUE(m_report.Problems().empty());
            std::vector<StandInRun> runs = RunsOf(root / "SysWOW64" / "regsvr32.exe");
            ASSERT_FALSE(runs.empty());
            // The last run received "/s" and the full path as two arguments, with the blank kept
            // inside the path.
            EXPECT_EQ(runs.back().arguments, (std::vector<std::string>{"/s", CStringToUtf8(target)}));
        }
    }
}

TEST_F(ActiveXRegistrationFormsTest, ExpandedFileThatIsMissingOrTheApplicationsOwnIsARegistryError)
{
    m_server.PublishExtra("ctl.ocx", PeFixture("version-2.0.0.0.dll"));
    // The application's own copy, recent enough: it must not count.
    WriteBytes(m_appDir / "Ctl.ocx", PeFixture("version-2.0.0.0.dll"));
    const std::string app = CStringToUtf8(m_params.applicationFolder);
    // This lets an expandable registration point at the application's own Ctl.ocx.
    ScopedEnv env("VELK_TEST_APP_FOLDER", app.c_str());
    const struct {
        const char* title;
        std::string section;
    } cases[] = {
        {"an unknown variable", ExpandServerSection("%VELK_NO_SUCH_ROOT%\\SysWoW64\\Ctl.ocx")},
        {"the application folder", ExpandServerSection("%VELK_TEST_APP_FOLDER%\\Ctl.ocx")},
        {"text that names a variable", ServerSection(kClsid, "%SystemRoot%\\SysWoW64\\Ctl.ocx")},
    };
    // Each case must fail. An unknown variable stays unexpanded and names no file. The application
    // folder's copy does not count. A plain REG_SZ that names %SystemRoot% is not expanded.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        WriteRegistry("");
        InstallStandIn("regsvr32.exe", Regsvr32Writing(c.section));
        m_report.records.clear();
        EXPECT_EQ(UpdateControl(WindowsPath(m_windows)), UpdateResult::RegistryError);
        // Each case gives exactly one problem, of kind ActiveXRegisterError.
        EXPECT_EQ(ProblemKinds(), (std::vector<ReportKind>{ReportKind::ActiveXRegisterError}));
    }
}

} // namespace
} // namespace velk::test
