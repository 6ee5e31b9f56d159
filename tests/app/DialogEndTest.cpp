// The end of an update as the dialog handles it, without a display (boxes
// go to standard error with their default answer): the result line, the
// batch file, the restart of the product, the result boxes and closing.
#include "res/resource.h"
#include "tests/app/DialogFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace velk::test {
namespace {

namespace fs = std::filesystem;

// A product that says it was started, in the folder it was started from.
void WriteProduct(const fs::path& path)
{
    WriteBytes(path, "#!/bin/sh\necho started > started.txt\n");
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

TEST(RestartBatchTest, TextWithEveryPercentDoubledAndSpecialCharactersEscaped)
{
    struct Case {
        const wchar_t* folder;
        const wchar_t* name;
        const wchar_t* text;
    };
    const Case cases[] = {
        {L"C:\\Program Files\\Velk", L"Velk.exe",
         L"CD /D C:\\Program Files\\Velk\r\nstart Velk.exe\r\ndel Restart.bat\r\nEXIT"},
        {L"C:\\100%\\Velk", L"V%1%.exe",
         L"CD /D C:\\100%%\\Velk\r\nstart V%%1%%.exe\r\ndel Restart.bat\r\nEXIT"},
        {L"C:\\%%", L"Velk.exe", L"CD /D C:\\%%%%\r\nstart Velk.exe\r\ndel Restart.bat\r\nEXIT"},
        // The interpreter's special characters, and names it would split.
        {L"C:\\R&D\\Velk", L"a&b>c.exe",
         L"CD /D C:\\R^&D\\Velk\r\nstart a^&b^>c.exe\r\ndel Restart.bat\r\nEXIT"},
        {L"C:\\Velk", L"Bin\\New App.exe",
         L"CD /D C:\\Velk\r\nstart \"\" \"Bin\\New App.exe\"\r\ndel Restart.bat\r\nEXIT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.folder << " " << c.name);
        EXPECT_EQ(MakeRestartBatchText(c.folder, c.name), c.text);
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
