// Environment variables as a Windows program sees them, and the Windows
// locations with their defaults.
#include "platform/win32/win32.h"
#include "tests/common/Poison.h"
#include "tests/common/ScopedEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using velk::test::kPoison;
using velk::test::kPoisonError;
using velk::test::ScopedEnv;

std::wstring Variable(const wchar_t* name)
{
    std::vector<wchar_t> buffer(GetEnvironmentVariableW(name, nullptr, 0));
    if (buffer.empty())
        return L"<unset>";
    GetEnvironmentVariableW(name, buffer.data(), static_cast<DWORD>(buffer.size()));
    return buffer.data();
}

std::wstring Expand(const wchar_t* text)
{
    std::vector<wchar_t> buffer(ExpandEnvironmentStringsW(text, nullptr, 0));
    if (buffer.empty())
        return L"<failed>";
    ExpandEnvironmentStringsW(text, buffer.data(), static_cast<DWORD>(buffer.size()));
    return buffer.data();
}

TEST(EnvironmentTest, VariablesAreFoundWithoutRegardToCase)
{
    ScopedEnv env({{"VelkMixed", "value"}, {"VELKEMPTY", ""}});
    EXPECT_EQ(Variable(L"VelkMixed"), L"value");
    EXPECT_EQ(Variable(L"VELKMIXED"), L"value");
    EXPECT_EQ(Variable(L"velkmixed"), L"value");

    // Unknown and empty variables are unset, as Windows keeps no empty one.
    for (const wchar_t* name : {L"VELK_NO_SUCH_VARIABLE", L"VELKEMPTY", L""}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        wchar_t buffer[8] = {kPoison, kPoison};
        SetLastError(kPoisonError);
        EXPECT_EQ(GetEnvironmentVariableW(name, buffer, 8), 0u);
        EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);
        EXPECT_EQ(buffer[0], kPoison);
    }
}

TEST(EnvironmentTest, SetReplacesTheVariableOfAnyCaseAndAnEmptyValueRemovesIt)
{
    // Restored afterwards whatever the steps below leave.
    ScopedEnv env({{"VelkSet", "old"}, {"VELKSET", "older"}, {"velkset", nullptr}, {"VELK_SET_NEW", nullptr}});
    EXPECT_TRUE(SetEnvironmentVariableW(L"velkset", L"new value"));
    EXPECT_EQ(Variable(L"VELKSET"), L"new value");
    EXPECT_EQ(std::getenv("VelkSet"), nullptr);  // one variable of that name is left
    EXPECT_STREQ(std::getenv("velkset"), "new value"); // what started programs inherit

    EXPECT_TRUE(SetEnvironmentVariableW(L"VELK_SET_NEW", L"caf\u00E9"));
    EXPECT_STREQ(std::getenv("VELK_SET_NEW"), "caf\xC3\xA9");
    for (const wchar_t* removal : {L"", static_cast<const wchar_t*>(nullptr)}) {
        EXPECT_TRUE(SetEnvironmentVariableW(L"VELK_SET_NEW", L"x"));
        EXPECT_TRUE(SetEnvironmentVariableW(L"Velk_Set_New", removal));
        EXPECT_EQ(Variable(L"VELK_SET_NEW"), L"<unset>");
        EXPECT_EQ(std::getenv("VELK_SET_NEW"), nullptr);
    }
    EXPECT_TRUE(SetEnvironmentVariableW(L"VELK_SET_NEVER", nullptr)); // nothing to remove

    for (const wchar_t* name : {L"", L"A=B", L"=C", static_cast<const wchar_t*>(nullptr)}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name ? name : L"(null)")));
        SetLastError(kPoisonError);
        EXPECT_FALSE(SetEnvironmentVariableW(name, L"value"));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

TEST(EnvironmentTest, GetEnvironmentVariableKeepsTheBufferProtocol)
{
    ScopedEnv env("VELK_FIVE", "12345");
    struct Case {
        DWORD size;
        DWORD result;
        bool written;
    } const cases[] = {
        {0, 6, false}, // the size needed, terminator included
        {5, 6, false},
        {6, 5, true}, // the length, without the terminator
        {7, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<wchar_t> buffer(8, kPoison);
        EXPECT_EQ(GetEnvironmentVariableW(L"VELK_FIVE", buffer.data(), c.size), c.result);
        if (c.written)
            EXPECT_EQ(std::wstring(buffer.data()), L"12345");
        else
            EXPECT_EQ(buffer[0], kPoison);
    }
    EXPECT_EQ(GetEnvironmentVariableW(L"VELK_FIVE", nullptr, 100), 6u);
}

TEST(EnvironmentTest, WindowsLocationsHaveTheirDefaultsWhenUnset)
{
    ScopedEnv env({{"SystemRoot", nullptr}, {"ProgramData", nullptr}, {"PUBLIC", nullptr},
                   {"USERPROFILE", nullptr}, {"APPDATA", nullptr}, {"ComSpec", nullptr},
                   {"PATHEXT", nullptr}, {"HOME", "/home/someone"}});
    struct Case {
        const wchar_t* name;
        std::wstring expected;
    } const cases[] = {
        {L"SystemRoot", L"C:\\var\\lib\\velk\\Windows"},
        {L"ProgramData", L"C:\\var\\lib\\velk\\ProgramData"},
        {L"PUBLIC", L"C:\\var\\lib\\velk\\Users\\Public"},
        {L"USERPROFILE", L"C:\\home\\someone"},
        {L"APPDATA", L"C:\\home\\someone\\AppData\\Roaming"},
        {L"PATHEXT", L".COM;.EXE;.BAT;.CMD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        EXPECT_EQ(Variable(c.name), c.expected);
    }

    // The command interpreter as built, beside the program's build output.
    std::wstring built = Variable(L"COMSPEC");
    std::wstring expected;
    for (const char* c = VELK_CMD_PATH; *c; ++c)
        expected += *c == '/' ? L'\\' : static_cast<wchar_t>(*c);
    EXPECT_EQ(built, L"C:" + expected);
}

TEST(EnvironmentTest, LocationsSetAsPosixPathsComeBackInTheWindowsForm)
{
    ScopedEnv env({{"systemroot", "/srv//win/"}, {"USERPROFILE", "C:/Users/u"}, {"APPDATA", nullptr},
                   {"PATHEXT", ".EXE;.BAT"}});
    EXPECT_EQ(Variable(L"SystemRoot"), L"C:\\srv\\win");
    EXPECT_EQ(Variable(L"APPDATA"), L"C:\\Users\\u\\AppData\\Roaming");
    EXPECT_EQ(Variable(L"PATHEXT"), L".EXE;.BAT");
    EXPECT_EQ(Variable(L"USERPROFILE"), L"C:\\Users\\u");
}

TEST(EnvironmentTest, ExpandReplacesKnownNamesAndLeavesTheRest)
{
    ScopedEnv env({{"SystemRoot", "/srv/win"}, {"VELK_A", "alpha"}, {"VELK_PCT", "%VELK_A%"}});
    struct Case {
        const wchar_t* input;
        const wchar_t* expected;
    } const cases[] = {
        {L"%systemroot%", L"C:\\srv\\win"},
        {L"%SystemRoot%\\SysWoW64\\regsvr32.exe", L"C:\\srv\\win\\SysWoW64\\regsvr32.exe"},
        {L"x%VELK_A%y%velk_a%", L"xalphayalpha"},
        {L"%VELK_NOPE%\\x", L"%VELK_NOPE%\\x"},      // unknown: as written
        {L"%VELK_NOPE%VELK_A%", L"%VELK_NOPEalpha"},  // the scan goes on after the first "%"
        {L"%%VELK_A%%", L"%alpha%"},                  // "%%" is an empty, unknown name
        {L"100%", L"100%"},
        {L"%VELK_PCT%", L"%VELK_A%"},                 // values are not expanded again
        {L"", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.input)));
        EXPECT_EQ(Expand(c.input), c.expected);
    }
}

TEST(EnvironmentTest, ExpandKeepsTheBufferProtocol)
{
    ScopedEnv env("VELK_A", "alpha");
    // "<alpha>" is 7 characters: 8 with the terminator.
    struct Case {
        DWORD size;
        bool written;
    } const cases[] = {{0, false}, {7, false}, {8, true}, {9, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<wchar_t> buffer(10, kPoison);
        EXPECT_EQ(ExpandEnvironmentStringsW(L"<%VELK_A%>", buffer.data(), c.size), 8u);
        if (c.written)
            EXPECT_EQ(std::wstring(buffer.data()), L"<alpha>");
        else
            EXPECT_EQ(buffer[0], kPoison);
    }
    SetLastError(kPoisonError);
    EXPECT_EQ(ExpandEnvironmentStringsW(nullptr, nullptr, 0), 0u);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

} // namespace
