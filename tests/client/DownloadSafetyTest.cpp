// Downloads that never damage the installed file, in bounded time and memory:
// the temporary file beside the target, the failures on the way, answers
// that never end or crawl, and files in use.
#include "client/DownloadTemporary.h"
#include "client/WholeFileWriter.h"
#include "platform/win32/posix/Syscalls.h"
#include "support/Md5.h"
#include "tests/client/DownloadFixture.h"
#include "tests/client/ZlibData.h"
#include "tests/common/FileBytes.h"
#include "tests/common/ForkedChild.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

extern char** environ;

namespace velk::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
long StatusKb(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

// The most that a download may add to resident memory, in MB. Under
// AddressSanitizer freed memory waits in a quarantine, so resident memory
// tells nothing of what the code holds (0: not measured); under
// ThreadSanitizer each byte that the code touches has shadow memory of its
// own, several times its size.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kLargestGrowthMb = 0;
#elif defined(__SANITIZE_THREAD__)
constexpr int kLargestGrowthMb = 192;
#else
constexpr int kLargestGrowthMb = 64;
#endif

// Runs action in a child process and answers by how many MB its resident
// memory peaked above what it was when the child started (-1: the action
// answered false, -2: the child failed).
int PeakGrowthMb(const std::function<bool()>& action)
{
    ForkedChild child([&](ForkedChild&) {
        long before = StatusKb("VmRSS");
        if (!action())
            return 255;
        long grown = (StatusKb("VmHWM") - before) / 1024;
        return static_cast<int>(std::min(grown, 250L));
    });
    int code = child.Wait();
    return code == 255 ? -1 : code < 0 ? -2 : code;
}

void ExpectGeneralError(const RecordingReport& report, const CString& name, DWORD internetError)
{
    ASSERT_EQ(1u, report.records.size());
    const ReceivedRecord& r = report.records[0];
    EXPECT_EQ(ReportKind::GeneralError, r.kind);
    EXPECT_EQ(name, r.data);
    EXPECT_EQ(L"Get file", r.tag);
    EXPECT_EQ("CInternetException", r.exceptionClass);
    EXPECT_EQ(internetError, r.internetError);
}

class DownloadSafetyTest : public DownloadTest {};

// ---------------------------------------------------------------------------
// Names of the temporary files
// ---------------------------------------------------------------------------

TEST(DownloadTemporaryNameTest, OnlyTheTemporariesFormIsRecognised)
{
    const struct {
        const wchar_t* name;
        bool temporary;
    } cases[] = {
        {L"~velk-0123456789abcdef", true},
        {L"~velk-0123456789abcdef.dll", true},
        {L"~VELK-0123456789ABCDEF.Dll.bak", true},
        {L"~velk-0123456789abcde", false},     // 15 digits
        {L"~velk-0123456789abcdefa", false},   // 17 digits
        {L"~velk-0123456789abcdeg.dll", false},
        {L"velk-0123456789abcdef.dll", false},
        {L"x~velk-0123456789abcdef.dll", false},
        {L"~velk-.dll", false},
        {L"SolmereVUZ.tmp", false},
        {L"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(CString(c.name)));
        EXPECT_EQ(c.temporary, IsDownloadTemporaryName(c.name));
    }
    for (const wchar_t* target : {L"a.dll", L"Prog.EXE", L"noextension", L"a.b.c"}) {
        CString name = NewDownloadTemporaryName(target);
        SCOPED_TRACE(testing::PrintToString(name));
        EXPECT_TRUE(IsDownloadTemporaryName(name));
        EXPECT_NE(name, NewDownloadTemporaryName(target));
        CString targetName(target);
        int dot = targetName.ReverseFind(L'.');
        EXPECT_EQ(dot < 0 ? CString() : targetName.Mid(dot), name.Mid(22));
    }
}

// Bytes of UTF-8 of a name on the host.
std::size_t HostBytes(const CString& name)
{
    return static_cast<std::size_t>(
        WideCharToMultiByte(CP_UTF8, 0, name, name.GetLength(), nullptr, 0, nullptr, nullptr));
}

// Names up to the host's limit of 255 bytes, with extensions of every length.
const CString kLongNames[] = {
    CString(L"x.") + CString(std::wstring(240, L'e').c_str()),               // 242 bytes
    CString(L"a.") + CString(std::wstring(253, L'e').c_str()),               // 255
    CString(L"a.") + CString(std::wstring(126, L'\x00e9').c_str()),         // 254, é
    CString(L"b.") + CString(std::wstring(63, L'\x1F600').c_str()),         // 254, emoji
    CString(std::wstring(100, L'\x00e9').c_str()) + L".dll",                // 204
    CString(std::wstring(232, L'n').c_str()) + L".exe",                      // 236
};

TEST(DownloadTemporaryNameTest, ATemporaryKeepsWithinTheHostsNameLimit)
{
    for (const CString& target : kLongNames) {
        ASSERT_LE(HostBytes(target), 255u);
        const CString name = NewDownloadTemporaryName(target);
        SCOPED_TRACE(testing::PrintToString(name));
        EXPECT_TRUE(IsDownloadTemporaryName(name));
        EXPECT_LE(HostBytes(name), 255u);
        // As much of the extension as fits: all of it, or up to the limit.
        const CString extension = target.Mid(target.ReverseFind(L'.'));
        const CString kept = name.Mid(22);
        EXPECT_EQ(extension.Left(kept.GetLength()), kept);
        if (kept != extension) {
            EXPECT_GT(HostBytes(name + extension.Mid(kept.GetLength(), 1)), 255u);
        }
    }
}

// ---------------------------------------------------------------------------
// Whole files
// ---------------------------------------------------------------------------

// WriteWholeFile's failure: the Windows code of its exception, 0 for none.
DWORD WholeFileError(const FolderBoundary& boundary, const CString& path, const std::string& bytes)
{
    try {
        WriteWholeFile(boundary, path, bytes);
        return 0;
    } catch (CFileException* e) {
        EXPECT_EQ(path, e->m_strFileName);
        DWORD code = static_cast<DWORD>(e->m_lOsError);
        e->Delete();
        return code;
    }
}

TEST_F(DownloadSafetyTest, AWholeFileReplacesItsTargetOrLeavesItAsItWas)
{
    MakeFile(L"App\\list.xml", "old list");
    EXPECT_EQ(0u, WholeFileError(*m_boundary, Win("App/list.xml"), "new list"));
    EXPECT_EQ("new list", ReadAll(L"App\\list.xml"));

    // A read-only target is refused, a held one is in use: neither changes.
    fs::permissions(HostOf("App/list.xml"), fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EQ(ERROR_ACCESS_DENIED, WholeFileError(*m_boundary, Win("App/list.xml"), "newer"));
    fs::permissions(HostOf("App/list.xml"), fs::perms::owner_write, fs::perm_options::add);
    {
        CFile held(Win("App/list.xml"), CFile::modeRead);
        EXPECT_EQ(ERROR_SHARING_VIOLATION,
                  WholeFileError(*m_boundary, Win("App/list.xml"), "newer"));
    }
    EXPECT_EQ("new list", ReadAll(L"App\\list.xml"));
    // A missing folder: nothing is made.
    EXPECT_EQ(ERROR_PATH_NOT_FOUND, WholeFileError(*m_boundary, Win("App/No/list.xml"), "x"));
    EXPECT_TRUE(Temporaries().empty());
}

TEST_F(DownloadSafetyTest, AWholeFileReplacesATargetMadeAfterItLookedForOne)
{
    // No file is there when the writer looks, one is made just before the
    // new one is moved in: the move finds it, and it is replaced.
    static bool made;
    made = false;
    {
        win32::detail::ScopedSyscallStandIns standIns;
        standIns.Table().renameat2 = [](int fromDir, const char* from, int toDir, const char* to,
                                        unsigned int flags) {
            const win32::detail::Syscalls& host = win32::detail::ScopedSyscallStandIns::Host();
            if (!made && flags != 0) {
                made = true;
                host.close(host.openat(toDir, to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
            }
            return host.renameat2(fromDir, from, toDir, to, flags);
        };
        EXPECT_EQ(0u, WholeFileError(*m_boundary, Win("App/list.xml"), "new list"));
    }
    EXPECT_TRUE(made);
    EXPECT_EQ("new list", ReadAll(L"App\\list.xml"));
    EXPECT_TRUE(Temporaries().empty());
}

TEST_F(DownloadSafetyTest, ANameUpToTheHostsLimitIsReplacedWhateverItsExtension)
{
    DownloadEntry entry = Publish("long.bin", "new content");
    for (const CString& name : kLongNames) {
        SCOPED_TRACE(testing::PrintToString(name));
        MakeFile(std::wstring(L"App\\") + name.Str(), "old content");
        m_report.records.clear();
        EXPECT_TRUE(GetFile(name, entry));
        EXPECT_TRUE(m_report.records.empty());
        EXPECT_EQ("new content", ReadAll(std::wstring(L"App\\") + name.Str()));
    }
    EXPECT_TRUE(Temporaries().empty());
}

// ---------------------------------------------------------------------------
// Files in use
// ---------------------------------------------------------------------------

TEST_F(DownloadSafetyTest, AFileHeldOpenOrRunningIsNotReplaced)
{
    DownloadEntry held = Publish("held.dll", "new library");
    MakeFile(L"App\\held.dll", "old library");
    {
        CFile file(Win("App/held.dll"), CFile::modeRead);
        EXPECT_FALSE(GetFile(L"held.dll", held));
    }

    // A copy of a real program, running from the application folder.
    fs::copy_file("/bin/sleep", HostOf("App/Prog.exe"));
    const std::string program = ReadBytes(HostOf("App/Prog.exe"));
    DownloadEntry running = Publish("Prog.exe", "new program");
    std::string path = HostOf("App/Prog.exe").string();
    char* argv[] = {path.data(), const_cast<char*>("30"), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(0, posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ));
    bool replaced = GetFile(L"Prog.exe", running);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_FALSE(replaced);

    ASSERT_EQ(2u, m_report.records.size());
    for (const ReceivedRecord& r : m_report.records) {
        EXPECT_EQ(ReportKind::GeneralError, r.kind);
        EXPECT_EQ(L"Get file", r.tag);
        EXPECT_EQ("CFileException", r.exceptionClass);
        EXPECT_NE(-1, r.message.Find(L"sharing violation")) << testing::PrintToString(r.message);
    }
    EXPECT_EQ(CString(L"held.dll"), m_report.records[0].data);
    EXPECT_EQ(CString(L"Prog.exe"), m_report.records[1].data);
    EXPECT_EQ("old library", ReadAll(L"App\\held.dll"));
    EXPECT_TRUE(program == ReadBytes(HostOf("App/Prog.exe")));
    EXPECT_TRUE(Temporaries().empty());
}

// ---------------------------------------------------------------------------
// Large bodies and failures on the way
// ---------------------------------------------------------------------------

TEST_F(DownloadSafetyTest, ALargeBodyIsCheckedAndWrittenWhileItArrives)
{
    const std::string content = SampleText(24 << 20);
    DownloadEntry entry = Publish("big.bin", content);
    MakeFile(L"App\\big.bin", "old");
    std::int64_t received = 0;
    ASSERT_TRUE(m_web.GetFile(L"big.bin", Win("App"), entry.md5, entry.md5gz, &received,
                            entry.compressedSize));
    EXPECT_TRUE(m_report.records.empty());
    EXPECT_TRUE(content == ReadBytes(HostOf("App/big.bin")));
    EXPECT_TRUE(Temporaries().empty());

    // Progress as for any answer: block by block, each below the total.
    EXPECT_EQ(entry.compressedSize, received);
    EXPECT_GE(m_report.progress.size(), static_cast<std::size_t>(entry.compressedSize / 1024 - 1));
    std::int64_t previous = 0;
    for (const auto& [done, total] : m_report.progress) {
        ASSERT_GT(done, previous);
        ASSERT_LE(done - previous, 1024);
        ASSERT_LT(done, total);
        previous = done;
    }
}

TEST_F(DownloadSafetyTest, AFailureOnTheWayLeavesTheInstalledFileAndNoTemporary)
{
    const std::string content = SampleText(12 << 20);
    DownloadEntry entry = Publish("big.bin", content);
    const std::string gzip = GzipBodyOf(entry);
    struct Case {
        const char* name;
        std::string rule;
        ReportKind kind;
        DWORD internetError;
    };
    const Case cases[] = {
        {"cut short", R"([{"on": "md5", "action": "truncate"}])", ReportKind::GeneralError,
         ERROR_INTERNET_CONNECTION_ABORTED},
        {"reset", R"([{"on": "md5", "action": "reset", "after": 3000000}])",
         ReportKind::GeneralError, ERROR_INTERNET_CONNECTION_ABORTED},
        {"corrupt", R"([{"on": "md5", "action": "corrupt"}])", ReportKind::ChecksumError, 0},
        {"another gzip", R"([{"on": "md5", "action": "wrong_md5gz"}])",
         ReportKind::ChecksumError, 0},
        // A stall in the middle of the body: the receive time-out.
        {"stall", R"([{"on": "md5", "action": "stall", "after": 3000000, "seconds": 20}])",
         ReportKind::GeneralError, ERROR_INTERNET_TIMEOUT},
    };
    MakeFile(L"App\\big.bin", "installed");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.SetRules(c.rule);
        m_report.records.clear();
        auto start = Clock::now();
        EXPECT_FALSE(GetFile(L"big.bin", entry));
        if (c.kind == ReportKind::ChecksumError)
            ExpectOneReport(ReportKind::ChecksumError, L"big.bin");
        else
            ExpectGeneralError(m_report, L"big.bin", c.internetError);
        if (c.internetError == ERROR_INTERNET_TIMEOUT) {
            EXPECT_GE(SecondsSince(start), 9.5);
            EXPECT_LT(SecondsSince(start), 15.0);
        }
        EXPECT_EQ("installed", ReadAll(L"App\\big.bin"));
        EXPECT_TRUE(Temporaries().empty());
    }
    // A folder made for a download that failed does not stay.
    m_server.SetRules(R"([{"on": "md5", "action": "truncate"}])");
    EXPECT_FALSE(GetFile(L"big.bin", Win("App/New"), entry));
    EXPECT_FALSE(fs::exists(HostOf("App/New")));
}

TEST_F(DownloadSafetyTest, ATrailerThatLiesAboutTheSizeStillInstallsInBoundedMemory)
{
    const std::string content = SampleText(16 << 20);
    DownloadEntry entry = Publish("lying.bin", content);
    std::string lying = GzipBodyOf(entry);
    lying.replace(lying.size() - 4, 4, "\xff\xff\xff\xff");
    entry.md5gz = ComputeMD5Hex(lying);
    m_server.SetRules(R"([{"on": "md5", "action": "trailer"}])");

    int grown = PeakGrowthMb([&] { return GetFile(L"lying.bin", entry); });
    EXPECT_GE(grown, 0);
    if (kLargestGrowthMb > 0) {
        EXPECT_LT(grown, kLargestGrowthMb);
    }
    EXPECT_TRUE(content == ReadBytes(HostOf("App/lying.bin")));
    EXPECT_TRUE(Temporaries().empty());
}

// ---------------------------------------------------------------------------
// Byte counts past 32 bits
// ---------------------------------------------------------------------------

// Checks each byte count as it comes, without keeping it: they rise, and each
// lies between the previous one and the total.
class CountingReport final : public Solmere::Utilities::IReportProgress {
public:
    void RunBatchFile(const CString&, bool) override {}
    void Report(const ReportRecord& record) override { kinds.push_back(record.kind); }
    void UpdateFinished(int, const CString&) override {}
    void Progress(std::int64_t done, std::int64_t total) override
    {
        ++posts;
        if (done <= last || done >= total || total != expectedTotal)
            ++wrong;
        last = done;
    }

    std::int64_t expectedTotal = 0;
    std::int64_t last = 0;
    long long posts = 0;
    long long wrong = 0;
    std::vector<ReportKind> kinds;
};

// Downloads of one run share one count against the sum of their listed sizes
// (MettreAJour's way). Answers of 1.5 GB each: the count passes 2 GB and 4 GB
// and goes on rising, one post a block, each below the total; answers longer
// than listed post nothing past the total, however far the count goes.
TEST_F(DownloadSafetyTest, ARunsByteCountPassesFourGigabytesAndStaysBelowItsTotal)
{
    constexpr std::int64_t kAnswer = 1500000000;
    DownloadEntry entry = Publish("huge.bin", "content");
    struct Case {
        const char* name;
        std::int64_t listed;   // each file's listed compressed size
        int files;
    };
    const Case cases[] = {
        {"listed as they come", kAnswer, 3},
        {"listed far smaller", 1000, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.SetRules(R"([{"on": "md5", "action": "endless", "fill": "velk", "bytes": )" +
                          std::to_string(kAnswer) + "}]");
        CountingReport report;
        report.expectedTotal = c.listed * c.files;
        CMAJWeb web(L"tester", L"secret", L"VELK", &report);
        std::int64_t received = 0;
        for (int i = 0; i < c.files; ++i)
            EXPECT_FALSE(web.GetFile(L"huge.bin", Win("App"), entry.md5, entry.md5gz, &received,
                                     report.expectedTotal));
        EXPECT_EQ(received, kAnswer * c.files);
        EXPECT_EQ(report.wrong, 0);
        // One post a 1 KB block below the total, and none beyond it.
        const std::int64_t belowTotal = std::min(report.expectedTotal, received);
        EXPECT_GE(report.posts, belowTotal / 1024 - 1);
        EXPECT_LE(report.posts, belowTotal / 1024 + c.files);
        EXPECT_EQ(report.kinds, std::vector<ReportKind>(c.files, ReportKind::ChecksumError));
    }
    EXPECT_TRUE(Temporaries().empty());
}

// ---------------------------------------------------------------------------
// Answers that never end, or crawl
// ---------------------------------------------------------------------------

TEST_F(DownloadSafetyTest, AnAnswerThatNeverEndsFailsInBoundedTimeAndMemory)
{
    // A list: beyond what a real list reaches.
    m_server.SetRules(R"([{"on": "version", "action": "endless", "text": "<VUZ>"}])");
    std::string out = "poison";
    auto start = Clock::now();
    EXPECT_FALSE(m_web.GetVersionXML(out));
    EXPECT_LT(SecondsSince(start), 10.0);
    EXPECT_EQ("", out);
    ASSERT_EQ(1u, m_report.records.size());
    EXPECT_EQ(L"Get version XML", m_report.records[0].tag);
    EXPECT_EQ(ERROR_HTTP_INVALID_SERVER_RESPONSE, m_report.records[0].internetError);

    // A download: beyond what a 32-bit count describes.
    DownloadEntry entry = Publish("endless.bin", "content");
    m_server.SetRules(R"([{"on": "md5", "action": "endless", "seconds": 600}])");
    MakeFile(L"App\\endless.bin", "installed");
    start = Clock::now();
    int grown = PeakGrowthMb([&] {
        m_report.records.clear();
        return !GetFile(L"endless.bin", entry) && m_report.records.size() == 1 &&
               m_report.records[0].internetError == ERROR_HTTP_INVALID_SERVER_RESPONSE;
    });
    EXPECT_LT(SecondsSince(start), 300.0);   // 4 GB, hashed as it comes
    EXPECT_GE(grown, 0);
    if (kLargestGrowthMb > 0) {
        EXPECT_LT(grown, kLargestGrowthMb);
    }
    EXPECT_EQ("installed", ReadAll(L"App\\endless.bin"));
    EXPECT_TRUE(Temporaries().empty());
}

TEST_F(DownloadSafetyTest, AnAnswerThatCrawlsEndsAsATimeOut)
{
    // One byte a second, each in a TLS record of its own: never idle for
    // ten seconds, but below the slowest pace a transfer may keep.
    DownloadEntry entry = Publish("slow.bin", SampleText(100000));
    m_server.SetRules(R"([{"on": "md5", "action": "drip", "interval": 1}])");
    auto start = Clock::now();
    EXPECT_FALSE(GetFile(L"slow.bin", entry));
    double seconds = SecondsSince(start);
    ExpectGeneralError(m_report, L"slow.bin", ERROR_INTERNET_TIMEOUT);
    EXPECT_GE(seconds, 59.0);
    EXPECT_LT(seconds, 75.0);
    EXPECT_FALSE(fs::exists(HostOf("App/slow.bin")));
    EXPECT_TRUE(Temporaries().empty());
}

} // namespace
} // namespace velk::test
