// The built updater in an application folder named in Cyrillic, which the
// ANSI code page cannot write: it reads back the list it stored, so a
// second run has nothing to do and a file the server dropped goes.
#include "tests/app/ProgramFixture.h"
#include "tests/common/ProgramRun.h"
#include "tests/common/RunSteps.h"

#include <gtest/gtest.h>

namespace velk::test {
namespace {

namespace fs = std::filesystem;

class CyrillicFolderProgramTest : public ProgramFixture {
protected:
    // The updater in a subfolder named in Cyrillic, not in the folder itself.
    void SetUp() override
    {
        m_app = m_folder.Path() / u8"\u041E\u0431\u043D\u043E\u0432\u043B\u0435\u043D\u0438\u0435";
        fs::create_directories(m_app);
        InstallUpdater(m_app);
    }

    int Run()
    {
        m_server.ClearLog();
        ProgramRun run = RunProgram(m_app, m_exe, "tester secret VELK Velk.exe /silent");
        EXPECT_EQ(run.error, "");
        return run.exitCode;
    }

    ScopedEnv m_comSpec{"ComSpec", VELK_CMD_PATH};
    fs::path m_app;
};

TEST_F(CyrillicFolderProgramTest, SecondRunFindsNothingToDoAndAThirdDeletesWhatTheServerDropped)
{
    m_server.Publish("Velk.exe", "the product");
    m_server.Publish("Bin/velkcore.dll", "core");
    m_server.Publish("Bin/old.dll", "soon obsolete");

    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Downloads().size(), 3u);
    EXPECT_EQ(ReadBytes(m_app / "Bin" / "velkcore.dll"), "core");
    ASSERT_TRUE(fs::exists(m_app / "version.xml"));

    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Downloads().size(), 0u);

    m_server.Remove("Bin/old.dll");
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Downloads().size(), 0u);
    EXPECT_FALSE(fs::exists(m_app / "Bin" / "old.dll"));
    EXPECT_EQ(ReadBytes(m_app / "Bin" / "velkcore.dll"), "core");

    // Three whole runs in the folder's own log.
    std::size_t ends = 0;
    for (const LogEntry& entry : ReadLog(m_app / "VelkUpdate.log"))
        ends += entry.tag == L"Fin de la mise à jour" ? 1 : 0;
    EXPECT_EQ(ends, 3u);
}

} // namespace
} // namespace velk::test
