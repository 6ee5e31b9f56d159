// lstrcmpiW: Windows' word sort, without regard to case; lstrlenW.
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <random>
#include <string>
#include <vector>

namespace {

// Converts to UTF-8 for trace messages. With -1 the size query counts the NUL, so the string is
// sized to include it, and pop_back then removes it; an empty text gives a count of 1 and an empty
// result.
std::string Narrow(const std::wstring& text)
{
    std::string bytes(static_cast<std::size_t>(
                          WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr)),
                      '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes.data(), static_cast<int>(bytes.size()), nullptr,
                        nullptr);
    bytes.pop_back();
    return bytes;
}

// Takes its argument by value and uppercases that copy in place. The result is the reference
// against which lstrcmpiW's ties are judged.
std::wstring Folded(std::wstring text)
{
    CharUpperW(text.data());
    return text;
}

// Each list is in strictly increasing order.
const std::vector<std::vector<std::wstring>> kOrderedLists = {
    // Symbols before digits before letters; digits one by one
    {L"", L" ", L"!", L"#", L"(", L".", L"\\", L"_", L"~", L"+", L"=", L"§", L"0", L"1", L"10", L"9",
     L"a", L"B", L"c", L"z", L"þ", L"α", L"Ω", L"я"},
    // Hyphen and apostrophe weigh only when nothing else differs
    {L"co", L"coo", L"coop", L"co-op", L"coo-p", L"coopa", L"cop"},
    {L"ab", L"a'b", L"a-b", L"a--b", L"ab-", L"abc"},
    {L"its", L"it's", L"itsy"},
    {L"a_b", L"ab", L"a-b"},
    // Accents after base letters, left to right
    {L"cote", L"coté", L"côte", L"côté", L"cotes"},
    {L"e", L"é", L"è", L"ê", L"ë", L"ez", L"f"},
    {L"zurich", L"Zürich", L"zurichs", L"zusammen"},
    {L"o", L"ö", L"ø", L"oz", L"p"},
    {L"d", L"ď", L"đ", L"dz", L"e"},
    {L"l", L"ł", L"lz", L"m"},
    {L"n", L"ñ", L"nz"},
    {L"i", L"í", L"ı", L"iz"},
    // Ligatures and ß as their letters
    {L"ad", L"ae", L"æ", L"af"},
    {L"aeble", L"Æble", L"afble"},
    {L"oeuvre", L"œuvre", L"oeuvres"},
    {L"strasse", L"straße", L"strassen", L"strast"},
    {L"ij", L"ĳ", L"ik"},
    // Paths: the separator is a symbol, so a folder comes before its longer names
    {L"C:\\App\\a.dll", L"C:\\App\\a_b.dll", L"C:\\App\\ab.dll", L"C:\\App\\b.dll"},
    {L"C:\\App\\Sub\\x.dll", L"C:\\App\\Sub2\\x.dll", L"C:\\App\\Sub-Folder\\x.dll", L"C:\\App\\Subs\\x.dll"},
    {L"C:\\Program Files\\Velk", L"C:\\Program Files\\Velk\\Velk.exe", L"C:\\Program Files\\VelkV3"},
};

// Each pair must compare equal in both directions: case is the only difference, including Greek
// final and medial sigma against capital sigma.
const std::pair<std::wstring, std::wstring> kEqualPairs[] = {
    {L"", L""},
    {L"a", L"A"},
    {L"aB", L"Ab"},
    {L"C:\\App\\a.dll", L"c:\\app\\A.DLL"},
    {L"Velk.exe", L"VELK.EXE"},
    {L"Zürich", L"zÜRICH"},
    {L"straße", L"STRAßE"},
    {L"Æble", L"æBLE"},
    {L"co-op", L"CO-OP"},
    {L"ÿ", L"Ÿ"},
    {L"Ĺ", L"ĺ"},
    {L"σ", L"Σ"},
    {L"ς", L"Σ"},
    {L"Привет", L"пРИВЕТ"},
};

// Each pair differs in accent, ligature spelling, hyphen, dotted or dotless i, space or apostrophe
// form, and must not tie.
const std::pair<std::wstring, std::wstring> kDifferentPairs[] = {
    {L"é", L"e"},     {L"straße", L"strasse"}, {L"co-op", L"coop"}, {L"ı", L"i"},
    {L"İ", L"i"},     {L"İ", L"I"},            {L"ß", L"ss"},       {L"a b", L"ab"},
    {L"a\x2019" L"b", L"a'b"},
};

// Compares every ordered pair of the list, the element with itself included, so a list of n gives
// n² checks. The expected values are exactly -1, 0 and 1, so any other sign-correct value fails.
void ExpectOrdered(const std::vector<std::wstring>& list)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        for (std::size_t j = 0; j < list.size(); ++j) {
            SCOPED_TRACE(Narrow(list[i]) + " vs " + Narrow(list[j]));
            const int expected = i < j ? -1 : (i == j ? 0 : 1);
            EXPECT_EQ(lstrcmpiW(list[i].c_str(), list[j].c_str()), expected);
        }
    }
}

TEST(LstrcmpiWTest, OrdersAsTheWordSort)
{
    for (const auto& list : kOrderedLists)
        ExpectOrdered(list);
}

TEST(LstrcmpiWTest, IgnoresCaseAndNothingElse)
{
    for (const auto& [a, b] : kEqualPairs) {
        SCOPED_TRACE(Narrow(a) + " vs " + Narrow(b));
        EXPECT_EQ(lstrcmpiW(a.c_str(), b.c_str()), 0);
        EXPECT_EQ(lstrcmpiW(b.c_str(), a.c_str()), 0);
    }
    for (const auto& [a, b] : kDifferentPairs) {
        SCOPED_TRACE(Narrow(a) + " vs " + Narrow(b));
        const int order = lstrcmpiW(a.c_str(), b.c_str());
        EXPECT_NE(order, 0);
        // Swapping the arguments must flip the sign.
        EXPECT_EQ(lstrcmpiW(b.c_str(), a.c_str()), -order);
    }
}

// A null pointer sorts before any string, even the empty one, and two nulls are equal.
TEST(LstrcmpiWTest, NullSortsFirst)
{
    EXPECT_EQ(lstrcmpiW(nullptr, nullptr), 0);
    EXPECT_EQ(lstrcmpiW(nullptr, L""), -1);
    EXPECT_EQ(lstrcmpiW(L"", nullptr), 1);
    EXPECT_EQ(lstrcmpiW(nullptr, L"a"), -1);
    EXPECT_EQ(lstrcmpiW(L"-", nullptr), 1);
}

TEST(LstrcmpiWTest, DoesNotDependOnTheProcessLocale)
{
    // The current locale is copied into a std::string, because a later setlocale call may
    // overwrite the text that the returned pointer refers to.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : {"C", "C.UTF-8", "tr_TR.UTF-8", "fr_FR.UTF-8"}) {
        // Locales that are not available are skipped, not failed.
        if (!std::setlocale(LC_ALL, locale))
            continue; // not installed here
        SCOPED_TRACE(locale);
        for (const auto& list : kOrderedLists)
            ExpectOrdered(list);
        for (const auto& [a, b] : kEqualPairs)
            EXPECT_EQ(lstrcmpiW(a.c_str(), b.c_str()), 0);
    }
    // Restores the locale so later tests run under the one they started with.
    std::setlocale(LC_ALL, saved.c_str());
}

// Random texts over the letters, marks and symbols that matter: the order
// must be a strict weak order whose ties are exactly the case-folded equal
// texts.
TEST(LstrcmpiWTest, IsAStrictWeakOrderWhoseTiesAreCaseFoldEquality)
{
    const std::wstring kAlphabet = L"aAbBeEéÉèfF-'_0 1\\.ßsSæÆøØıIiİœ\x2019" L"zZÿŸσςΣ";
    // A fixed seed makes every run generate the same texts, so a failure can be reproduced.
    std::mt19937 random(20240611);
    // Lengths run from 0 to 6, so empty texts occur too.
    std::uniform_int_distribution<std::size_t> length(0, 6);
    std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
    std::vector<std::wstring> texts;
    for (int i = 0; i < 400; ++i) {
        std::wstring text;
        for (std::size_t n = length(random); n > 0; --n)
            text += kAlphabet[pick(random)];
        texts.push_back(text);
    }
    // Near neighbours: case variants and hyphenated forms of some of them.
    for (int i = 0; i < 100; ++i) {
        std::wstring text = texts[static_cast<std::size_t>(i)];
        texts.push_back(Folded(text));
        // The hyphen goes at the middle: "abcd" becomes "ab-cd", and an empty text becomes "-".
        text.insert(text.size() / 2, 1, L'-');
        texts.push_back(text);
    }

    // 400 random texts plus 200 neighbours make 600, so there are 360,000 ordered pairs.
    for (const std::wstring& a : texts) {
        for (const std::wstring& b : texts) {
            const int ab = lstrcmpiW(a.c_str(), b.c_str());
            const int ba = lstrcmpiW(b.c_str(), a.c_str());
            ASSERT_TRUE(ab == -1 || ab == 0 || ab == 1);
            ASSERT_EQ(ab, -ba) << Narrow(a) << " vs " << Narrow(b);
            // A tie must occur exactly when the uppercased forms are equal, no more and no less.
            ASSERT_EQ(ab == 0, Folded(a) == Folded(b)) << Narrow(a) << " vs " << Narrow(b);
        }
    }

    // Sorted, every earlier text is not greater than every later one.
    std::sort(texts.begin(), texts.end(),
              [](const std::wstring& a, const std::wstring& b) { return lstrcmpiW(a.c_str(), b.c_str()) < 0; });
    for (std::size_t i = 0; i < texts.size(); ++i) {
        for (std::size_t j = i + 1; j < texts.size(); ++j) {
            ASSERT_LE(lstrcmpiW(texts[i].c_str(), texts[j].c_str()), 0)
                << Narrow(texts[i]) << " vs " << Narrow(texts[j]);
        }
    }

    // Transitivity, directly, on a sample.
    for (std::size_t i = 0; i < 120; ++i) {
        for (std::size_t j = 0; j < 120; ++j) {
            for (std::size_t k = 0; k < 120; ++k) {
                // Indices step by 5 up to 595, spreading 120 samples over all 600 texts; that
                // makes 1,728,000 triples.
                const wchar_t* a = texts[i * 5].c_str();
                const wchar_t* b = texts[j * 5].c_str();
                const wchar_t* c = texts[k * 5].c_str();
                if (lstrcmpiW(a, b) <= 0 && lstrcmpiW(b, c) <= 0) {
                    ASSERT_LE(lstrcmpiW(a, c), 0);
                }
            }
        }
    }
}

// A null pointer counts as 0. Counting stops at the first NUL, and "é" is one wide character, so
// "C:\\é" has length 4.
TEST(LstrlenWTest, CountsCharactersToTheNul)
{
    EXPECT_EQ(lstrlenW(nullptr), 0);
    EXPECT_EQ(lstrlenW(L""), 0);
    EXPECT_EQ(lstrlenW(L"C:\\é"), 4);
    EXPECT_EQ(lstrlenW(L"ab\0cd"), 2);
}

} // namespace
