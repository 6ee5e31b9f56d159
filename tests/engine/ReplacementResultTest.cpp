// The result of replacing changed files: 1 when a file was fetched or there
// were bytes to fetch, else 0.
#include "tests/engine/ReplacementFixture.h"

#include <gtest/gtest.h>

#include <utility>

namespace velk::test {
namespace {

namespace fs = std::filesystem;

class ReplacementResultTest : public ReplacementFixture {};

TEST_F(ReplacementResultTest, UpdatedOnlyWhenAFileWasFetchedOrTheBytesToFetchWereAboveZero)
{
    m_server.Publish("Thumbs.db", "thumbnails");
    m_server.Publish("a.txt", "content");
    struct Case {
        const char* what;
        int thumbsSize;     // "taillegz" of Thumbs.db, which is not current
        bool aChanged;      // a.txt changed on disk
        int aSize;          // "taillegz" of a.txt
        int result;
        bool aFetched;
    } cases[] = {
        {"only Thumbs.db, no bytes", 0, false, 30, UpdateResult::UpToDate, false},
        {"only Thumbs.db, its bytes", 40, false, 30, UpdateResult::Updated, false},
        {"a file without bytes fetched", 0, true, 0, UpdateResult::Updated, true},
        {"a file fetched", 0, true, 30, UpdateResult::Updated, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(m_appDir / "a.txt", c.aChanged ? "changed" : "content");
        fs::remove(m_appDir / "version.xml");
        std::vector<FileEntry> wanted = Listed();
        ASSERT_EQ(wanted.size(), 2u);
        std::vector<FileEntry> installed = wanted;
        installed.erase(installed.begin()); // Thumbs.db is new
        ASSERT_EQ(installed[0].name, L"a.txt");
        wanted[0].compressedSize = c.thumbsSize;
        wanted[1].compressedSize = c.aSize;
        m_report.progress.clear();
        m_server.ClearLog();

        EXPECT_EQ(m_engine->MettreAJour(*m_web, m_listText, installed, wanted), c.result);
        using Md5s = std::vector<std::string>;
        EXPECT_EQ(Downloads(), c.aFetched ? Md5s{Md5("content")} : Md5s{});
        EXPECT_FALSE(fs::exists(m_appDir / "Thumbs.db"));
        EXPECT_EQ(ReadBytes(m_appDir / "version.xml"), m_listText);
        // A phase of the bytes to fetch opens first, when there are any.
        const int total = c.thumbsSize + (c.aChanged ? c.aSize : 0);
        if (total > 0) {
            ASSERT_FALSE(m_report.progress.empty());
            EXPECT_EQ(m_report.progress.front(), RecordingReport::Count(0, total));
        } else if (!c.aFetched) {
            EXPECT_TRUE(m_report.progress.empty());
        }
    }
    EXPECT_TRUE(m_report.Problems().empty());
}

} // namespace
} // namespace velk::test
