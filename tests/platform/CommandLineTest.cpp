// Splitting parameters by the Windows command-line rules.
#include "platform/win32/CommandLine.h"

#include "tests/common/ScopedEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

namespace {

using win32::detail::SplitArguments;
using Words = std::vector<std::wstring>;

TEST(CommandLineTest, OneLineOfQuoteAndBackslashCases)
{
    // Each word of the line is one rule; the expected words follow in order.
    const wchar_t* line = L" plain\ttab  \"two words\" a\"b c\"d \"\" C:\\dir\\ \"C:\\dir\\\\\" "
                          L"x\\\\\"y z\" \\\"q\\\" a\\\\\\\"b \"in\"\"side\" end\"";
    const Words expected = {
        L"plain",        // blanks (spaces, tabs) separate
        L"tab",
        L"two words",    // a quoted part keeps its blanks
        L"ab cd",        // quotes inside a word
        L"",             // "" alone is an empty argument
        L"C:\\dir\\",    // backslashes not before a quote are literal
        L"C:\\dir\\",    // 2n backslashes + quote: n backslashes, the quote closes
        L"x\\y z",       // 2n backslashes + quote: n, and the quote opens
        L"\"q\"",        // 2n+1 backslashes + quote: n and a literal quote
        L"a\\\"b",
        L"in\"side",     // "" inside a quoted part is one quote, the part goes on
        L"end",          // an unclosed quote ends with the line
    };
    EXPECT_EQ(SplitArguments(line), expected);
}

TEST(CommandLineTest, ParametersOfTheExternalPrograms)
{
    struct Case {
        const wchar_t* parameters;
        Words expected;
    } const cases[] = {
        {L"", {}},
        {L"   ", {}},
        {L"/i \"C:\\App Folder\\Setups\\odbc.msi\" APPGUID={0D5E-1} /qn",
         {L"/i", L"C:\\App Folder\\Setups\\odbc.msi", L"APPGUID={0D5E-1}", L"/qn"}},
        {L"/s C:\\Windows\\SysWOW64\\ReportMan.ocx", {L"/s", L"C:\\Windows\\SysWOW64\\ReportMan.ocx"}},
        // The relaunch line's empty values leave double blanks: no empty words.
        {L"user  VELK Velk.exe ", {L"user", L"VELK", L"Velk.exe"}},
        {L"Restart.bat", {L"Restart.bat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.parameters)));
        EXPECT_EQ(SplitArguments(c.parameters), c.expected);
    }
}

TEST(CommandLineTest, ProgramCommandLineIsTheTextItsArgumentsCameFrom)
{
    using win32::detail::ProgramCommandLine;
    constexpr const char* kVariable = "VELK_WIN32_COMMAND_LINE";
    char program[] = "prog";
    char user[] = "tester";
    char merged[] = "pass VELK Velk.exe /silent";
    char* argv[] = {program, user, merged, nullptr};
    struct Case {
        const char* handedOver; // nullptr: none
        std::wstring expected;
    } const cases[] = {
        // None: the arguments joined by single blanks.
        {nullptr, L"tester pass VELK Velk.exe /silent"},
        // The text the arguments were split from, its leading blanks skipped.
        {"  tester pa\"ss VELK Velk.exe /silent", L"tester pa\"ss VELK Velk.exe /silent"},
        // A text these arguments did not come from is not this program's.
        {"tester other", L"tester pass VELK Velk.exe /silent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.handedOver ? c.handedOver : "(none)");
        velk::test::ScopedEnv env(kVariable, c.handedOver);
        EXPECT_EQ(ProgramCommandLine(3, argv), c.expected);
        // Taken once: this program's children do not inherit it.
        EXPECT_EQ(std::getenv(kVariable), nullptr);
    }
    EXPECT_EQ(ProgramCommandLine(1, argv), L"");
}

} // namespace
