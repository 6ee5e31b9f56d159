// Update runs whose downloads fail on the way or are ended by force: the
// installed files stay whole, and no temporary file outlives the next run.
#include "client/DownloadTemporary.h"
#include "engine/DownloadTemporaries.h"
#include "platform/win32/posix/Syscalls.h"
#include "support/FolderBoundary.h"
#include "tests/client/ZlibData.h"
#include "tests/common/ForkedChild.h"
#include "tests/common/WaitFor.h"
#include "tests/common/WindowsPaths.h"
#include "tests/engine/UpdateRunFixture.h"

#include <gtest/gtest.h>

#include <chrono>

namespace velk::test {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> TemporariesBelow(const fs::path& folder)
{
    std::vector<fs::path> found;
    for (const auto& item : fs::recursive_directory_iterator(folder))
        if (IsDownloadTemporaryName(CString(item.path().filename().wstring().c_str())))
            found.push_back(item.path());
    return found;
}

class DownloadSafetyRunTest : public UpdateRunFixture {
protected:
    // A first run installs the old contents; the server then lists new ones.
    void InstallThenPublishNew()
    {
        m_server.Publish("small.txt", "old small");
        m_server.Publish("Sub/big.bin", kOldBig);
        RecordingReport first;
        ASSERT_EQ(Run(first), UpdateResult::Updated);
        m_oldList = ReadBytes(m_appDir / "version.xml");
        m_server.Publish("small.txt", "new small");
        m_server.Publish("Sub/big.bin", kNewBig);
        m_server.ClearLog();
    }

    const std::string kOldBig = SampleText(16 << 20);
    const std::string kNewBig = SampleText(18 << 20);
    std::string m_oldList;
};

TEST_F(DownloadSafetyRunTest, ADiskThatFillsInTheMiddleOfAFileLeavesItWhole)
{
    InstallThenPublishNew();
    RecordingReport report;
    {
        // The third write of the run: in the middle of the big file.
        win32::detail::ScopedSyscallFault diskFull("write", ENOSPC, 3);
        EXPECT_EQ(Run(report), UpdateResult::DownloadError);
        EXPECT_TRUE(diskFull.Fired());
    }
    EXPECT_TRUE(kOldBig == ReadBytes(m_appDir / "Sub" / "big.bin"));
    EXPECT_EQ(m_oldList, ReadBytes(m_appDir / "version.xml"));
    EXPECT_TRUE(TemporariesBelow(m_appDir).empty());
    std::vector<ReceivedRecord> problems = report.Problems();
    ASSERT_EQ(1u, problems.size());
    EXPECT_EQ(ReportKind::GeneralError, problems[0].kind);
    EXPECT_EQ(CString(L"big.bin"), problems[0].data);
    EXPECT_EQ("CFileException", problems[0].exceptionClass);

    // The next run, with room on the disk, completes the update.
    RecordingReport again;
    EXPECT_EQ(Run(again), UpdateResult::Updated);
    EXPECT_TRUE(kNewBig == ReadBytes(m_appDir / "Sub" / "big.bin"));
}

TEST_F(DownloadSafetyRunTest, ARunKilledInALargeDownloadLeavesTheOldFileAndTheNextRunRepairs)
{
    InstallThenPublishNew();
    // The body stops coming after 3 MB: the run is then in the middle of the
    // big file, part of which is in its temporary file.
    m_server.SetRules(R"([{"on": "md5", "action": "stall", "after": 3000000, "seconds": 60}])");
    ForkedChild child([&](ForkedChild&) {
        RecordingReport report;
        CSoftwareUpdater engine(&m_params, &report);
        engine.StartUpdate();
        return 0;
    });
    const bool started = WaitFor(
        [&] {
            for (const fs::path& temporary : TemporariesBelow(m_appDir)) {
                if (fs::file_size(temporary) > (1u << 20))
                    return true;
            }
            return false;
        },
        std::chrono::seconds(30));
    child.Kill();
    ASSERT_TRUE(started) << "the download did not begin";
    EXPECT_TRUE(kOldBig == ReadBytes(m_appDir / "Sub" / "big.bin"));
    EXPECT_FALSE(TemporariesBelow(m_appDir).empty());   // what the kill left

    m_server.ClearRules();
    RecordingReport report;
    EXPECT_EQ(Run(report), UpdateResult::Updated);
    EXPECT_TRUE(kNewBig == ReadBytes(m_appDir / "Sub" / "big.bin"));
    EXPECT_EQ("new small", ReadBytes(m_appDir / "small.txt"));
    EXPECT_TRUE(TemporariesBelow(m_appDir).empty());
}

TEST_F(DownloadSafetyRunTest, OnlyTemporariesAreRemovedAndNoLinkIsFollowed)
{
    const fs::path outside = m_appDir.parent_path() / (m_appDir.filename().string() + "-outside");
    fs::create_directories(outside);
    const char* temporary = "~velk-0123456789abcdef.dll";
    WriteBytes(outside / temporary, "outside");
    WriteBytes(outside / "target.dll", "target");

    fs::create_directories(m_appDir / "Sub" / "Deeper");
    WriteBytes(m_appDir / temporary, "t");
    WriteBytes(m_appDir / "Sub" / "Deeper" / "~VELK-FEDCBA9876543210", "t");
    WriteBytes(m_appDir / "Sub" / "~velk-0123.dll", "not one");
    WriteBytes(m_appDir / "Sub" / "product.dll", "product");
    fs::create_directory_symlink(outside, m_appDir / "Linked");
    fs::create_symlink(outside / "target.dll", m_appDir / "Sub" / "~velk-00000000000000aa.dll");
    WriteBytes(m_appDir / "Sub" / "~velk-00000000000000bb.dll", "held");

    {
        CFile held(WindowsPath(m_appDir / "Sub" / "~velk-00000000000000bb.dll"), CFile::modeRead);
        RemoveDownloadTemporaries(FolderBoundary(m_params.applicationFolder));
    }
    EXPECT_FALSE(fs::exists(m_appDir / temporary));
    EXPECT_FALSE(fs::exists(m_appDir / "Sub" / "Deeper" / "~VELK-FEDCBA9876543210"));
    EXPECT_FALSE(fs::is_symlink(m_appDir / "Sub" / "~velk-00000000000000aa.dll"));
    EXPECT_TRUE(fs::exists(m_appDir / "Sub" / "~velk-00000000000000bb.dll"));   // in use
    EXPECT_TRUE(fs::exists(m_appDir / "Sub" / "~velk-0123.dll"));
    EXPECT_TRUE(fs::exists(m_appDir / "Sub" / "product.dll"));
    EXPECT_EQ("outside", ReadBytes(outside / temporary));
    EXPECT_EQ("target", ReadBytes(outside / "target.dll"));
    fs::remove_all(outside);
}

// The configuration is read whole to be parsed: one larger than any whole
// answer may be is refused before it is read.
TEST_F(DownloadSafetyRunTest, AConfigurationTooLargeToHoldIsNotRead)
{
    m_server.Publish("VelkUpdate.xml", std::string((32u << 20) + 1, ' '));
    RecordingReport report;
    EXPECT_EQ(Run(report), UpdateResult::DownloadError);
    EXPECT_EQ(report.Steps().back(), L"Erreur de GetVelkUpdateXml");
    const auto problems = report.Problems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].kind, ReportKind::FileReadError);
    EXPECT_EQ(problems[0].lastError, ERROR_FILE_TOO_LARGE);
    EXPECT_EQ(problems[0].data, m_params.applicationFolder + L"\\VelkUpdate.xml");
}

} // namespace
} // namespace velk::test
