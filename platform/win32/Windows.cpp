// Windows: creation and destruction, texts, styles, visibility, geometry,
// sending messages and the default window procedure.
#include "platform/win32/WinUser.h"

#include "platform/win32/MessageQueue.h"
#include "platform/win32/WinError.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinString.h"
#include "platform/win32/WindowObject.h"

#include <algorithm>
#include <cwchar>

using win32::detail::FindWindowObject;
using win32::detail::NotifyChanged;
using win32::detail::WindowObject;
using win32::host::WindowKind;

namespace {

constexpr DWORD ERROR_INVALID_INDEX = 1413;
constexpr DWORD ERROR_CONTROL_ID_NOT_FOUND = 1421;

struct KnownClass {
    const wchar_t* name;
    WindowKind kind;
    WNDPROC procedure;
};

const KnownClass kKnownClasses[] = {
    {L"#32770", WindowKind::Dialog, DefDlgProcW},
    {L"Button", WindowKind::Button, win32::detail::ButtonProc},
    {L"Edit", WindowKind::Edit, win32::detail::EditProc},
    {L"Static", WindowKind::Static, win32::detail::StaticProc},
    {L"msctls_progress32", WindowKind::Progress, win32::detail::ProgressProc},
};

RECT ScreenRect(const WindowObject& window)
{
    RECT rect = window.rect;
    if (window.parent) {
        if (WindowObject* parent = FindWindowObject(window.parent)) {
            POINT origin = win32::detail::ClientOrigin(*parent);
            rect.left += origin.x;
            rect.right += origin.x;
            rect.top += origin.y;
            rect.bottom += origin.y;
        }
    }
    return rect;
}

bool Contains(const RECT& rect, LONG x, LONG y)
{
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

LRESULT HitTest(const WindowObject& window, LPARAM point)
{
    LONG x = GET_X_LPARAM(point);
    LONG y = GET_Y_LPARAM(point);
    RECT outer = ScreenRect(window);
    if (!Contains(outer, x, y))
        return HTNOWHERE;
    int frame = win32::detail::FrameWidth(window.style, window.exStyle);
    RECT inner{outer.left + frame, outer.top + frame, outer.right - frame, outer.bottom - frame};
    return Contains(inner, x, y) ? HTCLIENT : HTBORDER;
}

void ChangeStyle(WindowObject& window, DWORD style)
{
    if (window.style == style)
        return;
    window.style = style;
    NotifyChanged(window.handle);
}

} // namespace

int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0)
        return -1;
    long long product = static_cast<long long>(number) * numerator;
    long long magnitude = (product < 0 ? -product : product);
    long long divisor = denominator < 0 ? -static_cast<long long>(denominator) : denominator;
    long long quotient = (magnitude + divisor / 2) / divisor;
    bool negative = (product < 0) != (denominator < 0);
    long long result = negative ? -quotient : quotient;
    if (result > 0x7FFFFFFFLL || result < -0x80000000LL)
        return -1;
    return static_cast<int>(result);
}

// ---------------------------------------------------------------------------
// creation and destruction
// ---------------------------------------------------------------------------

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID)
{
    WindowObject* parentObject = nullptr;
    if (parent && !(parentObject = FindWindowObject(parent)))
        return nullptr;

    auto window = std::make_unique<WindowObject>();
    window->className = className ? className : L"";
    window->procedure = DefWindowProcW;
    for (const KnownClass& known : kKnownClasses) {
        if (className && _wcsicmp(className, known.name) == 0) {
            window->className = known.name;
            window->kind = known.kind;
            window->procedure = known.procedure;
        }
    }
    window->style = style;
    window->exStyle = exStyle;
    window->id = parent ? static_cast<int>(reinterpret_cast<INT_PTR>(menu)) : 0;
    window->parent = parent;
    window->text = windowName ? windowName : L"";
    window->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    window->instance = instance;
    window->queue = win32::detail::CurrentQueue();

    WindowObject* object = win32::detail::RegisterWindow(std::move(window));
    if (parentObject)
        parentObject->children.push_back(object->handle);
    NotifyChanged(object->handle);
    return object->handle;
}

BOOL DestroyWindow(HWND window)
{
    WindowObject* object = FindWindowObject(window);
    if (!object)
        return FALSE;
    if (object->destroying)
        return TRUE;
    win32::detail::MarkDestroying(*object);

    SendMessageW(window, WM_DESTROY, 0, 0);
    if ((object = FindWindowObject(window))) {
        std::vector<HWND> children = object->children;
        for (HWND child : children)
            DestroyWindow(child);
    }
    SendMessageW(window, WM_NCDESTROY, 0, 0);

    object = FindWindowObject(window);
    if (!object)
        return TRUE;
    object->queue->RemoveFor(window);
    win32::detail::NotifyDestroyed(window);
    if (win32::detail::FocusWindow() == window)
        win32::detail::SetFocusWindow(nullptr);
    if (object->parent) {
        if (WindowObject* parent = FindWindowObject(object->parent))
            std::erase(parent->children, window);
    }
    HFONT templateFont = object->templateFont;
    win32::detail::UnregisterWindow(window);
    if (templateFont)
        DeleteObject(templateFont);
    return TRUE;
}

BOOL IsWindow(HWND window)
{
    return window && FindWindowObject(window) ? TRUE : FALSE;
}

HWND GetParent(HWND window)
{
    WindowObject* object = FindWindowObject(window);
    return object ? object->parent : nullptr;
}

int GetClassNameW(HWND window, LPWSTR className, int maxCount)
{
    WindowObject* object = FindWindowObject(window);
    if (!object || !className || maxCount <= 0)
        return 0;
    int count = std::min(static_cast<int>(object->className.size()), maxCount - 1);
    std::wmemcpy(className, object->className.c_str(), static_cast<std::size_t>(count));
    className[count] = L'\0';
    return count;
}

// ---------------------------------------------------------------------------
// controls of a dialog
// ---------------------------------------------------------------------------

HWND GetDlgItem(HWND dialog, int id)
{
    WindowObject* object = FindWindowObject(dialog);
    if (!object)
        return nullptr;
    for (HWND child : object->children) {
        WindowObject* control = FindWindowObject(child);
        if (control && control->id == id)
            return child;
    }
    SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
    return nullptr;
}

int GetDlgCtrlID(HWND window)
{
    WindowObject* object = FindWindowObject(window);
    return object ? object->id : 0;
}

// ---------------------------------------------------------------------------
// texts
// ---------------------------------------------------------------------------

BOOL SetWindowTextW(HWND window, LPCWSTR text)
{
    if (!IsWindow(window))
        return FALSE;
    return static_cast<BOOL>(SendMessageW(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextW(HWND window, LPWSTR text, int maxCount)
{
    if (!text || maxCount <= 0)
        return 0;
    text[0] = L'\0';
    if (!IsWindow(window))
        return 0;
    return static_cast<int>(SendMessageW(window, WM_GETTEXT, static_cast<WPARAM>(maxCount),
                                         reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthW(HWND window)
{
    if (!IsWindow(window))
        return 0;
    return static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text)
{
    HWND control = GetDlgItem(dialog, id);
    return control ? SetWindowTextW(control, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int maxCount)
{
    HWND control = GetDlgItem(dialog, id);
    if (!control) {
        if (text && maxCount > 0)
            text[0] = L'\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowTextW(control, text, maxCount));
}

// ---------------------------------------------------------------------------
// visibility and state
// ---------------------------------------------------------------------------

BOOL ShowWindow(HWND window, int command)
{
    WindowObject* object = FindWindowObject(window);
    if (!object)
        return FALSE;
    BOOL wasVisible = (object->style & WS_VISIBLE) ? TRUE : FALSE;
    bool iconic = object->iconic;
    DWORD style = object->style | WS_VISIBLE;
    switch (command) {
    case SW_HIDE:
        style = object->style & ~WS_VISIBLE;
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        iconic = true;
        break;
    case SW_SHOWNORMAL:
    case SW_SHOWMAXIMIZED:
    case SW_RESTORE:
        iconic = false;
        break;
    default:
        break;
    }
    if (iconic != object->iconic) {
        object->iconic = iconic;
        NotifyChanged(window);
    }
    ChangeStyle(*object, style);
    return wasVisible;
}

BOOL IsWindowVisible(HWND window)
{
    for (WindowObject* object = FindWindowObject(window); object;
         object = object->parent ? FindWindowObject(object->parent) : nullptr) {
        if (!(object->style & WS_VISIBLE))
            return FALSE;
    }
    return IsWindow(window);
}

BOOL EnableWindow(HWND window, BOOL enable)
{
    WindowObject* object = FindWindowObject(window);
    if (!object)
        return FALSE;
    BOOL wasDisabled = (object->style & WS_DISABLED) ? TRUE : FALSE;
    ChangeStyle(*object, enable ? object->style & ~WS_DISABLED : object->style | WS_DISABLED);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND window)
{
    WindowObject* object = FindWindowObject(window);
    return object && !(object->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL IsIconic(HWND window)
{
    WindowObject* object = FindWindowObject(window);
    return object && object->iconic ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// window values
// ---------------------------------------------------------------------------

LONG_PTR GetWindowLongPtrW(HWND window, int index)
{
    WindowObject* object = FindWindowObject(window);
    if (!object)
        return 0;
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(object->procedure);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(object->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(object->parent);
    case GWLP_ID: return object->id;
    case GWL_STYLE: return static_cast<LONG>(object->style);
    case GWL_EXSTYLE: return static_cast<LONG>(object->exStyle);
    case GWLP_USERDATA: return object->userData;
    default: break;
    }
    if (object->kind == WindowKind::Dialog) {
        switch (index) {
        case DWLP_MSGRESULT: return object->messageResult;
        case DWLP_DLGPROC: return reinterpret_cast<LONG_PTR>(object->dialogProc);
        case DWLP_USER: return object->dialogUser;
        default: break;
        }
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value)
{
    WindowObject* object = FindWindowObject(window);
    if (!object)
        return 0;
    LONG_PTR previous = GetWindowLongPtrW(window, index);
    switch (index) {
    case GWLP_WNDPROC:
        object->procedure = reinterpret_cast<WNDPROC>(value);
        return previous;
    case GWLP_ID:
        object->id = static_cast<int>(value);
        return previous;
    case GWL_STYLE:
        ChangeStyle(*object, static_cast<DWORD>(value));
        return previous;
    case GWL_EXSTYLE:
        object->exStyle = static_cast<DWORD>(value);
        NotifyChanged(window);
        return previous;
    case GWLP_USERDATA:
        object->userData = value;
        return previous;
    default:
        break;
    }
    if (object->kind == WindowKind::Dialog) {
        switch (index) {
        case DWLP_MSGRESULT: object->messageResult = value; return previous;
        case DWLP_DLGPROC: object->dialogProc = reinterpret_cast<DLGPROC>(value); return previous;
        case DWLP_USER: object->dialogUser = value; return previous;
        default: break;
        }
    }
    SetLastError(ERROR_INVALID_INDEX);
    return 0;
}

LONG GetWindowLongW(HWND window, int index)
{
    return static_cast<LONG>(GetWindowLongPtrW(window, index));
}

LONG SetWindowLongW(HWND window, int index, LONG value)
{
    LONG_PTR stored = value;
    if (index == GWL_STYLE || index == GWL_EXSTYLE)
        stored = static_cast<LONG_PTR>(static_cast<DWORD>(value));
    return static_cast<LONG>(SetWindowLongPtrW(window, index, stored));
}

// ---------------------------------------------------------------------------
// geometry
// ---------------------------------------------------------------------------

BOOL GetClientRect(HWND window, LPRECT rect)
{
    WindowObject* object = FindWindowObject(window);
    if (!object || !rect)
        return FALSE;
    int frame = win32::detail::FrameWidth(object->style, object->exStyle);
    LONG width = object->rect.right - object->rect.left - 2 * frame;
    LONG height = object->rect.bottom - object->rect.top - 2 * frame;
    *rect = RECT{0, 0, std::max(width, 0), std::max(height, 0)};
    return TRUE;
}

BOOL GetWindowRect(HWND window, LPRECT rect)
{
    WindowObject* object = FindWindowObject(window);
    if (!object || !rect)
        return FALSE;
    *rect = ScreenRect(*object);
    return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point)
{
    WindowObject* object = FindWindowObject(window);
    if (!object || !point)
        return FALSE;
    POINT origin = win32::detail::ClientOrigin(*object);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

BOOL ClientToScreen(HWND window, LPPOINT point)
{
    WindowObject* object = FindWindowObject(window);
    if (!object || !point)
        return FALSE;
    POINT origin = win32::detail::ClientOrigin(*object);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL)
{
    WindowObject* object = FindWindowObject(window);
    if (!object)
        return FALSE;
    object->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
    NotifyChanged(window);
    return TRUE;
}

BOOL InvalidateRect(HWND window, const RECT*, BOOL)
{
    if (!IsWindow(window))
        return FALSE;
    win32::detail::NotifyInvalidate(window);
    return TRUE;
}

HWND SetFocus(HWND window)
{
    if (window && !IsWindow(window))
        return nullptr;
    HWND previous = win32::detail::FocusWindow();
    win32::detail::SetFocusWindow(window);
    win32::detail::NotifyFocus(window);
    return previous;
}

HWND GetFocus()
{
    return win32::detail::FocusWindow();
}

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN: return win32::detail::ScreenSize().cx;
    case SM_CYSCREEN: return win32::detail::ScreenSize().cy;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXICON:
    case SM_CYICON: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    default: return 0;
    }
}

// ---------------------------------------------------------------------------
// messages
// ---------------------------------------------------------------------------

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowObject* object = FindWindowObject(window);
    if (!object)
        return 0;
    WNDPROC procedure = object->procedure;
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

LRESULT CallWindowProcW(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                        LPARAM lParam)
{
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowObject* object = FindWindowObject(window);
    if (!object)
        return 0;
    switch (message) {
    case WM_SETTEXT: {
        const wchar_t* text = reinterpret_cast<const wchar_t*>(lParam);
        object->text = text ? text : L"";
        NotifyChanged(window);
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* buffer = reinterpret_cast<wchar_t*>(lParam);
        int size = static_cast<int>(wParam);
        if (!buffer || size <= 0)
            return 0;
        int count = std::min(static_cast<int>(object->text.size()), size - 1);
        std::wmemcpy(buffer, object->text.c_str(), static_cast<std::size_t>(count));
        buffer[count] = L'\0';
        return count;
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(object->text.size());
    case WM_SETFONT:
        object->font = reinterpret_cast<HFONT>(wParam);
        NotifyChanged(window);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(object->font);
    case WM_SETICON: {
        HICON icon = reinterpret_cast<HICON>(lParam);
        HICON& slot = wParam == ICON_BIG ? object->bigIcon : object->smallIcon;
        HICON previous = slot;
        slot = icon;
        NotifyChanged(window);
        return reinterpret_cast<LRESULT>(previous);
    }
    case WM_GETICON:
        return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? object->bigIcon : object->smallIcon);
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_NCHITTEST:
        return HitTest(*object, lParam);
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    default:
        return 0;
    }
}
