// The values that "update.bat" hands to the updater it starts again.
#pragma once

#include "platform/afx/afx.h"
#include "support/BatchWords.h"
#include "support/LaunchParameters.h"

#include <vector>

// A launch value that the relaunch line cannot carry as it is.
struct RelaunchProblem {
    const wchar_t* label; // "UserName", "Password", "Software", "Executable", "Options"
    ValueFault fault;
};

struct RelaunchLine {
    // Whether the updater can be started again with this run's values; when
    // not, nothing must be handed over.
    bool possible = true;
    // The user name and password are left out: the window asks for them.
    bool withoutCredentials = false;
    // The words after the updater's name, escaped for the batch line.
    CString arguments;
    std::vector<RelaunchProblem> problems;
};

// The command line of the restarted updater: user name, password, software,
// executable and options, each read back exactly as this run has it
// (CheckCommandLineValue; an empty executable stays out, the options are
// switches). A user name or password that cannot be carried leaves both
// out when a window can ask for them (not "/silent"): the options then come
// first, so that the software and executable keep their places; without
// options those two can only stand when they are the defaults ("VELK" and
// none). Anything else that cannot be carried makes the relaunch impossible.
//     tester secret VELK Velk.exe "/silent" => tester secret VELK Velk.exe /silent
//     "" secret VELK Velk.exe "/install"    => /install VELK Velk.exe (without credentials)
//     "" secret VELK Velk.exe ""            => impossible (Executable after credentials)
RelaunchLine MakeRelaunchLine(const LaunchParameters& params, const CString& defaultSoftware);
