// Whole texts through the code page conversions, for the platform layer:
// the two calls of MultiByteToWideChar and WideCharToMultiByte (the size,
// then the conversion) written once.
//     MultiByteToWide(CP_UTF8, "caf\xC3\xA9")  => L"café"
//     WideToMultiByte(CP_ACP, L"café")          => "caf\xE9"
// The conversions are those of the two calls without flags (WinString.h):
// what the code page cannot carry becomes U+FFFD, or "?" in a single-byte
// code page (1252, 437, 850).
// An empty text, and one the calls refuse, give an empty text.
#pragma once

#include "platform/win32/WinString.h"

#include <optional>
#include <string>
#include <string_view>

namespace win32::detail {

std::wstring MultiByteToWide(UINT codePage, std::string_view bytes);
std::string WideToMultiByte(UINT codePage, std::wstring_view text);

// As MultiByteToWideChar with MB_ERR_INVALID_CHARS: nothing when `bytes`
// is not valid in the code page.
std::optional<std::wstring> StrictMultiByteToWide(UINT codePage, std::string_view bytes);

} // namespace win32::detail
