// The end of an update as the dialog handles it, without a display (boxes
// go to standard error with their default answer): the result line, the
// batch file, the restart of the product, the result boxes and closing.
#include "res/resource.h"
#include "support/ProcessElevation.h"
#include "tests/app/DialogFixture.h"
#include "tests/common/NormalUser.h"
#include "tests/common/StandIns.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <unistd.h>

namespace velk::test {
namespace {

namespace fs = std::filesystem;

// A product that says it was started, in the folder it was started from.
void WriteProduct(const fs::path& path)
{
    WriteBytes(path, "#!/bin/sh\necho started > started.txt\n");
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

TEST(RestartBatchTest, TextStartsTheProgramByItsFullPath)
{
    struct Case {
        const wchar_t* folder;
        const wchar_t* program;
        const wchar_t* text;
    };
    const Case cases[] = {
        {L"C:\\Program Files\\Velk", L"C:\\Program Files\\Velk\\Velk.exe",
         L"CD /D C:\\Program Files\\Velk\r\nstart \"\" \"C:\\Program Files\\Velk\\Velk.exe\"\r\n"
         L"del Restart.bat\r\nEXIT"},
        // Every "%" doubled.
        {L"C:\\100%\\Velk", L"C:\\100%\\Velk\\V%1%.exe",
         L"CD /D C:\\100%%\\Velk\r\nstart \"\" \"C:\\100%%\\Velk\\V%%1%%.exe\"\r\n"
         L"del Restart.bat\r\nEXIT"},
        // The folder's special characters take a caret; inside the quotes
        // each character is itself.
        {L"C:\\R&D\\Velk", L"C:\\R&D\\Velk\\a&b^c.exe",
         L"CD /D C:\\R^&D\\Velk\r\nstart \"\" \"C:\\R&D\\Velk\\a&b^c.exe\"\r\n"
         L"del Restart.bat\r\nEXIT"},
        // Beyond ASCII: read in the ANSI code page, the line that says so
        // hidden.
        {L"C:\\Caf\u00E9", L"C:\\Caf\u00E9\\Velk.exe",
         L"@chcp 1252 >NUL\r\nCD /D C:\\Caf\u00E9\r\nstart \"\" \"C:\\Caf\u00E9\\Velk.exe\"\r\n"
         L"del Restart.bat\r\nEXIT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.folder << " " << c.program);
        EXPECT_EQ(MakeRestartBatchText(c.folder, c.program), c.text);
    }
}

class DialogEndTest : public DialogFixture {
protected:
    // The dialog, waiting (no password given: no start of its own), with
    // the end of a run posted by its callback.
    void Finish(const wchar_t* commandLine, int result, const wchar_t* restartExecutable)
    {
        Open(commandLine);
        m_dialog->ShowProgressControls(true); // as during the run
        m_dialog->GetProgressCallback()->UpdateFinished(result, restartExecutable);
        Pump();
    }

    // The log after the command-line entry.
    std::vector<CString> LaterMessages() const
    {
        std::vector<CString> messages = LogMessages(m_folder.Log());
        if (!messages.empty())
            messages.erase(messages.begin());
        return messages;
    }

    UINT DefaultButton() const
    {
        return LOWORD(static_cast<DWORD>(m_dialog->SendMessage(DM_GETDEFID)));
    }
};

TEST_F(DialogEndTest, SuccessRestartsTheProductThroughExplorerWhenElevated)
{
    // The tests run as root: the updater is elevated, so the product is
    // started by "Restart.bat" run through explorer.exe.
    WriteProduct(m_folder.Path() / "Velk.exe");
    Finish(L"tester", 1, L"Velk.exe");

    INT_PTR result = 0;
    EXPECT_TRUE(Ended(&result));
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(LaterMessages(),
              (std::vector<CString>{L"Update completed with state: Software update required\r\n",
                                    L"Restarting application Velk.exe."}));
    // The batch file starts the product in the application folder and
    // deletes itself.
    EXPECT_TRUE(WaitFor([&] { return fs::exists(m_folder.Path() / "started.txt"); }));
    EXPECT_TRUE(WaitFor([&] { return !fs::exists(m_folder.Path() / "Restart.bat"); }));
}

TEST_F(DialogEndTest, OnlyAFileOfTheApplicationFolderIsStartedAgain)
{
    // Stand-ins that record being started: one on PATH, one in the system
    // folder, one beside the application folder, reached also through a
    // link in it.
    const fs::path machine = m_folder.Path().parent_path() /
                             ("velk-machine-" + std::to_string(::getpid()));
    fs::create_directories(machine / "path");
    fs::create_directories(machine / "Windows" / "SysWOW64");
    fs::create_directories(machine / "Windows" / "System32");
    const std::vector<fs::path> standIns = {
        machine / "path" / "id", machine / "Windows" / "SysWOW64" / "sysprobe.exe",
        machine / "Windows" / "System32" / "sysprobe.exe", machine / "outside.exe"};
    for (const fs::path& standIn : standIns) {
        WriteBytes(standIn, RecorderScript());
        fs::permissions(standIn, fs::perms::owner_all);
    }
    ScopedEnv environment({{"PATH", (machine.string() + "/path:" + std::getenv("PATH")).c_str()},
                           {"SystemRoot", (machine / "Windows").c_str()}});
    fs::create_symlink(machine / "outside.exe", m_folder.Path() / "Linked.exe");
    fs::create_directories(m_folder.Path() / "Bin.exe");
    const CString outside =
        L"..\\" + CString(machine.filename().c_str()) + L"\\outside.exe";

    for (const CString& name : {CString(L"id"), CString(L"sysprobe.exe"), outside,
                                CString(L"Linked.exe"), CString(L"Bin.exe"),
                                CString(L"Missing.exe")}) {
        SCOPED_TRACE(CStringToUtf8(name));
        Finish(L"tester", 1, name);
        // Said why; nothing started: the result box as without a name.
        EXPECT_FALSE(Ended());
        EXPECT_EQ(ItemText(IDCANCEL), L"&Close");
        EXPECT_EQ(LaterMessages(),
                  (std::vector<CString>{L"Update completed with state: Software update required\r\n",
                                        Text(IDS_RESTART_NOT_IN_FOLDER, name)}));
        EXPECT_FALSE(fs::exists(m_folder.Path() / "Restart.bat"));
        Close();
        fs::remove(m_folder.Log());
    }
    // A batch file would run after the dialog's end: give it the time.
    EXPECT_FALSE(WaitFor(
        [&] {
            for (const fs::path& standIn : standIns) {
                if (fs::exists(standIn.string() + ".txt"))
                    return true;
            }
            return false;
        },
        std::chrono::seconds(3)))
        << "a stand-in was started";
    fs::remove_all(machine);
}

TEST_F(DialogEndTest, NotElevatedTheProductIsStartedDirectlyFromItsFolderOnly)
{
    // A name found only on PATH starts nothing; the product of the folder is
    // started directly, by its full path, in its folder.
    const fs::path machine = m_folder.Path().parent_path() /
                             ("velk-machine-" + std::to_string(::getpid()));
    fs::create_directories(machine);
    WriteBytes(machine / "id", RecorderScript());
    fs::permissions(machine / "id", fs::perms::all);
    ScopedEnv path("PATH", (machine.string() + ":" + std::getenv("PATH")).c_str());
    WriteProduct(m_folder.Path() / "Velk.exe");
    GiveToNormalUser(m_folder.Path());
    GiveToNormalUser(machine);

    EXPECT_TRUE(PassesAsNormalUser([&] {
        EXPECT_FALSE(IsProcessElevated());
        Finish(L"tester", 1, L"id");
        EXPECT_FALSE(Ended());
        EXPECT_EQ(LaterMessages().back(), Text(IDS_RESTART_NOT_IN_FOLDER, CString(L"id")));
        Close();
        fs::remove(m_folder.Log());

        Finish(L"tester", 1, L"Velk.exe");
        INT_PTR result = 0;
        EXPECT_TRUE(Ended(&result));
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(LaterMessages().back(), L"Restarting application Velk.exe.");
        Close();
    }));
    EXPECT_TRUE(WaitFor([&] { return fs::exists(m_folder.Path() / "started.txt"); }));
    EXPECT_FALSE(fs::exists(m_folder.Path() / "Restart.bat"));
    EXPECT_FALSE(WaitFor([&] { return fs::exists(machine / "id.txt"); }, std::chrono::seconds(1)))
        << "the program on PATH was started";
    fs::remove_all(machine);
}

TEST_F(DialogEndTest, SuccessWithoutARestartNameWaitsWithCloseAsDefault)
{
    for (int result : {0, 1}) {
        SCOPED_TRACE(result);
        Finish(L"tester", result, L"");
        EXPECT_FALSE(Ended());
        EXPECT_EQ(ItemText(IDCANCEL), L"&Close");
        EXPECT_EQ(DefaultButton(), static_cast<UINT>(IDCANCEL));
        // The idle view is back.
        EXPECT_TRUE(ItemVisible(IDOK));
        EXPECT_TRUE(ItemVisible(IDC_USERNAME));
        EXPECT_FALSE(ItemVisible(IDC_PROGRESS));
        EXPECT_EQ(LaterMessages().size(), 1u);
        Close();
        fs::remove(m_folder.Log());
    }
}

TEST_F(DialogEndTest, FailureShowsTheResultAndWaits)
{
    for (int result : {7, 404}) {
        SCOPED_TRACE(result);
        Finish(L"tester", result, L"Velk.exe");
        EXPECT_FALSE(Ended());
        EXPECT_EQ(ItemText(IDCANCEL), L"Cancel");
        EXPECT_EQ(DefaultButton(), static_cast<UINT>(IDOK));
        EXPECT_TRUE(ItemVisible(IDCANCEL));
        // The box is not logged: only the result line.
        EXPECT_EQ(LaterMessages(),
                  (std::vector<CString>{Text(IDS_UPDATE_COMPLETED_WITH_STATE,
                                             GetUpdateResultText(result))}));
        EXPECT_FALSE(fs::exists(m_folder.Path() / "Restart.bat"));
        Close();
        fs::remove(m_folder.Log());
    }
}

TEST_F(DialogEndTest, InstallModeEndsQuietlyWithoutRestart)
{
    WriteProduct(m_folder.Path() / "Velk.exe");
    Finish(L"tester /install", 1, L"Velk.exe");
    INT_PTR result = 0;
    EXPECT_TRUE(Ended(&result));
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(LaterMessages().size(), 1u);
    EXPECT_FALSE(fs::exists(m_folder.Path() / "Restart.bat"));
}

TEST_F(DialogEndTest, LaunchedBatchFileEndsTheDialogAtTheResult)
{
    // The batch file moves a file, so that its run shows.
    WriteBytes(m_folder.Path() / "before.txt", "moved");
    WriteBytes(m_folder.Path() / "update.bat", "echo off\r\nMOVE before.txt after.txt\r\nEXIT");
    const CString batch = WindowsPath(m_folder.Path() / "update.bat");

    Open(L"tester");
    m_dialog->GetProgressCallback()->RunBatchFile(batch, false);
    m_dialog->GetProgressCallback()->UpdateFinished(1, L"Velk.exe");
    Pump();

    INT_PTR result = 0;
    EXPECT_TRUE(Ended(&result));
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(LaterMessages(),
              (std::vector<CString>{L"Executing batch file: " + batch + L"\r\n",
                                    L"Update completed with state: Software update required\r\n",
                                    L"Updater closed automatically."}));
    EXPECT_TRUE(WaitFor([&] { return fs::exists(m_folder.Path() / "after.txt"); }));
    // No restart of the product: the batch file does the rest.
    EXPECT_FALSE(fs::exists(m_folder.Path() / "Restart.bat"));

    // Closing now writes only the last line.
    Close();
    EXPECT_EQ(LaterMessages().back(), L"Closing updater main window.");
    EXPECT_EQ(LaterMessages().size(), 4u);
}

TEST_F(DialogEndTest, CloseIsRefusedWhileARunIsUnderWay)
{
    Open(L"");
    g_updateRunning.exchange(true);
    m_dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    g_updateRunning.exchange(false);
    EXPECT_FALSE(Ended());
    EXPECT_TRUE(LaterMessages().empty());

    // Afterwards it ends, as closed by the user.
    m_dialog->SendMessage(WM_CLOSE);
    Pump();
    INT_PTR result = 0;
    EXPECT_TRUE(Ended(&result));
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(LaterMessages(), (std::vector<CString>{L"Updater closed by the user"}));
    Close();
    EXPECT_EQ(LaterMessages(), (std::vector<CString>{L"Updater closed by the user",
                                                     L"Closing updater main window."}));
}

} // namespace
} // namespace velk::test
