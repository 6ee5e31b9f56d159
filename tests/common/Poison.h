// Values put into outputs and the last error before a call, so that an
// output left untouched, or touched when it should not be, shows up.
#pragma once

#include "platform/win32/win32.h"

namespace velk::test {

// The last error set before a call (SetLastError(kPoisonError)).
constexpr DWORD kPoisonError = 0xDEADBEEF;

// A DWORD output preset before a call.
constexpr DWORD kPoisonDword = 0xDEADBEEF;

// A character of a wide output buffer.
constexpr wchar_t kPoison = static_cast<wchar_t>(0xFFFF);

// A byte of a narrow output buffer.
constexpr char kPoisonByte = '\xFF';

} // namespace velk::test
