// The commands the interpreter knows itself, and running programs.
#include "platform/cmd/BatchInterpreter.h"

#include "platform/cmd/BatchLine.h"

namespace cmd {

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

bool IsOption(const std::wstring& word)
{
    return !word.empty() && word.front() == L'/';
}

bool Same(const std::wstring& a, const wchar_t* b)
{
    return _wcsicmp(a.c_str(), b) == 0;
}

std::wstring CurrentFolder()
{
    std::vector<wchar_t> buffer(GetCurrentDirectoryW(0, nullptr));
    if (buffer.empty() || GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data()) == 0)
        return L".";
    return buffer.data();
}

bool IsFolder(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

constexpr const wchar_t* kSyntaxError = L"The syntax of the command is incorrect.";

} // namespace

// ---------------------------------------------------------------------------
// echo, ping, exit
// ---------------------------------------------------------------------------
void BatchInterpreter::Echo(std::wstring_view rest)
{
    std::wstring_view text = rest.empty() ? rest : rest.substr(1); // the blank after "echo"
    std::wstring word(TrimBlanks(text));
    if (Same(word, L"off") || Same(word, L"on"))
        return;
    Print(word.empty() ? std::wstring_view(L"ECHO is off.") : text);
}

void BatchInterpreter::Ping(std::wstring_view rest)
{
    // One echo a second, and the local machine answers the first at once.
    std::vector<std::wstring> words = SplitWords(rest);
    int count = 4;
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        if (Same(words[i], L"-n") || Same(words[i], L"/n"))
            count = _wtoi(words[i + 1].c_str());
    }
    if (count > 1)
        Sleep(static_cast<DWORD>(count - 1) * 1000);
    m_errorLevel = 0;
}

BatchInterpreter::Next BatchInterpreter::Exit(std::wstring_view rest)
{
    std::vector<std::wstring> words = SplitWords(rest);
    if (!words.empty() && Same(words.front(), L"/b"))
        words.erase(words.begin());
    if (!words.empty())
        m_errorLevel = _wtoi(words.front().c_str());
    return Next::Stop;
}

// ---------------------------------------------------------------------------
// set, chcp
// ---------------------------------------------------------------------------
void BatchInterpreter::Set(std::wstring_view rest)
{
    // set NAME=VALUE: the value runs to the end of the line, blanks
    // included; set "NAME=VALUE" ends at the last quote.
    std::wstring_view text = rest;
    while (!text.empty() && (text.front() == L' ' || text.front() == L'\t'))
        text.remove_prefix(1);
    if (!text.empty() && text.front() == L'"') {
        std::size_t close = text.rfind(L'"');
        text = close == 0 ? text.substr(1) : text.substr(1, close - 1);
    }
    std::size_t equals = text.find(L'=');
    if (equals == std::wstring_view::npos || equals == 0 || text.front() == L'/') {
        PrintError(kSyntaxError);
        m_errorLevel = 1;
        return;
    }
    std::wstring name(text.substr(0, equals));
    std::wstring value(text.substr(equals + 1));
    if (!SetEnvironmentVariableW(name.c_str(), value.c_str())) {
        ReportError(GetLastError());
        m_errorLevel = 1;
        return;
    }
    m_errorLevel = 0;
}

void BatchInterpreter::ChangeCodePage(std::wstring_view rest)
{
    std::vector<std::wstring> words = SplitWords(rest);
    if (!words.empty()) {
        const UINT codePage = static_cast<UINT>(_wtoi(words.front().c_str()));
        if (codePage != 437 && codePage != 850 && codePage != 1252 && codePage != CP_UTF8) {
            PrintError(L"Invalid code page");
            m_errorLevel = 1;
            return;
        }
        m_codePage = codePage;
    }
    Print(L"Active code page: " + std::to_wstring(m_codePage));
    m_errorLevel = 0;
}

// ---------------------------------------------------------------------------
// cd, move, del
// ---------------------------------------------------------------------------
void BatchInterpreter::ChangeFolder(std::wstring_view rest)
{
    std::wstring_view text = TrimBlanks(rest);
    if (text.size() >= 2 && (text.substr(0, 2) == L"/d" || text.substr(0, 2) == L"/D") &&
        (text.size() == 2 || text[2] == L' ' || text[2] == L'\t'))
        text = TrimBlanks(text.substr(2));
    // The rest of the line is the folder: spaces belong to it, quotes do not.
    std::wstring folder;
    for (wchar_t c : text) {
        if (c != L'"')
            folder += c;
    }
    folder = std::wstring(TrimBlanks(folder));
    if (folder.empty()) {
        Print(CurrentFolder());
        return;
    }
    if (!SetCurrentDirectoryW(folder.c_str())) {
        ReportError(GetLastError());
        m_errorLevel = 1;
        return;
    }
    m_errorLevel = 0;
}

void BatchInterpreter::Move(std::wstring_view rest)
{
    std::vector<std::wstring> names;
    for (std::wstring& word : SplitWords(rest)) {
        if (!Same(word, L"/y") && !Same(word, L"/-y"))
            names.push_back(std::move(word));
    }
    if (names.size() != 2) {
        PrintError(kSyntaxError);
        m_errorLevel = 1;
        return;
    }
    std::wstring target = names[1];
    if (IsFolder(target)) {
        std::wstring source = FullPath(names[0]);
        target += L"\\" + source.substr(source.find_last_of(L'\\') + 1);
    }
    // Inside a script an existing target is replaced without a question.
    if (!MoveFileExW(names[0].c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED)) {
        ReportError(GetLastError());
        m_errorLevel = 1;
        return;
    }
    Print(L"        1 file(s) moved.");
    m_errorLevel = 0;
}

void BatchInterpreter::Delete(std::wstring_view rest)
{
    std::vector<std::wstring> names;
    for (std::wstring& word : SplitWords(rest)) {
        if (!IsOption(word))
            names.push_back(std::move(word));
    }
    if (names.empty()) {
        PrintError(kSyntaxError);
        m_errorLevel = 1;
        return;
    }
    m_errorLevel = 0;
    for (const std::wstring& name : names) {
        std::wstring path = FullPath(name);
        if (!PathFileExistsW(path.c_str())) {
            PrintError(L"Could Not Find " + path);
            continue;
        }
        if (!DeleteFileW(path.c_str())) {
            ReportError(GetLastError());
            m_errorLevel = 1;
        }
    }
}

// ---------------------------------------------------------------------------
// start, programs
// ---------------------------------------------------------------------------
void BatchInterpreter::Start(std::wstring_view rest)
{
    // A quoted first word is the window's title.
    FirstWord first = SplitFirstWord(rest);
    if (first.quoted)
        first = SplitFirstWord(first.rest);
    bool wait = false;
    while (IsOption(first.word) && !first.quoted) {
        wait = wait || Same(first.word, L"/wait");
        first = SplitFirstWord(first.rest);
    }
    if (first.word.empty())
        return;
    std::wstring folder = CurrentFolder();
    std::wstring parameters(TrimBlanks(first.rest));
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = wait ? SEE_MASK_NOCLOSEPROCESS : SEE_MASK_DEFAULT;
    info.lpVerb = L"open";
    info.lpFile = first.word.c_str();
    info.lpParameters = parameters.c_str();
    info.lpDirectory = folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) {
        ReportError(GetLastError());
        m_errorLevel = 1;
        return;
    }
    m_errorLevel = 0;
    if (info.hProcess) {
        WaitForSingleObject(info.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(info.hProcess, &code);
        m_errorLevel = static_cast<int>(code);
        CloseHandle(info.hProcess);
    }
}

void BatchInterpreter::RunProgram(const std::wstring& program, std::wstring_view parameters)
{
    // Found in the current folder first, then where the shell looks.
    std::wstring folder = CurrentFolder();
    std::wstring text(TrimBlanks(parameters));
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = L"open";
    info.lpFile = program.c_str();
    info.lpParameters = text.c_str();
    info.lpDirectory = folder.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) {
        DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
            PrintError(L"'" + program + L"' is not recognized as an internal or external command,");
            PrintError(L"operable program or batch file.");
            m_errorLevel = 9009;
        } else {
            ReportError(error);
            m_errorLevel = 1;
        }
        return;
    }
    DWORD code = 0;
    if (info.hProcess) {
        WaitForSingleObject(info.hProcess, INFINITE);
        GetExitCodeProcess(info.hProcess, &code);
        CloseHandle(info.hProcess);
    }
    m_errorLevel = static_cast<int>(code);
}

} // namespace cmd
