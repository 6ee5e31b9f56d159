// Judging the installed files before the downloads: the same decisions and
// the same reports in the same order with one worker thread and several; no
// file read that the judging does not check, none read twice.
#include "tests/common/ForkedChild.h"
#include "tests/common/ScopedEnv.h"
#include "tests/engine/ReplacementFixture.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <list>
#include <map>
#include <memory>
#include <tuple>

namespace velk::test {
namespace {

namespace fs = std::filesystem;

// The worker thread counts every case runs with.
const char* const kThreadCounts[] = {"1", "2", "8"};

// Counts, per file name, how often a file of one folder was opened for
// reading only (and closed again) from construction to Take.
class ReadCounter {
public:
    explicit ReadCounter(const fs::path& folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(m_fd, 0);
        EXPECT_GE(inotify_add_watch(m_fd, folder.c_str(), IN_CLOSE_NOWRITE), 0);
    }
    ~ReadCounter() { close(m_fd); }
    ReadCounter(const ReadCounter&) = delete;
    ReadCounter& operator=(const ReadCounter&) = delete;

    std::map<std::string, int> Take()
    {
        std::map<std::string, int> counts;
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t length; (length = read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char* at = buffer; at < buffer + length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0 && (event->mask & IN_ISDIR) == 0)
                    ++counts[event->name];
                at += sizeof(inotify_event) + event->len;
            }
        }
        return counts;
    }

private:
    int m_fd;
};

// Holds files open in another process, which the platform then refuses to
// open for this one: files locked by another program.
class LockedFiles {
public:
    explicit LockedFiles(std::vector<CString> paths) : m_paths(std::move(paths))
    {
        m_child = std::make_unique<ForkedChild>([this] {
            for (const CString& path : m_paths) {
                CFileException error;
                if (!m_held.emplace_back().Open(path, CFile::modeRead, &error))
                    return DWORD{1};
            }
            return DWORD{0};
        });
        EXPECT_EQ(m_child->Result(), 0u) << "the other process could not open the files";
    }

private:
    std::vector<CString> m_paths;
    std::list<CFile> m_held; // in the child only
    std::unique_ptr<ForkedChild> m_child;
};

// One record as the comparisons see it.
using RecordKey = std::tuple<ReportKind, std::wstring, std::wstring, bool>;
std::vector<RecordKey> Keys(const std::vector<ReceivedRecord>& records)
{
    std::vector<RecordKey> keys;
    for (const ReceivedRecord& r : records)
        keys.emplace_back(r.kind, r.data.Str(), r.tag, r.hasError);
    return keys;
}

std::vector<bool> UpToDateFlags(const std::vector<FileEntry>& list)
{
    std::vector<bool> flags;
    for (const FileEntry& e : list)
        flags.push_back(e.upToDate);
    return flags;
}

class JudgingTest : public ReplacementFixture {
protected:
    // MettreAJour with that many worker threads, the records and the server
    // log cleared first. The files of the application folder opened for
    // reading by the judging go to *judgingReads: those opened before the
    // downloads, which open their progress phase first.
    int Replace(const char* threads, std::vector<FileEntry>& installed,
                std::vector<FileEntry>& wanted,
                std::map<std::string, int>* judgingReads = nullptr)
    {
        ScopedEnv env("VELK_WORKER_THREADS", threads);
        m_server.ClearLog();
        m_report.records.clear();
        ReadCounter reads(m_appDir);
        bool taken = false;
        m_receiver.onProgress = [&] {
            if (judgingReads && !taken)
                *judgingReads = reads.Take();
            taken = true;
        };
        int result = m_engine->MettreAJour(*m_web, m_listText, installed, wanted);
        m_receiver.onProgress = nullptr;
        if (judgingReads && !taken)
            *judgingReads = reads.Take();
        return result;
    }

    std::vector<ReceivedRecord> ReadErrors() const
    {
        std::vector<ReceivedRecord> errors;
        for (const ReceivedRecord& r : m_report.records) {
            if (r.kind == ReportKind::FileReadError)
                errors.push_back(r);
        }
        return errors;
    }
};

TEST_F(JudgingTest, SameDecisionsAndReportsInTheSameOrderWithOneThreadAndSeveral)
{
    enum State { Current, Unreadable, ChangedOnDisk, Missing, ListedWithOtherMd5 };
    // ListedWithOtherMd5 files are locked too: reading one would report it.
    const State pattern[] = {Current, Unreadable, ChangedOnDisk, Current,
                             ListedWithOtherMd5, Missing, Unreadable};
    const int kFiles = 35;
    auto nameOf = [](int i) { return "f" + std::to_string(100 + i) + ".dat"; };
    auto contentOf = [](int i) {
        return std::string(40000 + 997 * i, static_cast<char>('a' + i % 26)) + std::to_string(i);
    };
    auto stateOf = [&](int i) { return pattern[i % std::size(pattern)]; };

    std::vector<CString> locked;
    for (int i = 0; i < kFiles; ++i) {
        m_server.Publish(nameOf(i), contentOf(i));
        WriteBytes(m_appDir / nameOf(i), contentOf(i));
        if (stateOf(i) == Unreadable || stateOf(i) == ListedWithOtherMd5)
            locked.push_back(PathOf(nameOf(i)));
    }
    const std::vector<FileEntry> listed = Listed();
    ASSERT_EQ(listed.size(), static_cast<std::size_t>(kFiles));
    LockedFiles lockedFiles(locked);

    std::vector<RecordKey> firstRecords;
    std::vector<std::string> firstDownloads;
    for (const char* threads : kThreadCounts) {
        SCOPED_TRACE(std::string(threads) + " threads");
        // The installation as it was, files repaired by the last call spoilt again.
        std::vector<FileEntry> wanted = listed;
        std::vector<FileEntry> installed = listed;
        for (int i = 0; i < kFiles; ++i) {
            if (stateOf(i) == ChangedOnDisk)
                WriteBytes(m_appDir / nameOf(i), "changed");
            if (stateOf(i) == Missing)
                fs::remove(m_appDir / nameOf(i));
            if (stateOf(i) == ListedWithOtherMd5)
                installed[i].md5 = Md5("an older content").c_str();
        }

        std::map<std::string, int> readCounts;
        // The downloads of the locked files fail.
        EXPECT_EQ(Replace(threads, installed, wanted, &readCounts), UpdateResult::DownloadError);

        std::vector<ReceivedRecord> readErrors = ReadErrors();
        std::size_t nextError = 0;
        for (int i = 0; i < kFiles; ++i) {
            SCOPED_TRACE(nameOf(i));
            const State state = stateOf(i);
            EXPECT_EQ(wanted[i].upToDate, state == Current);
            EXPECT_TRUE(installed[i].upToDate); // still listed
            const bool checked = state == Current || state == Unreadable || state == ChangedOnDisk;
            EXPECT_EQ(readCounts[nameOf(i)], checked ? 1 : 0);
            if (state == Unreadable) {
                ASSERT_LT(nextError, readErrors.size());
                EXPECT_EQ(readErrors[nextError].data, PathOf(nameOf(i)));
                EXPECT_TRUE(readErrors[nextError].hasError);
                EXPECT_FALSE(readErrors[nextError].hasTag);
                ++nextError;
            }
        }
        EXPECT_EQ(nextError, readErrors.size()); // no other file reported unreadable

        // Everything else that was reported, and fetched, in the same order.
        if (threads == kThreadCounts[0]) {
            firstRecords = Keys(m_report.records);
            firstDownloads = Downloads();
        } else {
            EXPECT_EQ(Keys(m_report.records), firstRecords);
            EXPECT_EQ(Downloads(), firstDownloads);
        }
    }
}

TEST_F(JudgingTest, FileThatTheJudgingDoesNotCheckIsNotRead)
{
    // The file on disk is locked: a read of it would be reported.
    m_server.Publish("a.dat", "content");
    WriteBytes(m_appDir / "a.dat", "content");
    const std::vector<FileEntry> listed = Listed();
    LockedFiles lockedFile({PathOf("a.dat")});

    struct Case {
        const char* what;
        bool installedEntry;
        bool installedMd5Differs;
        bool noChecksum;
        bool alwaysDownload;
        bool standardFile;
        bool checked;
    } cases[] = {
        {"listed as before: checked", true, false, false, false, false, true},
        {"standard file without installed entry: checked", false, false, false, false, true, true},
        {"listed with another MD5 before", true, true, false, false, false, false},
        {"not listed before", false, false, false, false, false, false},
        {"not checked by its version", true, false, true, false, false, false},
        {"standard file not checked by its version", false, false, true, false, true, false},
        {"always downloaded", true, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        for (const char* threads : kThreadCounts) {
            SCOPED_TRACE(std::string(c.what) + ", " + threads + " threads");
            std::vector<FileEntry> wanted = listed;
            std::vector<FileEntry> installed;
            if (c.installedEntry)
                installed = listed;
            if (c.installedMd5Differs)
                installed[0].md5 = Md5("an older content").c_str();
            wanted[0].noChecksum = c.noChecksum;
            wanted[0].alwaysDownload = c.alwaysDownload;
            wanted[0].standardFile = c.standardFile;

            std::map<std::string, int> reads;
            Replace(threads, installed, wanted, &reads);
            EXPECT_EQ(reads["a.dat"], c.checked ? 1 : 0);
            EXPECT_EQ(ReadErrors().size(), c.checked ? 1u : 0u);
        }
    }
}

TEST_F(JudgingTest, FileCheckedAgainIsReadOnceAndEachFailedCheckIsReported)
{
    m_server.Publish("a.dat", "content");
    WriteBytes(m_appDir / "a.dat", "content");
    // The list names the file twice, and so did the last one.
    std::vector<FileEntry> listed = Listed();
    listed.push_back(listed[0]);

    for (const char* threads : kThreadCounts) {
        SCOPED_TRACE(std::string(threads) + " threads");
        std::vector<FileEntry> wanted = listed;
        std::vector<FileEntry> installed = listed;
        std::map<std::string, int> reads;
        EXPECT_EQ(Replace(threads, installed, wanted, &reads), UpdateResult::UpToDate);
        EXPECT_EQ(reads["a.dat"], 1);
        EXPECT_EQ(UpToDateFlags(wanted), (std::vector<bool>{true, true}));
        EXPECT_EQ(UpToDateFlags(installed), (std::vector<bool>{true, true}));
        EXPECT_TRUE(m_report.records.empty());
    }

    // Locked, it is reported by each check, each time with its exception.
    LockedFiles lockedFile({PathOf("a.dat")});
    for (const char* threads : kThreadCounts) {
        SCOPED_TRACE(std::string(threads) + " threads, locked");
        std::vector<FileEntry> wanted = listed;
        std::vector<FileEntry> installed = listed;
        Replace(threads, installed, wanted);
        std::vector<ReceivedRecord> errors = ReadErrors();
        ASSERT_EQ(errors.size(), 2u);
        for (const ReceivedRecord& error : errors) {
            EXPECT_EQ(error.data, PathOf("a.dat"));
            EXPECT_TRUE(error.hasError);
            EXPECT_EQ(error.exceptionClass, "CFileException");
        }
        EXPECT_EQ(UpToDateFlags(wanted), (std::vector<bool>{false, false}));
    }
}

TEST_F(JudgingTest, NamesOfOneFileInOtherLetterCasesAreJudgedAlike)
{
    // The platform finds a file whatever the letter case of its name, and
    // opens it for one reader at a time: these names must not be read at
    // once.
    const std::string content(4 << 20, 'x');
    m_server.Publish("big.dat", content);
    WriteBytes(m_appDir / "big.dat", content);
    std::vector<FileEntry> listed = Listed();
    for (const wchar_t* name : {L"BIG.dat", L"Big.Dat", L"bIG.DAT", L"big.DAT", L"BiG.dAt",
                                L"bIg.DaT", L"BIG.DAT"}) {
        listed.push_back(listed[0]);
        listed.back().name = name;
    }

    for (const char* threads : kThreadCounts) {
        SCOPED_TRACE(std::string(threads) + " threads");
        std::vector<FileEntry> wanted = listed;
        std::vector<FileEntry> installed = listed;
        EXPECT_EQ(Replace(threads, installed, wanted), UpdateResult::UpToDate);
        EXPECT_EQ(UpToDateFlags(wanted), std::vector<bool>(listed.size(), true));
        EXPECT_TRUE(m_report.records.empty());
    }
}

} // namespace
} // namespace velk::test
