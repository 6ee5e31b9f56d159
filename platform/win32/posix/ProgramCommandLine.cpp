// The arguments and the command line this program was started with.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#include "platform/win32/CommandLine.h"

#include "platform/win32/CodePages.h"
#include "platform/win32/posix/LayerEnvironment.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace win32::detail {

// ---------------------------------------------------------------------------
// ProgramArguments, ProgramCommandLine
// ---------------------------------------------------------------------------
std::vector<std::wstring> ProgramArguments(int argc, char** argv)
{
    std::vector<std::wstring> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(MultiByteToWide(CP_UTF8, argv[i]));
    return arguments;
}

std::wstring ProgramCommandLine(int argc, char** argv)
{
    std::vector<std::wstring> arguments = ProgramArguments(argc, argv);

    const std::string variable(kCommandLineVariable);
    std::wstring handedOver;
    const char* value = std::getenv(variable.c_str());
    bool given = value != nullptr;
    if (given)
        handedOver = MultiByteToWide(CP_UTF8, value);
    unsetenv(variable.c_str());
    // Only the text these very arguments were split from counts: a value
    // left by a starter outside the layer is not this program's.
    if (given && SplitArguments(handedOver) == arguments) {
        std::size_t start = handedOver.find_first_not_of(L" \t");
        return start == std::wstring::npos ? std::wstring() : handedOver.substr(start);
    }

    std::wstring joined;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0)
            joined += L' ';
        joined += arguments[i];
    }
    return joined;
}

} // namespace win32::detail
