// The log file of the updater: timestamped entries in UTF-16LE text.
#include "support/CLogFile.h"

#include "support/InPlaceFile.h"

#include <cstdint>
#include <vector>

namespace {

// A log last written this many seconds ago or earlier is emptied (30 hours).
constexpr __time64_t kStaleLogAge = 108000;

// The text as UTF-16LE bytes: a character beyond U+FFFF becomes a surrogate
// pair, a value that is no Unicode character U+FFFD.
std::vector<unsigned char> ToUtf16LittleEndian(const CString& text)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(static_cast<std::size_t>(text.GetLength()) * 2);
    const auto appendUnit = [&bytes](std::uint32_t unit) {
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
        bytes.push_back(static_cast<unsigned char>(unit >> 8));
    };
    for (int i = 0; i < text.GetLength(); ++i) {
        const auto codePoint = static_cast<std::uint32_t>(text[i]);
        if (codePoint <= 0xFFFF) {
            appendUnit(codePoint);
        } else if (codePoint <= 0x10FFFF) {
            const std::uint32_t offset = codePoint - 0x10000;
            appendUnit(0xD800 | (offset >> 10));
            appendUnit(0xDC00 | (offset & 0x3FF));
        } else {
            appendUnit(0xFFFD);
        }
    }
    return bytes;
}

void WriteText(CFile& file, const CString& text)
{
    const std::vector<unsigned char> bytes = ToUtf16LittleEndian(text);
    if (!bytes.empty())
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

} // namespace

CLogFile::CLogFile(const CString& path) : path(path)
{
}

void CLogFile::Write(const CString& message, const wchar_t* category)
{
    const std::lock_guard<std::mutex> guard(lock);

    // Exclusive while the entry is written. Closed by the destructor, before
    // the lock is released, also when a write throws.
    CInPlaceFile file(path);
    file.SeekToEnd();

    SYSTEMTIME now;
    GetLocalTime(&now);

    WriteText(file, LogEntryPrefix(now, category));
    WriteText(file, message);
    WriteText(file, CString(L"\r\n"));
}

CString LogEntryPrefix(const SYSTEMTIME& time, const wchar_t* category)
{
    CString prefix;
    prefix.Format(L"%04hd-%02hd-%02hd %02hd:%02hd:%02hd.%03hd",
                  time.wYear, time.wMonth, time.wDay,
                  time.wHour, time.wMinute, time.wSecond, time.wMilliseconds);
    if (category != nullptr && category[0] != L'\0') {
        prefix += L" [";
        prefix += category;
        prefix += L"] \x2014 ";
    } else {
        prefix += L" \x2014 ";
    }
    return prefix;
}

void EmptyLogFileIfStale(const CString& path)
{
    // Cut only once the open file is known to be the log's own.
    CInPlaceFile file(path);
    CFileStatus status;
    // A signed difference: a last write in the future keeps the content.
    if (file.GetStatus(status) && _time64(nullptr) - status.m_mtime.GetTime() >= kStaleLogAge)
        file.SetLength(0);
}
