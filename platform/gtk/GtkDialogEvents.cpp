// The events of a shown top-level window: painting its surface (WM_PAINT),
// the dialog keys, dragging by the surface (WM_NCHITTEST), closing,
// minimising, moving and the focus.
#include "platform/gtk/GtkWindows.h"

#include <vector>

namespace gtkhost {

namespace {

// The drawing surface of WM_PAINT: the cairo context of GTK's draw signal,
// in client coordinates.
class CairoSurface final : public win32::host::Surface {
public:
    explicit CairoSurface(cairo_t* cairo) : m_cairo(cairo) {}

    void DrawPixels(int x, int y, int width, int height, const DWORD* pixels, int stride) override
    {
        if (width <= 0 || height <= 0)
            return;
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
        cairo_surface_flush(image);
        unsigned char* data = cairo_image_surface_get_data(image);
        int rowBytes = cairo_image_surface_get_stride(image);
        for (int row = 0; row < height; ++row) {
            auto* target = reinterpret_cast<std::uint32_t*>(data + row * rowBytes);
            for (int column = 0; column < width; ++column) {
                DWORD pixel = pixels[row * stride + column];
                std::uint32_t alpha = pixel >> 24;
                auto premultiply = [alpha](DWORD channel) { return (channel * alpha + 127) / 255; };
                target[column] = (alpha << 24) | (premultiply((pixel >> 16) & 0xFF) << 16) |
                                 (premultiply((pixel >> 8) & 0xFF) << 8) |
                                 premultiply(pixel & 0xFF);
            }
        }
        cairo_surface_mark_dirty(image);
        cairo_save(m_cairo);
        cairo_set_source_surface(m_cairo, image, x, y);
        cairo_rectangle(m_cairo, x, y, width, height);
        cairo_fill(m_cairo);
        cairo_restore(m_cairo);
        cairo_surface_destroy(image);
    }

    void DrawIcon(int x, int y, HICON icon) override
    {
        GdkPixbuf* image = IconPixbuf(icon);
        if (!image)
            return;
        cairo_save(m_cairo);
        gdk_cairo_set_source_pixbuf(m_cairo, image, x, y);
        cairo_paint(m_cairo);
        cairo_restore(m_cairo);
    }

private:
    cairo_t* m_cairo;
};

HWND WindowOf(gpointer data)
{
    return static_cast<HWND>(data);
}

// The frame of a WS_BORDER window without a window manager's frame, then
// the window's own painting.
gboolean OnDraw(GtkWidget* surface, cairo_t* cairo, gpointer data)
{
    HWND window = WindowOf(data);
    WindowView* view = FindView(window);
    if (!view)
        return FALSE;
    int width = gtk_widget_get_allocated_width(surface);
    int height = gtk_widget_get_allocated_height(surface);
    cairo_save(cairo);
    if (view->clientOffset > 0) {
        cairo_set_source_rgb(cairo, 0.39, 0.39, 0.39);
        cairo_set_line_width(cairo, view->clientOffset);
        double half = view->clientOffset / 2.0;
        cairo_rectangle(cairo, half, half, width - view->clientOffset, height - view->clientOffset);
        cairo_stroke(cairo);
    }
    cairo_translate(cairo, view->clientOffset, view->clientOffset);
    cairo_rectangle(cairo, 0, 0, width - 2 * view->clientOffset, height - 2 * view->clientOffset);
    cairo_clip(cairo);
    CairoSurface paintSurface(cairo);
    {
        win32::host::PaintScope scope(window, paintSurface);
        SendMessageW(window, WM_PAINT, 0, 0);
    }
    cairo_restore(cairo);
    return FALSE; // the controls are drawn after
}

// Enter and Escape go to the dialog keyboard as WM_KEYDOWN of the focused
// control; a focused push button takes Enter itself (it is clicked).
gboolean OnKeyPress(GtkWidget* top, GdkEventKey* event, gpointer data)
{
    WPARAM key = 0;
    switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: key = VK_RETURN; break;
    case GDK_KEY_Escape: key = VK_ESCAPE; break;
    default: return FALSE;
    }
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(top));
    if (key == VK_RETURN && focus && GTK_IS_BUTTON(focus))
        return FALSE;
    HWND target = focus ? WindowOfWidget(focus) : nullptr;
    PostMessageW(target ? target : WindowOf(data), WM_KEYDOWN, key, 0);
    return TRUE;
}

// A press on the surface (not taken by a control) asks WM_NCHITTEST;
// HTCAPTION moves the window as a title bar would.
gboolean OnButtonPress(GtkWidget* top, GdkEventButton* event, gpointer data)
{
    if (event->type != GDK_BUTTON_PRESS || event->button != 1)
        return FALSE;
    int x = static_cast<int>(event->x_root);
    int y = static_cast<int>(event->y_root);
    LRESULT hit = SendMessageW(WindowOf(data), WM_NCHITTEST, 0,
                               MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    if (hit != HTCAPTION)
        return FALSE;
    gtk_window_begin_move_drag(GTK_WINDOW(top), static_cast<gint>(event->button), x, y,
                               event->time);
    return TRUE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data)
{
    PostMessageW(WindowOf(data), WM_CLOSE, 0, 0);
    return TRUE;
}

gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data)
{
    if (event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) {
        win32::host::SetIconicFromUser(WindowOf(data),
                                       (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0);
        InvalidateRect(WindowOf(data), nullptr, TRUE);
    }
    return FALSE;
}

gboolean OnConfigure(GtkWidget* top, GdkEventConfigure*, gpointer data)
{
    WindowView* view = FindView(WindowOf(data));
    GdkWindow* gdkWindow = gtk_widget_get_window(top);
    if (!view || !gdkWindow)
        return FALSE;
    int x = 0;
    int y = 0;
    gdk_window_get_origin(gdkWindow, &x, &y);
    if (view->decorated) {
        // The window system's frame replaces the border around the client area.
        win32::host::WindowState state;
        win32::host::GetWindowState(WindowOf(data), &state);
        x -= state.border;
        y -= state.border;
    }
    win32::host::SetPositionFromUser(WindowOf(data), x, y);
    return FALSE;
}

void OnSetFocus(GtkWindow*, GtkWidget* widget, gpointer)
{
    if (HWND window = widget ? WindowOfWidget(widget) : nullptr) {
        win32::host::WindowState state;
        if (win32::host::GetWindowState(window, &state) && state.parent)
            win32::host::SetFocusFromUser(window);
    }
}

} // namespace

void ConnectTopLevel(HWND window, WindowView& view)
{
    gpointer data = window;
    gtk_widget_add_events(view.widget, GDK_BUTTON_PRESS_MASK | GDK_STRUCTURE_MASK);
    g_signal_connect(view.surface, "draw", G_CALLBACK(OnDraw), data);
    g_signal_connect(view.widget, "key-press-event", G_CALLBACK(OnKeyPress), data);
    g_signal_connect(view.widget, "button-press-event", G_CALLBACK(OnButtonPress), data);
    g_signal_connect(view.widget, "delete-event", G_CALLBACK(OnDelete), data);
    g_signal_connect(view.widget, "window-state-event", G_CALLBACK(OnWindowState), data);
    g_signal_connect(view.widget, "configure-event", G_CALLBACK(OnConfigure), data);
    g_signal_connect(view.widget, "set-focus", G_CALLBACK(OnSetFocus), data);
}

} // namespace gtkhost
