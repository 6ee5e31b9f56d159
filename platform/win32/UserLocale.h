// The user's locale as the locale variables name it.
#pragma once

namespace win32::detail {

// True when the locale of the category `category` ("LC_MESSAGES",
// "LC_NUMERIC") is French: the first set of LC_ALL, `category` and LANG (an
// empty variable counts as unset) names it: "fr_FR.UTF-8", "fr_CA", "fr".
bool LocaleIsFrench(const char* category);

// True when that locale is Western European, whose console code page on
// Windows is 850: a language of Western Europe ("fr_CA", "de", "sv_SE"), or
// English of Great Britain or Ireland ("en_GB"). Other locales, "C" and
// "en_US" among them, give false (437).
bool LocaleIsWesternEuropean(const char* category);

} // namespace win32::detail
