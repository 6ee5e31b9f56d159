// The command interpreter that runs the updater's batch files, found
// through %ComSpec%:
//     cmd /c FILE.bat [ARGUMENTS]    runs the script
//     cmd /c COMMAND LINE            runs one command line
// The exit status is the last error level.
#include "platform/cmd/BatchInterpreter.h"
#include "platform/win32/CommandLine.h"

#include <string>
#include <vector>

namespace {

bool IsScript(const std::wstring& name)
{
    if (name.size() < 4)
        return false;
    const wchar_t* extension = name.c_str() + name.size() - 4;
    return _wcsicmp(extension, L".bat") == 0 || _wcsicmp(extension, L".cmd") == 0;
}

// The words again as one command line; a word with blanks is quoted.
std::wstring JoinWords(const std::vector<std::wstring>& words)
{
    if (words.size() == 1)
        return words.front();
    std::wstring line;
    for (const std::wstring& word : words) {
        if (!line.empty())
            line += L' ';
        bool quote = word.empty() || word.find_first_of(L" \t") != std::wstring::npos;
        line += quote ? L"\"" + word + L"\"" : word;
    }
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::wstring> words = win32::detail::ProgramArguments(argc, argv);
    if (words.empty() || _wcsicmp(words.front().c_str(), L"/c") != 0) {
        cmd::WriteError(L"Usage: cmd /c FILE.bat [ARGUMENTS] | cmd /c COMMAND LINE");
        return 1;
    }
    words.erase(words.begin());
    if (words.empty())
        return 0;
    cmd::BatchInterpreter interpreter;
    if (IsScript(words.front()))
        return interpreter.RunScript(words.front(), words);
    return interpreter.RunLine(JoinWords(words));
}
