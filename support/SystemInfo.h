// System information: texts for the log and the dialog, and the bitness of
// Windows.
#pragma once

#include "platform/afx/afx.h"

// The system's message for a Windows error code in the user's language,
// unchanged (its trailing line break kept); empty when the system has none.
CString GetSystemErrorMessage(DWORD code);

// The program's own file version, "a.b.c.d" ("%u" each, no leading zeros),
// from a copy of its version resource; empty when the resource or its fixed
// part is missing.
CString GetModuleFileVersion();

// True when this 32-bit program runs on 64-bit Windows (IsWow64Process
// succeeds and says so); false otherwise, a failed test included.
bool Is64BitOs();
