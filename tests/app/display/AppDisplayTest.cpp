// The main dialog on a display (Xvfb), in this process: its texts in English
// and French, credentials longer than the boxes take, and a restart that
// cannot write its batch file. Whole updates with a user at the dialog are
// in DialogUserTest.cpp.
#include "app/CVelkUpdateDlg.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/display/DialogScript.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velk::test {
namespace {

namespace fs = std::filesystem;

// The main dialog with the command line a test gives.
class CommandLineDialog : public CVelkUpdateDlg {
public:
    explicit CommandLineDialog(std::wstring commandLine) : m_commandLine(std::move(commandLine))
    {
        m_app.m_lpCmdLine = m_commandLine.data();
        SetSoftware(L"VELK");
    }

private:
    CWinApp m_app;
    std::wstring m_commandLine;
};

TEST(AppDisplayTest, DialogShowsItsTextsInEnglishAndFrench)
{
    struct Case {
        const char* lang;
        std::vector<std::string> texts; // title, two labels, two buttons, version
        const wchar_t* closedLine;
    };
    const Case cases[] = {
        {"en_US.UTF-8",
         {"VELK Updater", "Enterprise install code:", "Installation key:", "   _Install", "Cancel",
          "Version 3.0.1.5 "},
         L"Updater closed by the user"},
        {"fr_FR.UTF-8",
         {"VELK Mise \xc3\xa0 jour", "Code d'installation d'entreprise :", "Cl\xc3\xa9 d'installation :",
          "   _Installer", "Annuler", "Version 3.0.1.5"},
         L"Application ferm\x00e9" L"e par l'utilisateur"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        ScopedEnv language({{"LANG", c.lang}, {"LC_ALL", nullptr}, {"LC_MESSAGES", nullptr}});
        AppFolder folder;
        CommandLineDialog dialog(L"tester"); // no password: the dialog waits
        WhenShown script(dialog, [&] {
            HWND d = dialog.m_hWnd;
            EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(Widget(d, 0))), c.texts[0].c_str());
            EXPECT_EQ(LabelText(d, IDC_USERNAME_LABEL), c.texts[1]);
            EXPECT_EQ(LabelText(d, IDC_PASSWORD_LABEL), c.texts[2]);
            EXPECT_EQ(ButtonLabel(d, IDOK), c.texts[3]);
            EXPECT_EQ(ButtonLabel(d, IDCANCEL), c.texts[4]);
            EXPECT_EQ(LabelText(d, IDC_VERSION), c.texts[5]);
            EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(Widget(d, IDC_USERNAME))), "tester");
            EXPECT_NE(gtk_button_get_image(GTK_BUTTON(Widget(d, IDOK))), nullptr);
            // The login group; the progress group waits hidden.
            EXPECT_TRUE(Visible(d, IDC_USERNAME));
            EXPECT_FALSE(Visible(d, IDC_PROGRESS));
            EXPECT_FALSE(Visible(d, IDC_STATUS));
            ClickCentre(Widget(d, IDCANCEL));
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);

        std::vector<CString> messages = LogMessages(folder.Log());
        ASSERT_EQ(messages.size(), 3u);
        EXPECT_EQ(messages[1], c.closedLine);
    }
}

// The start posted by the initialisation is only counted.
class HeldDialog : public CommandLineDialog {
public:
    using CommandLineDialog::CommandLineDialog;
    int starts = 0;

protected:
    afx_msg void OnStartSeen() { ++starts; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(HeldDialog, CommandLineDialog)
    ON_BN_CLICKED(IDOK, &HeldDialog::OnStartSeen)
END_MESSAGE_MAP()

TEST(AppDisplayTest, LongCredentialsAreShownWholeAndRefusedWhenRead)
{
    // From the command line, longer than the 50 characters that the boxes
    // take: shown whole, not cut, so that reading them back refuses them.
    EnglishUser english;
    AppFolder folder;
    const std::string user(60, 'u');
    const std::string password(55, 'p');
    HeldDialog dialog(Wide(user + " " + password));
    BoxAnswers boxes([](int, const SeenBox&) { return IDOK; });
    BOOL read = TRUE;
    WhenShown script(dialog, [&] {
        HWND d = dialog.m_hWnd;
        ASSERT_TRUE(RunUntil([&] { return dialog.starts == 1; }));
        EXPECT_EQ(gtk_entry_get_text(GTK_ENTRY(Widget(d, IDC_USERNAME))), user);
        EXPECT_EQ(gtk_entry_get_text(GTK_ENTRY(Widget(d, IDC_PASSWORD))), password);
        read = dialog.UpdateData(TRUE);
        CString shown;
        dialog.GetDlgItemText(IDC_USERNAME, shown);
        EXPECT_EQ(CStringToUtf8(shown), user);
        dialog.GetDlgItemText(IDC_PASSWORD, shown);
        EXPECT_EQ(CStringToUtf8(shown), password);
        PressKey(Widget(d, 0), GDK_KEY_Escape);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_FALSE(read);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "Please enter no more than 50 characters.");
    EXPECT_EQ(boxes.Boxes()[0].icon, "dialog-warning");
}

TEST(AppDisplayTest, RestartBatchFileThatCannotBeWrittenKeepsTheDialogOpen)
{
    // Elevated (the tests run as root), the product is restarted through
    // "Restart.bat"; read-only, it cannot be written: a stop box, the
    // product is not started, and the dialog waits for the user.
    EnglishUser english;
    AppFolder folder;
    WriteBytes(folder.Path() / "Velk.exe", "the product");
    WriteBytes(folder.Path() / "Restart.bat", "earlier");
    fs::permissions(folder.Path() / "Restart.bat",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    CommandLineDialog dialog(L"tester");
    BoxAnswers boxes([](int, const SeenBox&) { return IDOK; });
    WhenShown script(dialog, [&] {
        HWND d = dialog.m_hWnd;
        dialog.ShowProgressControls(true); // as during a run
        dialog.GetProgressCallback()->UpdateFinished(1, L"Velk.exe");
        ASSERT_TRUE(RunUntil([&] { return boxes.Boxes().size() == 1; }));
        RunUntil([] { return false; }, 200);
        EXPECT_TRUE(gtk_widget_get_mapped(Widget(d, 0)));
        EXPECT_TRUE(Visible(d, IDCANCEL));
        PressKey(Widget(d, 0), GDK_KEY_Escape);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);

    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].icon, "dialog-error");
    EXPECT_THAT(boxes.Boxes()[0].text, ::testing::HasSubstr("Restart.bat"));
    EXPECT_EQ(ReadBytes(folder.Path() / "Restart.bat"), "earlier");
    std::vector<CString> messages = LogMessages(folder.Log());
    messages.erase(messages.begin());
    EXPECT_EQ(messages, (std::vector<CString>{
                            L"Update completed with state: Software update required\r\n",
                            L"Restarting application Velk.exe.", L"Updater closed by the user",
                            L"Closing updater main window."}));
}

} // namespace
} // namespace velk::test
