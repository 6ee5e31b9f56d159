// The interpreter of the updater's batch files ("update.bat",
// "Restart.bat"): a small part of the Windows command interpreter.
//
// A script is read one line at a time, at the position after the previous
// line, as the Windows interpreter reads it: a line changed or a script
// deleted while it runs is seen at the next read (a deleted script stops
// with "The batch file cannot be found."). A line ends at LF or at Ctrl-Z;
// every CR in it is dropped; its bytes are decoded in the console's code
// page, at first the OEM code page of the locale (850 or 437, GetOEMCP),
// then the one that chcp chose, so that a line reads as Windows reads it.
// Commands (names without regard to case):
//   echo off | on | TEXT    nothing, or TEXT on standard output
//   ping HOST -n N ...      a pause of N-1 seconds (a local echo answers at once)
//   cd, chdir [/d] FOLDER   the rest of the line is the folder, quoted or not
//   move [/y] FROM TO       replaces TO without asking (into TO when a folder)
//   del, erase NAME...      deletes files
//   start ["title"] PROGRAM ARGS   starts PROGRAM without waiting (/wait waits)
//   exit [/b] [CODE]        ends the script
//   set NAME=VALUE          sets the variable for what follows and the
//   set "NAME=VALUE"        programs started; an empty value removes it
//   chcp [437|850|1252|65001]  the code page of the lines read next
//   PROGRAM ARGS            runs PROGRAM (found in the current folder first,
//                           with PATHEXT) and waits for it
// A line may hold several commands joined by "&", "&&" or "||" (pipes are
// refused). A program that cannot be found, or a command that fails, writes
// an error line to standard error, and the script goes on. Output may only
// be redirected to NUL (which hides a built-in command's output) or to the
// other output, and input only come from NUL.
#pragma once

#include "platform/cmd/BatchLine.h"
#include "platform/win32/win32.h"

#include <string>
#include <string_view>
#include <vector>

namespace cmd {

class BatchInterpreter {
public:
    // Runs the script at `path` with `arguments` (%1, %2, ...); returns the
    // last error level (EXIT's code when it gives one).
    int RunScript(const std::wstring& path, const std::vector<std::wstring>& arguments);
    // Runs one command line (cmd /c LINE).
    int RunLine(const std::wstring& line);

private:
    enum class Next { Continue, Stop };
    enum class Read { Line, End, Missing };

    Read ReadLine(std::wstring& line);
    // Runs the commands of one line, each as its joiner to the one before
    // allows.
    Next Execute(std::wstring_view line);
    Next ExecuteCommand(const CommandText& command);

    void Echo(std::wstring_view rest);
    void Ping(std::wstring_view rest);
    void ChangeFolder(std::wstring_view rest);
    void Move(std::wstring_view rest);
    void Delete(std::wstring_view rest);
    void Start(std::wstring_view rest);
    Next Exit(std::wstring_view rest);
    void Set(std::wstring_view rest);
    void ChangeCodePage(std::wstring_view rest);
    void RunProgram(const std::wstring& program, std::wstring_view parameters);

    // Writes the system's text for `code` to standard error.
    void ReportError(DWORD code);
    // A built-in command's output and errors, unless sent to NUL.
    void Print(std::wstring_view text);
    void PrintError(std::wstring_view text);

    std::wstring m_script;
    std::vector<std::wstring> m_arguments;
    LONGLONG m_offset = 0;
    UINT m_codePage = GetOEMCP();
    int m_errorLevel = 0;
    bool m_silenced[2] = {false, false}; // outputs 1 and 2 of the running command
};

// Writes text to standard output or standard error, with a line end.
void WriteOutput(std::wstring_view text);
void WriteError(std::wstring_view text);

// The full path of `path` (GetFullPathNameW), or `path` itself when it has
// none.
std::wstring FullPath(const std::wstring& path);

} // namespace cmd
