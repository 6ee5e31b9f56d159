// The server's version list names the running updater itself: the program,
// copied into an application folder, installs the product without fetching
// its own executable, and a later run finds nothing to do; a list that would
// replace it is reported and never recorded.
#include "res/resource.h"
#include "tests/app/ProgramFixture.h"
#include "tests/common/Md5Text.h"
#include "tests/common/ProgramRun.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace velk::test {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::Not;

class ListedUpdaterTest : public ProgramFixture {
protected:
    // Runs the program silently; the log entries it added.
    std::vector<LogEntry> Run()
    {
        const std::size_t before = ReadLog(m_folder.Log()).size();
        EXPECT_EQ(RunProgram(m_folder.Path(), m_exe, "tester secret VELK Velk.exe /silent").exitCode, 0);
        std::vector<LogEntry> entries = ReadLog(m_folder.Log());
        entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(before));
        return entries;
    }

    static void ExpectNoProblem(const std::vector<LogEntry>& entries)
    {
        ASSERT_FALSE(entries.empty());
        bool ended = false;
        for (const LogEntry& entry : entries) {
            EXPECT_TRUE(entry.message == L"Update step" || entry.tag.IsEmpty())
                << "a problem was reported: " << entry.message.GetString();
            ended = ended || entry.tag == L"Fin de la mise à jour";
        }
        EXPECT_TRUE(ended);
    }
};

TEST_F(ListedUpdaterTest, FirstInstallLeavesTheRunningUpdaterAloneAndTheNextRunFindsNothingToDo)
{
    const std::string updater = ReadBytes(m_exe);
    const std::string config = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VelkUpdate>"
                               "<UpdaterFile>VelkUpdate.exe</UpdaterFile></VelkUpdate>\n";
    struct Case {
        const char* what;
        bool configured;      // the configuration names the updater
        std::string listed;   // the updater's bytes on the server
    } cases[] = {
        {"configured, the server's updater is this one", true, updater},
        {"not configured, the server's updater is this one", false, updater},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::directory_entry& entry : fs::directory_iterator(m_folder.Path())) {
            if (entry.path() != m_exe)
                fs::remove_all(entry.path());
        }
        m_server.Remove("VelkUpdate.xml");
        if (c.configured)
            m_server.Publish("VelkUpdate.xml", config);
        m_server.Publish("VelkUpdate.exe", c.listed);
        m_server.Publish("Velk.exe", "the product");
        m_server.Publish("Bin/velkcore.dll", "the core");

        // No local list yet: everything else is fetched, the updater is not.
        m_server.ClearLog();
        ExpectNoProblem(Run());
        EXPECT_EQ(ReadBytes(m_exe), updater);
        EXPECT_EQ(ReadBytes(m_folder.Path() / "Velk.exe"), "the product");
        EXPECT_EQ(ReadBytes(m_folder.Path() / "Bin" / "velkcore.dll"), "the core");
        EXPECT_THAT(Downloads(), Contains(Md5("the product")));
        EXPECT_THAT(Downloads(), Not(Contains(Md5(c.listed))));
        EXPECT_TRUE(fs::exists(m_folder.Path() / "version.xml")); // the run completed

        // The next run fetches nothing but the configuration.
        m_server.ClearLog();
        ExpectNoProblem(Run());
        const std::vector<std::string> configOnly = {Md5(config)};
        EXPECT_EQ(Downloads(), c.configured ? configOnly : std::vector<std::string>{});
        EXPECT_EQ(ReadBytes(m_exe), updater);
    }
}

TEST_F(ListedUpdaterTest, AListThatWouldReplaceTheRunningUpdaterIsReportedAndNotRecorded)
{
    // No configuration: the list is all there is. The first run records the
    // list that names this very updater.
    const std::string updater = ReadBytes(m_exe);
    m_server.Publish("VelkUpdate.exe", updater);
    m_server.Publish("Velk.exe", "the product");
    ExpectNoProblem(Run());
    const std::string recorded = ReadBytes(m_folder.Path() / "version.xml");
    ASSERT_NE(recorded.find(Md5(updater)), std::string::npos);

    // Then the list names another build of it, and a new product file.
    const std::string other = updater + "\nanother build\n";
    m_server.Publish("VelkUpdate.exe", other);
    m_server.Publish("Velk.exe", "the new product");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        m_server.ClearLog();
        const std::size_t before = ReadLog(m_folder.Log()).size();
        ProgramRun result =
            RunProgram(m_folder.Path(), m_exe, "tester secret VELK Velk.exe /silent");
        EXPECT_EQ(result.exitCode, 7) << result.error; // as a failed file
        std::vector<LogEntry> entries = ReadLog(m_folder.Log());
        entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(before));
        const CString reported = Text(IDS_RUNNING_UPDATER_LISTED, WindowsPath(m_exe));
        EXPECT_EQ(std::count_if(entries.begin(), entries.end(),
                                [&](const LogEntry& entry) { return entry.message == reported; }),
                  1);
        // The other files are fetched; the updater is neither fetched nor
        // changed, and the list that names it is not recorded.
        EXPECT_EQ(ReadBytes(m_folder.Path() / "Velk.exe"), "the new product");
        EXPECT_THAT(Downloads(), Not(Contains(Md5(other))));
        EXPECT_EQ(Md5(ReadBytes(m_exe)), Md5(updater));
        EXPECT_EQ(ReadBytes(m_folder.Path() / "version.xml"), recorded);
    }
}

// The list of the last run named the updater and the new one does not: the
// clean-up of files no longer listed leaves the running updater alone.
TEST_F(ListedUpdaterTest, TheRunningUpdaterSurvivesTheServerDroppingIt)
{
    const std::string updater = ReadBytes(m_exe);
    m_server.Publish("VelkUpdate.exe", updater);
    m_server.Publish("Velk.exe", "the product");
    m_server.Publish("old.txt", "dropped next");
    ExpectNoProblem(Run());
    ASSERT_TRUE(fs::exists(m_folder.Path() / "old.txt"));

    m_server.Remove("VelkUpdate.exe");
    m_server.Remove("old.txt");
    ExpectNoProblem(Run());
    EXPECT_FALSE(fs::exists(m_folder.Path() / "old.txt"));
    EXPECT_EQ(Md5(ReadBytes(m_exe)), Md5(updater));
}

} // namespace
} // namespace velk::test
