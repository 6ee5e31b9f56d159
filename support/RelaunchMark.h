// The mark that "update.bat" sets for the updater it starts again, so that
// this run knows it was started by the hand-over and not by a user.
#pragma once

#include "platform/afx/afx.h"

// The environment variable, and the value the batch file gives it.
inline constexpr const wchar_t* kRelaunchMarkVariable = L"VELK_RELAUNCHED";
inline constexpr const wchar_t* kRelaunchMarkValue = L"1";

// Whether this process bears the mark. It is removed from the environment
// at once, so that no program that this process starts inherits it.
bool TakeRelaunchMark();
