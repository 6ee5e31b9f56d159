// Driving the main dialog on a display as its user would.
#include "tests/app/display/DialogScript.h"

#include <gtest/gtest.h>

namespace velk::test {

namespace {

// Reads the box's text property, then scans the widgets beside the message area, meaning the
// children of its parent, for a visible image and takes that image's icon name. Both fields stay
// "" when the text or an icon is absent.
SeenBox Look(GtkWidget* box)
{
    SeenBox seen;
    gchar* text = nullptr;
    g_object_get(box, "text", &text, nullptr);
    // g_object_get hands back an owned copy or null, so null becomes "" and the copy is freed
    // right after.
    seen.text = text ? text : "";
    g_free(text);
    GtkWidget* area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(box));
    // The list from gtk_container_get_children is ours to free, which happens after the loop.
    GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_widget_get_parent(area)));
    for (GList* child = children; child; child = child->next) {
        auto* widget = static_cast<GtkWidget*>(child->data);
        const gchar* icon = nullptr;
        // Hidden images are skipped; if several are visible, the last one wins.
        if (GTK_IS_IMAGE(widget) && gtk_widget_get_visible(widget)) {
            gtk_image_get_icon_name(GTK_IMAGE(widget), &icon, nullptr);
            seen.icon = icon ? icon : "";
        }
    }
    g_list_free(children);
    return seen;
}

} // namespace

GtkWidget* Widget(HWND dialog, int id)
{
    // An id of 0 gives the dialog's own window, and any other id gives that child control's
    // widget.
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
    // A missing control counts as not visible.
    return widget && gtk_widget_get_visible(widget);
}

// ---------------------------------------------------------------------------
// WhenShown
// ---------------------------------------------------------------------------

WhenShown::WhenShown(CDialog& dialog, std::function<void()> script)
    : m_dialog(dialog), m_script(std::move(script))
{
    // Polls every 20 ms for the mapped dialog; the watchdog fires once, after 60000 ms.
    m_poll = g_timeout_add(20, &WhenShown::Poll, this);
    m_watchdog = g_timeout_add(60000, &WhenShown::Expire, this);
}

WhenShown::~WhenShown()
{
    // Each id is zeroed when its callback returns G_SOURCE_REMOVE, so only sources still pending
    // are removed here.
    if (m_poll)
        g_source_remove(m_poll);
    if (m_watchdog)
        g_source_remove(m_watchdog);
}

gboolean WhenShown::Poll(gpointer data)
{
    auto* self = static_cast<WhenShown*>(data);
    // m_hWnd is null until the dialog is created, so polling continues until then.
    GtkWidget* top = self->m_dialog.m_hWnd ? gtkhost::WidgetOf(self->m_dialog.m_hWnd) : nullptr;
    if (!top || !gtk_widget_get_mapped(top))
        return G_SOURCE_CONTINUE;
    // Zeroed before the script runs, since this source ends on return and the destructor must not
    // remove it again.
    self->m_poll = 0;
    WaitUntilDrawn(top);
    self->m_script();
    return G_SOURCE_REMOVE;
}

gboolean WhenShown::Expire(gpointer data)
{
    auto* self = static_cast<WhenShown*>(data);
    self->m_watchdog = 0;
    ADD_FAILURE() << "the dialog did not end in time";
    // -2 becomes the result of DoModal.
    self->m_dialog.EndDialog(-2);
    return G_SOURCE_REMOVE;
}

// ---------------------------------------------------------------------------
// BoxAnswers
// ---------------------------------------------------------------------------

BoxAnswers::BoxAnswers(std::function<int(int, const SeenBox&)> answer)
    : m_answer(std::move(answer))
{
    m_poll = g_timeout_add(20, &BoxAnswers::Poll, this);
}

BoxAnswers::~BoxAnswers()
{
    if (m_poll)
        g_source_remove(m_poll);
    // Without this, GTK would write null into a freed object when the box is later destroyed.
    if (m_current)
        g_object_remove_weak_pointer(G_OBJECT(m_current), reinterpret_cast<gpointer*>(&m_current));
}

gboolean BoxAnswers::Poll(gpointer data)
{
    auto* self = static_cast<BoxAnswers*>(data);
    GtkWidget* box = MappedMessageBox();
    // A box still mapped and already answered is skipped, so each box gets one answer.
    if (!box || box == self->m_current)
        return G_SOURCE_CONTINUE;
    // A box is answered once; the pointer clears when it is destroyed.
    if (self->m_current)
        g_object_remove_weak_pointer(G_OBJECT(self->m_current),
                                     reinterpret_cast<gpointer*>(&self->m_current));
    self->m_current = box;
    // The weak pointer nulls m_current when the box is destroyed, so a new box at the same address
    // is still answered.
    g_object_add_weak_pointer(G_OBJECT(box), reinterpret_cast<gpointer*>(&self->m_current));
    WaitUntilDrawn(box);
    self->m_boxes.push_back(Look(box));
    const int response =
        self->m_answer(static_cast<int>(self->m_boxes.size()) - 1, self->m_boxes.back());
    GtkWidget* button = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), response);
    if (button)
        ClickCentre(button);
    else
        ADD_FAILURE() << "the box has no button " << response << ": " << self->m_boxes.back().text;
    // Keeps polling for later boxes for as long as the object lives.
    return G_SOURCE_CONTINUE;
}

} // namespace velk::test
