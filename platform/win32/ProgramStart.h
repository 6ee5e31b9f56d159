// Starting one program, the host side of ShellExecuteW and ShellExecuteExW.
#pragma once

#include "platform/win32/WinTypes.h"

#include <string>
#include <vector>

namespace win32::detail {

enum class StartAs {
    Caller,      // with the caller's rights
    Elevated,    // as root: directly when the caller is root, else through pkexec
    DesktopUser, // back to the user of PKEXEC_UID / SUDO_UID when the caller is root
};

struct ProgramStart {
    std::wstring program;                // the executable file (an existing path)
    std::vector<std::wstring> arguments; // those after the program's own name
    // The text the arguments were split from, handed to a program of the
    // layer as its command line (ProgramCommandLine); empty: none.
    std::wstring commandLine;
    std::wstring folder;                 // the working folder (an existing path)
    StartAs as = StartAs::Caller;
};

// Starts the program in a session of its own. With `process`, *process
// receives a process handle; without, the layer reaps the process when it
// ends. ERROR_SUCCESS, or the Windows code of the failure:
// ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED (not executable),
// ERROR_BAD_EXE_FORMAT, ERROR_DIRECTORY (the folder), ERROR_CANCELLED (the
// rights asked for cannot be had).
DWORD StartProgram(const ProgramStart& start, HANDLE* process);

} // namespace win32::detail
