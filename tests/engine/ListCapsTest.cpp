// The most entries a file list may hold: a list at the cap is read, one
// beyond it is refused whole and said so, before its text is parsed when its
// markup alone passes what the cap allows; a configuration whose markup
// passes what as many items take is refused the same way; a run's records
// past the first hundred are counted in one line.
#include "tests/common/RunSteps.h"
#include "tests/engine/ReplacementFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velk::test {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kCap = CSoftwareUpdater::kLargestFileList;

// A list of `count` entries, each `entry`, with `extra` more after them.
std::string ListOf(std::size_t count, const std::string& entry, const std::string& extra = "")
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VUZ><fichiers>";
    text.reserve(text.size() + count * entry.size() + extra.size() + 32);
    for (std::size_t n = 0; n < count; ++n)
        text += entry;
    return text + extra + "</fichiers></VUZ>";
}

std::string Repeated(std::size_t count, const std::string& text)
{
    std::string repeated;
    repeated.reserve(count * text.size());
    for (std::size_t n = 0; n < count; ++n)
        repeated += text;
    return repeated;
}

// A JSON string holding `text`.
std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

using ListCapsTest = ReplacementFixture;

TEST_F(ListCapsTest, ListAtTheCapIsReadAndOneBeyondItIsRefusedWhole)
{
    const std::string entry = "<fichier><nom>a.dat</nom></fichier>"; // 4 tags
    // The markup of a list within the cap: 16 tags an entry, 64 around.
    const std::size_t kMarkup = kCap * 16 + 64;
    const std::size_t kOwnTags = 5; // the declaration, "VUZ", "fichiers"
    const struct {
        const char* what;
        std::size_t before;  // entries already in the list
        std::size_t entries; // entries of the text
        std::size_t comments;
        bool read;
    } cases[] = {
        {"at the cap", 0, kCap, 0, true},
        {"one beyond", 0, kCap + 1, 0, false},
        {"filling what the list leaves", kCap - 5, 5, 0, true},
        {"one beyond what the list leaves", kCap - 5, 6, 0, false},
        {"added to a full list", kCap, 1, 0, false},
        {"empty, added to a full list", kCap, 0, 0, true},
        // One entry, and the most markup the cap allows, or one tag more.
        {"markup of the cap", 0, 1, kMarkup - kOwnTags - 4, true},
        {"markup beyond the cap", 0, 1, kMarkup - kOwnTags - 4 + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = ListOf(c.entries, entry, Repeated(c.comments, "<!---->"));
        std::vector<FileEntry> list(c.before);
        m_report.records.clear();
        EXPECT_EQ(m_engine->ParseFileList(text, list, nullptr, L"list.xml"), c.read);
        if (c.read) {
            EXPECT_EQ(list.size(), c.before + c.entries);
            EXPECT_TRUE(m_report.records.empty());
            continue;
        }
        EXPECT_EQ(list.size(), c.before); // unchanged
        ASSERT_EQ(m_report.records.size(), 1u);
        EXPECT_EQ(m_report.records[0].kind, ReportKind::FileReadError);
        EXPECT_EQ(m_report.records[0].lastError, static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
        EXPECT_EQ(m_report.records[0].data, L"list.xml");
        EXPECT_FALSE(m_report.records[0].hasError);
    }
}

TEST_F(ListCapsTest, VersionListBeyondTheCapEndsTheRunAsABrokenOne)
{
    m_server.Publish("a.dat", "content");
    WriteBytes(m_appDir / "a.dat", "content");
    const std::string entry =
        "<fichier><nom>a.dat</nom><md5>" + Md5("content") + "</md5></fichier>";

    for (std::size_t count : {kCap, kCap + 1}) {
        SCOPED_TRACE(count);
        const std::string list = ListOf(count, entry);
        // The last run applied the same list: nothing to do at the cap.
        WriteBytes(m_appDir / "version.xml", list);
        m_server.SetRules(R"([{"on": "version", "action": "body", "text": )" + Quoted(list) + "}]");
        RecordingReport report;
        if (count == kCap) {
            EXPECT_EQ(Run(report), UpdateResult::UpToDate);
            EXPECT_TRUE(report.Problems().empty());
            continue;
        }
        EXPECT_EQ(Run(report), UpdateResult::DownloadError);
        ExpectFailedAt(report, L"ParseXMLMAJ");
        std::vector<ReceivedRecord> problems = report.Problems();
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].kind, ReportKind::FileReadError);
        EXPECT_EQ(problems[0].lastError, static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
        EXPECT_EQ(problems[0].data, L"version.xml");
        EXPECT_EQ(ReadBytes(m_appDir / "version.xml"), list); // not replaced
    }
}

TEST_F(ListCapsTest, LocalListBeyondTheCapCountsAsEmpty)
{
    m_server.Publish("a.dat", "content");
    WriteBytes(m_appDir / "a.dat", "content");
    const std::string entry =
        "<fichier><nom>a.dat</nom><md5>" + Md5("content") + "</md5></fichier>";
    // Its text padded to the size of the largest answer, or one byte more.
    auto padded = [&](std::size_t size) {
        const std::string list = ListOf(1, entry);
        return list + std::string(size - list.size(), ' ');
    };
    const struct {
        const char* what;
        std::string text;
        bool read;
    } cases[] = {
        {"at the cap", ListOf(kCap, entry), true},
        {"one entry beyond", ListOf(kCap + 1, entry), false},
        {"as large as an answer", padded(CMAJWeb::kLargestWholeAnswer), true},
        {"one byte larger", padded(CMAJWeb::kLargestWholeAnswer + 1), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(m_appDir / "version.xml", c.text);
        m_server.ClearLog();
        RecordingReport report;
        if (c.read) {
            EXPECT_EQ(Run(report), UpdateResult::UpToDate);
            EXPECT_TRUE(report.Problems().empty());
            EXPECT_TRUE(Downloads().empty());
            continue;
        }
        // Nothing is known to be installed: the listed file is fetched again.
        EXPECT_EQ(Run(report), UpdateResult::Updated);
        EXPECT_EQ(Downloads(), std::vector<std::string>{Md5("content")});
        std::vector<ReceivedRecord> problems = report.Problems();
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].kind, ReportKind::FileReadError);
        EXPECT_EQ(problems[0].lastError, static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
        EXPECT_EQ(problems[0].data, PathOf("version.xml"));
        EXPECT_EQ(ReadBytes(m_appDir / "version.xml"), ServerList());
    }
}

TEST_F(ListCapsTest, ConfigurationAtTheMarkupCapIsReadAndOneTagBeyondItIsRefused)
{
    // The declaration, "VelkUpdate", "UpdaterFile" and "PermanentFiles".
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VelkUpdate>"
                             "<UpdaterFile>VelkUpdater</UpdaterFile><PermanentFiles>";
    const std::string tail = "</PermanentFiles></VelkUpdate>";
    const std::size_t kOwnTags = 7;
    const std::size_t kItems = (CSoftwareUpdater::kLargestConfigMarkup - kOwnTags) / 2;
    std::string items;
    for (std::size_t n = 0; n < kItems; ++n)
        items += "<File>p" + std::to_string(n) + "</File>";
    // One comment tops the items up to the cap, when they leave one tag.
    const std::size_t kComments = CSoftwareUpdater::kLargestConfigMarkup - kOwnTags - 2 * kItems;
    m_server.Publish("readme.txt", "read me");
    for (std::size_t extra : {0, 1}) {
        SCOPED_TRACE(extra);
        const std::string config = head + items + Repeated(kComments + extra, "<!---->") + tail;
        m_server.Publish("VelkUpdate.xml", config);
        RecordingReport report;
        if (extra == 0) {
            EXPECT_EQ(Run(report), UpdateResult::Updated);
            EXPECT_TRUE(report.Problems().empty());
            EXPECT_EQ(report.Steps().back(), L"Fin de la mise à jour");
            EXPECT_EQ(ReadBytes(m_appDir / "readme.txt"), "read me");
            continue;
        }
        EXPECT_EQ(Run(report), UpdateResult::DownloadError);
        EXPECT_EQ(report.Steps().back(), L"Erreur de GetVelkUpdateXml");
        std::vector<ReceivedRecord> problems = report.Problems();
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0].kind, ReportKind::FileReadError);
        EXPECT_EQ(problems[0].lastError, static_cast<DWORD>(ERROR_FILE_TOO_LARGE));
        EXPECT_EQ(problems[0].data, PathOf("VelkUpdate.xml"));
    }
}

TEST_F(ListCapsTest, RunLogsTheFirstHundredRecordsAndCountsTheRest)
{
    // Entries whose names no file may have: each is refused and reported.
    const std::size_t kRefused = 2500;
    std::string entries;
    for (std::size_t n = 0; n < kRefused; ++n)
        entries += "<fichier><nom>bad:" + std::to_string(n) + "</nom></fichier>";
    m_server.SetRules(R"([{"on": "version", "action": "body", "text": )" +
                      Quoted(ListOf(0, "", entries)) + "}]");

    RecordingReport report;
    EXPECT_EQ(Run(report), UpdateResult::DownloadError);
    std::vector<ReceivedRecord> problems = report.Problems();
    ASSERT_EQ(problems.size(), RunReports::kMostReports + 1);
    for (std::size_t n = 0; n < RunReports::kMostReports; ++n) {
        EXPECT_EQ(problems[n].kind, ReportKind::FileCreateError);
        EXPECT_EQ(problems[n].data, PathOf("bad:" + std::to_string(n)));
    }
    EXPECT_EQ(problems.back().kind, ReportKind::ReportsLeftOut);
    EXPECT_EQ(problems.back().data, CString(std::to_wstring(kRefused - RunReports::kMostReports)));
    // Every step is there, the count after the last.
    EXPECT_EQ(report.records.back().kind, ReportKind::ReportsLeftOut);
    EXPECT_EQ(report.Steps().back(), L"Fin de la mise à jour");
}

} // namespace
} // namespace velk::test
