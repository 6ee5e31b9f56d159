// Replacing changed files: MettreAJour called with hand-made lists against
// the local update server, on a real application folder.
#include "tests/common/ForkedChild.h"
#include "tests/engine/ReplacementFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace velk::test {
namespace {

// The digest that the list gives for a zero-byte file, as EmptyFileIsJudgedByTheMd5OfNoBytes
// checks; VerifyFileMD5 accepts it for an empty file on disk.
const char kMd5OfNothing[] = "d41d8cd98f00b204e9800998ecf8427e";

// Adds only a helper that calls MettreAJour directly, so each test builds the installed and wanted
// lists by hand instead of running a whole update.
class ReplacementTest : public ReplacementFixture {
protected:
    // MettreAJour over the list text last read, with the server log cleared.
    int Replace(std::vector<FileEntry>& installed, std::vector<FileEntry>& wanted)
    {
        // Without the clear, Downloads() would also hold fetches from earlier calls, and the
        // counts checked after each call would be wrong.
        m_server.ClearLog();
        // Both vectors are taken by reference: the engine sets upToDate in them, and the tests
        // read those flags back after the call.
        return m_engine->MettreAJour(*m_web, m_listText, installed, wanted);
    }
};

TEST_F(ReplacementTest, AlwaysDownloadFetchesOnEveryCall)
{
    m_server.Publish("a.txt", "content");
    WriteBytes(m_appDir / "a.txt", "content");
    // Both lists start equal, so the first call finds every file current and fetches nothing.
    std::vector<FileEntry> wanted = Listed();
    std::vector<FileEntry> installed = wanted;

    // Current and listed as before: nothing to fetch.
    EXPECT_EQ(Replace(installed, wanted), UpdateResult::UpToDate);
    EXPECT_TRUE(Downloads().empty());

    // From here the file on disk is byte-identical to the listed one and still has to be fetched.
    wanted[0].alwaysDownload = true;
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        // Reset each round so that a flag set by the previous call cannot hide what this call
        // does.
        installed[0].upToDate = false;
        EXPECT_EQ(Replace(installed, wanted), UpdateResult::Updated);
        // Fetches are logged by the MD5 of their content: exactly one per call, on the second call
        // as well, so the forced fetch is repeated each time.
        EXPECT_EQ(Downloads(), (std::vector<std::string>{Md5("content")}));
        EXPECT_FALSE(wanted[0].upToDate);
        EXPECT_FALSE(installed[0].upToDate); // no installed entry is flagged for it
    }
    EXPECT_TRUE(m_report.Problems().empty());
}

TEST_F(ReplacementTest, NoChecksumKeepsWhatIsOnDisk)
{
    m_server.Publish("a.txt", "content");
    // With noChecksum, a present file is kept whatever its bytes or the installed MD5; only a
    // missing one is fetched. The last row, with the flag clear, shows that the same changed file
    // is then fetched.
    struct Case {
        const char* what;
        bool noChecksum;
        const char* onDisk; // null: no file
        bool installedMd5Differs;
        bool downloaded;
    } cases[] = {
        {"changed on disk", true, "changed", false, false},
        {"listed with another MD5 before", true, "changed", true, false},
        {"missing", true, nullptr, false, true},
        {"changed on disk, checked", false, "changed", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from no file, so a file written by the previous case cannot leak into
        // this one.
        fs::remove(m_appDir / "a.txt");
        if (c.onDisk)
            WriteBytes(m_appDir / "a.txt", c.onDisk);
        std::vector<FileEntry> wanted = Listed();
        std::vector<FileEntry> installed = wanted;
        if (c.installedMd5Differs)
            installed[0].md5 = Md5("older content").c_str();
        wanted[0].noChecksum = c.noChecksum;

        EXPECT_EQ(Replace(installed, wanted),
                  c.downloaded ? UpdateResult::Updated : UpdateResult::UpToDate);
        EXPECT_EQ(Downloads().size(), c.downloaded ? 1u : 0u);
        EXPECT_EQ(wanted[0].upToDate, !c.downloaded);
        // The installed entry is flagged in every case, whether the file was fetched or kept.
        EXPECT_TRUE(installed[0].upToDate);
        // In the "missing" row onDisk is null, but downloaded is true there, so the ternary picks
        // "content" and never reads the null.
        EXPECT_EQ(ReadBytes(m_appDir / "a.txt"), c.downloaded ? "content" : c.onDisk);
    }
}

TEST_F(ReplacementTest, StandardFileWithoutInstalledEntryIsJudgedOnDisk)
{
    m_server.Publish("std.dll", "standard");
    struct Case {
        const char* what;
        bool standardFile;
        bool noChecksum;
        const char* onDisk; // null: no file
        bool downloaded;
    } cases[] = {
        {"present and right", true, false, "standard", false},
        {"present and wrong", true, false, "other", true},
        {"missing", true, false, nullptr, true},
        {"present and wrong, not checked", true, true, "other", false},
        {"missing, not checked", true, true, nullptr, true},
        {"not a standard file: new", false, false, "standard", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(m_appDir / "std.dll");
        if (c.onDisk)
            WriteBytes(m_appDir / "std.dll", c.onDisk);
        std::vector<FileEntry> wanted = Listed();
        // The installed list is empty, so only the disk can show whether the file is current.
        std::vector<FileEntry> installed;
        wanted[0].standardFile = c.standardFile;
        wanted[0].noChecksum = c.noChecksum;

        EXPECT_EQ(Replace(installed, wanted),
                  c.downloaded ? UpdateResult::Updated : UpdateResult::UpToDate);
        EXPECT_EQ(Downloads().size(), c.downloaded ? 1u : 0u);
        EXPECT_EQ(wanted[0].upToDate, !c.downloaded);
        // A kept file must keep its own bytes, even wrong ones such as "other" when checking is
        // off.
        EXPECT_EQ(ReadBytes(m_appDir / "std.dll"), c.downloaded ? "standard" : c.onDisk);
    }
    EXPECT_TRUE(m_report.Problems().empty());
}

TEST_F(ReplacementTest, DuplicatedInstalledEntryIsJudgedTwice)
{
    m_server.Publish("a.txt", "content");
    struct Case {
        const char* what;
        bool firstRight;
        bool secondRight;
        bool downloaded;
        bool secondFlagged;
    } cases[] = {
        {"both right", true, true, false, true},
        {"the second names another MD5", true, false, true, true},
        {"the first names another MD5: the second is not reached", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(m_appDir / "a.txt", "content");
        std::vector<FileEntry> wanted = Listed();
        // The same entry installed twice; each copy is checked against the wanted entry in list
        // order.
        std::vector<FileEntry> installed = {wanted[0], wanted[0]};
        if (!c.firstRight)
            installed[0].md5 = Md5("older content").c_str();
        if (!c.secondRight)
            installed[1].md5 = Md5("older content").c_str();

        EXPECT_EQ(Replace(installed, wanted),
                  c.downloaded ? UpdateResult::Updated : UpdateResult::UpToDate);
        EXPECT_EQ(Downloads().size(), c.downloaded ? 1u : 0u);
        EXPECT_EQ(wanted[0].upToDate, !c.downloaded);
        // The first copy is always reached, so it is flagged in every row.
        EXPECT_TRUE(installed[0].upToDate);
        // When the first copy names another MD5, the search stops there and the fetch follows, so
        // the second copy keeps its flag false.
        EXPECT_EQ(installed[1].upToDate, c.secondFlagged);
    }
}

TEST_F(ReplacementTest, FileLockedByAnotherProcessIsReportedAndItsDownloadFails)
{
    m_server.Publish("a.txt", "content");
    m_server.Publish("b.txt", "other");
    WriteBytes(m_appDir / "a.txt", "content");
    std::vector<FileEntry> wanted = Listed();
    std::vector<FileEntry> installed = wanted;
    CString lockedPath = PathOf("a.txt");

    CFile held; // opened, exclusively, in the child only
    ForkedChild child([&] {
        CFileException error;
        // A child that returns 0 holds the file open, so the parent's own reads and writes of it
        // fail while the child lives.
        return held.Open(lockedPath, CFile::modeRead, &error) ? DWORD{0} : DWORD{1};
    });
    // Without the lock nothing below would test anything, so the test stops here.
    ASSERT_EQ(child.Result(), 0u) << "the other process could not open the file";

    // One file failing to be written makes the whole call a DownloadError, even though the other
    // file was placed.
    EXPECT_EQ(Replace(installed, wanted), UpdateResult::DownloadError);
    // The locked file was fetched but could not be written; the other one
    // was missing and is in place.
    EXPECT_THAT(Downloads(), ::testing::UnorderedElementsAre(Md5("content"), Md5("other")));
    EXPECT_EQ(ReadBytes(m_appDir / "b.txt"), "other");
    // The local list is not written after a failure, so the next run judges the files again.
    EXPECT_FALSE(fs::exists(m_appDir / "version.xml"));

    // The two reports come in this order: the MD5 check cannot read the locked file, and then the
    // fetch that follows cannot write it.
    std::vector<ReceivedRecord> problems = m_report.Problems();
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_EQ(problems[0].kind, ReportKind::FileReadError);
    EXPECT_EQ(problems[0].data, lockedPath);
    EXPECT_TRUE(problems[0].hasError);
    EXPECT_FALSE(problems[0].hasTag);
    EXPECT_EQ(problems[1].kind, ReportKind::GeneralError);
    EXPECT_EQ(problems[1].tag, L"Get file");
    EXPECT_EQ(problems[1].data, L"a.txt");

    // Once the other process lets go, the same file is current.
    child.Wait();
    // The previous call left flags set; cleared so that this call judges every entry afresh.
    for (FileEntry& e : wanted)
        e.upToDate = false;
    // a.txt already held the listed bytes, and b.txt was placed by the previous call, so nothing
    // is fetched and the list is finally written.
    EXPECT_EQ(Replace(installed, wanted), UpdateResult::UpToDate);
    EXPECT_EQ(ReadBytes(m_appDir / "version.xml"), m_listText);
}

TEST_F(ReplacementTest, EmptyFileIsJudgedByTheMd5OfNoBytes)
{
    m_server.Publish("empty.dat", "");
    m_server.Publish("full.dat", "x");
    WriteBytes(m_appDir / "empty.dat", "");
    // The listed content of full.dat is one byte, but the disk holds none, so this file must be
    // fetched.
    WriteBytes(m_appDir / "full.dat", "");
    std::vector<FileEntry> wanted = Listed();
    std::vector<FileEntry> installed = wanted;
    ASSERT_EQ(wanted.size(), 2u);
    ASSERT_EQ(wanted[0].name, L"empty.dat");
    // The list gives the zero-byte file the same digest as the constant.
    EXPECT_EQ(wanted[0].md5, kMd5OfNothing);

    // Only full.dat is fetched; empty.dat matches the digest of no bytes and stays.
    EXPECT_EQ(Replace(installed, wanted), UpdateResult::Updated);
    EXPECT_EQ(Downloads(), (std::vector<std::string>{Md5("x")}));
    // The matching empty file is flagged as current.
    EXPECT_TRUE(wanted[0].upToDate);
    EXPECT_EQ(ReadBytes(m_appDir / "full.dat"), "x");
    EXPECT_TRUE(m_report.Problems().empty());
}

TEST_F(ReplacementTest, ReadOnlyLocalListIsAFileCreateError)
{
    m_server.Publish("a.txt", "content");
    WriteBytes(m_appDir / "a.txt", "content");
    WriteBytes(m_appDir / "version.xml", "old list");
    // Every product file is current, so the only thing this call still has to write is the list.
    MakeReadOnly(m_appDir / "version.xml");
    std::vector<FileEntry> wanted = Listed();
    std::vector<FileEntry> installed = wanted;

    // The only failure is the list's writing, and that alone makes the result FileUpdateError; the
    // read-only list keeps its old text.
    EXPECT_EQ(Replace(installed, wanted), UpdateResult::FileUpdateError);
    EXPECT_EQ(ReadBytes(m_appDir / "version.xml"), "old list");
    std::vector<ReceivedRecord> problems = m_report.Problems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].kind, ReportKind::FileCreateError);
    EXPECT_EQ(problems[0].data, PathOf("version.xml"));
    EXPECT_TRUE(problems[0].hasError);
    EXPECT_FALSE(problems[0].hasTag);
}

TEST_F(ReplacementTest, Md5CheckOfAFileOnDisk)
{
    // The length argument keeps the zero byte, which a plain C string would end at; the digest
    // then has to cover all four bytes.
    WriteBytes(m_appDir / "a.bin", std::string("ab\0c", 4));
    WriteBytes(m_appDir / "empty.bin", "");
    std::string ab0c = Md5(std::string("ab\0c", 4));
    CString upper = CString(ab0c.c_str());
    // Same digest in upper case: the comparison is exact text, so this form does not match.
    upper.MakeUpper();
    struct Case {
        const char* file;
        CString md5;
        bool matches;
    } cases[] = {
        {"a.bin", CString(ab0c.c_str()), true},
        {"a.bin", upper, false}, // exact comparison
        {"a.bin", CString(kMd5OfNothing), false},
        {"empty.bin", CString(kMd5OfNothing), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The "kept:" prefix shows that the buffered check appends the bytes it read rather than
        // replacing the buffer.
        std::string content = "kept:";
        EXPECT_EQ(m_engine->VerifyFileMD5Buffered(PathOf(c.file), c.md5, content), c.matches);
        EXPECT_EQ(content, "kept:" + ReadBytes(m_appDir / c.file)); // appended, mismatch or not
        // The unbuffered variant must give the same answer for each case.
        EXPECT_EQ(m_engine->VerifyFileMD5(PathOf(c.file), c.md5), c.matches);
    }
    EXPECT_TRUE(m_report.Problems().empty()); // a mismatch is nobody's report here

    // A missing file fails the check, leaves the buffer as it was and, unlike a mismatch, gives
    // one FileReadError.
    std::string content = "kept:";
    EXPECT_FALSE(m_engine->VerifyFileMD5Buffered(PathOf("missing.bin"), CString(kMd5OfNothing), content));
    EXPECT_EQ(content, "kept:");
    std::vector<ReceivedRecord> problems = m_report.Problems();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].kind, ReportKind::FileReadError);
    EXPECT_EQ(problems[0].data, PathOf("missing.bin"));
    EXPECT_TRUE(problems[0].hasError);
}

} // namespace
} // namespace velk::test
