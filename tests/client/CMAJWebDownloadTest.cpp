// Downloading, checking and writing one file, against the local update server.
#include "client/CMAJWeb.h"

#include "support/Md5.h"
#include "tests/client/DownloadFixture.h"
#include "tests/client/ZlibData.h"
#include "tests/common/CStringPrinter.h"
#include "tests/common/FileBytes.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velk::test {
namespace {

namespace fs = std::filesystem;

// "/tmp/x/App" => "C:/tmp/x/App": the Windows form, with "/" kept.
CString WindowsForm(const fs::path& path)
{
    // path.wstring() keeps the "/" separators, so the result mixes a drive letter with "/"; where
    // a report's exact text is compared, the test turns them into "\" itself.
    return CString((L"C:" + path.wstring()).c_str());
}

class CMAJWebDownloadTest : public DownloadTest {
protected:
    void SetUp() override
    {
        DownloadTest::SetUp();
        m_app = HostOf("App");
    }

    // The host folder of the installed files: given to the client through WindowsForm, and read
    // back as a fs::path to check what was written.
    fs::path m_app;
};

TEST_F(CMAJWebDownloadTest, WritesTheCheckedContentIntoAFolderMadeOneLevelDeep)
{
    // 300000 bytes make a compressed body of many 1024-byte blocks, so the progress loop below
    // sees many posts.
    const std::string content = SampleText(300000);
    DownloadEntry entry = Publish("data.bin", content);

    std::int64_t received = 0;
    // "Sub" does not exist yet, so success shows that GetFile makes one missing folder level;
    // received starts at 0 and must end at the compressed size.
    ASSERT_TRUE(m_web.GetFile(L"data.bin", WindowsForm(m_app / "Sub"), entry.md5, entry.md5gz,
                            &received, entry.compressedSize));
    EXPECT_TRUE(m_report.records.empty());
    EXPECT_EQ(content, ReadBytes(m_app / "Sub" / "data.bin"));

    // Asked for by the content's MD5
    std::vector<LoggedRequest> requests = m_server.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(kLoginForm + "&fichier=" + Ascii(entry.md5), requests[0].body);

    // Progress grows block by block, each below the total
    EXPECT_EQ(entry.compressedSize, received);
    // A body of N compressed bytes is read as ceil(N/1024) blocks, and the one that reaches N is
    // not posted. With N = 10240 that is 10 blocks and at least 9 posts, which is N/1024 - 1.
    ASSERT_GE(m_report.progress.size(), static_cast<std::size_t>(entry.compressedSize / 1024 - 1));
    int previous = 0;
    // Each post carries the compressed size as its total, and rises by one block at most. Because
    // every post stays below the total, the final block is never posted.
    for (const auto& [done, total] : m_report.progress) {
        EXPECT_EQ(entry.compressedSize, total);
        EXPECT_GT(done, previous);
        EXPECT_LE(done - previous, 1024);
        EXPECT_LT(done, total);
        previous = done;
    }
}

TEST_F(CMAJWebDownloadTest, AFailedCheckReportsTheNameAndLeavesTheInstalledFile)
{
    const std::string content = SampleText(50000);
    DownloadEntry entry = Publish("lib.dll", content);
    const std::string gzip = Gzip(content);
    // Half a gzip stream: a body whose own MD5 can be made to match while it does not decompress
    // to the content.
    const std::string cut = gzip.substr(0, gzip.size() / 2);
    const std::string zlib = Deflate(content, 15);
    auto Upper = [](CString text) { return text.MakeUpper(); };
    struct Case {
        const char* name;
        std::string rule;
        CString md5;
        CString md5gz;
    };
    // Each case fails the check at a different point: an upper-case digest, a body other than the
    // expected gzip, a corrupted body, or a body whose own digest matches but whose content does
    // not.
    const Case cases[] = {
        {"md5gz in upper case", "[]", entry.md5, Upper(entry.md5gz)},
        // (the server would not find an upper-case MD5: the body comes from a rule)
        {"md5 in upper case", R"([{"action": "body", "base64": ")" + Base64(gzip) + R"("}])",
         Upper(entry.md5), ComputeMD5Hex(gzip)},
        {"another gzip of the content", R"([{"action": "wrong_md5gz"}])", entry.md5, entry.md5gz},
        {"corrupt body", R"([{"action": "corrupt"}])", entry.md5, entry.md5gz},
        // Bodies whose own digest is right but whose content is not
        {"gzip cut short", R"([{"action": "body", "base64": ")" + Base64(cut) + R"("}])",
         entry.md5, ComputeMD5Hex(cut)},
        {"zlib instead of gzip", R"([{"action": "body", "base64": ")" + Base64(zlib) + R"("}])",
         entry.md5, ComputeMD5Hex(zlib)},
    };
    // Written once, before the loop; every case must leave it untouched, so a stray write in any
    // case also shows in the cases after it.
    WriteBytes(m_app / "lib.dll", "installed");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.SetRules(c.rule);
        // Records are cleared for each case so that ExpectOneReport sees only this case's checksum
        // report.
        m_report.records.clear();
        std::int64_t received = 0;
        EXPECT_FALSE(m_web.GetFile(L"lib.dll", WindowsForm(m_app), c.md5, c.md5gz, &received,
                                 entry.compressedSize));
        ExpectOneReport(ReportKind::ChecksumError, L"lib.dll");
        EXPECT_EQ("installed", ReadBytes(m_app / "lib.dll"));
    }
}

TEST_F(CMAJWebDownloadTest, EmptyContentTruncatesTheFile)
{
    DownloadEntry entry = Publish("empty.txt", "");
    // Even empty content has a digest, and the request is made by that digest.
    EXPECT_EQ(ComputeMD5Hex(""), entry.md5);
    // Old bytes go in first, so a size of 0 shows that the file was truncated, not just left alone
    // or newly made.
    WriteBytes(m_app / "empty.txt", "old content");
    ASSERT_TRUE(GetFile(L"empty.txt", entry));
    EXPECT_TRUE(fs::exists(m_app / "empty.txt"));
    EXPECT_EQ(0u, fs::file_size(m_app / "empty.txt"));
}

TEST_F(CMAJWebDownloadTest, AReadOnlyFileIsReplaced)
{
    DownloadEntry entry = Publish("ro.dll", "new content");
    WriteBytes(m_app / "ro.dll", "old");
    CString path = WindowsForm(m_app / "ro.dll");
    // The attribute is set through the Windows form of the path; the test expects GetFile to clear
    // it and replace the content.
    ASSERT_TRUE(SetFileAttributesW(path, FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(GetFileAttributesW(path) & FILE_ATTRIBUTE_READONLY);

    ASSERT_TRUE(GetFile(L"ro.dll", entry));
    EXPECT_TRUE(m_report.records.empty());
    EXPECT_EQ("new content", ReadBytes(m_app / "ro.dll"));
    EXPECT_FALSE(GetFileAttributesW(path) & FILE_ATTRIBUTE_READONLY);
}

TEST_F(CMAJWebDownloadTest, AFolderTwoLevelsDownIsNotMadeAndTheFileIsReported)
{
    DownloadEntry entry = Publish("x.dll", "xx");
    // The folder's own trailing "\" stays: two before the name
    CString target = WindowsForm(m_app) + L"\\One\\Two\\";
    EXPECT_FALSE(GetFile(L"x.dll", target, entry));
    CString expected = WindowsForm(m_app) + L"\\One\\Two\\\\x.dll";
    // Turns the "/" kept by WindowsForm into "\" so that the expected text matches the reported
    // path throughout.
    expected.Replace(L'/', L'\\');
    ExpectOneReport(ReportKind::FileCreateError, expected);
    EXPECT_FALSE(fs::exists(m_app / "One"));
}

TEST_F(CMAJWebDownloadTest, AFileThatCannotBeWrittenIsAGeneralError)
{
    DownloadEntry entry = Publish("dir.dll", "content");
    // Unlike a missing folder, this failure is a GeneralError with the "Get file" tag and a
    // CFileException.
    fs::create_directory(m_app / "dir.dll");   // a folder where the file goes
    EXPECT_FALSE(GetFile(L"dir.dll", entry));
    ASSERT_EQ(1u, m_report.records.size());
    const ReceivedRecord& r = m_report.records[0];
    EXPECT_EQ(ReportKind::GeneralError, r.kind);
    EXPECT_EQ(CString(L"dir.dll"), r.data);
    EXPECT_EQ(L"Get file", r.tag);
    EXPECT_EQ("CFileException", r.exceptionClass);
}

TEST_F(CMAJWebDownloadTest, AFailedRequestIsReportedOnlyByTheRequest)
{
    DownloadEntry entry = Publish("gone.dll", "content");
    // The 404 is the only report: no checksum or file error follows it, and no file is made.
    m_server.Remove("gone.dll");   // the server no longer knows the MD5
    EXPECT_FALSE(GetFile(L"gone.dll", entry));
    ExpectOneReport(ReportKind::ServerError, L"404");
    EXPECT_FALSE(fs::exists(m_app / "gone.dll"));
}

} // namespace
} // namespace velk::test
