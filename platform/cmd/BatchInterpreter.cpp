// Reading a batch script line by line and running each line.
#include "platform/cmd/BatchInterpreter.h"

#include "platform/cmd/BatchLine.h"
#include "platform/win32/CodePages.h"

#include <cstdio>

namespace cmd {

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

// Each text goes out as UTF-8 with a newline added and is flushed at once, so lines written to
// stdout and stderr appear in the order they were written.
void Write(std::FILE* stream, std::wstring_view text)
{
    std::string bytes = win32::detail::WideToMultiByte(CP_UTF8, text) + '\n';
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

} // namespace

void WriteOutput(std::wstring_view text)
{
    Write(stdout, text);
}

void WriteError(std::wstring_view text)
{
    Write(stderr, text);
}

// The first call with an empty buffer returns the needed length, terminating null included; the
// second fills the buffer. If either call fails, the path is returned as given.
std::wstring FullPath(const std::wstring& path)
{
    std::vector<wchar_t> buffer(GetFullPathNameW(path.c_str(), 0, nullptr, nullptr));
    if (buffer.empty() ||
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr) == 0)
        return path;
    return buffer.data();
}

// ---------------------------------------------------------------------------
// BatchInterpreter: scripts and lines
// ---------------------------------------------------------------------------
int BatchInterpreter::RunScript(const std::wstring& path, const std::vector<std::wstring>& arguments)
{
    // Every line reopens the script by this path, so it is made absolute here; a later change of
    // the current folder must not make the script unreadable.
    m_script = FullPath(path);
    m_arguments = arguments;
    // With no arguments, the path as the caller wrote it becomes the only argument passed to
    // ExpandPercents.
    if (m_arguments.empty())
        m_arguments.push_back(path);
    m_offset = 0;
    std::wstring line;
    for (;;) {
        // ReadLine reopens the file at m_offset for every line, so a script that is edited while
        // it runs is read as it stands at each line.
        Read read = ReadLine(line);
        if (read == Read::End)
            break;
        // The file existed when the run began but cannot be opened now, for instance because a
        // line deleted it.
        if (read == Read::Missing) {
            WriteError(L"The batch file cannot be found.");
            m_errorLevel = 1;
            break;
        }
        if (Execute(ExpandPercents(line, m_arguments, true)) == Next::Stop)
            break;
    }
    return m_errorLevel;
}

int BatchInterpreter::RunLine(const std::wstring& line)
{
    Execute(ExpandPercents(line, {}, false));
    return m_errorLevel;
}

BatchInterpreter::Read BatchInterpreter::ReadLine(std::wstring& line)
{
    // The share flags let other programs write, rename or delete the script while it is open for
    // one line.
    HANDLE file = CreateFileW(m_script.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return Read::Missing;
    LARGE_INTEGER position{};
    position.QuadPart = m_offset;
    std::string bytes;
    bool ended = false;
    // The loop reads 512 bytes at a time and stops at the first LF or Ctrl-Z, keeping that
    // terminator so the offset moves past it. For "echo a\r\nx", bytes becomes "echo a\r\n", the
    // offset grows by 8, and the line is "echo a".
    if (SetFilePointerEx(file, position, nullptr, FILE_BEGIN)) {
        char buffer[512];
        DWORD count = 0;
        while (!ended && ReadFile(file, buffer, sizeof buffer, &count, nullptr) && count > 0) {
            // LF ends the line, and so does Ctrl-Z.
            std::string_view chunk(buffer, count);
            std::size_t end = chunk.find_first_of("\n\x1A");
            if (end != std::string_view::npos) {
                chunk = chunk.substr(0, end + 1);
                ended = true;
            }
            bytes.append(chunk);
        }
    }
    CloseHandle(file);
    // No bytes means the end of the file, and a failed seek reads the same way.
    if (bytes.empty())
        return Read::End;
    m_offset += static_cast<LONGLONG>(bytes.size());
    // Only a found terminator is dropped; a last line with no LF keeps all its bytes.
    if (ended)
        bytes.pop_back();
    std::erase(bytes, '\r'); // every CR, wherever it stands
    line = win32::detail::MultiByteToWide(m_codePage, bytes);
    return Read::Line;
}

BatchInterpreter::Next BatchInterpreter::Execute(std::wstring_view line)
{
    // A pipe anywhere in the line stops the whole line before any of its commands runs.
    std::vector<CommandText> commands = ParseSpecialCharacters(line);
    for (const CommandText& command : commands) {
        if (command.next == Joiner::Pipe) {
            WriteError(L"Pipes are not supported here.");
            m_errorLevel = 1;
            return Next::Continue;
        }
    }
    // The joiner after each command decides whether the next one runs, and the first command
    // always runs. In "a && b || c", b runs only when a leaves the error level at 0, and c is then
    // tested against the level left by b, or by a if b was skipped.
    Joiner joiner = Joiner::Always;
    for (const CommandText& command : commands) {
        bool runs = joiner == Joiner::Always || (joiner == Joiner::OnSuccess && m_errorLevel == 0) ||
                    (joiner == Joiner::OnFailure && m_errorLevel != 0);
        if (runs && ExecuteCommand(command) == Next::Stop)
            return Next::Stop;
        joiner = command.next;
    }
    return Next::Continue;
}

BatchInterpreter::Next BatchInterpreter::ExecuteCommand(const CommandText& command)
{
    // Blanks after the command are its own ("echo a & ..." shows "a ").
    std::wstring_view text = command.text;
    while (!text.empty() && (text.front() == L' ' || text.front() == L'\t'))
        text.remove_prefix(1);
    if (!text.empty() && text.front() == L'@')
        text.remove_prefix(1);
    if (TrimBlanks(text).empty())
        return Next::Continue;
    // Silencing holds for one command only. NUL silences its stream, while &1 and &2 are accepted
    // and leave that stream shown.
    m_silenced[0] = m_silenced[1] = false;
    for (const Redirection& redirection : command.redirections) {
        const std::wstring& target = redirection.target;
        bool toNul = _wcsicmp(target.c_str(), L"NUL") == 0;
        if (!toNul && target != L"&1" && target != L"&2") {
            WriteError(L"Output can only be sent to NUL here: " + target);
            m_errorLevel = 1;
            return Next::Continue;
        }
        if (redirection.output == 1 || redirection.output == 2)
            m_silenced[redirection.output - 1] = toNul;
    }
    for (const std::wstring& source : command.inputs) {
        if (_wcsicmp(source.c_str(), L"NUL") != 0) {
            WriteError(L"Input can only come from NUL here: " + source);
            m_errorLevel = 1;
            return Next::Continue;
        }
    }

    FirstWord first = SplitFirstWord(text);
    // A quoted first word never names a built-in command, so it is run as a program.
    auto is = [&](const wchar_t* name) { return !first.quoted && _wcsicmp(first.word.c_str(), name) == 0; };
    if (is(L"echo"))
        Echo(first.rest);
    else if (is(L"ping"))
        Ping(first.rest);
    else if (is(L"cd") || is(L"chdir"))
        ChangeFolder(first.rest);
    else if (is(L"move"))
        Move(first.rest);
    else if (is(L"del") || is(L"erase"))
        Delete(first.rest);
    else if (is(L"start"))
        Start(first.rest);
    else if (is(L"exit"))
        return Exit(first.rest);
    else if (is(L"set"))
        Set(first.rest);
    else if (is(L"chcp"))
        ChangeCodePage(first.rest);
    else
        RunProgram(first.word, first.rest);
    return Next::Continue;
}

void BatchInterpreter::ReportError(DWORD code)
{
    LPWSTR text = nullptr;
    // FormatMessageW allocates the text itself, and LocalFree releases it. If no message is found,
    // the fallback reads, for example, "Error 5".
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::wstring message = length > 0 ? std::wstring(text, length) : L"Error " + std::to_wstring(code);
    LocalFree(text);
    // The system text ends in CR LF, which is stripped because Write adds its own newline.
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r'))
        message.pop_back();
    PrintError(message);
}

void BatchInterpreter::Print(std::wstring_view text)
{
    // Output redirected to NUL for the current command is dropped here.
    if (!m_silenced[0])
        WriteOutput(text);
}

void BatchInterpreter::PrintError(std::wstring_view text)
{
    if (!m_silenced[1])
        WriteError(text);
}

} // namespace cmd
