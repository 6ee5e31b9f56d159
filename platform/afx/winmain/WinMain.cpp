// The program's entry point: the framework's start-up of the application
// object with the program's command line (ProgramCommandLine: as its starter
// wrote it, or the arguments after the program's name joined by single
// spaces).
#include "platform/afx/CWinApp.h"
#include "platform/win32/CommandLine.h"

#include <string>

int main(int argc, char* argv[])
{
    std::wstring commandLine = win32::detail::ProgramCommandLine(argc, argv);
    return AfxWinMain(GetModuleHandleW(nullptr), nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
