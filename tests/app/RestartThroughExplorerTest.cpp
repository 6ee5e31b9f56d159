// The restart of the product by an elevated updater: "Restart.bat", written
// in the application folder and run by explorer.exe, as the command
// interpreter receives it (a stand-in for %ComSpec% keeps a copy before the
// batch file deletes itself).
#include "tests/app/DialogFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace velk::test {
namespace {

namespace fs = std::filesystem;

// Records its arguments in "<itself>.txt" and copies the batch file it is
// given (/c C:\...\Restart.bat) to "<itself>.bat".
constexpr const char* kInterpreterScript =
    "#!/bin/sh\n"
    "batch=$(printf '%s' \"$2\" | sed -e 's/^[A-Za-z]://' -e 's|\\\\|/|g')\n"
    "cp \"$batch\" \"$0.tmp\" && mv \"$0.tmp\" \"$0.bat\"\n"
    "printf '%s\\n' \"$@\" > \"$0.txt\"\n";

class RestartThroughExplorerTest : public DialogFixture {
protected:
    void SetUp() override
    {
        m_interpreter = m_folder.Path() / "Tools" / "cmd";
        WriteBytes(m_interpreter, kInterpreterScript);
        fs::permissions(m_interpreter, fs::perms::owner_all);
    }

    // A successful run that names `product`, ended in `where` (made the
    // current folder): the dialog restarts the product and ends.
    void FinishIn(const fs::path& where, const wchar_t* product)
    {
        fs::create_directories(where);
        fs::current_path(where);
        Open(L"tester");
        m_dialog->GetProgressCallback()->UpdateFinished(1, product);
        Pump();
        INT_PTR result = 0;
        EXPECT_TRUE(Ended(&result));
        EXPECT_EQ(result, IDOK);
        EXPECT_TRUE(WaitFor([&] { return fs::exists(m_interpreter.string() + ".txt"); }))
            << "the command interpreter was not started";
    }

    std::string BatchRun() const { return ReadBytes(m_interpreter.string() + ".bat"); }

    fs::path m_interpreter;
    // explorer.exe runs as the caller: no desktop user to go back to.
    ScopedEnv m_environment{{"PKEXEC_UID", nullptr}, {"SUDO_UID", nullptr}};
};

TEST_F(RestartThroughExplorerTest, AnEarlierBatchFileIsOverwritten)
{
    ScopedEnv comSpecVariable("ComSpec", m_interpreter.c_str());
    const fs::path app = m_folder.Path() / "App";
    WriteBytes(app / "Restart.bat", std::string(400, 'x') + "\r\nEXIT");

    FinishIn(app, L"Velk.exe");
    const std::string expected = "CD /D " + CStringToUtf8(WindowsPath(app)) +
                                 "\r\nstart Velk.exe\r\ndel Restart.bat\r\nEXIT";
    EXPECT_EQ(BatchRun(), expected);
    EXPECT_EQ(ReadBytes(m_interpreter.string() + ".txt"),
              "/c\n" + CStringToUtf8(WindowsPath(app / "Restart.bat")) + "\n");
}

TEST_F(RestartThroughExplorerTest, TextIsWrittenInTheAnsiCodePage)
{
    // A folder and a product name with "%", a letter of the code page and
    // letters outside it: "%%", the code page's byte, and "?" each.
    ScopedEnv comSpecVariable("ComSpec", m_interpreter.c_str());
    const fs::path app = m_folder.Path() / "Caf\xc3\xa9 100% \xd0\x9f\xd1\x80\xd0\xbe";
    FinishIn(app, L"\x0412\x0435\x043b\x043a%.exe");

    std::string folder = CStringToUtf8(WindowsPath(m_folder.Path()));
    const std::string expected = "CD /D " + folder + "\\Caf\xe9 100%% ???\r\n" +
                                 "start ????%%.exe\r\ndel Restart.bat\r\nEXIT";
    EXPECT_EQ(BatchRun(), expected);
}

} // namespace
} // namespace velk::test
