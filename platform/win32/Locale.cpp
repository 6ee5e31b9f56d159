// The user's locale (GetLocaleInfoW), read from the locale variables.
#include "platform/win32/WinLocale.h"

#include "platform/win32/UserLocale.h"
#include "platform/win32/WinError.h"

#include <cstdlib>
#include <cwchar>
#include <string>
#include <string_view>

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

// The locale of `category`: the first set of LC_ALL, `category` and LANG.
const char* CategoryLocale(const char* category)
{
    const char* locale = LocaleVariable("LC_ALL");
    if (!locale)
        locale = LocaleVariable(category);
    if (!locale)
        locale = LocaleVariable("LANG");
    return locale;
}

// The languages of Western Europe whose Windows console uses code page 850.
constexpr std::string_view kWesternEuropeanLanguages[] = {
    "ca", "da", "de", "es", "eu", "fi", "fo", "fr", "ga", "gl",
    "is", "it", "lb", "nb", "nl", "nn", "no", "pt", "rm", "sv",
};

} // namespace

// ---------------------------------------------------------------------------
// LocaleIsFrench, LocaleIsWesternEuropean
// ---------------------------------------------------------------------------
bool win32::detail::LocaleIsFrench(const char* category)
{
    const char* locale = CategoryLocale(category);
    return locale && (locale[0] == 'f' || locale[0] == 'F') &&
           (locale[1] == 'r' || locale[1] == 'R');
}

bool win32::detail::LocaleIsWesternEuropean(const char* category)
{
    const char* locale = CategoryLocale(category);
    if (!locale)
        return false;
    // "fr_CA.UTF-8" => language "fr", territory "CA"
    const std::string_view text(locale);
    const std::string_view language = text.substr(0, text.find_first_of("_.@"));
    std::string_view territory;
    if (language.size() < text.size() && text[language.size()] == '_')
        territory = text.substr(language.size() + 1, 2);
    auto lower = [](std::string_view name) {
        std::string folded(name);
        for (char& c : folded)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return folded;
    };
    const std::string folded = lower(language);
    for (std::string_view western : kWesternEuropeanLanguages) {
        if (folded == western)
            return true;
    }
    const std::string place = lower(territory);
    return folded == "en" && (place == "gb" || place == "ie");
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
