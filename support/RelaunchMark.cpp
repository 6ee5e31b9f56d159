// The mark of the updater that "update.bat" started again.
#include "support/RelaunchMark.h"

bool TakeRelaunchMark()
{
    wchar_t value[8] = {};
    const DWORD length = GetEnvironmentVariableW(kRelaunchMarkVariable, value, 8);
    SetEnvironmentVariableW(kRelaunchMarkVariable, nullptr);
    return length > 0 && length < 8 && CString(value) == kRelaunchMarkValue;
}
