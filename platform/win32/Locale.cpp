// The user's locale (GetLocaleInfoW), read from the locale variables.
#include "platform/win32/WinLocale.h"

#include "platform/win32/UserLocale.h"
#include "platform/win32/WinError.h"

#include <cstdlib>
#include <cwchar>

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

// The value of a locale variable; an empty one counts as unset.
const char* LocaleVariable(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------
// LocaleIsFrench
// ---------------------------------------------------------------------------
bool win32::detail::LocaleIsFrench(const char* category)
{
    const char* locale = LocaleVariable("LC_ALL");
    if (!locale)
        locale = LocaleVariable(category);
    if (!locale)
        locale = LocaleVariable("LANG");
    return locale && (locale[0] == 'f' || locale[0] == 'F') &&
           (locale[1] == 'r' || locale[1] == 'R');
}

// ---------------------------------------------------------------------------
// GetLocaleInfoW
// ---------------------------------------------------------------------------
int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR data, int cchData)
{
    if (locale != LOCALE_USER_DEFAULT || cchData < 0 || (cchData > 0 && !data)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (type != LOCALE_SENGLANGUAGE) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    // The format locale.
    const wchar_t* value = win32::detail::LocaleIsFrench("LC_NUMERIC") ? L"French" : L"English";
    const int needed = static_cast<int>(std::wcslen(value)) + 1;
    if (cchData == 0)
        return needed;
    if (cchData < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::wmemcpy(data, value, static_cast<std::size_t>(needed));
    return needed;
}
