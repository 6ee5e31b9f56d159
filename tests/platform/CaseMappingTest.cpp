// CharUpperChar, CharLowerChar, CharUpperW, CharLowerW: fixed tables.
#include "platform/win32/win32.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// Letters with both cases.
const std::pair<wchar_t, wchar_t> kCasePairs[] = {
    {L'a', L'A'}, {L'z', L'Z'}, {L'à', L'À'}, {L'é', L'É'}, {L'þ', L'Þ'}, {L'ø', L'Ø'},
    {L'ÿ', L'Ÿ'}, {L'ā', L'Ā'}, {L'ď', L'Ď'}, {L'ĳ', L'Ĳ'}, {L'ķ', L'Ķ'}, {L'ĺ', L'Ĺ'},
    {L'ň', L'Ň'}, {L'ŋ', L'Ŋ'}, {L'œ', L'Œ'}, {L'ŷ', L'Ŷ'}, {L'ź', L'Ź'}, {L'ž', L'Ž'},
    {L'α', L'Α'}, {L'ω', L'Ω'}, {L'ά', L'Ά'}, {L'ώ', L'Ώ'}, {L'ϋ', L'Ϋ'}, {L'а', L'А'},
    {L'я', L'Я'}, {L'ё', L'Ё'}, {L'ђ', L'Ђ'}, {L'џ', L'Џ'},
};

// Characters no case mapping changes.
const wchar_t kCaseless[] = {
    L'0', L'_', L'@', L'[', L'`', L'{', L'×', L'÷', L'ß', L'µ', L'ª', L'İ', L'ı', L'ĸ', L'ŉ', L'ſ',
    L'ΐ', L'中', L'\x1F600', L'\0',
};

TEST(CaseMappingTest, MapsLettersOfBothCases)
{
    for (const auto& [lower, upper] : kCasePairs) {
        SCOPED_TRACE(static_cast<unsigned>(lower));
        EXPECT_EQ(CharUpperChar(lower), upper);
        EXPECT_EQ(CharUpperChar(upper), upper);
        EXPECT_EQ(CharLowerChar(upper), lower);
        EXPECT_EQ(CharLowerChar(lower), lower);
    }
    EXPECT_EQ(CharUpperChar(L'ς'), L'Σ'); // final sigma
    EXPECT_EQ(CharLowerChar(L'Σ'), L'σ');
    EXPECT_EQ(CharLowerChar(L'ς'), L'ς');
}

TEST(CaseMappingTest, LeavesCaselessCharactersAlone)
{
    for (wchar_t c : kCaseless) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        EXPECT_EQ(CharUpperChar(c), c);
        EXPECT_EQ(CharLowerChar(c), c);
    }
}

TEST(CaseMappingTest, MappingsAreConsistentAndLocaleFree)
{
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "C.UTF-8"); // must change nothing
    for (wchar_t c = 0; c < 0x700; ++c) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        const wchar_t upper = CharUpperChar(c);
        const wchar_t lower = CharLowerChar(c);
        EXPECT_EQ(CharUpperChar(upper), upper);
        EXPECT_EQ(CharLowerChar(lower), lower);
        // A letter that changes goes back: "é" -> "É" -> "é"
        if (upper != c && c != L'ς') {
            EXPECT_EQ(CharLowerChar(upper), c);
        }
        if (lower != c) {
            EXPECT_EQ(CharUpperChar(lower), c);
        }
    }
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(CaseMappingTest, StringFormsWorkInPlace)
{
    wchar_t text[] = L"VelkUpdate ÉTÉ straße ıİ";
    EXPECT_EQ(CharUpperW(text), text);
    EXPECT_EQ(std::wstring(text), L"VELKUPDATE ÉTÉ STRAßE ıİ");
    EXPECT_EQ(CharLowerW(text), text);
    EXPECT_EQ(std::wstring(text), L"velkupdate été straße ıİ");
    EXPECT_EQ(CharUpperW(nullptr), nullptr);
    EXPECT_EQ(CharLowerW(nullptr), nullptr);
}

} // namespace
