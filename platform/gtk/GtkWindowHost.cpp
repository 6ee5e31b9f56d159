// The window host: makes the widgets of a shown window and keeps them in
// the state of its window objects.
#include "platform/gtk/GtkWindows.h"

#include <unordered_map>

namespace gtkhost {

using win32::host::WindowKind;
using win32::host::WindowState;

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

std::unordered_map<HWND, WindowView>& Views()
{
    static std::unordered_map<HWND, WindowView> views;
    return views;
}

const char* const kWindowKey = "velk-window";

void TagWidget(GtkWidget* widget, HWND window)
{
    g_object_set_data(G_OBJECT(widget), kWindowKey, window);
}

void SyncTopLevel(WindowView& view, const WindowState& state)
{
    GtkWindow* top = GTK_WINDOW(view.widget);
    gtk_window_set_title(top, ToUtf8(state.text).c_str());
    HICON icon = state.bigIcon ? state.bigIcon : state.smallIcon;
    if (icon != view.shownIcon) {
        view.shownIcon = icon;
        gtk_window_set_icon(top, icon ? IconPixbuf(icon) : nullptr);
    }
    bool visible = (state.style & WS_VISIBLE) != 0;
    if (visible != static_cast<bool>(gtk_widget_get_visible(view.widget))) {
        gtk_widget_set_visible(view.widget, visible);
        if (visible) {
            if (WindowView* focus = FindView(::GetFocus()))
                gtk_widget_grab_focus(focus->widget);
        }
    }
    GdkWindow* gdkWindow = gtk_widget_get_window(view.widget);
    bool iconified = gdkWindow && (gdk_window_get_state(gdkWindow) & GDK_WINDOW_STATE_ICONIFIED);
    if (visible && state.iconic != iconified) {
        if (state.iconic)
            gtk_window_iconify(top);
        else
            gtk_window_deiconify(top);
    }
}

void Sync(HWND window)
{
    WindowView* view = FindView(window);
    WindowState state;
    if (!view || !win32::host::GetWindowState(window, &state))
        return;
    if (state.parent)
        SyncControl(window, *view, state);
    else
        SyncTopLevel(*view, state);
}

// A control of a shown window: made when it appears.
void AddControl(HWND control)
{
    WindowState state;
    if (!win32::host::GetWindowState(control, &state))
        return;
    WindowView* parent = FindView(state.parent);
    if (!parent || !parent->surface)
        return;
    GtkWidget* widget = CreateControlWidget(control, state);
    if (!widget)
        return;
    TagWidget(widget, control);
    gtk_widget_set_no_show_all(widget, TRUE);
    gtk_fixed_put(GTK_FIXED(parent->surface), widget, parent->clientOffset + state.rect.left,
                  parent->clientOffset + state.rect.top);
    WindowView& view = Views()[control];
    view.widget = widget;
    SyncControl(control, view, state);
}

class GtkWindowHost final : public win32::host::IWindowHost {
public:
    void WindowChanged(HWND window) override
    {
        if (FindView(window)) {
            Sync(window);
            return;
        }
        AddControl(window);
    }

    void WindowDestroyed(HWND window) override
    {
        auto found = Views().find(window);
        if (found == Views().end())
            return;
        WindowView view = found->second;
        Views().erase(found);
        StopMarquee(view);
        if (view.css)
            g_object_unref(view.css);
        gtk_widget_destroy(view.widget);
    }

    void InvalidateWindow(HWND window) override
    {
        if (WindowView* view = FindView(window))
            gtk_widget_queue_draw(view->surface ? view->surface : view->widget);
    }

    void FocusChanged(HWND window) override
    {
        WindowView* view = FindView(window);
        if (view && !view->surface && !gtk_widget_has_focus(view->widget))
            gtk_widget_grab_focus(view->widget);
    }
};

} // namespace

// ---------------------------------------------------------------------------
// public functions
// ---------------------------------------------------------------------------

WindowView* FindView(HWND window)
{
    auto found = Views().find(window);
    return found == Views().end() ? nullptr : &found->second;
}

GtkWidget* WidgetOf(HWND window)
{
    WindowView* view = FindView(window);
    return view ? view->widget : nullptr;
}

HWND WindowOfWidget(GtkWidget* widget)
{
    for (; widget; widget = gtk_widget_get_parent(widget)) {
        if (auto* window = static_cast<HWND>(g_object_get_data(G_OBJECT(widget), kWindowKey)))
            return window;
    }
    return nullptr;
}

void InstallWindowHost()
{
    static GtkWindowHost host;
    win32::host::SetWindowHost(&host);
}

void Realize(HWND window)
{
    WindowState state;
    if (FindView(window) || !win32::host::GetWindowState(window, &state) || state.parent)
        return;
    WindowView view;
    view.decorated = (state.style & WS_CAPTION) == WS_CAPTION;
    view.clientOffset = view.decorated ? 0 : state.border;
    view.widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWindow* top = GTK_WINDOW(view.widget);
    gtk_window_set_decorated(top, view.decorated);
    gtk_window_set_resizable(top, FALSE);
    gtk_window_set_skip_taskbar_hint(top, FALSE);
    gtk_style_context_add_class(gtk_widget_get_style_context(view.widget), "velk-window");
    TagWidget(view.widget, window);

    int width = state.rect.right - state.rect.left;
    int height = state.rect.bottom - state.rect.top;
    if (view.decorated) {
        width -= 2 * state.border;
        height -= 2 * state.border;
    }
    view.surface = gtk_fixed_new();
    gtk_widget_set_size_request(view.surface, width, height);
    gtk_container_add(GTK_CONTAINER(view.widget), view.surface);
    gtk_widget_show(view.surface);

    if (state.style & DS_CENTER)
        gtk_window_set_position(top, GTK_WIN_POS_CENTER);
    else
        gtk_window_move(top, state.rect.left, state.rect.top);

    WindowView& stored = Views()[window] = view;
    ConnectTopLevel(window, stored);
    for (HWND child : win32::host::GetChildren(window))
        AddControl(child);
    // Labels find the control after them once all exist.
    for (HWND child : win32::host::GetChildren(window))
        Sync(child);
    Sync(window);
}

} // namespace gtkhost
