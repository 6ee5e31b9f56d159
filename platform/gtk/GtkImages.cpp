// Decoding images with GdkPixbuf: PNG resources and the icons' images.
#include "platform/gtk/GtkWindows.h"

#include <cstring>
#include <unordered_map>
#include <vector>

namespace gtkhost {

namespace {

// Feeds the bytes to a loader of that type; the image (a new reference) or
// null.
GdkPixbuf* Decode(const char* type, const BYTE* bytes, std::size_t size)
{
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(type, nullptr);
    if (!loader)
        return nullptr;
    bool written = gdk_pixbuf_loader_write(loader, bytes, size, nullptr);
    bool closed = gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* image = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (image)
        g_object_ref(image);
    g_object_unref(loader);
    return image;
}

bool IsPng(const BYTE* bytes, std::size_t size)
{
    static const BYTE kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return size >= sizeof kPngSignature && std::memcmp(bytes, kPngSignature, sizeof kPngSignature) == 0;
}

void PutWord(std::vector<BYTE>& out, unsigned value)
{
    out.push_back(static_cast<BYTE>(value & 0xFF));
    out.push_back(static_cast<BYTE>((value >> 8) & 0xFF));
}

void PutDword(std::vector<BYTE>& out, DWORD value)
{
    PutWord(out, value & 0xFFFF);
    PutWord(out, value >> 16);
}

// An RT_ICON image that is a bitmap becomes a one-image .ico file, which
// the "ico" loader reads (directory: reserved 0, type 1, count 1; entry:
// width, height, colours, reserved, planes, bit count, size, offset 22).
std::vector<BYTE> IcoFile(const win32::host::IconImage& icon)
{
    std::vector<BYTE> file;
    PutWord(file, 0);
    PutWord(file, 1);
    PutWord(file, 1);
    file.push_back(static_cast<BYTE>(icon.width < 256 ? icon.width : 0));
    file.push_back(static_cast<BYTE>(icon.height < 256 ? icon.height : 0));
    file.push_back(0);
    file.push_back(0);
    PutWord(file, 1);
    unsigned bitCount = icon.size >= 16 ? icon.bytes[14] | (icon.bytes[15] << 8) : 32;
    PutWord(file, bitCount);
    PutDword(file, icon.size);
    PutDword(file, 22);
    file.insert(file.end(), icon.bytes, icon.bytes + icon.size);
    return file;
}

} // namespace

bool DecodePng(const BYTE* bytes, std::size_t size, int* width, int* height,
               std::vector<DWORD>* pixels)
{
    if (!bytes || !IsPng(bytes, size))
        return false;
    GdkPixbuf* image = Decode("png", bytes, size);
    if (!image)
        return false;
    int w = gdk_pixbuf_get_width(image);
    int h = gdk_pixbuf_get_height(image);
    int channels = gdk_pixbuf_get_n_channels(image);
    int rowstride = gdk_pixbuf_get_rowstride(image);
    bool alpha = gdk_pixbuf_get_has_alpha(image);
    const guchar* data = gdk_pixbuf_read_pixels(image);
    pixels->assign(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        const guchar* row = data + static_cast<std::size_t>(y) * rowstride;
        for (int x = 0; x < w; ++x) {
            const guchar* p = row + x * channels;
            DWORD a = alpha ? p[3] : 0xFF;
            (*pixels)[static_cast<std::size_t>(y) * w + x] =
                (a << 24) | (static_cast<DWORD>(p[0]) << 16) | (static_cast<DWORD>(p[1]) << 8) |
                p[2];
        }
    }
    *width = w;
    *height = h;
    g_object_unref(image);
    return true;
}

GdkPixbuf* IconPixbuf(HICON icon)
{
    static std::unordered_map<HICON, GdkPixbuf*> cache;
    auto found = cache.find(icon);
    if (found != cache.end())
        return found->second;
    win32::host::IconImage image;
    if (!win32::host::GetIconImage(icon, &image) || !image.bytes)
        return nullptr;
    GdkPixbuf* decoded = nullptr;
    if (IsPng(image.bytes, image.size)) {
        decoded = Decode("png", image.bytes, image.size);
    } else {
        std::vector<BYTE> file = IcoFile(image);
        decoded = Decode("ico", file.data(), file.size());
    }
    cache.emplace(icon, decoded);
    return decoded;
}

} // namespace gtkhost
