// The main dialog on a display (Xvfb): its texts in English and French, and
// a whole update with the window: it starts by itself with the credentials,
// shows its progress, and ends once its result box is answered.
#include "app/AppMessages.h"
#include "app/CVelkUpdateDlg.h"
#include "tests/app/AppTestSupport.h"
#include "tests/common/LocalUpdateServer.h"
#include "tests/windows/display/GtkDriver.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using velk::test::AppFolder;
using velk::test::ReadBytes;
using velk::test::ScopedEnv;

// Set for the copy of this program that runs the update with the window.
constexpr const char* ChildVariable = "VELK_APP_DISPLAY_CHILD";

GtkWidget* Widget(HWND dialog, int id)
{
    return gtkhost::WidgetOf(id ? ::GetDlgItem(dialog, id) : dialog);
}

std::string LabelText(HWND dialog, int id)
{
    GtkWidget* widget = Widget(dialog, id);
    return widget ? gtk_label_get_text(GTK_LABEL(widget)) : "<none>";
}

std::string ButtonLabel(HWND dialog, int id)
{
    GtkWidget* widget = Widget(dialog, id);
    return widget ? gtk_button_get_label(GTK_BUTTON(widget)) : "<none>";
}

bool Visible(HWND dialog, int id)
{
    GtkWidget* widget = Widget(dialog, id);
    return widget && gtk_widget_get_visible(widget);
}

// Runs `script` from GTK's loop once the dialog is on the screen and drawn;
// a watchdog ends the dialog with -2 after a minute.
class WhenShown {
public:
    WhenShown(CDialog& dialog, std::function<void()> script)
        : dialog_(dialog), script_(std::move(script))
    {
        poll_ = g_timeout_add(20, &WhenShown::Poll, this);
        watchdog_ = g_timeout_add(60000, &WhenShown::Expire, this);
    }
    ~WhenShown()
    {
        if (poll_)
            g_source_remove(poll_);
        if (watchdog_)
            g_source_remove(watchdog_);
    }
    WhenShown(const WhenShown&) = delete;
    WhenShown& operator=(const WhenShown&) = delete;

private:
    static gboolean Poll(gpointer data)
    {
        auto* self = static_cast<WhenShown*>(data);
        GtkWidget* top = self->dialog_.m_hWnd ? gtkhost::WidgetOf(self->dialog_.m_hWnd) : nullptr;
        if (!top || !gtk_widget_get_mapped(top))
            return G_SOURCE_CONTINUE;
        self->poll_ = 0;
        velk::test::WaitUntilDrawn(top);
        self->script_();
        return G_SOURCE_REMOVE;
    }
    static gboolean Expire(gpointer data)
    {
        auto* self = static_cast<WhenShown*>(data);
        self->watchdog_ = 0;
        ADD_FAILURE() << "the dialog did not end in time";
        self->dialog_.EndDialog(-2);
        return G_SOURCE_REMOVE;
    }

    CDialog& dialog_;
    std::function<void()> script_;
    guint poll_ = 0;
    guint watchdog_ = 0;
};

// ---------------------------------------------------------------------------
// The texts
// ---------------------------------------------------------------------------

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
        CWinApp app;
        std::wstring commandLine = L"tester"; // no password: the dialog waits
        app.m_lpCmdLine = commandLine.data();
        CVelkUpdateDlg dialog;
        dialog.SetSoftware(L"VELK");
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
            velk::test::ClickCentre(Widget(d, IDCANCEL));
        });
        EXPECT_EQ(dialog.DoModal(), IDCANCEL);

        std::vector<CString> messages = velk::test::LogMessages(folder.Log());
        ASSERT_EQ(messages.size(), 3u);
        EXPECT_EQ(messages[1], c.closedLine);
    }
}

// ---------------------------------------------------------------------------
// A whole update with the window
// ---------------------------------------------------------------------------

// The dialog, with what each progress message made the window show, and an
// Escape pressed right after the start.
class ObservedDialog : public CVelkUpdateDlg {
public:
    int starts = 0;
    bool runningAfterStart = false;
    std::vector<std::string> progressTexts;
    std::vector<double> fractions;
    bool busyView = true; // progress group shown, buttons hidden, at every message

protected:
    afx_msg void OnStartSeen()
    {
        ++starts;
        OnBnClickedOk();
        // The run counts as under way as soon as the start returns, so that
        // this close request cannot free what the worker is about to use.
        runningAfterStart = g_updateRunning.load();
        SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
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
};

BEGIN_MESSAGE_MAP(ObservedDialog, CVelkUpdateDlg)
    ON_BN_CLICKED(IDOK, &ObservedDialog::OnStartSeen)
    ON_MESSAGE(WM_UPDATE_PROGRESS, &ObservedDialog::OnProgressSeen)
END_MESSAGE_MAP()

// Run in a copy of this program placed in the application folder, since
// the updater only runs from its own folder.
TEST(AppDisplayChild, UpdateRunsWithTheWindow)
{
    if (!std::getenv(ChildVariable))
        GTEST_SKIP() << "run by AppDisplayTest.UpdateStartsByItselfShowsProgressAndEnds";
    // French, with the decimal comma.
    ScopedEnv french({{"LANG", "fr_FR.UTF-8"}, {"LC_NUMERIC", "fr_FR.UTF-8"}, {"LC_ALL", nullptr}});
    CWinApp app;
    std::wstring commandLine = L"tester secret";
    app.m_lpCmdLine = commandLine.data();
    ObservedDialog dialog;
    dialog.SetSoftware(L"VELK");

    std::string boxText;
    bool answered = false;
    velk::test::OnNextMessageBox([&](GtkWidget* box) {
        gchar* text = nullptr;
        g_object_get(box, "text", &text, nullptr);
        boxText = text ? text : "";
        g_free(text);
        answered = true;
        velk::test::ClickCentre(gtk_dialog_get_widget_for_response(GTK_DIALOG(box), IDOK));
    });
    // Nobody clicks before the box: the start comes by itself. Once the
    // box is answered, the idle view is back with "Close" as default.
    WhenShown script(dialog, [&] {
        HWND d = dialog.m_hWnd;
        ASSERT_TRUE(velk::test::RunUntil([&] { return answered && Visible(d, IDCANCEL); }, 50000));
        ASSERT_TRUE(velk::test::RunUntil([] { return !g_updateRunning.load(); }));
        EXPECT_EQ(ButtonLabel(d, IDCANCEL), "_Fermer");
        EXPECT_TRUE(gtk_widget_has_default(Widget(d, IDCANCEL)));
        EXPECT_TRUE(Visible(d, IDOK));
        EXPECT_FALSE(Visible(d, IDC_PROGRESS));
        velk::test::ClickCentre(Widget(d, IDCANCEL));
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);

    EXPECT_EQ(dialog.starts, 1);
    EXPECT_TRUE(dialog.runningAfterStart);
    EXPECT_EQ(boxText, "Installation r\xc3\xa9ussie.");
    EXPECT_TRUE(dialog.busyView);
    // Byte counts with a comma, then the marquee (no text) for the end.
    const std::regex byteCount(
        "\\d+,\\d\\d / \\d+,\\d\\d (octets|kilooctets|m\xc3\xa9gaoctets) t\xc3\xa9l\xc3\xa9"
        "charg\xc3\xa9s");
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

TEST(AppDisplayTest, UpdateStartsByItselfShowsProgressAndEnds)
{
    if (std::getenv(ChildVariable))
        GTEST_SKIP();
    velk::test::LocalUpdateServer server;
    server.Publish("Velk.exe", "the product");
    std::string large(3 << 20, '\0');
    unsigned seed = 7;
    for (char& byte : large) {
        seed = seed * 1103515245u + 12345u;
        byte = static_cast<char>(seed >> 24);
    }
    server.Publish("Bin/velkdata.bin", large); // several progress steps
    velk::test::ScopedServerEnvironment serverEnvironment(server);
    AppFolder folder;
    const fs::path copy = folder.Path() / "VelkUpdate.exe";
    fs::copy_file("/proc/self/exe", copy);

    const std::string command =
        "cd '" + folder.Path().string() + "' && " + ChildVariable + "=1 timeout 120 '" +
        copy.string() + "' --gtest_filter=AppDisplayChild.UpdateRunsWithTheWindow >child.out 2>&1";
    const int status = std::system(command.c_str());
    const std::string output = ReadBytes(folder.Path() / "child.out");
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_THAT(output, ::testing::HasSubstr("[  PASSED  ] 1 test"));

    EXPECT_EQ(ReadBytes(folder.Path() / "Velk.exe"), "the product");
    EXPECT_EQ(ReadBytes(folder.Path() / "Bin" / "velkdata.bin"), large);
    // The French log: the worker thread, the steps, the result, closed by
    // the user.
    std::vector<CString> messages = velk::test::LogMessages(folder.Log());
    auto at = [&](const wchar_t* text) {
        return std::find(messages.begin(), messages.end(), CString(text)) - messages.begin();
    };
    const auto thread = at(L"D\x00e9marrage du fil d'ex\x00e9" L"cution de la mise \x00e0 jour");
    const auto result = at(L"Mise \x00e0 jour compl\x00e9t\x00e9" L"e avec l'\x00e9tat : Mise \x00e0 "
                           L"jour requise\r\n");
    // The Escape at the start was refused: closed once, at the end.
    const auto closed = at(L"Application ferm\x00e9" L"e par l'utilisateur");
    ASSERT_LT(closed, static_cast<std::ptrdiff_t>(messages.size()));
    EXPECT_EQ(std::count(messages.begin(), messages.end(), messages[closed]), 1);
    EXPECT_LT(thread, result);
    EXPECT_LT(result, closed);
    EXPECT_EQ(messages.back(), L"Fermeture de la fen\x00ea" L"tre principale de l'application.");
}

} // namespace
