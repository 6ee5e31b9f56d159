// The dialog's user: scenarios that the display tests (tests/app/display)
// run in a copy of this program placed in an application folder, since the
// updater starts only from its own folder. Each one shows the main dialog
// with a command line, acts as its user would (keys, clicks, answers to
// boxes) and checks what the window shows; the display tests check the
// folder and the log afterwards. Parameters come from the environment:
//     VELK_COMMAND_LINE   the updater's command line
//     VELK_PRODUCT        the product's executable named in it, if any
//     VELK_USER_ANSWER    the answer to the question the scenario meets
//     VELK_PRODUCT_PID    the running product, ended before the last retry
#include "app/AppMessages.h"
#include "app/CVelkUpdateDlg.h"
#include "tests/app/AppTestSupport.h"
#include "support/PathAndVersion.h"
#include "tests/app/display/DialogScript.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace velk::test {
namespace {

std::string Parameter(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string Answer()
{
    return Parameter("VELK_USER_ANSWER");
}

bool French()
{
    const char* lang = std::getenv("LANG");
    return lang && std::string(lang).rfind("fr", 0) == 0;
}

// A string-table text as a box shows it: UTF-8, without CR.
std::string Shown(const CString& text)
{
    CString shown = text;
    shown.Remove(L'\r');
    return CStringToUtf8(shown);
}

// The main dialog, with the commands that reached its buttons' handlers
// and what each progress message made the window show.
class UserDialog : public CVelkUpdateDlg {
public:
    UserDialog() : m_commandLine(Wide(Parameter("VELK_COMMAND_LINE")))
    {
        m_app.m_lpCmdLine = m_commandLine.data();
        SetSoftware(L"VELK");
    }

    int updateCommands = 0;
    int cancelCommands = 0;
    // Escape right after the first start, as a user's key could come.
    bool cancelAfterFirstStart = false;
    bool runningAfterFirstStart = false;
    std::vector<std::string> progressTexts;
    std::vector<double> fractions;
    bool busyView = true; // progress group shown, buttons hidden, at every message

protected:
    afx_msg void OnUpdateCommand()
    {
        ++updateCommands;
        OnBnClickedOk();
        if (updateCommands == 1) {
            // The run counts as under way as soon as the start returns, so
            // that a close request cannot free what the worker is to use.
            runningAfterFirstStart = g_updateRunning.load();
            if (cancelAfterFirstStart)
                SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        }
    }
    afx_msg void OnCancelCommand()
    {
        ++cancelCommands;
        OnBnClickedCancel();
    }
    afx_msg LRESULT OnProgressSeen(WPARAM done, LPARAM total)
    {
        OnProgress(done, total);
        progressTexts.push_back(LabelText(m_hWnd, IDC_PROGRESS_TEXT));
        fractions.push_back(
            gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(Widget(m_hWnd, IDC_PROGRESS))));
        busyView = busyView && Visible(m_hWnd, IDC_PROGRESS) && Visible(m_hWnd, IDC_STATUS) &&
                   !Visible(m_hWnd, IDOK) && !Visible(m_hWnd, IDCANCEL);
        return 0;
    }
    DECLARE_MESSAGE_MAP()

private:
    CWinApp m_app;
    std::wstring m_commandLine;
};

BEGIN_MESSAGE_MAP(UserDialog, CVelkUpdateDlg)
    ON_BN_CLICKED(IDOK, &UserDialog::OnUpdateCommand)
    ON_BN_CLICKED(IDCANCEL, &UserDialog::OnCancelCommand)
    ON_MESSAGE(WM_UPDATE_PROGRESS, &UserDialog::OnProgressSeen)
END_MESSAGE_MAP()

// Runs GTK's loop for `ms` milliseconds.
void Linger(int ms)
{
    const gint64 until = g_get_monotonic_time() + ms * 1000;
    RunUntil([until] { return g_get_monotonic_time() > until; }, ms + 1000);
}

// ---------------------------------------------------------------------------
// A whole update with the window
// ---------------------------------------------------------------------------

TEST(DialogUser, UpdatesWithTheWindow)
{
    // Nobody clicks before the result box: the start comes by itself, and
    // the Escape sent right after it is refused. Once the box is answered,
    // the idle view is back with "Close" as the default button.
    UserDialog dialog;
    dialog.cancelAfterFirstStart = true;
    BoxAnswers boxes([](int, const SeenBox&) { return IDOK; });
    WhenShown script(dialog, [&] {
        HWND d = dialog.m_hWnd;
        ASSERT_TRUE(RunUntil(
            [&] { return !boxes.Boxes().empty() && Visible(d, IDCANCEL); }, 50000));
        ASSERT_TRUE(RunUntil([] { return !g_updateRunning.load(); }));
        EXPECT_EQ(ButtonLabel(d, IDCANCEL), French() ? "_Fermer" : "_Close");
        EXPECT_TRUE(gtk_widget_has_default(Widget(d, IDCANCEL)));
        EXPECT_TRUE(Visible(d, IDOK));
        EXPECT_FALSE(Visible(d, IDC_PROGRESS));
        ClickCentre(Widget(d, IDCANCEL));
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);

    EXPECT_EQ(dialog.updateCommands, 1);
    EXPECT_TRUE(dialog.runningAfterFirstStart);
    EXPECT_EQ(dialog.cancelCommands, 2); // refused during the run, then Close
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              French() ? "Installation r\xc3\xa9ussie." : "Installation successfully completed.");
    EXPECT_EQ(boxes.Boxes()[0].icon, "dialog-information");
    EXPECT_TRUE(dialog.busyView);
    // Byte counts in the user's language, then the marquee (no text) for
    // the end.
    const std::regex byteCount(
        French() ? "\\d+,\\d\\d / \\d+,\\d\\d (octets|kilooctets|m\xc3\xa9gaoctets) "
                   "t\xc3\xa9l\xc3\xa9" "charg\xc3\xa9s"
                 : "\\d+\\.\\d\\d / \\d+\\.\\d\\d (bytes|kilobytes|megabytes) downloaded");
    int counts = 0;
    for (const std::string& text : dialog.progressTexts)
        counts += std::regex_match(text, byteCount) ? 1 : 0;
    EXPECT_GE(counts, 2) << ::testing::PrintToString(dialog.progressTexts);
    ASSERT_FALSE(dialog.progressTexts.empty());
    EXPECT_EQ(dialog.progressTexts.back(), "");
    // The bar fills up: the last byte count of the phase is shown, and it
    // lies less than a pixel short of the total.
    std::size_t last = dialog.progressTexts.size();
    while (last > 0 && dialog.progressTexts[last - 1].empty())
        --last;
    ASSERT_GT(last, 0u);
    EXPECT_EQ(dialog.fractions[last - 1], 1.0);
}

TEST(DialogUser, KeysWaitDuringTheRunAndTheFailureIsShown)
{
    // The download stalls, then fails. Escape and Enter during the run
    // reach the dialog and change nothing; the failure box gives the
    // details; Escape then closes the dialog.
    UserDialog dialog;
    BoxAnswers boxes([](int, const SeenBox&) { return IDOK; });
    WhenShown script(dialog, [&] {
        HWND d = dialog.m_hWnd;
        ASSERT_TRUE(RunUntil([] { return g_updateRunning.load(); }, 20000));
        for (guint key : {GDK_KEY_Escape, GDK_KEY_Return, GDK_KEY_Escape, GDK_KEY_Return})
            PressKey(Widget(d, 0), key);
        ASSERT_TRUE(RunUntil(
            [&] { return dialog.updateCommands == 3 && dialog.cancelCommands == 2; }));
        EXPECT_TRUE(g_updateRunning.load()) << "the run ended before the keys were judged";
        EXPECT_TRUE(Visible(d, IDC_PROGRESS));

        ASSERT_TRUE(RunUntil(
            [&] { return !boxes.Boxes().empty() && Visible(d, IDCANCEL); }, 40000));
        EXPECT_EQ(ButtonLabel(d, IDCANCEL), "Cancel");
        EXPECT_TRUE(Visible(d, IDOK));
        EXPECT_TRUE(Visible(d, IDC_USERNAME));
        EXPECT_FALSE(Visible(d, IDC_PROGRESS));
        Linger(100);
        EXPECT_EQ(dialog.cancelCommands, 2);
        PressKey(Widget(d, 0), GDK_KEY_Escape);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(dialog.cancelCommands, 3);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              Shown(Text(IDS_UPDATE_FAILED, Text(IDS_DOWNLOAD_ERROR))));
    EXPECT_THAT(boxes.Boxes()[0].text, ::testing::EndsWith("Details:\nDownload error"));
    EXPECT_EQ(boxes.Boxes()[0].icon, "dialog-error");
}

// ---------------------------------------------------------------------------
// Before the start
// ---------------------------------------------------------------------------

TEST(DialogUser, AnswersTheFolderQuestion)
{
    // Neither the product nor the product's name in the folder: the user is
    // asked. Yes starts the update (which restarts the product and ends the
    // dialog); No ends the dialog.
    const bool yes = Answer() == "yes";
    UserDialog dialog;
    BoxAnswers boxes([yes](int, const SeenBox&) { return yes ? IDYES : IDNO; });
    EXPECT_EQ(dialog.DoModal(), yes ? IDOK : IDCANCEL);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text,
              Shown(Text(IDS_CONFIRM_INSTALL_FOLDER, GetCurrentFolder())));
    EXPECT_EQ(boxes.Boxes()[0].icon, "dialog-error");
    EXPECT_EQ(dialog.cancelCommands, 0);
}

TEST(DialogUser, WaitsForTheRunningProduct)
{
    // The product runs from the application folder. "retry": asked twice,
    // the product is ended before the second answer, and the update runs;
    // "cancel": the start is abandoned with the busy view shown, and Escape
    // closes the dialog.
    const bool retry = Answer() == "retry";
    const char* product = std::getenv("VELK_PRODUCT_PID");
    ASSERT_NE(product, nullptr);
    const pid_t productPid = static_cast<pid_t>(std::atoi(product));
    UserDialog dialog;
    BoxAnswers boxes([&](int number, const SeenBox&) {
        if (!retry)
            return IDCANCEL;
        if (number == 1) {
            kill(productPid, SIGKILL);
            Linger(200);
        }
        return IDRETRY;
    });
    WhenShown script(dialog, [&] {
        if (retry)
            return;
        HWND d = dialog.m_hWnd;
        ASSERT_TRUE(RunUntil([&] { return boxes.Boxes().size() == 1; }, 20000));
        Linger(100);
        EXPECT_TRUE(Visible(d, IDC_STATUS));
        EXPECT_TRUE(Visible(d, IDC_PROGRESS));
        EXPECT_FALSE(Visible(d, IDOK));
        EXPECT_FALSE(Visible(d, IDCANCEL));
        PressKey(Widget(d, 0), GDK_KEY_Escape);
    });
    EXPECT_EQ(dialog.DoModal(), retry ? IDOK : IDCANCEL);
    ASSERT_EQ(boxes.Boxes().size(), retry ? 2u : 1u);
    for (const SeenBox& box : boxes.Boxes()) {
        EXPECT_EQ(box.text, Shown(Text(
                                IDS_PROCESS_RUNNING,
                                CString(Wide(Parameter("VELK_PRODUCT")).c_str()))));
        EXPECT_EQ(box.icon, "dialog-error");
    }
}

} // namespace
} // namespace velk::test
