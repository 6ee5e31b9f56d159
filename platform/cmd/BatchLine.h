// The text of one batch line, read as the Windows command interpreter
// reads it: first the percent signs, then the special characters.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace cmd {

// Percent signs. In a script: "%%" is "%", "%0".."%9" the script's
// arguments (%0 the script), "%NAME%" the variable's value (nothing when
// unknown), and a "%" with no closing one is dropped. On a command line
// (`inScript` false): only a known "%NAME%" changes; everything else stays.
std::wstring ExpandPercents(std::wstring_view line, const std::vector<std::wstring>& arguments, bool inScript);

// How the next command of a line follows one.
enum class Joiner {
    End,       // the last command of the line
    Always,    // "&": the next command runs after this one
    OnSuccess, // "&&": only when this one ended with error level 0
    OnFailure, // "||": only when it did not
    Pipe,      // "|": its output is the next one's input
};

// ">NUL" (output 1), "2>NUL", "2>&1" (output 2 to another output).
struct Redirection {
    int output = 1;
    std::wstring target;
};

struct CommandText {
    std::wstring text;                     // the command, carets and redirections taken out
    std::vector<Redirection> redirections; // ">" and ">>"
    std::vector<std::wstring> inputs;      // the sources of "<"
    Joiner next = Joiner::End;
};

// Special characters, outside double quotes (inside them every character
// is itself): a caret takes the next character as it is ("^%" "^^" "^>"
// "^&" "^\""; an escaped quote opens nothing); "&", "&&", "||" and "|" end
// a command and join the next one to it; ">" or ">>", with an optional
// handle digit before it ("2>NUL"), sends that output to the word after
// it, and "<" reads input from the word after it.
//     echo a^&b & MOVE x y >NUL   => "echo a&b ", then "MOVE x y " to NUL
std::vector<CommandText> ParseSpecialCharacters(std::wstring_view line);

// The first word of `text` (blanks before it skipped; a quoted word loses
// its quotes) and the rest after it, blanks included.
struct FirstWord {
    std::wstring word;
    std::wstring_view rest;
    bool quoted = false;
};
FirstWord SplitFirstWord(std::wstring_view text);

// The words of an internal command: separated by blanks, "," ";" or "="
// outside double quotes, the quotes removed.
//     a=b.tmp;"c d.exe"   => a, b.tmp, c d.exe
std::vector<std::wstring> SplitWords(std::wstring_view text);

std::wstring_view TrimBlanks(std::wstring_view text);

} // namespace cmd
