// The user's locale (GetLocaleInfoW): the language's English name follows
// LC_ALL, else LC_NUMERIC, else LANG; the Windows buffer protocol.
#include "platform/win32/win32.h"
#include "tests/common/Poison.h"
#include "tests/common/ScopedEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace {

using velk::test::kPoison;
using velk::test::kPoisonError;
using velk::test::ScopedEnv;

// Fills the buffer with kPoison first, so the check that the last character counted is the
// terminator shows that GetLocaleInfoW wrote it; a count of 0 or less gives <failed>.
std::wstring EnglishLanguageName()
{
    wchar_t name[32];
    std::fill(std::begin(name), std::end(name), kPoison);
    int written = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SENGLANGUAGE, name, 32);
    if (written <= 0)
        return L"<failed>";
    EXPECT_EQ(name[written - 1], L'\0');
    return name;
}

TEST(LocaleTest, LanguageNameFollowsTheFormatLocale)
{
    struct Case {
        const char* lcAll;
        const char* lcNumeric;
        const char* lang;
        const wchar_t* name;
    };
    // Precedence: a non-empty LC_ALL wins, then LC_NUMERIC, then LANG; region and encoding are
    // ignored, so fr_CA and FR also give French, while de_DE, C and an unset LANG all give
    // English.
    const Case cases[] = {
        {nullptr, nullptr, "fr_FR.UTF-8", L"French"},
        {nullptr, nullptr, "fr_CA", L"French"},
        {nullptr, nullptr, "FR", L"French"},
        {nullptr, nullptr, "en_US.UTF-8", L"English"},
        {nullptr, nullptr, nullptr, L"English"},
        {nullptr, "fr_BE.UTF-8", "en_US.UTF-8", L"French"},
        {nullptr, "C.UTF-8", "fr_FR.UTF-8", L"English"},
        {"en_GB.UTF-8", "fr_FR.UTF-8", "fr_FR.UTF-8", L"English"},
        {"fr_CH.UTF-8", nullptr, "en_US.UTF-8", L"French"},
        {"", "", "fr_FR", L"French"}, // empty counts as unset
        {nullptr, nullptr, "de_DE.UTF-8", L"English"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " / " +
                     (c.lcNumeric ? c.lcNumeric : "-") + " / " + (c.lang ? c.lang : "-"));
        // LC_MESSAGES chooses the interface language, never the format locale.
        ScopedEnv env({{"LC_ALL", c.lcAll},
                       {"LC_NUMERIC", c.lcNumeric},
                       {"LANG", c.lang},
                       {"LC_MESSAGES", "fr_FR.UTF-8"}});
        EXPECT_EQ(EnglishLanguageName(), c.name);
    }
}

TEST(LocaleTest, BufferSizeProtocol)
{
    ScopedEnv env({{"LC_ALL", nullptr}, {"LC_NUMERIC", nullptr}, {"LANG", "fr_FR.UTF-8"}});
    // "French" and its terminator: 7 characters.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SENGLANGUAGE, nullptr, 0), 7);

    wchar_t buffer[8];
    std::fill(std::begin(buffer), std::end(buffer), kPoison);
    SetLastError(kPoisonError);
    // A size of 6 is one short of the 7 needed, so the call returns 0, sets
    // ERROR_INSUFFICIENT_BUFFER and writes nothing.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SENGLANGUAGE, buffer, 6), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(buffer[0], kPoison);

    SetLastError(kPoisonError);
    // Exactly 7 fits: the call returns the count with the terminator, leaves the last error alone
    // and writes nothing past index 6.
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SENGLANGUAGE, buffer, 7), 7);
    EXPECT_EQ(std::wstring(buffer), L"French");
    EXPECT_EQ(GetLastError(), kPoisonError);
    EXPECT_EQ(buffer[7], kPoison);
}

TEST(LocaleTest, UnknownLocaleOrTypeFails)
{
    wchar_t buffer[16];
    SetLastError(kPoisonError);
    // An explicit locale id in place of LOCALE_USER_DEFAULT is refused with
    // ERROR_INVALID_PARAMETER; the unsupported information type below gives ERROR_INVALID_FLAGS.
    EXPECT_EQ(GetLocaleInfoW(0x040C, LOCALE_SENGLANGUAGE, buffer, 16), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    SetLastError(kPoisonError);
    EXPECT_EQ(GetLocaleInfoW(LOCALE_USER_DEFAULT, 0x0002, buffer, 16), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
}

} // namespace
