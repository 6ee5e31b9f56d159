// The registry of window handles, the window system's notifications, and
// the state that the window system reads and reports.
#include "platform/win32/WindowObject.h"

#include "platform/win32/MessageQueue.h"
#include "platform/win32/ObjectTable.h"
#include "platform/win32/WinError.h"

#include <atomic>

namespace win32::detail {

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

ObjectTable<WindowObject>& Windows()
{
    static ObjectTable<WindowObject> windows;
    return windows;
}

std::atomic<ULONG_PTR> nextHandle{0x10010};

std::atomic<host::IWindowHost*> windowHost{nullptr};
std::atomic<int> screenWidth{1024};
std::atomic<int> screenHeight{768};

thread_local HWND focusWindow = nullptr;

} // namespace

// ---------------------------------------------------------------------------
// registry
// ---------------------------------------------------------------------------

WindowObject* RegisterWindow(std::unique_ptr<WindowObject> window)
{
    HWND handle = reinterpret_cast<HWND>(nextHandle.fetch_add(4));
    window->handle = handle;
    WindowObject* object = window.get();
    Windows().Add(handle, std::move(window));
    return object;
}

void UnregisterWindow(HWND window)
{
    Windows().Remove(window);
}

void MarkDestroying(WindowObject& window)
{
    // Under the table's lock, which QueueOfWindow reads it under.
    Windows().Locked(window.handle, [&](WindowObject*) { window.destroying = true; });
}

WindowObject* FindWindowObject(HWND window)
{
    WindowObject* object = Windows().Find(window);
    if (!object)
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return object;
}

std::shared_ptr<MessageQueue> QueueOfWindow(HWND window)
{
    return Windows().Locked(window, [](WindowObject* object) {
        return object && !object->destroying ? object->queue : nullptr;
    });
}

int FrameWidth(DWORD style, DWORD exStyle)
{
    int width = 0;
    if (style & WS_BORDER)
        width += 1;
    if (exStyle & WS_EX_CLIENTEDGE)
        width += 2;
    if (exStyle & WS_EX_STATICEDGE)
        width += 1;
    return width;
}

POINT ClientOrigin(const WindowObject& window)
{
    POINT origin{window.rect.left, window.rect.top};
    if (window.parent) {
        if (WindowObject* parent = FindWindowObject(window.parent)) {
            POINT parentOrigin = ClientOrigin(*parent);
            origin.x += parentOrigin.x;
            origin.y += parentOrigin.y;
        }
    }
    int frame = FrameWidth(window.style, window.exStyle);
    origin.x += frame;
    origin.y += frame;
    return origin;
}

std::size_t Utf16Length(const std::wstring& text)
{
    std::size_t units = 0;
    for (wchar_t ch : text)
        units += static_cast<std::uint32_t>(ch) > 0xFFFF ? 2 : 1;
    return units;
}

// ---------------------------------------------------------------------------
// notifications
// ---------------------------------------------------------------------------

namespace {

// Tells the window system of an event, when one is attached.
void Notify(void (host::IWindowHost::*event)(HWND), HWND window)
{
    if (host::IWindowHost* host = windowHost.load())
        (host->*event)(window);
}

} // namespace

void NotifyChanged(HWND window)
{
    Notify(&host::IWindowHost::WindowChanged, window);
}

void NotifyDestroyed(HWND window)
{
    Notify(&host::IWindowHost::WindowDestroyed, window);
}

void NotifyInvalidate(HWND window)
{
    Notify(&host::IWindowHost::InvalidateWindow, window);
}

void NotifyFocus(HWND window)
{
    Notify(&host::IWindowHost::FocusChanged, window);
}

SIZE ScreenSize()
{
    return SIZE{screenWidth.load(), screenHeight.load()};
}

HWND FocusWindow()
{
    if (focusWindow && !FindWindowObject(focusWindow))
        focusWindow = nullptr;
    return focusWindow;
}

void SetFocusWindow(HWND window)
{
    focusWindow = window;
}

} // namespace win32::detail

// ---------------------------------------------------------------------------
// the window system's side
// ---------------------------------------------------------------------------

namespace win32::host {

using detail::FindWindowObject;
using detail::WindowObject;

bool GetWindowState(HWND window, WindowState* state)
{
    WindowObject* object = FindWindowObject(window);
    if (!object || !state)
        return false;
    state->kind = object->kind;
    state->style = object->style;
    state->exStyle = object->exStyle;
    state->id = object->id;
    state->parent = object->parent;
    state->text = object->text;
    state->rect = object->rect;
    state->border = detail::FrameWidth(object->style, object->exStyle);
    state->hasFont = object->font && GetObjectW(object->font, sizeof(LOGFONTW), &state->font) > 0;
    state->bigIcon = object->bigIcon;
    state->smallIcon = object->smallIcon;
    state->buttonIcon = object->buttonIcon;
    state->textLimit = object->textLimit;
    state->rangeLow = object->rangeLow;
    state->rangeHigh = object->rangeHigh;
    state->position = object->position;
    state->marquee = object->marquee;
    state->marqueeInterval = object->marqueeInterval;
    state->iconic = object->iconic;
    return true;
}

std::vector<HWND> GetChildren(HWND window)
{
    WindowObject* object = FindWindowObject(window);
    return object ? object->children : std::vector<HWND>();
}

void SetTextFromUser(HWND window, const std::wstring& text)
{
    if (WindowObject* object = FindWindowObject(window))
        object->text = text;
}

void SetFocusFromUser(HWND window)
{
    if (!window || FindWindowObject(window))
        detail::SetFocusWindow(window);
}

void SetPositionFromUser(HWND window, int x, int y)
{
    WindowObject* object = FindWindowObject(window);
    if (!object || object->parent)
        return;
    LONG width = object->rect.right - object->rect.left;
    LONG height = object->rect.bottom - object->rect.top;
    object->rect = RECT{x, y, x + width, y + height};
}

void SetIconicFromUser(HWND window, bool iconic)
{
    if (WindowObject* object = FindWindowObject(window))
        object->iconic = iconic;
}

void SetScreenSize(int width, int height)
{
    detail::screenWidth = width;
    detail::screenHeight = height;
}

void SetWindowHost(IWindowHost* host)
{
    detail::windowHost = host;
}

} // namespace win32::host
