// The seam between the window objects of the layer and a window system that
// shows them (platform/gtk).
//
// The window system reads a window's state, is told when it changes, and
// reports what the user changed directly (typed text, focus, position),
// which updates the state without telling it again. Everything here runs on
// the thread that owns the windows, except the message waker.
#pragma once

#include "platform/win32/WinCommCtrl.h"

#include <functional>
#include <string>
#include <vector>

namespace win32::host {

enum class WindowKind { Generic, Dialog, Button, Edit, Static, Progress };

// A copy of one window's state.
struct WindowState {
    WindowKind kind = WindowKind::Generic;
    DWORD style = 0;
    DWORD exStyle = 0;
    int id = 0;
    HWND parent = nullptr;
    std::wstring text;
    RECT rect{};      // the window in its parent's client area (the screen at top level)
    int border = 0;   // frame width on each side; the client area lies inside
    bool hasFont = false;
    LOGFONTW font{};
    HICON bigIcon = nullptr;   // WM_SETICON
    HICON smallIcon = nullptr;
    HICON buttonIcon = nullptr; // BM_SETIMAGE with IMAGE_ICON
    UINT textLimit = 0;         // edit: EM_LIMITTEXT
    int rangeLow = 0;           // progress bar
    int rangeHigh = 100;
    int position = 0;
    bool marquee = false;
    UINT marqueeInterval = 30;  // ms
    bool iconic = false;
};

bool GetWindowState(HWND window, WindowState* state);
// The children in creation order (the dialog's tab order).
std::vector<HWND> GetChildren(HWND window);

// The image of an icon: the bytes of its RT_ICON resource, a PNG or a
// device-independent bitmap with its mask (as in a .ico file).
struct IconImage {
    int width = 0;
    int height = 0;
    const BYTE* bytes = nullptr;
    DWORD size = 0;
};
bool GetIconImage(HICON icon, IconImage* image);

// What the user changed through the window system.
void SetTextFromUser(HWND window, const std::wstring& text);
void SetFocusFromUser(HWND window);
// The window's top-left corner on the screen.
void SetPositionFromUser(HWND window, int x, int y);
void SetIconicFromUser(HWND window, bool iconic);
// The screen's size (DS_CENTER and SM_CXSCREEN); 1024 x 768 until told.
void SetScreenSize(int width, int height);

class IWindowHost {
public:
    virtual void WindowChanged(HWND window) = 0; // any part of its state
    virtual void WindowDestroyed(HWND window) = 0;
    virtual void InvalidateWindow(HWND window) = 0;
    virtual void FocusChanged(HWND window) = 0;

protected:
    ~IWindowHost() = default;
};

// The window system of the process; null detaches it.
void SetWindowHost(IWindowHost* host);

// Called on the posting thread each time a message is posted to the calling
// thread's queue, so that the loop of that thread wakes.
void SetMessageWaker(std::function<void()> waker);

// The drawing surface behind a window's device context.
class Surface {
public:
    virtual ~Surface() = default;
    // Pixels 0xAARRGGBB, alpha not premultiplied, rows `stride` pixels apart.
    virtual void DrawPixels(int x, int y, int width, int height, const DWORD* pixels,
                            int stride) = 0;
    virtual void DrawIcon(int x, int y, HICON icon) = 0;
};

// While it lives, BeginPaint and GetDC of `window` draw on `surface`
// (client coordinates).
class PaintScope {
public:
    PaintScope(HWND window, Surface& surface);
    ~PaintScope();
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;

private:
    HWND m_window;
    Surface* m_previous;
};

} // namespace win32::host

namespace win32::host {

// The buttons of a message box type (MB_OK, MB_YESNO, ...) as their
// answers, left to right (MB_OK: IDOK; MB_YESNO: IDYES, IDNO; ...).
std::vector<int> MessageBoxButtons(UINT type);
// The answer of the default button (MB_DEFBUTTON1 to 3; the first button
// when the type names a button it does not have).
int MessageBoxDefault(UINT type);
// The answer of Escape or of closing the box: IDCANCEL when it has a Cancel
// button, IDOK when OK is its only button, else 0 (the box stays).
int MessageBoxCancelAnswer(UINT type);

} // namespace win32::host
