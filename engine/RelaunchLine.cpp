// The command line of the updater that "update.bat" starts again.
#include "engine/RelaunchLine.h"

RelaunchLine MakeRelaunchLine(const LaunchParameters& params, const CString& defaultSoftware)
{
    RelaunchLine line;
    auto check = [&](const wchar_t* label, ValueFault fault) {
        if (fault != ValueFault::None)
            line.problems.push_back({label, fault});
        return fault == ValueFault::None;
    };

    // The credentials: both, or neither when the window can ask for them.
    const bool userName = check(L"UserName", CheckCommandLineValue(params.userName));
    const bool password = check(L"Password", CheckCommandLineValue(params.password));
    const bool credentials = userName && password;
    if (!credentials) {
        line.withoutCredentials = true;
        line.possible = !params.silentMode;
    }

    // The software code fills its own place; an empty executable is left
    // out at the end; the options are the switches as typed.
    const bool software = check(L"Software", CheckCommandLineValue(params.software));
    const bool executable =
        params.executable.IsEmpty() || check(L"Executable", CheckCommandLineValue(params.executable));
    const bool options = check(L"Options", CheckBatchText(params.options));
    line.possible = line.possible && software && executable && options;

    if (credentials) {
        line.arguments.Format(L"%s %s %s %s %s", BatchWord(params.userName),
                              BatchWord(params.password), BatchWord(params.software),
                              BatchWord(params.executable), BatchWord(params.options));
    } else if (!params.options.IsEmpty()) {
        // A switch first moves the values on to the software code.
        line.arguments.Format(L"%s %s %s", BatchWord(params.options), BatchWord(params.software),
                              BatchWord(params.executable));
    } else {
        // Without a switch, the first values would fill the credentials'
        // places.
        if (software && params.software != defaultSoftware)
            line.possible = check(L"Software", ValueFault::AfterCredentials);
        if (executable && !params.executable.IsEmpty())
            line.possible = check(L"Executable", ValueFault::AfterCredentials);
    }
    if (!line.possible)
        line.arguments.Empty();
    return line;
}
