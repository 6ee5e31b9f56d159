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

TEST_F(RestartThroughExplorerTest, AnEarlierBatchFileIsReplacedAndTheProductStartedByItsFullPath)
{
    ScopedEnv comSpecVariable("ComSpec", m_interpreter.c_str());
    const fs::path app = m_folder.Path() / "App";
    WriteBytes(app / "Restart.bat", std::string(400, 'x') + "\r\nEXIT");
    WriteBytes(app / "Velk.exe", "the product");

    FinishIn(app, L"Velk.exe");
    const std::string folder = CStringToUtf8(WindowsPath(app));
    const std::string expected = "CD /D " + folder + "\r\nstart \"\" \"" + folder +
                                 "\\Velk.exe\"\r\ndel Restart.bat\r\nEXIT";
    EXPECT_EQ(BatchRun(), expected);
    EXPECT_EQ(ReadBytes(m_interpreter.string() + ".txt"),
              "/c\n" + CStringToUtf8(WindowsPath(app / "Restart.bat")) + "\n");
}

TEST_F(RestartThroughExplorerTest, TextIsWrittenInTheAnsiCodePageOrNotAtAll)
{
    // A folder and a product name with "%" and letters of the code page:
    // "%%", the code page's bytes, and the line that makes the interpreter
    // read them so.
    ScopedEnv comSpecVariable("ComSpec", m_interpreter.c_str());
    const fs::path app = m_folder.Path() / "Caf\xc3\xa9 100%";
    WriteBytes(app / "V\xc3\xa9lk%.exe", "the product");
    FinishIn(app, L"V\x00e9lk%.exe");

    const std::string folder = CStringToUtf8(WindowsPath(m_folder.Path())) + "\\Caf\xe9 100%%";
    EXPECT_EQ(BatchRun(), "@chcp 1252 >NUL\r\nCD /D " + folder + "\r\nstart \"\" \"" + folder +
                              "\\V\xe9lk%%.exe\"\r\ndel Restart.bat\r\nEXIT");
}

TEST_F(RestartThroughExplorerTest, ANameThatTheCodePageCannotHoldStartsNothing)
{
    // "?" in its place would start another program, or none: the batch
    // file is not written, and the dialog stays (the file exception's box).
    ScopedEnv comSpecVariable("ComSpec", m_interpreter.c_str());
    const fs::path app = m_folder.Path() / "\xd0\x9f\xd1\x80\xd0\xbe";
    WriteBytes(app / "Velk.exe", "the product");
    fs::current_path(app);
    Open(L"tester");
    m_dialog->GetProgressCallback()->UpdateFinished(1, L"Velk.exe");
    Pump();
    EXPECT_FALSE(Ended());
    EXPECT_FALSE(fs::exists(app / "Restart.bat"));
    EXPECT_FALSE(fs::exists(m_interpreter.string() + ".txt"));
}

// A "Restart.bat" that is a link to a file outside the folder, symbolic or
// hard: that file is never written, whatever becomes of the restart.
TEST_F(RestartThroughExplorerTest, ALinkInTheBatchFilesPlaceIsNeverWrittenThrough)
{
    ScopedEnv comSpecVariable("ComSpec", m_interpreter.c_str());
    const fs::path outside = m_folder.Path() / "outside.txt";
    for (const bool symbolic : {true, false}) {
        SCOPED_TRACE(symbolic ? "symbolic link" : "hard link");
        const fs::path app = m_folder.Path() / (symbolic ? "Sym" : "Hard");
        fs::create_directories(app);
        WriteBytes(app / "Velk.exe", "the product");
        WriteBytes(outside, "outside, not to be written");
        if (symbolic)
            fs::create_symlink(outside, app / "Restart.bat");
        else
            fs::create_hard_link(outside, app / "Restart.bat");
        fs::remove(m_interpreter.string() + ".txt");

        fs::current_path(app);
        Open(L"tester");
        m_dialog->GetProgressCallback()->UpdateFinished(1, L"Velk.exe");
        Pump();
        if (!symbolic) {
            // A file of its own took the link's place, and ran.
            EXPECT_TRUE(Ended());
            EXPECT_TRUE(WaitFor([&] { return fs::exists(m_interpreter.string() + ".txt"); }));
            EXPECT_NE(BatchRun().find("\r\ndel Restart.bat\r\n"), std::string::npos);
        }
        EXPECT_EQ(ReadBytes(outside), "outside, not to be written");
        Close();
        fs::current_path(m_folder.Path());
    }
}

} // namespace
} // namespace velk::test
