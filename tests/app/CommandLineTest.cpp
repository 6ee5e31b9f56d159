// The command line: values fill user name, password, software and
// executable in turn, switches go to the options, and one log entry shows
// them with the password masked.
#include "support/PathAndVersion.h"
#include "tests/app/DialogFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace velk::test {
namespace {

class CommandLineTest : public DialogFixture {};

TEST_F(CommandLineTest, ValuesAndSwitches)
{
    struct Case {
        const wchar_t* commandLine;
        const wchar_t* userName;
        const wchar_t* password;
        const wchar_t* software;
        const wchar_t* executable;
        const wchar_t* options;
        bool install;
        bool silent;
        bool basic;
    };
    const Case cases[] = {
        // Values in turn; the software stays "VELK" until given.
        {L"", L"", L"", L"VELK", L"", L"", false, false, false},
        {L"tester secret", L"tester", L"secret", L"VELK", L"", L"", false, false, false},
        {L"u p SOFT Prog.exe", L"u", L"p", L"SOFT", L"Prog.exe", L"", false, false, false},
        {L"u p SOFT Prog.exe fifth sixth", L"u", L"p", L"SOFT", L"Prog.exe", L"", false, false,
         false},
        // A switch before the second value makes the next value the software.
        {L"/silent SOFT Prog.exe", L"", L"", L"SOFT", L"Prog.exe", L"/silent", false, true, false},
        {L"u /install SOFT", L"u", L"", L"SOFT", L"", L"/install", true, false, false},
        {L"u p SOFT /install Prog.exe", L"u", L"p", L"SOFT", L"Prog.exe", L"/install", true, false,
         false},
        // Any case, as typed, in order, one blank between.
        {L"/SILENT u /Install /silent", L"", L"", L"u", L"", L"/SILENT /Install /silent", true, true,
         false},
        {L"u p /basic", L"u", L"p", L"VELK", L"", L"/basic", false, false, true},
        // Not switches: other spellings are values.
        {L"-silent /silentx /restart", L"-silent", L"/silentx", L"/restart", L"", L"", false, false,
         false},
        // Blanks count once; there is no quoting.
        {L"   u    \"p q\"   ", L"u", L"\"p", L"q\"", L"", L"", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '[' << CString(c.commandLine).GetString() << ']');
        const LaunchParameters& params = Open(c.commandLine).GetLaunchParameters();
        EXPECT_EQ(params.userName, c.userName);
        EXPECT_EQ(params.password, c.password);
        EXPECT_EQ(params.software, c.software);
        EXPECT_EQ(params.executable, c.executable);
        EXPECT_EQ(params.options, c.options);
        EXPECT_EQ(params.installMode, c.install);
        EXPECT_EQ(params.silentMode, c.silent);
        EXPECT_EQ(params.basicMode, c.basic);
        // The edit boxes show the credentials.
        EXPECT_EQ(ItemText(IDC_USERNAME), c.userName);
        EXPECT_EQ(ItemText(IDC_PASSWORD), c.password);
        Close();
    }
}

TEST_F(CommandLineTest, TheHandOversMarkIsTakenAndGoesNoFurther)
{
    // Only the value that "update.bat" sets counts; whatever it was, the
    // variable is gone, so that nothing this run starts inherits it.
    struct Case {
        const char* value;
        bool relaunched;
    } const cases[] = {{"1", true}, {nullptr, false}, {"0", false}, {"11", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        ScopedEnv mark("VELK_RELAUNCHED", c.value);
        EXPECT_EQ(Open(L"tester secret").GetLaunchParameters().relaunched, c.relaunched);
        EXPECT_EQ(std::getenv("VELK_RELAUNCHED"), nullptr);
    }
}

TEST_F(CommandLineTest, LogEntryMasksThePassword)
{
    Open(L"tester s3cr%t VELK Velk.exe /install");
    std::vector<LogEntry> entries = ReadLog(m_folder.Log());
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].tag, L"");
    EXPECT_EQ(entries[0].message, L"Running " + GetModulePath() +
                                      L" with arguments\r\n"
                                      L"    UserName: tester\r\n"
                                      L"    Password: ********\r\n"
                                      L"        Software: VELK\r\n"
                                      L"    Executable: Velk.exe\r\n"
                                      L"        Options: /install\r\n");
    EXPECT_EQ(entries[0].message.Find(L"s3cr"), -1);
    Close();

    // No password: nothing after "Password: ".
    WriteBytes(m_folder.Log(), "");
    Open(L"");
    entries = ReadLog(m_folder.Log());
    ASSERT_FALSE(entries.empty());
    EXPECT_NE(entries[0].message.Find(L"    Password: \r\n"), -1);
    EXPECT_NE(entries[0].message.Find(L"    UserName: \r\n"), -1);
}

TEST_F(CommandLineTest, FrenchEntryHasItsOwnLayout)
{
    ScopedEnv french("LANG", "fr_FR.UTF-8");
    Open(L"tester secret");
    std::vector<LogEntry> entries = ReadLog(m_folder.Log());
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].message, L"Ex\x00e9" L"cution de " + GetModulePath() +
                                      L" avec les arguments\r\n"
                                      L"    Utilisateur : tester\r\n"
                                      L"    Mot de passe : ********\r\n"
                                      L"    Logiciel : VELK\r\n"
                                      L"    Ex\x00e9" L"cutable : \r\n"
                                      L"    Options : \r\n");
}

} // namespace
} // namespace velk::test
