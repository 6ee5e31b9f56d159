// The controls' widgets: push buttons, edits, static texts, progress bars.
#include "platform/gtk/GtkWindows.h"

#include "platform/win32/CodePages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace gtkhost {

using win32::host::WindowKind;
using win32::host::WindowState;

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

void OnButtonClicked(GtkButton* button, gpointer)
{
    HWND control = WindowOfWidget(GTK_WIDGET(button));
    WindowState state;
    if (!control || !win32::host::GetWindowState(control, &state))
        return;
    PostMessageW(state.parent, WM_COMMAND,
                 MAKEWPARAM(static_cast<WORD>(state.id), BN_CLICKED),
                 reinterpret_cast<LPARAM>(control));
}

void OnEntryChanged(GtkEditable* entry, gpointer)
{
    HWND control = WindowOfWidget(GTK_WIDGET(entry));
    if (control)
        win32::host::SetTextFromUser(control, FromUtf8(gtk_entry_get_text(GTK_ENTRY(entry))));
}

// UTF-16 units of UTF-8 text, as the edit's limit counts them.
std::size_t Utf16Units(const char* text, std::size_t bytes)
{
    std::size_t units = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1; // four bytes: a surrogate pair
    }
    return units;
}

// The bytes of the first characters of `text` that take at most `room`
// UTF-16 units.
std::size_t BytesWithin(const char* text, std::size_t bytes, std::size_t room)
{
    std::size_t units = 0;
    std::size_t end = 0;
    while (end < bytes) {
        std::size_t next = end + 1;
        while (next < bytes && (static_cast<unsigned char>(text[next]) & 0xC0) == 0x80)
            ++next;
        units += static_cast<unsigned char>(text[end]) >= 0xF0 ? 2 : 1;
        if (units > room)
            break;
        end = next;
    }
    return end;
}

// The edit's limit (EM_LIMITTEXT) holds for what the user types or
// pastes: what does not fit is left out. Text set by the program is shown
// whole, however long (GTK's own maximum length would cut it).
void OnEntryInsert(GtkEditable* editable, const gchar* text, gint length, gint* position,
                   gpointer)
{
    HWND control = WindowOfWidget(GTK_WIDGET(editable));
    WindowState state;
    if (!control || !win32::host::GetWindowState(control, &state))
        return;
    const std::size_t bytes = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
    const char* current = gtk_entry_get_text(GTK_ENTRY(editable));
    const std::size_t used = Utf16Units(current, std::strlen(current));
    const std::size_t limit = state.textLimit;
    if (used + Utf16Units(text, bytes) <= limit)
        return;
    g_signal_stop_emission_by_name(editable, "insert-text");
    const std::size_t fits = BytesWithin(text, bytes, limit > used ? limit - used : 0);
    if (fits == 0) {
        gtk_widget_error_bell(GTK_WIDGET(editable));
        return;
    }
    g_signal_handlers_block_by_func(editable, reinterpret_cast<gpointer>(OnEntryInsert), nullptr);
    gtk_editable_insert_text(editable, text, static_cast<gint>(fits), position);
    g_signal_handlers_unblock_by_func(editable, reinterpret_cast<gpointer>(OnEntryInsert),
                                      nullptr);
}

gboolean Pulse(gpointer bar)
{
    gtk_progress_bar_pulse(GTK_PROGRESS_BAR(bar));
    return G_SOURCE_CONTINUE;
}

// "MS Shell Dlg" and its relatives have no file here: the desktop's sans
// serif stands for them.
std::string FamilyOf(const wchar_t* face)
{
    static const wchar_t* const kSansFaces[] = {L"MS Shell Dlg", L"MS Shell Dlg 2",
                                               L"Microsoft Sans Serif", L"MS Sans Serif",
                                               L"Tahoma", L"Segoe UI", L""};
    for (const wchar_t* sans : kSansFaces) {
        if (_wcsicmp(face, sans) == 0)
            return "Sans";
    }
    return ToUtf8(face);
}

void ApplyCss(WindowView& view, const std::string& rules)
{
    if (rules == view.cssText)
        return;
    if (!view.css) {
        view.css = gtk_css_provider_new();
        gtk_style_context_add_provider(gtk_widget_get_style_context(view.widget),
                                       GTK_STYLE_PROVIDER(view.css),
                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
    }
    gtk_css_provider_load_from_data(view.css, rules.c_str(), -1, nullptr);
    view.cssText = rules;
}

// The next control after `control` that takes the keyboard, for a label's
// mnemonic.
GtkWidget* NextTabStop(HWND control, HWND parent)
{
    auto children = win32::host::GetChildren(parent);
    auto at = std::find(children.begin(), children.end(), control);
    for (auto next = at == children.end() ? at : at + 1; next != children.end(); ++next) {
        WindowState state;
        if (win32::host::GetWindowState(*next, &state) && (state.style & WS_TABSTOP))
            return WidgetOf(*next);
    }
    return nullptr;
}

void SyncButton(WindowView& view, const WindowState& state)
{
    GtkButton* button = GTK_BUTTON(view.widget);
    std::string label = MnemonicText(state.text);
    if (label != (gtk_button_get_label(button) ? gtk_button_get_label(button) : ""))
        gtk_button_set_label(button, label.c_str());
    gtk_button_set_use_underline(button, TRUE);
    if (state.buttonIcon != view.shownIcon) {
        view.shownIcon = state.buttonIcon;
        GdkPixbuf* icon = state.buttonIcon ? IconPixbuf(state.buttonIcon) : nullptr;
        gtk_button_set_image(button, icon ? gtk_image_new_from_pixbuf(icon) : nullptr);
        gtk_button_set_always_show_image(button, icon != nullptr);
        gtk_button_set_image_position(button, GTK_POS_LEFT);
    }
    bool isDefault = (state.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    gtk_widget_set_can_default(view.widget, TRUE);
    if (isDefault && !gtk_widget_has_default(view.widget) && gtk_widget_get_toplevel(view.widget))
        gtk_widget_grab_default(view.widget);
    GtkWidget* top = gtk_widget_get_toplevel(view.widget);
    if (!isDefault && gtk_widget_has_default(view.widget) && GTK_IS_WINDOW(top))
        gtk_window_set_default(GTK_WINDOW(top), nullptr);
}

void SyncEdit(WindowView& view, const WindowState& state)
{
    GtkEntry* entry = GTK_ENTRY(view.widget);
    std::string text = ToUtf8(state.text);
    if (text != gtk_entry_get_text(entry)) {
        g_signal_handlers_block_by_func(entry, reinterpret_cast<gpointer>(OnEntryInsert), nullptr);
        gtk_entry_set_text(entry, text.c_str());
        g_signal_handlers_unblock_by_func(entry, reinterpret_cast<gpointer>(OnEntryInsert),
                                          nullptr);
    }
    gtk_entry_set_visibility(entry, !(state.style & ES_PASSWORD));
    gtk_entry_set_has_frame(entry, (state.style & WS_BORDER) || (state.exStyle & WS_EX_CLIENTEDGE));
    gtk_editable_set_editable(GTK_EDITABLE(entry), !(state.style & ES_READONLY));
    DWORD align = state.style & (ES_CENTER | ES_RIGHT);
    gtk_entry_set_alignment(entry, align == ES_CENTER ? 0.5f : align == ES_RIGHT ? 1.0f : 0.0f);
}

void SyncStatic(HWND control, WindowView& view, const WindowState& state)
{
    GtkLabel* label = GTK_LABEL(view.widget);
    if (state.style & SS_NOPREFIX) {
        std::wstring text = state.text;
        std::erase(text, L'\r');
        gtk_label_set_text(label, ToUtf8(text).c_str());
    } else {
        gtk_label_set_text_with_mnemonic(label, MnemonicText(state.text).c_str());
        if (GtkWidget* next = NextTabStop(control, state.parent))
            gtk_label_set_mnemonic_widget(label, next);
    }
    DWORD type = state.style & SS_TYPEMASK;
    gtk_label_set_xalign(label, type == SS_CENTER ? 0.5f : type == SS_RIGHT ? 1.0f : 0.0f);
    gtk_label_set_yalign(label, (state.style & SS_CENTERIMAGE) ? 0.5f : 0.0f);
    gtk_label_set_justify(label, type == SS_CENTER  ? GTK_JUSTIFY_CENTER
                                 : type == SS_RIGHT ? GTK_JUSTIFY_RIGHT
                                                    : GTK_JUSTIFY_LEFT);
    bool wraps = type != SS_LEFTNOWORDWRAP && type != SS_SIMPLE;
    gtk_label_set_line_wrap(label, wraps);
    gtk_label_set_ellipsize(label, wraps ? PANGO_ELLIPSIZE_NONE : PANGO_ELLIPSIZE_END);
}

void SyncProgress(WindowView& view, const WindowState& state)
{
    GtkProgressBar* bar = GTK_PROGRESS_BAR(view.widget);
    bool marqueeStyle = (state.style & PBS_MARQUEE) != 0;
    if (marqueeStyle && state.marquee) {
        if (!view.marqueeTimer || view.marqueeInterval != state.marqueeInterval) {
            StopMarquee(view);
            view.marqueeInterval = state.marqueeInterval;
            gtk_progress_bar_set_pulse_step(bar, 0.05);
            view.marqueeTimer = g_timeout_add(state.marqueeInterval, Pulse, bar);
        }
        return;
    }
    StopMarquee(view);
    double fraction = 0.0;
    if (!marqueeStyle && state.rangeHigh > state.rangeLow) {
        fraction = static_cast<double>(state.position - state.rangeLow) /
                   static_cast<double>(state.rangeHigh - state.rangeLow);
    }
    gtk_progress_bar_set_fraction(bar, std::clamp(fraction, 0.0, 1.0));
}

} // namespace

// ---------------------------------------------------------------------------
// public functions
// ---------------------------------------------------------------------------

GtkWidget* CreateControlWidget(HWND, const WindowState& state)
{
    switch (state.kind) {
    case WindowKind::Button: {
        GtkWidget* button = gtk_button_new();
        g_signal_connect(button, "clicked", G_CALLBACK(OnButtonClicked), nullptr);
        return button;
    }
    case WindowKind::Edit: {
        GtkWidget* entry = gtk_entry_new();
        g_signal_connect(entry, "insert-text", G_CALLBACK(OnEntryInsert), nullptr);
        g_signal_connect(entry, "changed", G_CALLBACK(OnEntryChanged), nullptr);
        return entry;
    }
    case WindowKind::Static:
        return gtk_label_new("");
    case WindowKind::Progress:
        return gtk_progress_bar_new();
    default:
        return nullptr;
    }
}

void SyncControl(HWND control, WindowView& view, const WindowState& state)
{
    WindowView* parent = FindView(state.parent);
    if (!parent)
        return;
    int width = state.rect.right - state.rect.left;
    int height = state.rect.bottom - state.rect.top;
    gtk_fixed_move(GTK_FIXED(parent->surface), view.widget, parent->clientOffset + state.rect.left,
                   parent->clientOffset + state.rect.top);
    gtk_widget_set_size_request(view.widget, width, height);

    std::string rules = state.hasFont ? "* { " + FontRule(state.font) + " }\n" : std::string();
    if (state.kind == WindowKind::Progress) {
        char size[160];
        std::snprintf(size, sizeof size,
                      "trough { min-height: %dpx; } progress { min-height: %dpx; }\n",
                      std::max(height - 2, 0), std::max(height - 4, 0));
        rules += size;
    }
    if (!rules.empty())
        ApplyCss(view, rules);

    switch (state.kind) {
    case WindowKind::Button: SyncButton(view, state); break;
    case WindowKind::Edit: SyncEdit(view, state); break;
    case WindowKind::Static: SyncStatic(control, view, state); break;
    case WindowKind::Progress: SyncProgress(view, state); break;
    default: break;
    }
    gtk_widget_set_sensitive(view.widget, !(state.style & WS_DISABLED));
    gtk_widget_set_visible(view.widget, (state.style & WS_VISIBLE) != 0);
}

void StopMarquee(WindowView& view)
{
    if (view.marqueeTimer) {
        g_source_remove(view.marqueeTimer);
        view.marqueeTimer = 0;
    }
}

std::string MnemonicText(const std::wstring& text)
{
    std::wstring converted;
    for (std::size_t i = 0; i < text.size(); ++i) {
        wchar_t ch = text[i];
        if (ch == L'\r')
            continue;
        if (ch == L'_') {
            converted += L"__";
        } else if (ch == L'&') {
            if (i + 1 < text.size() && text[i + 1] == L'&') {
                converted += L'&';
                ++i;
            } else if (i + 1 < text.size()) {
                converted += L'_';
            }
        } else {
            converted += ch;
        }
    }
    return ToUtf8(converted);
}

std::string ToUtf8(const std::wstring& text)
{
    return win32::detail::WideToMultiByte(CP_UTF8, text);
}

std::wstring FromUtf8(const char* text)
{
    return text ? win32::detail::MultiByteToWide(CP_UTF8, text) : std::wstring();
}

std::string FontRule(const LOGFONTW& font)
{
    // A negative height is the character height in pixels, a positive one
    // the cell height (about 1.25 times the character height).
    int pixels = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight * 4 / 5;
    if (pixels == 0)
        pixels = 11;
    char rule[200];
    std::snprintf(rule, sizeof rule,
                  "font-family: \"%s\"; font-size: %dpx; font-weight: %d; font-style: %s;",
                  FamilyOf(font.lfFaceName).c_str(), pixels,
                  font.lfWeight > 0 ? static_cast<int>(font.lfWeight) : 400,
                  font.lfItalic ? "italic" : "normal");
    return rule;
}

} // namespace gtkhost
