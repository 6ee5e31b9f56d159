// Drives the GTK window system from tests: waiting for windows, real key
// and button events, screenshots.
#include "tests/common/display/GtkDriver.h"

#include <chrono>
#include <cstdlib>
#include <memory>

namespace velk::test {

namespace {

// The input window of a widget that has one (a button's), else its parent's.
GdkWindow* EventWindowOf(GtkWidget* widget, int* x, int* y)
{
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    GdkWindow* parent = gtk_widget_get_window(widget);
    for (GList* child = gdk_window_peek_children(parent); child; child = child->next) {
        auto* window = static_cast<GdkWindow*>(child->data);
        gpointer owner = nullptr;
        gdk_window_get_user_data(window, &owner);
        if (owner == widget)
            return window;
    }
    if (!gtk_widget_get_has_window(widget)) {
        *x += allocation.x;
        *y += allocation.y;
    }
    return parent;
}

} // namespace

bool RunUntil(const std::function<bool()>& done, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        if (!g_main_context_iteration(nullptr, FALSE))
            g_usleep(2000);
    }
    return true;
}

bool WaitUntilDrawn(GtkWidget* top)
{
    bool drawn = false;
    gulong handler = g_signal_connect_after(
        top, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t*, gpointer flag) -> gboolean {
            *static_cast<bool*>(flag) = true;
            return FALSE;
        }),
        &drawn);
    gtk_widget_queue_draw(top);
    bool ok = RunUntil([&] { return drawn && gtk_widget_get_mapped(top); });
    g_signal_handler_disconnect(top, handler);
    gdk_display_sync(gdk_display_get_default());
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    return ok;
}

void Click(GtkWidget* widget, int x, int y)
{
    GdkWindow* window = EventWindowOf(widget, &x, &y);
    gdk_test_simulate_button(window, x, y, 1, static_cast<GdkModifierType>(0), GDK_BUTTON_PRESS);
    gdk_test_simulate_button(window, x, y, 1, GDK_BUTTON1_MASK, GDK_BUTTON_RELEASE);
}

void ClickCentre(GtkWidget* widget)
{
    Click(widget, gtk_widget_get_allocated_width(widget) / 2,
          gtk_widget_get_allocated_height(widget) / 2);
}

void PressKey(GtkWidget* widget, guint keyval)
{
    GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(widget));
    gdk_test_simulate_key(window, -1, -1, keyval, static_cast<GdkModifierType>(0), GDK_KEY_PRESS);
    gdk_test_simulate_key(window, -1, -1, keyval, static_cast<GdkModifierType>(0),
                          GDK_KEY_RELEASE);
}

GtkWidget* MappedMessageBox()
{
    GtkWidget* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        auto* widget = static_cast<GtkWidget*>(item->data);
        if (GTK_IS_MESSAGE_DIALOG(widget) && gtk_widget_get_mapped(widget))
            found = widget;
    }
    g_list_free(windows);
    return found;
}

void OnNextMessageBox(std::function<void(GtkWidget* box)> action)
{
    auto* pending = new std::function<void(GtkWidget*)>(std::move(action));
    g_timeout_add(
        20,
        +[](gpointer data) -> gboolean {
            GtkWidget* box = MappedMessageBox();
            if (!box)
                return G_SOURCE_CONTINUE;
            std::unique_ptr<std::function<void(GtkWidget*)>> run(
                static_cast<std::function<void(GtkWidget*)>*>(data));
            WaitUntilDrawn(box);
            (*run)(box);
            return G_SOURCE_REMOVE;
        },
        pending);
}

GdkPixbuf* Capture(GtkWidget* top)
{
    GdkWindow* window = gtk_widget_get_window(top);
    return gdk_pixbuf_get_from_window(window, 0, 0, gdk_window_get_width(window),
                                      gdk_window_get_height(window));
}

unsigned PixelAt(GdkPixbuf* image, int x, int y)
{
    const guchar* pixel = gdk_pixbuf_read_pixels(image) + y * gdk_pixbuf_get_rowstride(image) +
                          x * gdk_pixbuf_get_n_channels(image);
    return (static_cast<unsigned>(pixel[0]) << 16) | (static_cast<unsigned>(pixel[1]) << 8) |
           pixel[2];
}

bool Near(unsigned colour, unsigned expected, int tolerance)
{
    for (int shift : {16, 8, 0}) {
        int a = static_cast<int>((colour >> shift) & 0xFF);
        int b = static_cast<int>((expected >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance)
            return false;
    }
    return true;
}

} // namespace velk::test
