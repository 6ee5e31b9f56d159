// Message boxes shown by GTK: answered by keys and clicks, over the dialog,
// while posted messages go on being handled.
#include "tests/windows/display/ScriptedDialog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using velk::test::ScriptedDialog;

class BoxDialog : public ScriptedDialog {
public:
    using ScriptedDialog::ScriptedDialog;
    int pings = 0;

protected:
    afx_msg LRESULT OnPing(WPARAM, LPARAM)
    {
        ++pings;
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BoxDialog, ScriptedDialog)
    ON_MESSAGE(WM_APP + 8, &BoxDialog::OnPing)
END_MESSAGE_MAP()

TEST(DisplayMessageBoxTest, KeysAndClicksAnswerAsTheTypeSays)
{
    struct Case {
        const char* name;
        UINT type;
        guint key;   // 0: click the button of `click`
        int click;
        int answer;
    };
    const Case cases[] = {
        {"Enter answers the default", MB_YESNO | MB_ICONHAND, GDK_KEY_Return, 0, IDYES},
        {"second button as default", MB_YESNO | MB_DEFBUTTON2, GDK_KEY_Return, 0, IDNO},
        {"Escape cancels", MB_RETRYCANCEL | MB_ICONHAND, GDK_KEY_Escape, 0, IDCANCEL},
        {"Escape on an OK box", MB_OK | MB_ICONINFORMATION, GDK_KEY_Escape, 0, IDOK},
        {"a click on Retry", MB_RETRYCANCEL, 0, IDRETRY, IDRETRY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int answer = 0;
        BoxDialog dialog([&](ScriptedDialog& d) {
            auto& self = static_cast<BoxDialog&>(d);
            velk::test::OnNextMessageBox([&](GtkWidget* box) {
                EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(box)), "test_windows_display");
                EXPECT_EQ(gtk_window_get_transient_for(GTK_WINDOW(box)), GTK_WINDOW(d.Top()));
                // The dialog's messages are still handled under the box.
                d.PostMessage(WM_APP + 8);
                EXPECT_TRUE(velk::test::RunUntil([&] { return self.pings == 1; }));
                if (c.key)
                    velk::test::PressKey(box, c.key);
                else
                    velk::test::ClickCentre(
                        gtk_dialog_get_widget_for_response(GTK_DIALOG(box), c.click));
            });
            answer = AfxMessageBox(L"Question?", c.type);
            d.EndDialog(IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(answer, c.answer);
    }
}

// The icon beside the text: its name in the icon theme, or null.
std::string IconOf(GtkWidget* box)
{
    GtkWidget* text = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box));
    GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_widget_get_parent(text)));
    std::string name = "<none>";
    for (GList* child = children; child; child = child->next) {
        auto* widget = static_cast<GtkWidget*>(child->data);
        if (GTK_IS_IMAGE(widget) && gtk_widget_get_visible(widget)) {
            const gchar* icon = nullptr;
            gtk_image_get_icon_name(GTK_IMAGE(widget), &icon, nullptr);
            name = icon ? icon : "<no name>";
            // Drawn: the theme holds it, and it takes room left of the text.
            GtkAllocation image;
            GtkAllocation words;
            gtk_widget_get_allocation(widget, &image);
            gtk_widget_get_allocation(text, &words);
            EXPECT_GE(image.width, 32) << name;
            EXPECT_LE(image.x + image.width, words.x) << name;
            GError* error = nullptr;
            GdkPixbuf* pixels =
                gtk_icon_theme_load_icon(gtk_icon_theme_get_default(), name.c_str(), 48,
                                         static_cast<GtkIconLookupFlags>(0), &error);
            EXPECT_NE(pixels, nullptr) << name << ": " << (error ? error->message : "");
            if (pixels)
                g_object_unref(pixels);
            if (error)
                g_error_free(error);
            break;
        }
    }
    g_list_free(children);
    return name;
}

TEST(DisplayMessageBoxTest, IconsFollowTheType)
{
    struct Case {
        UINT type;
        const char* icon;
        int answer; // the button clicked
    };
    const Case cases[] = {
        {MB_ICONHAND, "dialog-error", IDOK},
        {MB_RETRYCANCEL | MB_ICONHAND, "dialog-error", IDCANCEL},
        {MB_ICONEXCLAMATION, "dialog-warning", IDOK},
        {MB_ICONINFORMATION, "dialog-information", IDOK},
        {MB_YESNO | MB_ICONQUESTION, "dialog-question", IDNO},
        // The framework's defaults: OK boxes warn, yes/no boxes ask.
        {MB_OK, "dialog-warning", IDOK},
        {MB_YESNO, "dialog-question", IDNO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.icon);
        std::string icon;
        ScriptedDialog dialog([&](ScriptedDialog& d) {
            velk::test::OnNextMessageBox([&](GtkWidget* box) {
                icon = IconOf(box);
                velk::test::ClickCentre(
                    gtk_dialog_get_widget_for_response(GTK_DIALOG(box), c.answer));
            });
            AfxMessageBox(L"Text", c.type);
            d.EndDialog(IDOK);
        });
        dialog.DoModal();
        EXPECT_EQ(icon, c.icon);
    }
}

TEST(DisplayMessageBoxTest, EscapeLeavesAYesNoBoxOpen)
{
    int answer = 0;
    ScriptedDialog dialog([&](ScriptedDialog& d) {
        velk::test::OnNextMessageBox([](GtkWidget* box) {
            velk::test::PressKey(box, GDK_KEY_Escape);
            gint64 until = g_get_monotonic_time() + 200000;
            velk::test::RunUntil([until] { return g_get_monotonic_time() > until; });
            EXPECT_TRUE(gtk_widget_get_mapped(box));
            velk::test::ClickCentre(gtk_dialog_get_widget_for_response(GTK_DIALOG(box), IDNO));
        });
        answer = AfxMessageBox(L"Sure?", MB_YESNO);
        d.EndDialog(IDOK);
    });
    dialog.DoModal();
    EXPECT_EQ(answer, IDNO);
}

} // namespace
