// Words of the batch files: names quoted or escaped for the interpreter, and
// the values that a batch line cannot carry to the program it starts.
#include "support/BatchWords.h"
#include "tests/common/CStringPrinter.h"

#include <gtest/gtest.h>

namespace {

TEST(BatchWordsTest, NamesAreQuotedWhereTheInterpreterWouldSplitOrHideThem)
{
    struct Case {
        const wchar_t* name;
        const wchar_t* word;
    } const cases[] = {
        // Split, read as a block, or a hidden line: quoted.
        {L"a(b.exe", L"\"a(b.exe\""},
        {L"a)b.exe", L"\"a)b.exe\""},
        {L"a,b.exe", L"\"a,b.exe\""},
        {L"a;b.exe", L"\"a;b.exe\""},
        {L"a=b.exe", L"\"a=b.exe\""},
        {L"a b.exe", L"\"a b.exe\""},
        {L"@a.exe", L"\"@a.exe\""},
        {L"a b&c^.exe", L"\"a b&c^.exe\""}, // inside quotes each character is itself
        // Elsewhere "@" is a letter; "%" is doubled with the whole text;
        // "!" is a letter while delayed expansion is off, as by default.
        {L"a@b.exe", L"a@b.exe"},
        {L"a%b.exe", L"a%b.exe"},
        {L"a!b.exe", L"a!b.exe"},
        // The caret escapes the special characters.
        {L"a^b.exe", L"a^^b.exe"},
        {L"a&b|c<d>e.exe", L"a^&b^|c^<d^>e.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(velk::test::CStringToUtf8(c.name));
        EXPECT_EQ(BatchName(c.name), c.word);
    }
}

TEST(BatchWordsTest, NoControlCharacterReachesALine)
{
    CString every;
    for (wchar_t c = 1; c < 0x20; ++c)
        every += c;
    EXPECT_EQ(BatchWord(L"a" + every + L"b"), L"ab");
    EXPECT_EQ(BatchWord(L"pa\nss\x1A\r"), L"pass");
}

TEST(BatchWordsTest, ValuesThatTheRelaunchedCommandLineReadsBackAsTheyAre)
{
    using F = ValueFault;
    struct Case {
        CString value;
        ValueFault onLine;  // CheckBatchText
        ValueFault asValue; // CheckCommandLineValue
    } const cases[] = {
        {L"secret", F::None, F::None},
        {L"a,b;c=d!%^&\"<>|", F::None, F::None},
        {L"caf\x00E9\x20AC\x0153\x00FF\x007F", F::None, F::None}, // 1252
        {L"/installx", F::None, F::None},
        {L"-silent", F::None, F::None},
        {L"", F::None, F::Empty},
        {L"a b", F::None, F::Blank},
        {L" a", F::None, F::Blank},
        {L"a ", F::None, F::Blank},
        {L"/install", F::None, F::Switch},
        {L"/SILENT", F::None, F::Switch},
        {L"/Basic", F::None, F::Switch},
        {L"pa\nss", F::ControlCharacter, F::ControlCharacter},
        {L"pa\rss", F::ControlCharacter, F::ControlCharacter},
        {L"pa\x1Ass", F::ControlCharacter, F::ControlCharacter},
        {L"pa\tss", F::ControlCharacter, F::ControlCharacter},
        {L"\x01", F::ControlCharacter, F::ControlCharacter},
        {L"a \x1F", F::ControlCharacter, F::ControlCharacter},
        {L"\x0142", F::OutsideCodePage, F::OutsideCodePage}, // ł
        {L"\x041F", F::OutsideCodePage, F::OutsideCodePage}, // П
        {L"\x0080", F::OutsideCodePage, F::OutsideCodePage}, // the C1 control, not the euro
        {L"\x1F600", F::OutsideCodePage, F::OutsideCodePage},
        {L"\x0100 b", F::OutsideCodePage, F::OutsideCodePage}, // no best fit to "A"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(velk::test::CStringToUtf8(c.value));
        EXPECT_EQ(CheckBatchText(c.value), c.onLine);
        EXPECT_EQ(CheckCommandLineValue(c.value), c.asValue);
    }
    // Every control character.
    for (wchar_t c = 1; c < 0x20; ++c) {
        SCOPED_TRACE(static_cast<int>(c));
        EXPECT_EQ(CheckCommandLineValue(CString(L"a") + c), F::ControlCharacter);
    }
}

} // namespace
