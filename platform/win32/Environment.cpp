// Environment variables: reading and setting one, and expanding %NAME%
// references.
#include "platform/win32/WinEnvironment.h"

#include "platform/win32/WinError.h"
#include "platform/win32/WindowsLocations.h"

#include <algorithm>
#include <string>
#include <string_view>

using win32::detail::LookUpVariable;
using win32::detail::SetVariable;

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

// Copies `text` and its terminator into `buffer` when they fit in `size`;
// the Windows result: the length, or the size needed with the terminator.
DWORD CopyOut(const std::wstring& text, LPWSTR buffer, DWORD size, bool countTerminator)
{
    DWORD needed = static_cast<DWORD>(text.size() + 1);
    if (buffer == nullptr || needed > size)
        return needed;
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = L'\0';
    return countTerminator ? needed : needed - 1;
}

} // namespace

// ---------------------------------------------------------------------------
// GetEnvironmentVariableW
// ---------------------------------------------------------------------------
DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size)
{
    std::wstring value;
    if (name == nullptr || !LookUpVariable(name, value)) {
        SetLastError(ERROR_ENVVAR_NOT_FOUND);
        return 0;
    }
    return CopyOut(value, buffer, size, false);
}

// ---------------------------------------------------------------------------
// SetEnvironmentVariableW
// ---------------------------------------------------------------------------
BOOL SetEnvironmentVariableW(LPCWSTR name, LPCWSTR value)
{
    if (name == nullptr || *name == L'\0' ||
        std::wstring_view(name).find(L'=') != std::wstring_view::npos) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SetVariable(name, value ? value : L"");
    return TRUE;
}

// ---------------------------------------------------------------------------
// ExpandEnvironmentStringsW
// ---------------------------------------------------------------------------
DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size)
{
    if (source == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::wstring_view text = source;
    std::wstring result;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t open = text.find(L'%', at);
        if (open == std::wstring_view::npos) {
            result.append(text.substr(at));
            break;
        }
        result.append(text.substr(at, open - at));
        std::size_t close = text.find(L'%', open + 1);
        std::wstring value;
        if (close != std::wstring_view::npos && close > open + 1 &&
            LookUpVariable(text.substr(open + 1, close - open - 1), value)) {
            result += value;
            at = close + 1;
        } else {
            // "%NOPE%x": the "%" stands, and the scan goes on after it.
            result += L'%';
            at = open + 1;
        }
    }
    return CopyOut(result, destination, size, true);
}
