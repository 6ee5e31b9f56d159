// The switches of the updater's command line.
#pragma once

#include "platform/afx/afx.h"

inline constexpr const wchar_t* kInstallSwitch = L"/install";
inline constexpr const wchar_t* kSilentSwitch = L"/silent";
inline constexpr const wchar_t* kBasicSwitch = L"/basic";

// A token that the command line reads as a switch: one of the three, in any
// letter case ("/SILENT"); "/silent2" and "-silent" are values.
inline bool IsCommandLineSwitch(const CString& token)
{
    for (const wchar_t* name : {kInstallSwitch, kSilentSwitch, kBasicSwitch}) {
        if (_wcsicmp(token, name) == 0)
            return true;
    }
    return false;
}
