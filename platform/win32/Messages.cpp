// System message texts (FormatMessageW) and the user's interface language.
#include "platform/win32/WinError.h"

#include "platform/win32/MessageTable.h"
#include "platform/win32/UserLocale.h"

#include <algorithm>
#include <cwchar>

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

using win32::detail::MessageLanguage;

constexpr DWORD kSupportedFlags =
    FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;

constexpr LANGID kFrench = MAKELANGID(LANG_FRENCH, SUBLANG_DEFAULT);
constexpr LANGID kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT);

// 0 and LANG_NEUTRAL ids: the user's language; French and English ids of
// any sublanguage: that language. False for any other language.
bool ResolveLanguage(DWORD languageId, MessageLanguage& language)
{
    if (languageId > 0xFFFF)
        return false;
    WORD primary = PRIMARYLANGID(static_cast<LANGID>(languageId));
    if (primary == LANG_NEUTRAL)
        primary = PRIMARYLANGID(GetUserDefaultUILanguage());
    if (primary == LANG_FRENCH)
        language = MessageLanguage::French;
    else if (primary == LANG_ENGLISH)
        language = MessageLanguage::English;
    else
        return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// GetUserDefaultUILanguage
// ---------------------------------------------------------------------------
LANGID GetUserDefaultUILanguage()
{
    return win32::detail::LocaleIsFrench("LC_MESSAGES") ? kFrench : kEnglish;
}

// ---------------------------------------------------------------------------
// FormatMessageW
// ---------------------------------------------------------------------------
DWORD FormatMessageW(DWORD flags, LPCVOID /*source*/, DWORD messageId, DWORD languageId,
                     LPWSTR buffer, DWORD size, void* /*arguments*/)
{
    const bool allocate = (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) != 0;
    LPWSTR* allocated = reinterpret_cast<LPWSTR*>(buffer);
    if (allocate && allocated)
        *allocated = nullptr; // nothing allocated unless the call succeeds

    if ((flags & ~kSupportedFlags) != 0 || !(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    MessageLanguage language = MessageLanguage::English;
    if (!ResolveLanguage(languageId, language)) {
        SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
        return 0;
    }
    const wchar_t* text = win32::detail::FindMessageText(messageId, language);
    if (!text) {
        SetLastError(ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    const DWORD length = static_cast<DWORD>(std::wcslen(text));

    if (allocate) {
        // `size` is the least number of characters to allocate.
        const SIZE_T characters = std::max<SIZE_T>(length + 1, size);
        auto* memory = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, characters * sizeof(WCHAR)));
        if (!memory)
            return 0; // LocalAlloc set ERROR_NOT_ENOUGH_MEMORY
        std::wmemcpy(memory, text, length + 1);
        *allocated = memory;
        return length;
    }
    if (size < length + 1) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER); // the buffer is left untouched
        return 0;
    }
    std::wmemcpy(buffer, text, length + 1);
    return length;
}
