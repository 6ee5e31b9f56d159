// MultiByteToWideChar and WideCharToMultiByte: UTF-8, Windows-1252 and the
// OEM code pages 437 and 850; the machine's ANSI and OEM code pages.
#include "platform/win32/win32.h"
#include "tests/common/Poison.h"
#include "tests/common/ScopedEnv.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace {

using namespace std::string_literals;
using velk::test::kPoison;
using velk::test::kPoisonByte;
using velk::test::kPoisonError;
using velk::test::ScopedEnv;

// Formats each byte as two uppercase hex digits and a space, so traces show raw bytes even when
// they are invalid UTF-8; for example "\xC3\xA9" becomes "C3 A9 " and an empty view gives an empty
// string.
std::string Hex(std::string_view bytes)
{
    std::string text;
    for (unsigned char b : bytes) {
        static const char kDigits[] = "0123456789ABCDEF";
        // The high nibble comes first, then the low nibble, so each byte keeps its usual written
        // order.
        text += kDigits[b >> 4];
        text += kDigits[b & 15];
        text += ' ';
    }
    return text;
}

// Converts with an explicit length: size query, then the conversion.
std::wstring ToWide(UINT codePage, std::string_view bytes)
{
    // The nullptr/0 call only measures the output. The input has an explicit length, so no NUL is
    // added or counted. A call that fails returns 0, which leaves an empty string; the comparison
    // with the expected text then catches it.
    int needed = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    // The buffer is filled with kPoison so that any element the conversion fails to write stands
    // out in the comparison.
    std::wstring wide(static_cast<std::size_t>(needed), kPoison);
    int written = MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), needed);
    // The second call must write exactly the count that the query reported.
    EXPECT_EQ(written, needed);
    return wide;
}

// Works like ToWide in the other direction. usedDefault and defaultChar go to both calls, so the
// flag the caller sees comes from the real conversion. For CP_UTF8 both must stay null, because
// RejectsInvalidArguments shows the call fails otherwise.
std::string ToBytes(UINT codePage, std::wstring_view wide, BOOL* usedDefault = nullptr,
                    const char* defaultChar = nullptr)
{
    int needed = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                     defaultChar, usedDefault);
    std::string bytes(static_cast<std::size_t>(needed), kPoisonByte);
    int written = WideCharToMultiByte(codePage, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(),
                                      needed, defaultChar, usedDefault);
    EXPECT_EQ(written, needed);
    return bytes;
}

// ---------------------------------------------------------------------------
// UTF-8
// ---------------------------------------------------------------------------

TEST(MultiByteToWideCharTest, DecodesUtf8AndReplacesEachMaximalInvalidSubpart)
{
    // Each case is decoded with an explicit length, so the expected text never gains a terminator.
    struct Case {
        std::string bytes;
        std::wstring expected;
    } cases[] = {
        // Valid
        {"abc", L"abc"},
        {"caf\xC3\xA9", L"café"},
        {"\xE2\x82\xAC", L"\x20AC"},
        {"\xF0\x9F\x98\x80", L"\x1F600"}, // one WCHAR: a code point
        {"\xF4\x8F\xBF\xBF", L"\x10FFFF"},
        {"\xEF\xBB\xBF" "a", L"\xFEFF" "a"}, // a BOM is kept
        // Invalid lead bytes: one U+FFFD each
        {"\x80", L"\xFFFD"},
        {"\xBF\x80", L"\xFFFD\xFFFD"},
        {"\xC0\x80", L"\xFFFD\xFFFD"}, // overlong NUL
        {"\xC1\xBF", L"\xFFFD\xFFFD"},
        {"\xF5\x80\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD"},
        {"\xFF" "a", L"\xFFFD" "a"},
        // Truncated sequences: one U+FFFD for the part that could have completed
        {"\xE2\x82", L"\xFFFD"},
        {"\xE2\x82" "A", L"\xFFFD" "A"},
        {"\xF0\x9F\x98", L"\xFFFD"},
        {"\xC3", L"\xFFFD"},
        {"\xC3" "\xC3\xA9", L"\xFFFD" L"é"},
        // Overlong forms, surrogates, beyond U+10FFFF: the lead byte alone is the subpart
        {"\xE0\x80\x80", L"\xFFFD\xFFFD\xFFFD"},
        {"\xE0\x9F\xBF", L"\xFFFD\xFFFD\xFFFD"},
        {"\xED\xA0\x80", L"\xFFFD\xFFFD\xFFFD"},
        {"\xED\xBF\xBF", L"\xFFFD\xFFFD\xFFFD"},
        {"\xF0\x80\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD"},
        {"\xF4\x90\x80\x80", L"\xFFFD\xFFFD\xFFFD\xFFFD"},
        // The example of the Unicode standard (U+FFFD substitution of maximal subparts)
        {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         L"a\xFFFD\xFFFD\xFFFD" L"b\xFFFD" L"c\xFFFD\xFFFD" L"d"},
    };
    for (const Case& c : cases) {
        // The input is traced in hex because many cases are byte sequences that cannot be printed.
        SCOPED_TRACE(Hex(c.bytes));
        EXPECT_EQ(ToWide(CP_UTF8, c.bytes), c.expected);
    }
}

// With MB_ERR_INVALID_CHARS, any invalid subpart makes the whole call return 0 with
// ERROR_NO_UNICODE_TRANSLATION, both when writing and in a size query. Valid input still converts
// as usual.
TEST(MultiByteToWideCharTest, StrictUtf8RejectsInvalidInput)
{
    wchar_t buffer[8];
    // The error is poisoned first, so the check proves this call set ERROR_NO_UNICODE_TRANSLATION
    // itself.
    SetLastError(kPoisonError);
    // The leading 'a' is valid, yet the truncated 0xC3 after it fails the whole call; nothing
    // partial counts as success.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xC3", 2, buffer, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    SetLastError(kPoisonError);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xED\xA0\x80", 3, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    // Two UTF-8 bytes give one wide character.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xC3\xA9", 2, buffer, 8), 1);
    EXPECT_EQ(buffer[0], L'é');
}

// The cases sit on the length boundaries: 0x7FF is the last two-byte value and 0x800 the first
// three-byte one, and 0xFFFF is the last three-byte value and 0x10000 the first four-byte one.
// Each lone surrogate and each value past U+10FFFF becomes the three bytes of U+FFFD.
TEST(WideCharToMultiByteTest, EncodesUtf8AndReplacesWhatIsNoCharacter)
{
    struct Case {
        std::wstring wide;
        std::string expected;
    } cases[] = {
        {L"abc", "abc"},
        {L"café", "caf\xC3\xA9"},
        {L"\x7FF", "\xDF\xBF"},
        {L"\x800", "\xE0\xA0\x80"},
        {L"\x20AC", "\xE2\x82\xAC"},
        {L"\xFFFF", "\xEF\xBF\xBF"},
        {L"\x10000", "\xF0\x90\x80\x80"},
        {L"\x1F600", "\xF0\x9F\x98\x80"},
        {L"\x10FFFF", "\xF4\x8F\xBF\xBF"},
        // Lone surrogates and values beyond U+10FFFF become U+FFFD
        {L"\xD800", "\xEF\xBF\xBD"},
        {L"a\xDFFF" L"b", "a\xEF\xBF\xBD" "b"},
        {L"\xD83D\xDE00", "\xEF\xBF\xBD\xEF\xBF\xBD"}, // UTF-16 halves are not code points here
        {std::wstring(1, static_cast<wchar_t>(0x110000)), "\xEF\xBF\xBD"},
        {std::wstring(1, static_cast<wchar_t>(-1)), "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        // The trace shows the expected bytes, because the wide input may hold values that do not
        // print.
        SCOPED_TRACE(Hex(c.expected));
        EXPECT_EQ(ToBytes(CP_UTF8, c.wide), c.expected);
    }
}

TEST(CodePagesTest, Utf8RoundTripsEveryCodePoint)
{
    std::wstring all;
    // Every value up to 0x3000 is used; above that the loop steps by 97 to keep the string short.
    // Starting at 1 leaves NUL out. The loop stops once c passes 0x10FFFF.
    for (wchar_t c = 1; c <= 0x10FFFF; c += (c < 0x3000 ? 1 : 97)) {
        // Surrogate values are skipped because encoding them yields U+FFFD, which could not
        // round-trip.
        if (c < 0xD800 || c > 0xDFFF)
            all += c;
    }
    // Encoding and then decoding must give back the identical string.
    EXPECT_EQ(ToWide(CP_UTF8, ToBytes(CP_UTF8, all)), all);
}

// ---------------------------------------------------------------------------
// Windows-1252 (CP_ACP, CP_THREAD_ACP)
// ---------------------------------------------------------------------------

// 0x80-0x9F; the five undefined bytes map to the C1 control of that value.
const wchar_t kExpected1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

TEST(CodePagesTest, Windows1252MapsEveryByteBothWays)
{
    std::string bytes;
    std::wstring expected;
    for (int b = 1; b < 256; ++b) {
        bytes += static_cast<char>(b);
        // Bytes 0x80–0x9F come from the table at index b - 0x80, so 0x80 reads entry 0. Every
        // other byte maps to the code point of the same value.
        expected += b >= 0x80 && b <= 0x9F ? kExpected1252High[b - 0x80] : static_cast<wchar_t>(b);
    }
    // The ANSI code page, the thread's ANSI code page and 1252 given by number must convert
    // identically; TheOemCodePageFollowsTheLocale checks that GetACP is 1252.
    for (UINT codePage : {CP_ACP, CP_THREAD_ACP, 1252u}) {
        SCOPED_TRACE(codePage);
        EXPECT_EQ(ToWide(codePage, bytes), expected);
        // usedDefault starts TRUE, so reading FALSE afterwards proves the conversion cleared it.
        BOOL usedDefault = TRUE;
        EXPECT_EQ(ToBytes(codePage, expected, &usedDefault), bytes);
        EXPECT_FALSE(usedDefault);
    }
}

TEST(WideCharToMultiByteTest, Windows1252WritesTheDefaultCharWithoutBestFit)
{
    struct Case {
        std::wstring wide;
        const char* defaultChar;
        std::string expected;
        BOOL used;
    } cases[] = {
        {L"é€’Œ", nullptr, "\xE9\x80\x92\x8C", FALSE},
        {L"\x80", nullptr, "?", TRUE},      // the C1 control 0x80 is not in 1252
        {L"\x0100", nullptr, "?", TRUE},     // Ā: no best fit to "A"
        {L"a\x4E2D" L"b", nullptr, "a?b", TRUE},
        {L"\x1F600", nullptr, "?", TRUE},
        {L"\xD800", nullptr, "?", TRUE},
        {L"x\x2264", "*", "x*", TRUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Hex(c.expected));
        // 7 is neither TRUE nor FALSE, so either expected value proves the call wrote the flag.
        BOOL used = 7;
        // A null defaultChar writes "?", while the last case supplies "*". A surrogate and U+1F600
        // each become a single default byte.
        EXPECT_EQ(ToBytes(CP_THREAD_ACP, c.wide, &used, c.defaultChar), c.expected);
        EXPECT_EQ(used, c.used);
    }
    // The flag Windows needs to refuse best fit is accepted and changes nothing.
    char byte = 0;
    // The one byte written is the default character, as it is without the flag.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, L"\x0100", 1, &byte, 1, nullptr, nullptr), 1);
    EXPECT_EQ(byte, '?');
}

// ---------------------------------------------------------------------------
// The buffer protocol
// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------
// The OEM code pages (CP_OEMCP, 437, 850)
// ---------------------------------------------------------------------------

TEST(CodePagesTest, OemCodePagesReadTheConsolesCharacters)
{
    // Bytes where 437, 850 and 1252 differ, and where they agree.
    struct Case {
        // The byte under test and the wide character it must decode to in 437 and in 850.
        unsigned char byte;
        wchar_t in437;
        wchar_t in850;
    } const cases[] = {
        {0x41, L'A', L'A'},           {0x7F, 0x007F, 0x007F},      {0x82, 0x00E9, 0x00E9}, // é
        {0x9B, 0x00A2, 0x00F8},       {0x9C, 0x00A3, 0x00A3},      {0x9E, 0x20A7, 0x00D7},
        {0xB5, 0x2561, 0x00C1},       {0xD5, 0x2552, 0x0131},      {0xE1, 0x00DF, 0x00DF}, // ß
        {0xE9, 0x0398, 0x00DA},       {0xF2, 0x2265, 0x2017},      {0xFF, 0x00A0, 0x00A0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.byte));
        const std::string byte(1, static_cast<char>(c.byte));
        // Each byte is decoded alone and must give exactly one wide character in both code pages.
        EXPECT_EQ(ToWide(437, byte), std::wstring(1, c.in437));
        EXPECT_EQ(ToWide(850, byte), std::wstring(1, c.in850));
    }

    // Every byte is one character of its own, and comes back as that byte.
    std::string every;
    // Bytes 1 to 255; NUL is left out.
    for (int b = 1; b < 256; ++b)
        every += static_cast<char>(b);
    for (UINT codePage : {437u, 850u}) {
        SCOPED_TRACE(codePage);
        const std::wstring wide = ToWide(codePage, every);
        // ASSERT, because the checks below rely on exactly one wide character per byte.
        ASSERT_EQ(wide.size(), every.size());
        // 255 distinct wide characters mean no two bytes decode alike, which is what lets ToBytes
        // restore every byte.
        EXPECT_EQ(std::set<wchar_t>(wide.begin(), wide.end()).size(), every.size());
        // Starts TRUE, so FALSE afterwards proves no byte needed the default character.
        BOOL usedDefault = TRUE;
        EXPECT_EQ(ToBytes(codePage, wide, &usedDefault), every);
        EXPECT_FALSE(usedDefault);
    }

    // What the OEM code page lacks becomes "?": the euro sign and "þ" in
    // 437, the euro sign in 850.
    BOOL used = FALSE;
    // "é" is 0x82 in both code pages, as the first table shows; the euro sign and "þ" each fall
    // back to a single "?".
    EXPECT_EQ(ToBytes(437, L"\u00E9\u20AC\u00FE", &used), "\x82??");
    EXPECT_TRUE(used);
    // In 850 "þ" exists as 0xE7, so only the euro sign falls back.
    EXPECT_EQ(ToBytes(850, L"\u00E9\u20AC\u00FE", &used), "\x82?\xE7");
    EXPECT_TRUE(used);
}

// The cases show the order of precedence: a non-empty LC_ALL wins, then LC_CTYPE, then LANG. An
// empty LC_ALL counts as unset. Per the cases, the French, German, Swedish, British, Brazilian,
// Belgian, Spanish and Irish locales give 850, while en_US, C, ru_RU, an unknown name and no
// locale at all give 437.
TEST(CodePagesTest, TheOemCodePageFollowsTheLocale)
{
    struct Case {
        const char* lcAll;
        const char* lcCtype;
        const char* lang;
        UINT expected;
    } const cases[] = {
        {nullptr, nullptr, "fr_FR.UTF-8", 850}, {nullptr, nullptr, "de_DE", 850},
        {nullptr, nullptr, "sv", 850},          {nullptr, nullptr, "en_GB.UTF-8", 850},
        {nullptr, nullptr, "pt_BR.UTF-8", 850}, {nullptr, nullptr, "en_US.UTF-8", 437},
        {nullptr, nullptr, "C.UTF-8", 437},     {nullptr, nullptr, "ru_RU.UTF-8", 437},
        {nullptr, nullptr, nullptr, 437},       {nullptr, nullptr, "frisian", 437},
        {nullptr, "fr_BE", "en_US", 850},       {"en_US", "fr_FR", "fr_FR", 437},
        {"", "es_ES", nullptr, 850},            {nullptr, "en_IE.UTF-8", "C", 850},
    };
    for (const Case& c : cases) {
        // Unset variables print as "-", so each case's trace shows all three settings.
        SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lcCtype ? c.lcCtype : "-") + " " +
                     (c.lang ? c.lang : "-"));
        ScopedEnv env({{"LC_ALL", c.lcAll}, {"LC_CTYPE", c.lcCtype}, {"LANG", c.lang}});
        EXPECT_EQ(GetOEMCP(), c.expected);
        // CP_OEMCP converts as that code page does.
        EXPECT_EQ(ToWide(CP_OEMCP, "\xE9"), ToWide(c.expected, "\xE9"));
        // The ANSI code page stays 1252 whatever the locale.
        EXPECT_EQ(GetACP(), 1252u);
    }
}

TEST(MultiByteToWideCharTest, FollowsTheBufferProtocol)
{
    // -1: up to the NUL, which is converted and counted.
    const char* input = "h\xC3\xA9llo\xE2\x82\xAC";
    // "héllo€" plus its NUL is 7 wide characters, so needed is 7.
    const std::wstring full = L"héllo€"s + L'\0';
    const int needed = static_cast<int>(full.size());
    SetLastError(kPoisonError);
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, input, -1, nullptr, 0), needed);
    // The sizes cover the query (0), too small (1 and 6), exact (7) and larger (8).
    for (int size : {0, 1, needed - 1, needed, needed + 1}) {
        SCOPED_TRACE(size);
        // The buffer holds two spare elements past needed, so a write beyond size or beyond the
        // terminator shows as a missing poison value.
        std::wstring buffer(static_cast<std::size_t>(needed + 2), kPoison);
        SetLastError(kPoisonError);
        int result = MultiByteToWideChar(CP_UTF8, 0, input, -1, buffer.data(), size);
        if (size == 0) {
            EXPECT_EQ(result, needed); // a size query writes nothing
            EXPECT_EQ(buffer, std::wstring(buffer.size(), kPoison));
            // A size query that succeeds leaves the last error untouched.
            EXPECT_EQ(GetLastError(), kPoisonError);
        } else if (size < needed) {
            // A short buffer fails with 0 and ERROR_INSUFFICIENT_BUFFER, yet its prefix is still
            // filled; with size 6 the buffer holds "héllo€" without the NUL.
            EXPECT_EQ(result, 0);
            EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
            // What fits is written, nothing beyond the size.
            EXPECT_EQ(buffer.substr(0, static_cast<std::size_t>(size)), full.substr(0, static_cast<std::size_t>(size)));
            EXPECT_EQ(buffer.substr(static_cast<std::size_t>(size)),
                      std::wstring(buffer.size() - static_cast<std::size_t>(size), kPoison));
        } else {
            EXPECT_EQ(result, needed);
            // A success does not touch the last error either.
            EXPECT_EQ(GetLastError(), kPoisonError);
            EXPECT_EQ(buffer.substr(0, full.size()), full);
            // Both spare elements keep their poison, so nothing was written past the terminator.
            EXPECT_EQ(buffer.substr(full.size()), std::wstring(2, kPoison));
        }
    }
}

TEST(WideCharToMultiByteTest, FollowsTheBufferProtocolAndNeverSplitsACharacter)
{
    // h (1) + é (2) + llo (3) + € (3) + NUL (1) = 10.
    const std::string full = "h\xC3\xA9llo\xE2\x82\xAC"s + '\0'; // 10 bytes
    const int needed = static_cast<int>(full.size());
    SetLastError(kPoisonError);
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"héllo€", -1, nullptr, 0, nullptr, nullptr), needed);
    struct Case {
        int size;
        int result;
        // With size 2 only "h" fits, because "é" needs two more bytes. With size 7, "h", "é" and
        // "llo" take 6 bytes and "€" needs three, so the output stops at 6.
        std::size_t written; // bytes of whole characters that fit
    } cases[] = {
        {0, needed, 0},
        {2, 0, 1},          // "é" does not fit after "h"
        {7, 0, 6},          // "€" needs three bytes
        {needed - 1, 0, 9}, // all but the NUL
        {needed, needed, 10},
        {needed + 1, needed, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::string buffer(static_cast<std::size_t>(needed + 2), kPoisonByte);
        SetLastError(kPoisonError);
        EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"héllo€", -1, buffer.data(), c.size, nullptr, nullptr),
                  c.result);
        // On failure the error must be ERROR_INSUFFICIENT_BUFFER; on success the poisoned value
        // must remain.
        EXPECT_EQ(GetLastError(), c.result == 0 ? ERROR_INSUFFICIENT_BUFFER : kPoisonError);
        EXPECT_EQ(buffer.substr(0, c.written), full.substr(0, c.written));
        // Past the whole characters nothing may be written, not even the first byte of a character
        // that did not fit.
        EXPECT_EQ(buffer.substr(c.written), std::string(buffer.size() - c.written, kPoisonByte));
    }
}

TEST(CodePagesTest, ExplicitLengthConvertsNulsAndAddsNoTerminator)
{
    wchar_t wide[4] = {kPoison, kPoison, kPoison, kPoison};
    // With an explicit length of 3, the embedded NUL converts as an ordinary character and no
    // terminator is added, so the fourth element keeps its poison value.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\0b", 3, wide, 4), 3);
    EXPECT_EQ(std::wstring(wide, 4), L"a\0b\xFFFF"s);

    char bytes[4] = {kPoisonByte, kPoisonByte, kPoisonByte, kPoisonByte};
    // The same holds from wide to bytes, here through CP_ACP.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"a\0b", 3, bytes, 4, nullptr, nullptr), 3);
    EXPECT_EQ(std::string(bytes, 4), "a\0b\xFF"s);

    // An empty text with -1 is its NUL alone.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "", -1, wide, 4), 1);
    EXPECT_EQ(wide[0], L'\0');
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, L"", -1, bytes, 4, nullptr, nullptr), 1);
    EXPECT_EQ(bytes[0], '\0');
}

TEST(CodePagesTest, RejectsInvalidArguments)
{
    wchar_t wide[8];
    char bytes[8];
    BOOL used = FALSE;
    struct Case {
        const char* name;
        // std::function lets lambdas of different types, all capturing the local buffers, share
        // one Case array.
        std::function<int()> call;
        DWORD error;
    } cases[] = {
        {"null input", [&] { return MultiByteToWideChar(CP_UTF8, 0, nullptr, -1, wide, 8); },
         ERROR_INVALID_PARAMETER},
        {"length 0", [&] { return MultiByteToWideChar(CP_UTF8, 0, "a", 0, wide, 8); }, ERROR_INVALID_PARAMETER},
        {"length -2", [&] { return MultiByteToWideChar(CP_UTF8, 0, "a", -2, wide, 8); }, ERROR_INVALID_PARAMETER},
        {"null output", [&] { return MultiByteToWideChar(CP_UTF8, 0, "a", -1, nullptr, 8); },
         ERROR_INVALID_PARAMETER},
        {"negative size", [&] { return MultiByteToWideChar(CP_UTF8, 0, "a", -1, wide, -1); },
         ERROR_INVALID_PARAMETER},
        {"code page 1251", [&] { return MultiByteToWideChar(1251, 0, "a", -1, wide, 8); }, ERROR_INVALID_PARAMETER},
        {"flag 1", [&] { return MultiByteToWideChar(CP_ACP, 0x1, "a", -1, wide, 8); }, ERROR_INVALID_FLAGS},
        {"wide null input", [&] { return WideCharToMultiByte(CP_UTF8, 0, nullptr, -1, bytes, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"wide length 0", [&] { return WideCharToMultiByte(CP_UTF8, 0, L"a", 0, bytes, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"wide null output", [&] { return WideCharToMultiByte(CP_ACP, 0, L"a", -1, nullptr, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"wide code page 936", [&] { return WideCharToMultiByte(936, 0, L"a", -1, bytes, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
        {"UTF-8 used default", [&] { return WideCharToMultiByte(CP_UTF8, 0, L"a", -1, bytes, 8, nullptr, &used); },
         ERROR_INVALID_PARAMETER},
        {"UTF-8 default char", [&] { return WideCharToMultiByte(CP_UTF8, 0, L"a", -1, bytes, 8, "?", nullptr); },
         ERROR_INVALID_PARAMETER},
        {"UTF-8 no best fit",
         [&] { return WideCharToMultiByte(CP_UTF8, WC_NO_BEST_FIT_CHARS, L"a", -1, bytes, 8, nullptr, nullptr); },
         ERROR_INVALID_FLAGS},
    };
    // Each call must return 0 and set exactly the listed error. Code pages 1251 and 936 are
    // refused. On CP_UTF8, a non-null usedDefault or defaultChar is refused, as is
    // WC_NO_BEST_FIT_CHARS, though CP_ACP accepts that flag.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetLastError(kPoisonError);
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(GetLastError(), c.error);
    }
}

} // namespace
