// Judging the installed files before the downloads: the same decisions and
// the same reports in the same order as a scan of every pair, with one
// worker thread and several; each file looked up and read once however often
// the lists name it; no file read that the judging does not check; the names
// of one file read one after the other.
#include "platform/win32/posix/Syscalls.h"
#include "tests/common/ForkedChild.h"
#include "tests/common/ScopedEnv.h"
#include "tests/engine/ReplacementFixture.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <tuple>

namespace velk::test {
namespace {

namespace fs = std::filesystem;

// The worker thread counts every case runs with.
const char* const kThreadCounts[] = {"1", "2", "8"};

// Counts, per file name, the reads of content of the files of one folder
// from construction to Take. A file read in one block (under 64 KB) counts
// once; a file only opened, or opened only to ask what it is, not at all.
class ReadCounter {
public:
    explicit ReadCounter(const fs::path& folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(m_fd, 0);
        EXPECT_GE(inotify_add_watch(m_fd, folder.c_str(), IN_ACCESS), 0);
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
    // log cleared first. The files of the application folder read by the
    // judging go to *judgingReads, and the number of its records to
    // m_judgingRecords: those before the downloads, which open their
    // progress phase first.
    int Replace(const char* threads, std::vector<FileEntry>& installed,
                std::vector<FileEntry>& wanted,
                std::map<std::string, int>* judgingReads = nullptr)
    {
        ScopedEnv env("VELK_WORKER_THREADS", threads);
        m_server.ClearLog();
        m_report.records.clear();
        ReadCounter reads(m_appDir);
        bool taken = false;
        auto take = [&] {
            if (taken)
                return;
            if (judgingReads)
                *judgingReads = reads.Take();
            m_judgingRecords = m_report.records.size();
            taken = true;
        };
        m_receiver.onProgress = take;
        int result = m_engine->MettreAJour(*m_web, m_listText, installed, wanted);
        m_receiver.onProgress = nullptr;
        take();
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

    // The records of the judging in the last Replace.
    std::vector<RecordKey> JudgingRecords() const
    {
        std::vector<ReceivedRecord> records(m_report.records.begin(),
                                            m_report.records.begin() +
                                                static_cast<std::ptrdiff_t>(m_judgingRecords));
        return Keys(records);
    }

    std::size_t m_judgingRecords = 0;
};

// How many calls of the layer's `call` the action makes: the least n for
// which a failure of the nth call is never met. The action must make the
// same calls each time, up to a failure.
int CallsMade(const char* call, const std::function<void()>& action)
{
    auto reaches = [&](int nth) {
        win32::detail::ScopedSyscallFault fault(call, EIO, nth);
        action();
        return fault.Fired();
    };
    int made = 0; // reaches(made) holds, or made is 0
    int beyond = 1;
    while (reaches(beyond)) {
        made = beyond;
        beyond *= 2;
    }
    while (beyond - made > 1) {
        int middle = made + (beyond - made) / 2;
        (reaches(middle) ? made : beyond) = middle;
    }
    return made;
}

// The judging as a scan of every pair: each wanted entry against the
// installed entries in list order, the file checked afresh at each match.
// The judging must agree with it decision for decision and report for
// report, whatever the list repeats.
void JudgeEveryPair(CSoftwareUpdater& engine, std::vector<FileEntry>& installed,
                    std::vector<FileEntry>& wanted)
{
    for (FileEntry& w : wanted) {
        if (w.alwaysDownload) {
            w.upToDate = false;
            continue;
        }
        bool matched = false;
        for (FileEntry& i : installed) {
            if (i.name.Str() != w.name.Str() || i.folder.Str() != w.folder.Str())
                continue;
            matched = true;
            w.upToDate = true;
            i.upToDate = true;
            const CString path = CombinePath(i.folder, i.name);
            if (!PathFileExistsW(path)) {
                w.upToDate = false;
                break;
            }
            if (!w.noChecksum && (i.md5 != w.md5 || !engine.VerifyFileMD5(path, i.md5))) {
                w.upToDate = false;
                break;
            }
        }
        if (!matched && w.standardFile) {
            const CString path = CombinePath(w.folder, w.name);
            w.upToDate =
                PathFileExistsW(path) && (w.noChecksum || engine.VerifyFileMD5(path, w.md5));
        }
    }
}

TEST_F(JudgingTest, SameDecisionsAndReportsInTheSameOrderWithOneThreadAndSeveral)
{
    enum State { Current, Unreadable, ChangedOnDisk, Missing, ListedWithOtherMd5 };
    // ListedWithOtherMd5 files are locked too: reading one would report it.
    const State pattern[] = {Current, Unreadable, ChangedOnDisk, Current,
                             ListedWithOtherMd5, Missing, Unreadable};
    const int kFiles = 35;
    auto nameOf = [](int i) { return "f" + std::to_string(100 + i) + ".dat"; };
    auto contentOf = [](int i) {
        return std::string(20000 + 997 * i, static_cast<char>('a' + i % 26)) + std::to_string(i);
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
            // A locked file is never read: its check is reported.
            const bool read = state == Current || state == ChangedOnDisk;
            EXPECT_EQ(readCounts[nameOf(i)], read ? 1 : 0);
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
    m_server.Publish("a.dat", "content");
    WriteBytes(m_appDir / "a.dat", "content");
    const std::vector<FileEntry> listed = Listed();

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
    // Readable, a check reads the file; locked by another program, a check
    // of it is reported.
    for (bool locked : {false, true}) {
        std::unique_ptr<LockedFiles> lockedFile;
        if (locked)
            lockedFile = std::make_unique<LockedFiles>(std::vector<CString>{PathOf("a.dat")});
        for (const Case& c : cases) {
            for (const char* threads : kThreadCounts) {
                SCOPED_TRACE(std::string(c.what) + ", " + threads + " threads" +
                             (locked ? ", locked" : ""));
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
                EXPECT_EQ(reads["a.dat"], c.checked && !locked ? 1 : 0);
                EXPECT_EQ(ReadErrors().size(), c.checked && locked ? 1u : 0u);
            }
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

TEST_F(JudgingTest, SameDecisionsAndReportsAsTheScanOfEveryPair)
{
    // a current, b changed on disk, c missing, d locked by another program,
    // s current, m missing.
    const char* const kNames[] = {"a", "b", "c", "d", "s", "m"};
    for (const char* name : kNames)
        m_server.Publish(name, std::string("listed ") + name);
    std::map<std::wstring, FileEntry> byName;
    for (const FileEntry& e : Listed())
        byName[e.name.Str()] = e;
    for (const char* name : {"a", "d", "s"})
        WriteBytes(m_appDir / name, std::string("listed ") + name);
    WriteBytes(m_appDir / "b", "changed");
    LockedFiles lockedFile({PathOf("d")});
    // No download changes the folder between the judgings.
    m_server.SetRules(R"([{"on": "md5", "action": "status", "status": 404}])");

    struct Entry {
        const wchar_t* name; // a listed name, or one in another letter case
        bool olderMd5 = false;
        bool noChecksum = false;
        bool alwaysDownload = false;
        bool standardFile = false;
    };
    struct Case {
        const char* what;
        std::vector<Entry> wanted;
        std::vector<Entry> installed;
    } cases[] = {
        {"each file twice or more in both lists",
         {{L"a"}, {L"b"}, {L"c"}, {L"d"}, {L"a"}, {L"b"}, {L"c"}, {L"d"}, {L"a"}, {L"d"}},
         {{L"d"}, {L"c"}, {L"b"}, {L"a"}, {L"a"}, {L"b"}, {L"c"}, {L"d"}, {L"a"}, {L"d"}}},
        {"names in other letter cases",
         {{L"A"}, {L"a"}, {L"A"}, {L"B"}, {L"b"}, {L"A"}, {L"D"}},
         {{L"a"}, {L"A"}, {L"b"}, {L"A"}, {L"d"}}},
        {"installed entries with another MD5 among them",
         {{L"a"}, {L"a", true}, {L"a"}, {L"d"}, {L"d", true}},
         {{L"a"}, {L"a", true}, {L"a"}, {L"d", true}, {L"d"}}},
        {"the first installed entry with another MD5",
         {{L"a"}, {L"a"}, {L"a", true}},
         {{L"a", true}, {L"a"}, {L"a"}}},
        {"standard files",
         {{.name = L"s", .standardFile = true},
          {.name = L"s", .standardFile = true},
          {.name = L"s", .olderMd5 = true, .standardFile = true},
          {.name = L"s", .noChecksum = true, .standardFile = true},
          {.name = L"m", .standardFile = true},
          {.name = L"m", .noChecksum = true, .standardFile = true},
          {.name = L"d", .standardFile = true},
          {.name = L"d", .standardFile = true},
          {.name = L"a", .standardFile = true},
          {.name = L"s", .standardFile = true}},
         {{L"a"}, {L"a", true}}},
        {"version flags",
         {{.name = L"a", .noChecksum = true},
          {.name = L"a", .alwaysDownload = true},
          {.name = L"a"},
          {.name = L"b", .noChecksum = true},
          {.name = L"b"},
          {.name = L"c", .noChecksum = true},
          {.name = L"d", .noChecksum = true},
          {.name = L"d", .alwaysDownload = true},
          {.name = L"d"},
          {.name = L"a", .noChecksum = true}},
         {{L"a"}, {L"a", true}, {L"b"}, {L"c"}, {L"d"}, {L"d", true}}},
        {"an unreadable file met again and again",
         {{L"d"}, {L"b"}, {L"d"}, {L"a"}, {L"d"}, {L"D"}},
         {{L"d"}, {L"d"}, {L"b"}, {L"a"}, {L"D"}}},
        {"no installed list", {{L"a"}, {L"b"}, {L"a"}, {L"c"}}, {}},
        {"installed entries no longer wanted", {{L"a"}, {L"a"}}, {{L"b"}, {L"a"}, {L"c"}, {L"A"}}},
    };

    auto listOf = [&](const std::vector<Entry>& entries) {
        std::vector<FileEntry> list;
        for (const Entry& entry : entries) {
            CString lower(entry.name);
            lower.MakeLower();
            FileEntry e = byName.at(lower.Str());
            e.name = entry.name;
            if (entry.olderMd5)
                e.md5 = Md5("an older content").c_str();
            e.noChecksum = entry.noChecksum;
            e.alwaysDownload = entry.alwaysDownload;
            e.standardFile = entry.standardFile;
            list.push_back(e);
        }
        return list;
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<FileEntry> expectedWanted = listOf(c.wanted);
        std::vector<FileEntry> expectedInstalled = listOf(c.installed);
        m_report.records.clear();
        JudgeEveryPair(*m_engine, expectedInstalled, expectedWanted);
        const std::vector<RecordKey> expectedRecords = Keys(m_report.records);

        for (const char* threads : kThreadCounts) {
            SCOPED_TRACE(std::string(threads) + " threads");
            std::vector<FileEntry> wanted = listOf(c.wanted);
            std::vector<FileEntry> installed = listOf(c.installed);
            Replace(threads, installed, wanted);
            EXPECT_EQ(UpToDateFlags(wanted), UpToDateFlags(expectedWanted));
            EXPECT_EQ(UpToDateFlags(installed), UpToDateFlags(expectedInstalled));
            EXPECT_EQ(JudgingRecords(), expectedRecords);
        }
    }
}

TEST_F(JudgingTest, FileListedManyTimesIsLookedUpAndReadOnce)
{
    m_server.Publish("a.dat", "content");
    WriteBytes(m_appDir / "a.dat", "content");
    const FileEntry listed = Listed().front();
    // Both lists name it 400 times, half of them in another letter case.
    const int kTimes = 200;
    std::vector<FileEntry> list;
    for (int n = 0; n < kTimes; ++n) {
        list.push_back(listed);
        list.push_back(listed);
        list.back().name = L"A.dat";
    }

    // Calls that look files up: a few for each entry (the checks of where
    // the entries would be written), far below one for each pair.
    const int kLookupsPerEntry = 10;
    // Calls that open and read files: the one file, read once.
    const int kReads = 20;
    const struct {
        const char* call;
        int most;
    } bounds[] = {
        {"stat", kLookupsPerEntry * 2 * kTimes},
        {"lstat", kLookupsPerEntry * 2 * kTimes},
        {"opendir", kLookupsPerEntry * 2 * kTimes},
        {"open", kReads},
        {"read", kReads},
    };
    for (const auto& bound : bounds) {
        for (const char* threads : kThreadCounts) {
            SCOPED_TRACE(std::string(bound.call) + ", " + threads + " threads");
            std::vector<FileEntry> wanted = list;
            std::vector<FileEntry> installed = list;
            // The call after the most allowed fails, and says so.
            win32::detail::ScopedSyscallFault beyond(bound.call, EIO, bound.most + 1);
            EXPECT_EQ(Replace(threads, installed, wanted), UpdateResult::UpToDate);
            EXPECT_FALSE(beyond.Fired());
            EXPECT_EQ(UpToDateFlags(wanted), std::vector<bool>(list.size(), true));
            EXPECT_EQ(UpToDateFlags(installed), std::vector<bool>(list.size(), true));
        }
    }
}

TEST_F(JudgingTest, HardLinksOfOneFileAreJudgedAsTheFileOnDisk)
{
    // Large enough for reads of the names at once to overlap.
    const std::string content(2 << 20, 'h');
    std::vector<std::string> names;
    for (int n = 0; n < 16; ++n)
        names.push_back("link" + std::to_string(n) + ".dat");
    for (const std::string& name : names)
        m_server.Publish(name, content);
    WriteBytes(m_appDir / names[0], content);
    for (std::size_t n = 1; n < names.size(); ++n)
        fs::create_hard_link(m_appDir / names[0], m_appDir / names[n]);
    const std::vector<FileEntry> listed = Listed();
    ASSERT_EQ(listed.size(), names.size());

    // Opens that meet another reader of the file are opened again by the
    // judging: with the names read ahead, no more opens than by one thread.
    auto opens = [&](const char* threads) {
        return CallsMade("flock", [&] {
            std::vector<FileEntry> wanted = listed;
            std::vector<FileEntry> installed = listed;
            Replace(threads, installed, wanted);
        });
    };
    const int byOneThread = opens("1");
    for (const char* threads : kThreadCounts) {
        SCOPED_TRACE(std::string(threads) + " threads");
        std::vector<FileEntry> wanted = listed;
        std::vector<FileEntry> installed = listed;
        EXPECT_EQ(Replace(threads, installed, wanted), UpdateResult::UpToDate);
        EXPECT_EQ(UpToDateFlags(wanted), std::vector<bool>(listed.size(), true));
        EXPECT_TRUE(m_report.records.empty());
        EXPECT_TRUE(Downloads().empty());
        EXPECT_EQ(opens(threads), byOneThread);
    }
}

TEST_F(JudgingTest, FileInUseWhenReadAheadIsLeftToTheJudging)
{
    m_server.Publish("a.dat", "content");
    WriteBytes(m_appDir / "a.dat", "content");
    const std::vector<FileEntry> listed = Listed();

    // The first reader's open meets another reader of the file. Read ahead,
    // the judging reads it again itself; read by the judging, it is
    // reported.
    for (const char* threads : kThreadCounts) {
        SCOPED_TRACE(std::string(threads) + " threads");
        const bool readAhead = std::string(threads) != "1";
        std::vector<FileEntry> wanted = listed;
        std::vector<FileEntry> installed = listed;
        win32::detail::ScopedSyscallFault inUse("flock", EWOULDBLOCK);
        Replace(threads, installed, wanted);
        EXPECT_TRUE(inUse.Fired());
        EXPECT_EQ(wanted[0].upToDate, readAhead);
        EXPECT_EQ(ReadErrors().size(), readAhead ? 0u : 1u);
    }
}

} // namespace
} // namespace velk::test
