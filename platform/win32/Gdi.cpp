// Drawing: fonts, bitmaps, device contexts of windows and of memory.
#include "platform/win32/GdiObjects.h"

#include "platform/win32/ObjectTable.h"
#include "platform/win32/WinError.h"
#include "platform/win32/WinGdi.h"

#include <cstring>
#include <memory>
#include <unordered_map>

namespace win32::detail {

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

ObjectTable<GdiObject>& Objects()
{
    static ObjectTable<GdiObject> objects;
    return objects;
}

ObjectTable<DeviceContext>& DeviceContexts()
{
    static ObjectTable<DeviceContext> deviceContexts;
    return deviceContexts;
}

template <typename Object>
Object* Find(void* handle)
{
    return dynamic_cast<Object*>(Objects().Find(handle));
}

template <typename Handle>
Handle Add(std::unique_ptr<GdiObject> object)
{
    void* handle = object.get();
    Objects().Add(handle, std::move(object));
    return static_cast<Handle>(handle);
}

HDC AddDeviceContext(std::unique_ptr<DeviceContext> dc)
{
    HDC handle = reinterpret_cast<HDC>(dc.get());
    DeviceContexts().Add(handle, std::move(dc));
    return handle;
}

BOOL RemoveDeviceContext(HDC dc)
{
    return DeviceContexts().Remove(dc) ? TRUE : FALSE;
}

// The surfaces of the windows being painted on this thread.
thread_local std::unordered_map<HWND, host::Surface*> paintSurfaces;

HDC WindowDeviceContext(HWND window)
{
    auto dc = std::make_unique<DeviceContext>();
    dc->window = window;
    auto found = paintSurfaces.find(window);
    dc->surface = found == paintSurfaces.end() ? nullptr : found->second;
    return AddDeviceContext(std::move(dc));
}

BYTE Blend(DWORD source, DWORD target, unsigned shift, unsigned alpha)
{
    unsigned s = (source >> shift) & 0xFF;
    unsigned t = (target >> shift) & 0xFF;
    return static_cast<BYTE>((s * alpha + t * (255 - alpha) + 127) / 255);
}

void BlendInto(BitmapObject& bitmap, int x, int y, int width, int height, const DWORD* pixels,
               int stride)
{
    for (int row = 0; row < height; ++row) {
        int ty = y + row;
        if (ty < 0 || ty >= bitmap.height)
            continue;
        for (int column = 0; column < width; ++column) {
            int tx = x + column;
            if (tx < 0 || tx >= bitmap.width)
                continue;
            DWORD source = pixels[row * stride + column];
            unsigned alpha = source >> 24;
            DWORD& target = bitmap.pixels[static_cast<std::size_t>(ty) * bitmap.width + tx];
            if (alpha == 255) {
                target = source;
            } else if (alpha > 0) {
                unsigned targetAlpha = target >> 24;
                unsigned outAlpha = alpha + targetAlpha * (255 - alpha) / 255;
                target = (static_cast<DWORD>(outAlpha) << 24) |
                         (static_cast<DWORD>(Blend(source, target, 16, alpha)) << 16) |
                         (static_cast<DWORD>(Blend(source, target, 8, alpha)) << 8) |
                         Blend(source, target, 0, alpha);
            }
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------
// internal interface
// ---------------------------------------------------------------------------

FontObject* FindFont(HFONT font)
{
    return Find<FontObject>(font);
}

BitmapObject* FindBitmap(HBITMAP bitmap)
{
    return Find<BitmapObject>(bitmap);
}

DeviceContext* FindDeviceContext(HDC dc)
{
    return DeviceContexts().Find(dc);
}

bool DrawPixels(HDC dc, int x, int y, int width, int height, const DWORD* pixels, int stride)
{
    DeviceContext* context = FindDeviceContext(dc);
    if (!context)
        return false;
    if (context->surface) {
        context->surface->DrawPixels(x, y, width, height, pixels, stride);
    } else if (context->memory) {
        if (BitmapObject* bitmap = FindBitmap(context->bitmap))
            BlendInto(*bitmap, x, y, width, height, pixels, stride);
    }
    return true;
}

} // namespace win32::detail

// ---------------------------------------------------------------------------
// paint scopes
// ---------------------------------------------------------------------------

win32::host::PaintScope::PaintScope(HWND window, Surface& surface) : m_window(window)
{
    auto& surfaces = win32::detail::paintSurfaces;
    auto found = surfaces.find(window);
    m_previous = found == surfaces.end() ? nullptr : found->second;
    surfaces[window] = &surface;
}

win32::host::PaintScope::~PaintScope()
{
    auto& surfaces = win32::detail::paintSurfaces;
    if (m_previous)
        surfaces[m_window] = m_previous;
    else
        surfaces.erase(m_window);
}

// ---------------------------------------------------------------------------
// public functions
// ---------------------------------------------------------------------------

using namespace win32::detail;

HDC BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    if (!IsWindow(window) || !paint)
        return nullptr;
    std::memset(paint, 0, sizeof(*paint));
    paint->hdc = WindowDeviceContext(window);
    GetClientRect(window, &paint->rcPaint);
    return paint->hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint)
{
    return paint ? RemoveDeviceContext(paint->hdc) : FALSE;
}

HDC GetDC(HWND window)
{
    return IsWindow(window) ? WindowDeviceContext(window) : nullptr;
}

int ReleaseDC(HWND, HDC dc)
{
    return RemoveDeviceContext(dc);
}

HDC CreateCompatibleDC(HDC)
{
    auto dc = std::make_unique<DeviceContext>();
    dc->memory = true;
    return AddDeviceContext(std::move(dc));
}

BOOL DeleteDC(HDC dc)
{
    return RemoveDeviceContext(dc);
}

int GetDeviceCaps(HDC, int index)
{
    return index == LOGPIXELSX || index == LOGPIXELSY ? 96 : 0;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object)
{
    DeviceContext* context = FindDeviceContext(dc);
    if (!context)
        return nullptr;
    if (FindBitmap(static_cast<HBITMAP>(object))) {
        if (!context->memory)
            return nullptr;
        HGDIOBJ previous = context->bitmap;
        context->bitmap = static_cast<HBITMAP>(object);
        return previous;
    }
    if (FindFont(static_cast<HFONT>(object))) {
        HGDIOBJ previous = context->font;
        context->font = static_cast<HFONT>(object);
        return previous;
    }
    return nullptr;
}

COLORREF GetPixel(HDC dc, int x, int y)
{
    DeviceContext* context = FindDeviceContext(dc);
    BitmapObject* bitmap = context && context->memory ? FindBitmap(context->bitmap) : nullptr;
    if (!bitmap || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height)
        return CLR_INVALID;
    DWORD pixel = bitmap->pixels[static_cast<std::size_t>(y) * bitmap->width + x];
    return RGB(static_cast<BYTE>(pixel >> 16), static_cast<BYTE>(pixel >> 8),
               static_cast<BYTE>(pixel));
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon)
{
    DeviceContext* context = FindDeviceContext(dc);
    if (!context || !icon)
        return FALSE;
    if (context->surface)
        context->surface->DrawIcon(x, y, icon);
    return context->memory ? FALSE : TRUE;
}

HFONT CreateFontIndirectW(const LOGFONTW* font)
{
    if (!font) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_unique<FontObject>();
    object->font = *font;
    object->font.lfFaceName[LF_FACESIZE - 1] = L'\0';
    return Add<HFONT>(std::move(object));
}

HBITMAP CreateBitmap(int width, int height, UINT, UINT bitCount, const void* bits)
{
    if (width <= 0 || height <= 0 || bitCount != 32) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_unique<BitmapObject>();
    object->width = width;
    object->height = height;
    object->pixels.assign(static_cast<std::size_t>(width) * height, 0);
    if (bits)
        std::memcpy(object->pixels.data(), bits, object->pixels.size() * sizeof(DWORD));
    return Add<HBITMAP>(std::move(object));
}

BOOL DeleteObject(HGDIOBJ object)
{
    return Objects().Remove(object) ? TRUE : FALSE;
}

int GetObjectW(HGDIOBJ object, int size, LPVOID buffer)
{
    if (FontObject* font = FindFont(static_cast<HFONT>(object))) {
        if (!buffer || size < static_cast<int>(sizeof(LOGFONTW)))
            return 0;
        std::memcpy(buffer, &font->font, sizeof(LOGFONTW));
        return sizeof(LOGFONTW);
    }
    if (BitmapObject* bitmap = FindBitmap(static_cast<HBITMAP>(object))) {
        if (!buffer || size < static_cast<int>(sizeof(BITMAP)))
            return 0;
        BITMAP info{};
        info.bmWidth = bitmap->width;
        info.bmHeight = bitmap->height;
        info.bmWidthBytes = bitmap->width * 4;
        info.bmPlanes = 1;
        info.bmBitsPixel = 32;
        info.bmBits = bitmap->pixels.data();
        std::memcpy(buffer, &info, sizeof(BITMAP));
        return sizeof(BITMAP);
    }
    return 0;
}
