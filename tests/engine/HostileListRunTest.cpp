// Whole runs against lists that a hostile server could send, which cost the
// run more than what they name is worth: folders deeper than a Windows path
// may reach, and deep folders looked up again and again.
#include "platform/win32/posix/Syscalls.h"
#include "tests/common/Base64.h"
#include "tests/common/FileBytes.h"
#include "tests/common/Md5Text.h"
#include "tests/engine/ReplacementFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>

namespace fs = std::filesystem;

namespace velk::test {
namespace {

using win32::detail::ScopedSyscallStandIns;

// `count` folder names `name` joined by "\".
std::string Nested(const std::string& name, int count)
{
    std::string path;
    for (int n = 0; n < count; ++n)
        path += (n ? "\\" : "") + name;
    return path;
}

class HostileListRunTest : public ReplacementFixture {};

TEST_F(HostileListRunTest, APathDeeperThanAWindowsPathReachesMakesNoFolder)
{
    // Below the folder: "a..a\b..b\f.txt" of 259 characters, and of 260,
    // which no Windows folder could hold.
    const std::string fits = std::string(100, 'a') + "\\" + std::string(152, 'b');
    const std::string beyond = std::string(100, 'c') + "\\" + std::string(153, 'b');
    ASSERT_EQ(fits.size() + std::string("\\f.txt").size(), 259u);
    m_server.Publish(fits + "\\f.txt", "fits");
    m_server.Publish(beyond + "\\f.txt", "beyond");

    RecordingReport report;
    EXPECT_EQ(Run(report), UpdateResult::DownloadError);
    EXPECT_EQ(ReadBytes(m_appDir / std::string(100, 'a') / std::string(152, 'b') / "f.txt"),
              "fits");
    EXPECT_FALSE(fs::exists(m_appDir / std::string(100, 'c')));
    std::vector<ReceivedRecord> problems = report.Problems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].kind, ReportKind::FileCreateError);
    EXPECT_EQ(problems[0].lastError, static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
    EXPECT_EQ(problems[0].data, PathOf(beyond + "\\f.txt"));
    EXPECT_EQ(Downloads(), std::vector<std::string>{Md5("fits")});

    // One entry two thousand folders deep (4,000 characters): each level
    // made, each looked up from the top, would take seconds and leave a tree
    // that paths cannot reach.
    const std::string deep = Nested("d", 2000);
    const std::string list = "<VUZ><fichiers><fichier><nom>f.txt</nom><dossier>" + deep +
                             "</dossier><md5>" + Md5("deep") + "</md5></fichier></fichiers></VUZ>";
    m_server.SetRules(R"([{"on": "version", "action": "body", "base64": ")" + EncodeBase64(list) +
                      R"("}])");
    RecordingReport deepReport;
    EXPECT_EQ(Run(deepReport), UpdateResult::DownloadError);
    EXPECT_FALSE(fs::exists(m_appDir / "d"));
    problems = deepReport.Problems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].lastError, static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE));
}

// Calls of openat2, each of which resolves a whole path below the folder.
std::atomic<long> g_resolutions{0};

TEST_F(HostileListRunTest, FilesOfADeepFolderCostNoMoreLookUpsThanOfAShallowOne)
{
    // Twenty files fetched into a folder that is there already, ten levels
    // deep and a hundred and twenty: were each level looked up from the top
    // for each file, the look-ups would grow with the depth, and their cost
    // with its square.
    long resolutions[2] = {};
    const int depths[2] = {10, 120};
    for (int d = 0; d < 2; ++d) {
        SCOPED_TRACE(depths[d]);
        const std::string folder = Nested("d", depths[d]);
        std::string hostFolder = folder;
        std::replace(hostFolder.begin(), hostFolder.end(), '\\', '/');
        fs::remove_all(m_appDir / "d");
        fs::create_directories(m_appDir / hostFolder);
        m_server.Remove("d");
        for (int n = 0; n < 20; ++n)
            m_server.Publish(folder + "\\f" + std::to_string(n) + ".txt", "file " + std::to_string(n));
        fs::remove(m_appDir / "version.xml");

        RecordingReport report;
        g_resolutions = 0;
        {
            ScopedSyscallStandIns standIns;
            standIns.Table().openat2 = [](int dir, const char* path, const open_how* how,
                                          size_t size) {
                ++g_resolutions;
                return ScopedSyscallStandIns::Host().openat2(dir, path, how, size);
            };
            EXPECT_EQ(Run(report), UpdateResult::Updated);
        }
        EXPECT_TRUE(report.Problems().empty());
        EXPECT_EQ(ReadBytes(m_appDir / hostFolder / "f19.txt"), "file 19");
        resolutions[d] = g_resolutions;
    }
    EXPECT_GT(resolutions[0], 0);
    EXPECT_LE(resolutions[1], resolutions[0] + resolutions[0] / 2);
}

} // namespace
} // namespace velk::test
