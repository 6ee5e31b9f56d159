// A dialog shown by GTK: clicks and keys through the message queue, the
// controls' widgets following their windows, the progress bar, hit tests.
#include "tests/common/CStringPrinter.h"
#include "tests/windows/display/ScriptedDialog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using velk::test::ClickCentre;
using velk::test::PressKey;
using velk::test::RunUntil;
using velk::test::ScriptedDialog;

TEST(DisplayDialogTest, ButtonClickEndsTheDialogWithItsId)
{
    for (int id : {IDCANCEL, IDOK}) {
        SCOPED_TRACE(id);
        ScriptedDialog dialog([id](ScriptedDialog& shown) { ClickCentre(shown.Widget(id)); });
        EXPECT_EQ(dialog.DoModal(), id);
    }
}

TEST(DisplayDialogTest, EnterGoesToTheDefaultButtonAndEscapeCancels)
{
    struct Case {
        const char* name;
        std::function<void(ScriptedDialog&)> setup;
        guint key;
        INT_PTR result;
    };
    const Case cases[] = {
        {"Enter in the first edit", [](ScriptedDialog&) {}, GDK_KEY_Return, IDOK},
        {"Escape", [](ScriptedDialog&) {}, GDK_KEY_Escape, IDCANCEL},
        {"Enter, IDCANCEL made default and both buttons hidden",
         [](ScriptedDialog& d) {
             d.SendMessage(DM_SETDEFID, IDCANCEL);
             ::ShowWindow(d.Item(IDOK), SW_HIDE);
             ::ShowWindow(d.Item(IDCANCEL), SW_HIDE);
         },
         GDK_KEY_Return, IDCANCEL},
        {"Enter on the focused cancel button",
         [](ScriptedDialog& d) { ::SetFocus(d.Item(IDCANCEL)); }, GDK_KEY_Return, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialog dialog([&c](ScriptedDialog& shown) {
            c.setup(shown);
            PressKey(shown.Top(), c.key);
        });
        EXPECT_EQ(dialog.DoModal(), c.result);
    }
}

TEST(DisplayDialogTest, WidgetsFollowTheirWindows)
{
    HICON buttonIcon = LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(172));
    ScriptedDialog dialog([buttonIcon](ScriptedDialog& d) {
        GtkWidget* top = d.Top();
        EXPECT_FALSE(gtk_window_get_decorated(GTK_WINDOW(top)));
        EXPECT_EQ(gtk_widget_get_allocated_width(top), 503);
        EXPECT_EQ(gtk_widget_get_allocated_height(top), 389);
        d.SetWindowText(L"VELK Updater");
        EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(top)), "VELK Updater");

        d.SetDlgItemText(1002, L"&Enterprise install code:");
        GtkLabel* label = GTK_LABEL(d.Widget(1002));
        EXPECT_STREQ(gtk_label_get_text(label), "Enterprise install code:");
        EXPECT_EQ(gtk_label_get_mnemonic_keyval(label), static_cast<guint>(GDK_KEY_e));
        EXPECT_EQ(gtk_label_get_mnemonic_widget(label), d.Widget(1000));
        EXPECT_FLOAT_EQ(gtk_label_get_xalign(label), 1.0f); // SS_RIGHT

        ::SendMessageW(d.Item(1001), EM_LIMITTEXT, 50, 0);
        EXPECT_FALSE(gtk_entry_get_visibility(GTK_ENTRY(d.Widget(1001))));
        gtk_entry_set_text(GTK_ENTRY(d.Widget(1000)), "typed");
        CString typed;
        d.GetDlgItemText(1000, typed);
        EXPECT_EQ(typed, CString(L"typed"));

        d.SetDlgItemText(IDOK, L"   &Update");
        ::SendMessageW(d.Item(IDOK), BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(buttonIcon));
        GtkButton* update = GTK_BUTTON(d.Widget(IDOK));
        EXPECT_STREQ(gtk_button_get_label(update), "   _Update");
        EXPECT_TRUE(gtk_button_get_use_underline(update));
        GtkWidget* image = gtk_button_get_image(update);
        ASSERT_NE(image, nullptr);
        GdkPixbuf* icon = gtk_image_get_pixbuf(GTK_IMAGE(image));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(gdk_pixbuf_get_width(icon), 32);
        EXPECT_TRUE(gtk_widget_has_default(d.Widget(IDOK)));
        d.SendMessage(DM_SETDEFID, IDCANCEL);
        EXPECT_TRUE(gtk_widget_has_default(d.Widget(IDCANCEL)));

        EXPECT_FALSE(gtk_widget_get_visible(d.Widget(1009)));
        ::ShowWindow(d.Item(1009), SW_SHOWNORMAL);
        EXPECT_TRUE(gtk_widget_get_visible(d.Widget(1009)));
        EXPECT_FALSE(gtk_widget_get_sensitive(d.Widget(1013))); // WS_DISABLED
        d.EndDialog(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST(DisplayDialogTest, EditLimitHoldsForTypingNotForTheProgramsText)
{
    ScriptedDialog dialog([](ScriptedDialog& d) {
        GtkEntry* entry = GTK_ENTRY(d.Widget(1000));
        auto windowText = [&d] {
            CString text;
            d.GetDlgItemText(1000, text);
            return text;
        };
        auto insert = [entry](const char* text) {
            gint position = gtk_entry_get_text_length(entry);
            gtk_editable_insert_text(GTK_EDITABLE(entry), text, -1, &position);
        };
        ::SendMessageW(d.Item(1000), EM_LIMITTEXT, 5, 0);

        // Longer than the limit from the program: shown whole, kept whole.
        d.SetDlgItemText(1000, L"abcdefgh");
        EXPECT_STREQ(gtk_entry_get_text(entry), "abcdefgh");
        EXPECT_EQ(windowText(), CString(L"abcdefgh"));
        ::SendMessageW(d.Item(1000), EM_LIMITTEXT, 4, 0); // a new limit cuts nothing
        EXPECT_STREQ(gtk_entry_get_text(entry), "abcdefgh");
        insert("x");
        EXPECT_EQ(windowText(), CString(L"abcdefgh"));

        // Typed or pasted: what does not fit is left out, counted in
        // UTF-16 units.
        ::SendMessageW(d.Item(1000), EM_LIMITTEXT, 5, 0);
        d.SetDlgItemText(1000, L"ab");
        insert("cdefg");
        EXPECT_EQ(windowText(), CString(L"abcde"));
        d.SetDlgItemText(1000, L"abc");
        insert("\xc3\xa9\xf0\x9f\x98\x80z"); // e acute, a pair, z
        EXPECT_EQ(windowText(), CString(L"abc\x00e9"));
        d.SetDlgItemText(1000, L"abcd");
        ::SetFocus(d.Item(1000));
        gtk_editable_set_position(GTK_EDITABLE(entry), -1);
        velk::test::PressKey(d.Widget(1000), GDK_KEY_y);
        velk::test::PressKey(d.Widget(1000), GDK_KEY_z);
        EXPECT_TRUE(RunUntil([&] { return windowText() == CString(L"abcdy"); }));
        EXPECT_STREQ(gtk_entry_get_text(entry), "abcdy");
        d.EndDialog(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

double Fraction(ScriptedDialog& d)
{
    return gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(d.Widget(1006)));
}

// Whether the bar's pixels change over 400 ms.
bool BarMoves(ScriptedDialog& d)
{
    GtkWidget* bar = d.Widget(1006);
    velk::test::WaitUntilDrawn(d.Top());
    GtkAllocation box;
    gtk_widget_get_allocation(bar, &box);
    auto capture = [&] {
        velk::test::WaitUntilDrawn(d.Top());
        GdkPixbuf* shot = velk::test::Capture(d.Top());
        std::string pixels;
        for (int x = box.x; x < box.x + box.width; ++x)
            pixels += std::to_string(velk::test::PixelAt(shot, x, box.y + box.height / 2)) + ",";
        g_object_unref(shot);
        return pixels;
    };
    std::string before = capture();
    gint64 until = g_get_monotonic_time() + 400000;
    RunUntil([until] { return g_get_monotonic_time() > until; });
    return capture() != before;
}

TEST(DisplayDialogTest, ProgressBarShowsPositionOrMarquee)
{
    ScriptedDialog dialog([](ScriptedDialog& d) {
        CProgressCtrl progress;
        progress.SubclassWindow(d.Item(1006));
        progress.ShowWindow(SW_SHOWNORMAL);
        progress.SetRange32(0, 454);

        progress.ModifyStyle(PBS_MARQUEE, 0);
        progress.SetMarquee(FALSE, 0);
        progress.SetPos(227);
        EXPECT_DOUBLE_EQ(Fraction(d), 0.5);
        EXPECT_FALSE(BarMoves(d));

        progress.ModifyStyle(0, PBS_MARQUEE);
        progress.SetMarquee(TRUE, 0);
        EXPECT_TRUE(BarMoves(d));

        // The animation runs only while the style is there.
        progress.ModifyStyle(PBS_MARQUEE, 0);
        progress.SetPos(454);
        EXPECT_DOUBLE_EQ(Fraction(d), 1.0);
        EXPECT_FALSE(BarMoves(d));
        progress.UnsubclassWindow();
        d.EndDialog(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

class HitTestDialog : public ScriptedDialog {
public:
    using ScriptedDialog::ScriptedDialog;
    CPoint lastHit{-1, -1};

protected:
    afx_msg LRESULT OnNcHitTest(CPoint point)
    {
        lastHit = point;
        return CDialogEx::OnNcHitTest(point);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(HitTestDialog, ScriptedDialog)
    ON_WM_NCHITTEST()
END_MESSAGE_MAP()

TEST(DisplayDialogTest, PressOnTheSurfaceAsksTheHitTestAtThatPoint)
{
    HitTestDialog dialog([](ScriptedDialog& d) {
        auto& self = static_cast<HitTestDialog&>(d);
        velk::test::Click(d.Top(), 101, 61);
        ASSERT_TRUE(RunUntil([&] { return self.lastHit.x >= 0; }));
        CPoint point = self.lastHit;
        d.ScreenToClient(&point);
        EXPECT_EQ(point, CPoint(100, 60)); // inside the one-pixel border
        EXPECT_EQ(d.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(self.lastHit.x, self.lastHit.y)),
                  HTCLIENT);
        d.EndDialog(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

} // namespace
