// Image lists: images of one size, a mask colour made transparent, drawing.
#include "platform/win32/WinCommCtrl.h"

#include "platform/win32/GdiObjects.h"
#include "platform/win32/ObjectTable.h"
#include "platform/win32/WinError.h"

#include <memory>
#include <vector>

namespace {

struct ImageList {
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    std::vector<std::vector<DWORD>> images; // cx * cy pixels each, 0xAARRGGBB
};

win32::detail::ObjectTable<ImageList>& Lists()
{
    static win32::detail::ObjectTable<ImageList> lists;
    return lists;
}

ImageList* Find(HIMAGELIST handle)
{
    return Lists().Find(handle);
}

DWORD Rgb(DWORD pixel)
{
    return pixel & 0x00FFFFFF;
}

// The COLORREF 0x00BBGGRR as a pixel's 0x00RRGGBB.
DWORD PixelColour(COLORREF colour)
{
    return (static_cast<DWORD>(GetRValue(colour)) << 16) |
           (static_cast<DWORD>(GetGValue(colour)) << 8) | GetBValue(colour);
}

} // namespace

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init)
{
    return init && init->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int)
{
    if (cx <= 0 || cy <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto list = std::make_unique<ImageList>();
    list->cx = cx;
    list->cy = cy;
    list->flags = flags;
    list->images.reserve(initial > 0 ? static_cast<std::size_t>(initial) : 0);
    HIMAGELIST handle = reinterpret_cast<HIMAGELIST>(list.get());
    Lists().Add(handle, std::move(list));
    return handle;
}

BOOL ImageList_Destroy(HIMAGELIST list)
{
    return Lists().Remove(list) ? TRUE : FALSE;
}

int ImageList_AddMasked(HIMAGELIST handle, HBITMAP bitmap, COLORREF mask)
{
    ImageList* list = Find(handle);
    win32::detail::BitmapObject* source = win32::detail::FindBitmap(bitmap);
    if (!list || !source || source->width < list->cx || source->height < list->cy)
        return -1;
    bool masked = (list->flags & ILC_MASK) != 0;
    DWORD maskColour = PixelColour(mask);
    int first = static_cast<int>(list->images.size());
    int count = source->width / list->cx;
    for (int index = 0; index < count; ++index) {
        std::vector<DWORD> image(static_cast<std::size_t>(list->cx) * list->cy);
        for (int y = 0; y < list->cy; ++y) {
            for (int x = 0; x < list->cx; ++x) {
                DWORD pixel = source->pixels[static_cast<std::size_t>(y) * source->width +
                                             index * list->cx + x];
                if (masked && Rgb(pixel) == maskColour)
                    pixel = 0;
                image[static_cast<std::size_t>(y) * list->cx + x] = pixel;
            }
        }
        list->images.push_back(std::move(image));
    }
    return first;
}

int ImageList_GetImageCount(HIMAGELIST handle)
{
    ImageList* list = Find(handle);
    return list ? static_cast<int>(list->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST handle, int* cx, int* cy)
{
    ImageList* list = Find(handle);
    if (!list || !cx || !cy)
        return FALSE;
    *cx = list->cx;
    *cy = list->cy;
    return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST handle, int index, HDC dc, int x, int y, UINT)
{
    ImageList* list = Find(handle);
    if (!list || index < 0 || index >= static_cast<int>(list->images.size()))
        return FALSE;
    const std::vector<DWORD>& image = list->images[static_cast<std::size_t>(index)];
    return win32::detail::DrawPixels(dc, x, y, list->cx, list->cy, image.data(), list->cx) ? TRUE
                                                                                          : FALSE;
}
