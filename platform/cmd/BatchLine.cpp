// Percent signs, carets, redirections and words of a batch line.
#include "platform/cmd/BatchLine.h"

#include "platform/win32/win32.h"

namespace cmd {

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

bool IsBlank(wchar_t c)
{
    return c == L' ' || c == L'\t';
}

bool IsOperator(wchar_t c)
{
    return c == L'&' || c == L'|' || c == L'<' || c == L'>';
}

// What separates the words of an internal command.
bool IsDelimiter(wchar_t c)
{
    return IsBlank(c) || c == L',' || c == L';' || c == L'=';
}

bool Variable(std::wstring_view name, std::wstring& value)
{
    std::wstring text(name);
    DWORD size = GetEnvironmentVariableW(text.c_str(), nullptr, 0);
    if (size == 0)
        return false;
    value.assign(size, L'\0');
    DWORD length = GetEnvironmentVariableW(text.c_str(), value.data(), size);
    value.resize(length);
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// ExpandPercents
// ---------------------------------------------------------------------------
std::wstring ExpandPercents(std::wstring_view line, const std::vector<std::wstring>& arguments, bool inScript)
{
    std::wstring result;
    std::size_t i = 0;
    while (i < line.size()) {
        wchar_t c = line[i];
        if (c != L'%') {
            result += c;
            ++i;
            continue;
        }
        wchar_t next = i + 1 < line.size() ? line[i + 1] : L'\0';
        if (inScript && next == L'%') {
            result += L'%'; // "%%" => "%"
            i += 2;
            continue;
        }
        if (inScript && next >= L'0' && next <= L'9') {
            std::size_t index = static_cast<std::size_t>(next - L'0');
            if (index < arguments.size())
                result += arguments[index];
            i += 2;
            continue;
        }
        std::size_t close = line.find(L'%', i + 1);
        std::wstring value;
        if (close != std::wstring_view::npos && close > i + 1 && Variable(line.substr(i + 1, close - i - 1), value)) {
            result += value;
            i = close + 1;
        } else if (!inScript) {
            result += L'%';
            ++i;
        } else if (close != std::wstring_view::npos) {
            i = close + 1; // an unknown variable reads as nothing
        } else {
            ++i; // a lone "%" is dropped
        }
    }
    return result;
}

// ---------------------------------------------------------------------------
// ParseSpecialCharacters
// ---------------------------------------------------------------------------
std::vector<CommandText> ParseSpecialCharacters(std::wstring_view line)
{
    std::vector<CommandText> commands(1);
    bool quoted = false;
    std::size_t i = 0;
    while (i < line.size()) {
        CommandText& command = commands.back();
        wchar_t c = line[i];
        if (c == L'"') {
            quoted = !quoted;
            command.text += c;
            ++i;
            continue;
        }
        if (quoted) {
            command.text += c;
            ++i;
            continue;
        }
        if (c == L'^') {
            if (i + 1 < line.size())
                command.text += line[i + 1];
            i += 2;
            continue;
        }
        if (c == L'&' || c == L'|') {
            bool doubled = i + 1 < line.size() && line[i + 1] == c;
            if (c == L'&')
                command.next = doubled ? Joiner::OnSuccess : Joiner::Always;
            else
                command.next = doubled ? Joiner::OnFailure : Joiner::Pipe;
            i += doubled ? 2 : 1;
            commands.emplace_back();
            continue;
        }
        if (c == L'>' || c == L'<') {
            // "2>" and "1>": the digit names the output, not an argument.
            int output = 1;
            if (!command.text.empty() && command.text.back() >= L'0' && command.text.back() <= L'9' &&
                (command.text.size() == 1 || IsBlank(command.text[command.text.size() - 2]))) {
                output = command.text.back() - L'0';
                command.text.pop_back();
            }
            ++i;
            if (c == L'>' && i < line.size() && line[i] == L'>')
                ++i;
            while (i < line.size() && IsBlank(line[i]))
                ++i;
            std::size_t start = i;
            if (i + 1 < line.size() && line[i] == L'&' && line[i + 1] >= L'0' && line[i + 1] <= L'9') {
                i += 2; // ">&1": another handle
            } else {
                while (i < line.size() && !IsBlank(line[i]) && !IsOperator(line[i]))
                    ++i;
            }
            std::wstring target(line.substr(start, i - start));
            if (c == L'>')
                command.redirections.push_back({output, std::move(target)});
            else
                command.inputs.push_back(std::move(target));
            continue;
        }
        command.text += c;
        ++i;
    }
    return commands;
}

// ---------------------------------------------------------------------------
// Words
// ---------------------------------------------------------------------------
std::wstring_view TrimBlanks(std::wstring_view text)
{
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

FirstWord SplitFirstWord(std::wstring_view text)
{
    FirstWord first;
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i]))
        ++i;
    if (i < text.size() && text[i] == L'"') {
        first.quoted = true;
        std::size_t close = text.find(L'"', i + 1);
        std::size_t end = close == std::wstring_view::npos ? text.size() : close;
        first.word = std::wstring(text.substr(i + 1, end - i - 1));
        first.rest = text.substr(close == std::wstring_view::npos ? text.size() : close + 1);
        return first;
    }
    std::size_t start = i;
    while (i < text.size() && !IsBlank(text[i]))
        ++i;
    first.word = std::wstring(text.substr(start, i - start));
    first.rest = text.substr(i);
    return first;
}

std::vector<std::wstring> SplitWords(std::wstring_view text)
{
    std::vector<std::wstring> words;
    std::wstring current;
    bool inWord = false;
    bool quoted = false;
    for (wchar_t c : text) {
        if (IsDelimiter(c) && !quoted) {
            if (inWord)
                words.push_back(std::move(current));
            current.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == L'"')
            quoted = !quoted;
        else
            current += c;
    }
    if (inWord)
        words.push_back(std::move(current));
    return words;
}

} // namespace cmd
