// Whole update runs over an application folder that holds host names
// Windows cannot hold ("\" and : * ? " < > |): the clean-up deletes those
// files themselves, and nothing beside the folder that the names seem to
// point at.
#include "tests/engine/MachineFixture.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace velk::test {
namespace {

class HostNamesRunTest : public MachineFixture {
protected:
    void SetUp() override
    {
        MachineFixture::SetUp();
        m_outside = m_appDir.parent_path() / (m_appDir.filename().string() + "-outside");
    }

    void TearDown() override
    {
        MachineFixture::TearDown();
        fs::remove_all(m_outside);
    }

    // A folder beside the application folder.
    fs::path m_outside;
};

TEST_F(HostNamesRunTest, CleanUpDeletesTheNamedFilesAndNothingBesideTheFolder)
{
    m_server.Publish("VelkUpdate.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VelkUpdate>"
                                     "<UpdaterFile>VelkUpdater</UpdaterFile></VelkUpdate>\n");
    m_server.Publish("readme.txt", "read me\n");
    m_server.Publish("Sub/lib.dll", "library");

    // Files beside the folder, and names inside it that spell paths to them.
    const std::string leaf = m_outside.filename().string();
    WriteBytes(m_outside / "victim.txt", "victim");
    WriteBytes(m_outside / "deep.txt", "deep");
    WriteBytes(m_appDir / ("..\\" + leaf + "\\victim.txt"), "unlisted");
    WriteBytes(m_appDir / "Sub" / ("..\\..\\" + leaf + "\\deep.txt"), "unlisted");
    // A folder named "\" (once enough to exhaust the stack), and the other
    // characters.
    WriteBytes(m_appDir / "\\" / "inner.txt", "unlisted");
    WriteBytes(m_appDir / "\\" / "\\" / "deeper.txt", "unlisted");
    WriteBytes(m_appDir / "a:b*c?.txt", "unlisted");
    WriteBytes(m_appDir / "\"q\"<p>|.txt", "unlisted");
    fs::create_directories(m_appDir / "C:");

    RecordingReport report;
    EXPECT_EQ(Run(report), UpdateResult::Updated);
    EXPECT_TRUE(report.Problems().empty());

    EXPECT_EQ(ReadBytes(m_outside / "victim.txt"), "victim");
    EXPECT_EQ(ReadBytes(m_outside / "deep.txt"), "deep");
    EXPECT_EQ(ReadBytes(m_appDir / "readme.txt"), "read me\n");
    EXPECT_EQ(ReadBytes(m_appDir / "Sub" / "lib.dll"), "library");
    // Only what the lists and the run's own state name is left.
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(m_appDir))
        left.push_back(fs::relative(entry.path(), m_appDir).string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Sub", "Sub/lib.dll", "VelkUpdate.xml", "readme.txt",
                                              "version.xml"}));
}

} // namespace
} // namespace velk::test
