// Helpers of the application's tests: a temporary application folder made
// current, the log read back entry by entry and its steps, string-table
// texts; with the
// shared helpers for files, paths and waiting.
#pragma once

#include "platform/afx/afx.h"
#include "tests/common/CStringPrinter.h"
#include "tests/common/FileBytes.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/WaitFor.h"
#include "tests/common/WindowsPaths.h"

#include <filesystem>
#include <string>
#include <vector>

namespace velk::test {

// One entry of VelkUpdate.log: its category (empty without one) and its
// message, whose further lines are joined with CR LF as written.
struct LogEntry {
    CString tag;
    CString message;
};

// The entries of a log file (UTF-16LE); none when it is missing.
std::vector<LogEntry> ReadLog(const std::filesystem::path& path);
// The messages alone.
std::vector<CString> LogMessages(const std::filesystem::path& path);
// The tags of the step entries ("Update step") among `entries`, in order.
std::vector<CString> Steps(const std::vector<LogEntry>& entries);

// String `id` of the string table in the current language.
CString Text(UINT id);
// Format(id, ...) in the current language.
template <typename... Args>
CString Text(UINT id, const Args&... args)
{
    CString text;
    text.Format(id, args...);
    return text;
}

// A fresh folder "velk-app-..." (or `prefix`...) under the temporary
// folder, made the current folder for its life; removed afterwards.
class AppFolder {
public:
    explicit AppFolder(const std::string& prefix = "velk-app-");
    ~AppFolder();
    AppFolder(const AppFolder&) = delete;
    AppFolder& operator=(const AppFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path Log() const { return m_path / "VelkUpdate.log"; }

private:
    std::filesystem::path m_path;
    std::filesystem::path m_previous;
};

// English texts and formats: no French locale variable set.
class EnglishUser {
public:
    EnglishUser()
        : m_env({{"LANG", "C.UTF-8"}, {"LC_ALL", nullptr}, {"LC_MESSAGES", nullptr},
                {"LC_NUMERIC", nullptr}})
    {
    }

private:
    ScopedEnv m_env;
};

} // namespace velk::test
