// The log file of the updater.
#include "support/CLogFile.h"

#include "platform/win32/posix/Syscalls.h"
#include "tests/common/ForkedChild.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using velk::test::ForkedChild;
using velk::test::ReadBytes;
using velk::test::WriteBytes;

// UTF-16LE bytes of text made of characters below U+10000.
std::string Utf16(const std::wstring& text)
{
    std::string bytes;
    for (wchar_t ch : text) {
        bytes += static_cast<char>(ch & 0xFF);
        bytes += static_cast<char>((ch >> 8) & 0xFF);
    }
    return bytes;
}

// The inverse, for text without surrogates.
std::wstring FromUtf16(const std::string& bytes)
{
    std::wstring text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                     static_cast<unsigned char>(bytes[i + 1]) << 8);
    return text;
}

std::string LocalStamp()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    return text;
}

// One entry per line: time stamp, optional category, message.
const std::wregex EntryForm(L"(\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3})(?: \\[([^\\]]*)\\])? \u2014 (.*)");

struct Entry {
    std::wstring category;
    std::wstring message;
};

// Every line of the log; each must be a whole entry ending in CR LF.
std::vector<Entry> ReadEntries(const fs::path& log)
{
    const std::wstring text = FromUtf16(ReadBytes(log));
    std::vector<Entry> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos) {
            ADD_FAILURE() << "the log ends inside an entry";
            break;
        }
        const std::wstring line = text.substr(start, end - start);
        std::wsmatch match;
        if (std::regex_match(line, match, EntryForm))
            entries.push_back({match[2].str(), match[3].str()});
        else
            ADD_FAILURE() << "not a whole entry: " << testing::PrintToString(line);
        start = end + 2;
    }
    return entries;
}

// The cause of the CFileException* that `call` throws, or -1 when it throws
// none.
int FileExceptionCause(const std::function<void()>& call)
{
    try {
        call();
    } catch (CFileException* error) {
        const int cause = error->m_cause;
        error->Delete();
        return cause;
    }
    return -1;
}

class CLogFileTest : public velk::test::TempFolderTest {
protected:
    fs::path LogPath() const { return HostOf("VelkUpdate.log"); }
};

TEST_F(CLogFileTest, WritesOneEntryAsUtf16WithoutByteOrderMark)
{
    const struct {
        const wchar_t* category;
        const wchar_t* message;
        std::wstring tail;   // everything after the time stamp
    } cases[] = {
        {nullptr, L"Starting update thread", L" \u2014 Starting update thread\r\n"},
        {L"", L"Starting update thread", L" \u2014 Starting update thread\r\n"},
        {L"x", L"Update step", L" [x] \u2014 Update step\r\n"},
        {L"GetVersionXML", L"Update step", L" [GetVersionXML] \u2014 Update step\r\n"},
        {nullptr, L"", L" \u2014 \r\n"},
        // A message goes in unchanged, line breaks included.
        {L"t", L"first\r\nsecond\r\n", L" [t] \u2014 first\r\nsecond\r\n\r\n"},
        {nullptr, L"caf\u00e9 \u2014 100%s %d", L" \u2014 caf\u00e9 \u2014 100%s %d\r\n"},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << index);
        const fs::path path = HostOf("case" + std::to_string(index++) + ".log");
        CLogFile log(velk::test::WindowsPath(path));
        const std::string before = LocalStamp();
        log.Write(c.message, c.category);
        const std::string after = LocalStamp();

        const std::string bytes = ReadBytes(path);
        ASSERT_EQ(bytes.size(), 46 + Utf16(c.tail).size());
        const std::string stamp = bytes.substr(0, 46);
        std::string ascii;
        for (std::size_t i = 0; i < stamp.size(); i += 2) {
            EXPECT_EQ(stamp[i + 1], '\0');
            ascii += stamp[i];
        }
        EXPECT_TRUE(std::regex_match(ascii, std::regex("\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\.\\d{3}")))
            << ascii;
        EXPECT_LE(before, ascii);
        EXPECT_LE(ascii, after);
        EXPECT_EQ(bytes.substr(46), Utf16(c.tail));
    }
}

TEST_F(CLogFileTest, TimeStampsAreZeroPaddedInTheirOrder)
{
    const struct {
        SYSTEMTIME time;   // year, month, day of week, day, hour, minute, second, ms
        const wchar_t* category;
        const wchar_t* prefix;
    } cases[] = {
        {{2026, 3, 6, 4, 9, 5, 7, 21}, nullptr, L"2026-03-04 09:05:07.021 \u2014 "},
        {{2026, 11, 0, 12, 13, 14, 15, 16}, L"GetVersionXML", L"2026-11-12 13:14:15.016 [GetVersionXML] \u2014 "},
        {{987, 1, 1, 2, 0, 0, 0, 0}, L"", L"0987-01-02 00:00:00.000 \u2014 "},
        {{12345, 12, 2, 31, 23, 59, 58, 999}, L"x", L"12345-12-31 23:59:58.999 [x] \u2014 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(CString(c.prefix)));
        EXPECT_EQ(LogEntryPrefix(c.time, c.category), CString(c.prefix));
    }
}

TEST_F(CLogFileTest, WritesCharactersBeyondU0000FFFFAsSurrogatePairs)
{
    CLogFile log(Win("VelkUpdate.log"));
    log.Write(L"\u00e9\U0001F600", nullptr);
    const std::string bytes = ReadBytes(LogPath());
    ASSERT_GE(bytes.size(), 46u);
    EXPECT_EQ(bytes.substr(46), std::string("\x20\x00\x14\x20\x20\x00"   // " — "
                                            "\xE9\x00"                   // é
                                            "\x3D\xD8\x00\xDE"           // U+1F600
                                            "\x0D\x00\x0A\x00",          // CR LF
                                            16));
}

TEST_F(CLogFileTest, AppendsToAnExistingFileWhateverItHolds)
{
    const std::string existing("\xFF\xFEodd", 5);
    WriteBytes(LogPath(), existing);
    CLogFile log(Win("VelkUpdate.log"));
    log.Write(L"one", L"A");
    log.Write(L"two", nullptr);
    const std::string bytes = ReadBytes(LogPath());
    ASSERT_GT(bytes.size(), existing.size());
    EXPECT_EQ(bytes.substr(0, existing.size()), existing);
    const std::string appended = bytes.substr(existing.size());
    EXPECT_NE(appended.find(Utf16(L" [A] \u2014 one\r\n")), std::string::npos);
    EXPECT_EQ(appended.substr(appended.size() - Utf16(L" \u2014 two\r\n").size()), Utf16(L" \u2014 two\r\n"));
}

TEST_F(CLogFileTest, ThrowsWhenTheFolderIsMissing)
{
    CLogFile log(Win("missing/VelkUpdate.log"));
    EXPECT_EQ(FileExceptionCause([&] { log.Write(L"lost", nullptr); }), CFileException::badPath);
    EXPECT_FALSE(fs::exists(HostOf("missing")));
}

TEST_F(CLogFileTest, ThreadsWritingAtOnceEachWriteWholeEntries)
{
    constexpr int kThreadCount = 4;
    constexpr int kEntriesPerThread = 200;
    CLogFile log(Win("VelkUpdate.log"));
    const wchar_t* categories[kThreadCount] = {L"T0", L"T1", L"T2", L"T3"};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreadCount; ++t) {
        threads.emplace_back([&log, category = categories[t]] {
            for (int i = 0; i < kEntriesPerThread; ++i)
                log.Write(CString(std::to_wstring(i)), category);
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    std::map<std::wstring, int> next;
    const std::vector<Entry> entries = ReadEntries(LogPath());
    EXPECT_EQ(entries.size(), static_cast<std::size_t>(kThreadCount * kEntriesPerThread));
    for (const Entry& entry : entries) {
        // Each thread's entries stand in the order it wrote them.
        EXPECT_EQ(entry.message, std::to_wstring(next[entry.category]++));
    }
    for (const wchar_t* category : categories)
        EXPECT_EQ(next[category], kEntriesPerThread);
}

TEST_F(CLogFileTest, AFileHeldOpenByAnotherProcessMakesWriteThrowAndStaysUnchanged)
{
    // An entry needs the file to itself: another program's open handle makes
    // Write fail, whether that program shares the file or not.
    const struct {
        const char* holder;
        UINT flags;
    } cases[] = {
        {"exclusive writer", CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate},
        {"sharing reader", CFile::modeRead | CFile::shareDenyNone},
    };
    const CString path = Win("VelkUpdate.log");
    CLogFile log(path);
    log.Write(L"before", nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holder);
        const std::string before = ReadBytes(LogPath());
        ForkedChild child([&path, flags = c.flags](ForkedChild& self) {
            CFile file(path, flags);
            self.SignalReady();
            self.WaitForRelease();
            return 0;
        });
        ASSERT_TRUE(child.WaitReady());

        EXPECT_EQ(FileExceptionCause([&] { log.Write(L"refused", L"tag"); }),
                  CFileException::sharingViolation);
        EXPECT_EQ(FileExceptionCause([&] { EmptyLogFileIfStale(path); }),
                  CFileException::sharingViolation);
        EXPECT_EQ(ReadBytes(LogPath()), before);

        child.Release();
        EXPECT_EQ(child.Wait(), 0);
        // The lock was released with the exception: the same object writes again.
        log.Write(c.holder, nullptr);
    }
    const std::vector<Entry> entries = ReadEntries(LogPath());
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].message, L"exclusive writer");
    EXPECT_EQ(entries[2].message, L"sharing reader");
}

TEST_F(CLogFileTest, TwoProcessesWritingAtOnceLeaveOnlyWholeEntries)
{
    // Each entry either goes in whole or fails with a sharing violation.
    constexpr int kAttempts = 1000;
    const CString path = Win("VelkUpdate.log");
    const auto writeAll = [&path](const wchar_t* category) {
        CLogFile log(path);
        int written = 0;
        for (int i = 0; i < kAttempts; ++i) {
            try {
                log.Write(L"entry of a process", category);
                ++written;
            } catch (CFileException* error) {
                error->Delete();   // the other process held the file
            }
        }
        return written;
    };
    const fs::path childCount = HostOf("child-count");
    ForkedChild child([&](ForkedChild& self) {
        self.SignalReady();
        self.WaitForRelease();
        WriteBytes(childCount, std::to_string(writeAll(L"child")));
        return 0;
    });
    ASSERT_TRUE(child.WaitReady());
    child.Release();
    const int parentWritten = writeAll(L"parent");
    ASSERT_EQ(child.Wait(), 0);
    const int childWritten = std::stoi(ReadBytes(childCount));

    std::map<std::wstring, int> counts;
    for (const Entry& entry : ReadEntries(LogPath())) {
        EXPECT_EQ(entry.message, L"entry of a process");
        ++counts[entry.category];
    }
    EXPECT_EQ(counts[L"parent"], parentWritten);
    EXPECT_EQ(counts[L"child"], childWritten);
    EXPECT_GT(parentWritten + childWritten, 0);
}

// Sets the file's last write to `seconds` since 1970.
void SetLastWrite(const fs::path& file, __time64_t seconds)
{
    const auto systemTime = std::chrono::sys_seconds(std::chrono::seconds(seconds));
    fs::last_write_time(file, std::chrono::file_clock::from_sys(systemTime));
}

TEST_F(CLogFileTest, EmptiesALogLastWrittenThirtyHoursAgoOrEarlier)
{
    const struct {
        __time64_t age;   // seconds since the last write
        bool emptied;
    } cases[] = {
        {108000 + 86400, true},
        {108000, true},
        {107999, false},
        {0, false},
        {-3600, false},   // a last write in the future
    };
    const std::string content = Utf16(L"2026-03-04 09:05:07.021 \u2014 kept\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "age " << c.age);
        // "Now" read as the call reads it (_time64, the real-time clock; the
        // coarse clock of std::time may lag it across a second), and the
        // call retried when the second turns during it, so the age the call
        // sees is exactly c.age.
        bool sameSecond = false;
        for (int attempt = 0; attempt < 5 && !sameSecond; ++attempt) {
            WriteBytes(LogPath(), content);
            const __time64_t now = _time64(nullptr);
            SetLastWrite(LogPath(), now - c.age);
            EmptyLogFileIfStale(Win("VelkUpdate.log"));
            sameSecond = _time64(nullptr) == now;
        }
        ASSERT_TRUE(sameSecond) << "the second turned during every attempt";
        EXPECT_EQ(ReadBytes(LogPath()), c.emptied ? std::string() : content);
    }
}

TEST_F(CLogFileTest, EmptyingCreatesAMissingLogEmpty)
{
    EmptyLogFileIfStale(Win("VelkUpdate.log"));
    ASSERT_TRUE(fs::exists(LogPath()));
    EXPECT_EQ(fs::file_size(LogPath()), 0u);
    CLogFile log(Win("VelkUpdate.log"));
    log.Write(L"first", nullptr);
    EXPECT_EQ(ReadBytes(LogPath()).substr(0, 2), std::string("2\0", 2));   // no BOM
}

TEST_F(CLogFileTest, EmptyingKeepsTheContentWhenTheStatusCannotBeRead)
{
    // Every file status query of the call fails in turn: the open then
    // throws, or the status read fails; either way the content stays.
    const std::string content = Utf16(L"old entry\r\n");
    for (int nth = 1;; ++nth) {
        SCOPED_TRACE(testing::Message() << "failing status query " << nth);
        ASSERT_LT(nth, 10);
        WriteBytes(LogPath(), content);
        SetLastWrite(LogPath(), _time64(nullptr) - 200000);
        bool fired = false;
        {
            win32::detail::ScopedSyscallFault fault("fstat", EIO, nth);
            FileExceptionCause([&] { EmptyLogFileIfStale(Win("VelkUpdate.log")); });
            fired = fault.Fired();
        }
        if (!fired) {
            // Past the last status query: the stale log is emptied.
            EXPECT_EQ(ReadBytes(LogPath()), std::string());
            EXPECT_GT(nth, 1);
            break;
        }
        EXPECT_EQ(ReadBytes(LogPath()), content);
    }
}

TEST_F(CLogFileTest, EmptyingThrowsWhenTheFolderIsMissing)
{
    EXPECT_EQ(FileExceptionCause([&] { EmptyLogFileIfStale(Win("missing/VelkUpdate.log")); }),
              CFileException::badPath);
    EXPECT_FALSE(fs::exists(HostOf("missing")));
}

} // namespace
