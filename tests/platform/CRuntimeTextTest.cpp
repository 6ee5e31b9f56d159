// The C runtime's text functions with their Microsoft behaviour.
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <string>

namespace {

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

// ---------------------------------------------------------------------------
// _wcsicmp, _wcsnicmp, _stricmp
// ---------------------------------------------------------------------------

TEST(WcsicmpTest, FoldsOnlyAsciiLettersAndComparesCodeUnits)
{
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        int sign;
    } cases[] = {
        {L"", L"", 0},
        {L"/silent", L"/SILENT", 0},
        {L"Thumbs.db", L"THUMBS.DB", 0},
        {L"abc", L"abd", -1},
        {L"abc", L"ab", 1},
        {L"ab", L"abc", -1},
        {L"é", L"É", 1},  // beyond ASCII: code units, no folding
        {L"_", L"A", -1}, // "A" folds to "a" (0x61), after "_" (0x5F)
        {L"[", L"a", -1},
        {L"Z", L"a", 1},
        {L"a", L"\x1F600", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
        EXPECT_EQ(Sign(_wcsicmp(c.a, c.b)), c.sign);
        EXPECT_EQ(Sign(_wcsicmp(c.b, c.a)), -c.sign);
    }
}

TEST(WcsicmpTest, CountedAndNarrowForms)
{
    EXPECT_EQ(_wcsnicmp(L"VelkUpdate", L"velkZZZ", 4), 0);
    EXPECT_LT(_wcsnicmp(L"VelkUpdate", L"velkZZZ", 5), 0);
    EXPECT_EQ(_wcsnicmp(L"ab", L"AB", 10), 0);
    EXPECT_EQ(_wcsnicmp(L"a", L"b", 0), 0);

    EXPECT_EQ(_stricmp("Thumbs.db", "tHUMBS.DB"), 0);
    EXPECT_LT(_stricmp("_", "A"), 0);
    EXPECT_GT(_stricmp("\xE9", "z"), 0); // bytes compare unsigned
    EXPECT_NE(_stricmp("\xE9", "\xC9"), 0);
}

TEST(WcsicmpTest, NullArgumentIsAnError)
{
    errno = 0;
    EXPECT_EQ(_wcsicmp(nullptr, L"a"), INT_MAX);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(_stricmp("a", nullptr), INT_MAX);
    EXPECT_EQ(errno, EINVAL);
}

// ---------------------------------------------------------------------------
// _wtoi, win32::atoi
// ---------------------------------------------------------------------------

struct NumberCase {
    const char* text;
    int value;
    bool overflow;
};

const NumberCase kNumberCases[] = {
    {"0", 0, false},
    {"42", 42, false},
    {"  42abc", 42, false},
    {" \t\n\v\f\r7", 7, false},
    {"-17", -17, false},
    {"+5", 5, false},
    {"", 0, false},
    {"abc", 0, false},
    {"- 5", 0, false},
    {"+-5", 0, false},
    {"0x10", 0, false},
    {"3.9", 3, false},
    {"00000000000000000000012", 12, false},
    {"2147483647", INT_MAX, false},
    {"-2147483648", INT_MIN, false},
    {"2147483648", INT_MAX, true},
    {"-2147483649", INT_MIN, true},
    {"99999999999", INT_MAX, true},
    {"-99999999999999999999999999", INT_MIN, true},
    {"4294967296", INT_MAX, true}, // no wrap to 0
};

TEST(ParseIntTest, AtoiFollowsTheMicrosoftOverflowRule)
{
    for (const NumberCase& c : kNumberCases) {
        SCOPED_TRACE(c.text);
        errno = 0;
        EXPECT_EQ(win32::atoi(c.text), c.value);
        EXPECT_EQ(errno, c.overflow ? ERANGE : 0);
    }
}

TEST(ParseIntTest, WtoiFollowsTheMicrosoftOverflowRule)
{
    for (const NumberCase& c : kNumberCases) {
        SCOPED_TRACE(c.text);
        const std::wstring wide(c.text, c.text + std::char_traits<char>::length(c.text));
        errno = 0;
        EXPECT_EQ(_wtoi(wide.c_str()), c.value);
        EXPECT_EQ(errno, c.overflow ? ERANGE : 0);
    }
    // Digits are ASCII digits only.
    EXPECT_EQ(_wtoi(L"\x0661\x0662"), 0);
    EXPECT_EQ(_wtoi(L"\x3000" L"5"), 0); // only the C locale's blanks are skipped
}

TEST(ParseIntTest, NullArgumentIsAnError)
{
    errno = 0;
    EXPECT_EQ(_wtoi(nullptr), 0);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(win32::atoi(nullptr), 0);
    EXPECT_EQ(errno, EINVAL);
}

} // namespace
