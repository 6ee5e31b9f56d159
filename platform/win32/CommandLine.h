// Splitting a Windows command line into arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace win32::detail {

// The arguments that follow a program's name on a Windows command line, as
// the Microsoft C runtime splits them:
//   - blanks (space, tab) outside double quotes separate arguments;
//   - a double quote starts or ends a quoted part, which may sit inside an
//     argument (a"b c"d => ab cd); "" inside a quoted part is one literal
//     quote, and the part goes on;
//   - 2n backslashes before a double quote give n backslashes, and the quote
//     acts as above; 2n+1 give n backslashes and a literal quote;
//   - other backslashes are literal (C:\dir\ => C:\dir\);
//   - "" alone is an empty argument.
std::vector<std::wstring> SplitArguments(std::wstring_view commandLine);

// This program's arguments after its own name, decoded from UTF-8.
std::vector<std::wstring> ProgramArguments(int argc, char** argv);

// This program's command line after its own name, as Windows hands a
// program its command line: one text, which the arguments were split from.
// A program started through the shell functions of the layer receives the
// text its starter gave (the parameters of ShellExecuteW), so quotes and
// blanks come through as written (pa"ss VELK stays so, where the one
// argument is "pass VELK"); a program started otherwise gets its arguments
// joined by single blanks. The text is taken once: the hand-over is not
// passed on to this program's own children.
std::wstring ProgramCommandLine(int argc, char** argv);

} // namespace win32::detail
