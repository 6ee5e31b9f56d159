// Opening the display: GTK's start, the process locale kept numeric "C",
// the screen's size and the rules that fit GTK's controls into dialog
// rectangles.
#include "platform/gtk/GtkWindows.h"

#include <clocale>
#include <cstdlib>

namespace gtkhost {

namespace {

enum class DisplayState { Unknown, Open, Unavailable };

DisplayState displayState = DisplayState::Unknown;
std::wstring displayProblem;

// Windows' controls are small: GTK's minimum sizes and paddings would not
// fit dialog rectangles.
constexpr const char* kCompactRules =
    "window.velk-window button { min-height: 0; min-width: 0; padding: 0 4px; }\n"
    "window.velk-window button image { margin: 0; }\n"
    "window.velk-window entry { min-height: 0; padding-top: 0; padding-bottom: 0; }\n"
    "window.velk-window progressbar trough, window.velk-window progressbar progress "
    "{ min-height: 0; min-width: 0; }\n";

void InstallCompactRules()
{
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, kCompactRules, -1, nullptr);
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                              GTK_STYLE_PROVIDER(provider),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(provider);
}

void TellScreenSize()
{
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (!monitor && gdk_display_get_n_monitors(display) > 0)
        monitor = gdk_display_get_monitor(display, 0);
    if (!monitor)
        return;
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    win32::host::SetScreenSize(area.width, area.height);
}

bool Named(const char* variable)
{
    const char* value = std::getenv(variable);
    return value && *value;
}

std::wstring Problem()
{
    if (!Named("DISPLAY") && !Named("WAYLAND_DISPLAY"))
        return L"no display is available (DISPLAY is not set)";
    const char* name = Named("DISPLAY") ? std::getenv("DISPLAY") : std::getenv("WAYLAND_DISPLAY");
    return L"the display \"" + FromUtf8(name) + L"\" cannot be opened";
}

} // namespace

bool OpenDisplay()
{
    if (displayState != DisplayState::Unknown)
        return displayState == DisplayState::Open;
    // Without a display named, GTK is not started at all (nor the locale
    // touched).
    bool named = Named("DISPLAY") || Named("WAYLAND_DISPLAY");
    bool opened = named && gtk_init_check(nullptr, nullptr);
    // GTK sets the whole locale from the environment; numbers stay "C".
    std::setlocale(LC_NUMERIC, "C");
    if (!opened) {
        displayState = DisplayState::Unavailable;
        displayProblem = Problem();
        return false;
    }
    displayState = DisplayState::Open;
    InstallCompactRules();
    TellScreenSize();
    InstallWindowHost();
    return true;
}

std::wstring DisplayProblem()
{
    return displayProblem;
}

} // namespace gtkhost
