// Helpers of the application's tests.
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <unistd.h>

namespace velk::test {

namespace fs = std::filesystem;

namespace {

std::wstring DecodeUtf16Le(const std::string& bytes)
{
    std::wstring text;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto unit = static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) |
                                               (static_cast<unsigned char>(bytes[i + 1]) << 8));
        if (unit >= 0xDC00 && unit <= 0xDFFF && !text.empty() && text.back() >= 0xD800 &&
            text.back() <= 0xDBFF) {
            text.back() = static_cast<wchar_t>(0x10000 + ((text.back() - 0xD800) << 10) +
                                               (unit - 0xDC00));
        } else {
            text += unit;
        }
    }
    return text;
}

} // namespace

std::vector<LogEntry> ReadLog(const fs::path& path)
{
    static const std::wregex kHead(
        LR"(^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3} (?:\[(.*?)\] )?\u2014 )");
    const std::wstring text = DecodeUtf16Le(ReadBytes(path));
    std::vector<LogEntry> entries;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(L"\r\n", start);
        const std::wstring line =
            text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        start = end == std::wstring::npos ? text.size() : end + 2;
        std::wsmatch match;
        if (std::regex_search(line, match, kHead)) {
            entries.push_back({CString(match[1].str()), CString(line.substr(match.length(0)))});
        } else if (!entries.empty()) {
            entries.back().message += L"\r\n";
            entries.back().message += line.c_str();
        } else {
            ADD_FAILURE() << "the log does not start with an entry";
        }
    }
    return entries;
}

std::vector<CString> LogMessages(const fs::path& path)
{
    std::vector<CString> messages;
    for (const LogEntry& entry : ReadLog(path))
        messages.push_back(entry.message);
    return messages;
}

std::vector<CString> Steps(const std::vector<LogEntry>& entries)
{
    std::vector<CString> steps;
    for (const LogEntry& entry : entries) {
        if (entry.message == L"Update step")
            steps.push_back(entry.tag);
    }
    return steps;
}

CString Text(UINT id)
{
    CString text;
    EXPECT_TRUE(text.LoadString(id)) << id;
    return text;
}

AppFolder::AppFolder(const std::string& prefix)
{
    static std::atomic<int> counter{0};
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    m_path = fs::temp_directory_path() /
            (prefix + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" +
             (test ? test->name() : "none"));
    fs::remove_all(m_path);
    fs::create_directories(m_path);
    m_previous = fs::current_path();
    fs::current_path(m_path);
}

AppFolder::~AppFolder()
{
    fs::current_path(m_previous);
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

} // namespace velk::test
