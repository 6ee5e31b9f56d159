// Images: PNG resources as bitmaps, image lists with the transparent key
// colour drawn on a memory device context, icons from the resources.
#include "platform/afx/afxwin.h"
#include "platform/win32/WindowHost.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr COLORREF kKeyColour = 0x00EA00FF; // RGB(255, 0, 234)
constexpr DWORD kKeyPixel = 0xFFFF00EA;
constexpr DWORD kBackground = 0xFF102030;

// A memory device context over a bitmap of `kBackground`.
class Canvas {
public:
    Canvas(int width, int height) : m_pixels(static_cast<std::size_t>(width) * height, kBackground)
    {
        m_bitmap.CreateBitmap(width, height, 1, 32, m_pixels.data());
        m_dc.CreateCompatibleDC(nullptr);
        SelectObject(m_dc.GetSafeHdc(), m_bitmap.GetSafeHandle());
    }
    CDC* Dc() { return &m_dc; }
    COLORREF At(int x, int y) { return m_dc.GetPixel(x, y); }

private:
    std::vector<DWORD> m_pixels;
    CBitmap m_bitmap;
    CDC m_dc;
};

COLORREF ColourOf(DWORD pixel)
{
    return RGB(static_cast<BYTE>(pixel >> 16), static_cast<BYTE>(pixel >> 8),
               static_cast<BYTE>(pixel));
}

TEST(ImageListTest, KeyColourBecomesTransparentOnlyWithAMask)
{
    const DWORD pixels[] = {kKeyPixel,   0xFFFF0000, kKeyPixel,   0xFF00FF00,
                            0xFF0000FF, kKeyPixel,   0xFFFFFFFF, 0x80FF0000};
    CBitmap bitmap;
    ASSERT_TRUE(bitmap.CreateBitmap(4, 2, 1, 32, pixels));

    struct Case {
        const char* name;
        UINT flags;
        COLORREF keyDrawnAs;
    };
    const Case cases[] = {
        {"masked", ILC_COLOR32 | ILC_MASK, ColourOf(kBackground)},
        {"not masked", ILC_COLOR32, kKeyColour},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CImageList list;
        ASSERT_TRUE(list.Create(4, 2, c.flags, 1, 0));
        EXPECT_EQ(list.Add(&bitmap, kKeyColour), 0);
        EXPECT_EQ(list.GetImageCount(), 1);
        Canvas canvas(10, 10);
        ASSERT_TRUE(list.Draw(canvas.Dc(), 0, CPoint(3, 4), ILD_NORMAL));
        EXPECT_EQ(canvas.At(3, 4), c.keyDrawnAs);
        EXPECT_EQ(canvas.At(5, 4), c.keyDrawnAs);
        EXPECT_EQ(canvas.At(4, 4), RGB(255, 0, 0));
        EXPECT_EQ(canvas.At(3, 5), RGB(0, 0, 255));
        EXPECT_EQ(canvas.At(5, 5), RGB(255, 255, 255));
        EXPECT_EQ(canvas.At(6, 5), RGB(0x88, 0x10, 0x18)); // half red over the background
        EXPECT_EQ(canvas.At(2, 4), ColourOf(kBackground));  // outside the image
        EXPECT_EQ(canvas.At(7, 4), ColourOf(kBackground));
    }
}

TEST(ImageListTest, WideBitmapsGiveSeveralImagesAndSmallOnesNone)
{
    std::vector<DWORD> pixels(8 * 2, 0xFF000000);
    CBitmap wide;
    wide.CreateBitmap(8, 2, 1, 32, pixels.data());
    CBitmap narrow;
    narrow.CreateBitmap(3, 2, 1, 32, pixels.data());
    CImageList list;
    list.Create(4, 2, ILC_COLOR32 | ILC_MASK, 1, 0);
    EXPECT_EQ(list.Add(&wide, kKeyColour), 0);
    EXPECT_EQ(list.Add(&wide, kKeyColour), 2);
    EXPECT_EQ(list.Add(&narrow, kKeyColour), -1);
    EXPECT_EQ(list.GetImageCount(), 4);
    Canvas canvas(4, 4);
    EXPECT_FALSE(list.Draw(canvas.Dc(), 4, CPoint(0, 0), ILD_NORMAL));
}

TEST(PngImageTest, LogosLoadFromTheResourcesAtTheirSizes)
{
    struct Case {
        UINT id;
        LONG width;
        LONG height;
    };
    const Case cases[] = {{131, 400, 82}, {134, 700, 144}, {139, 2000, 412}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CPngImage image;
        ASSERT_TRUE(image.Load(c.id));
        BITMAP info{};
        ASSERT_GT(image.GetBitmap(&info), 0);
        EXPECT_EQ(info.bmWidth, c.width);
        EXPECT_EQ(info.bmHeight, c.height);
        EXPECT_EQ(info.bmBitsPixel, 32);
    }
    CPngImage::CleanUp();
}

TEST(PngImageTest, LogoKeyColourIsTransparentInTheImageList)
{
    CPngImage image;
    ASSERT_TRUE(image.Load(131));
    BITMAP info{};
    image.GetBitmap(&info);
    const auto* pixels = static_cast<const DWORD*>(info.bmBits);
    ASSERT_EQ(pixels[0], kKeyPixel); // the logo stands on the key colour
    const int count = info.bmWidth * info.bmHeight;
    int opaque = 0;
    while (opaque < count && pixels[opaque] == kKeyPixel)
        ++opaque;
    ASSERT_LT(opaque, count);
    const int x = opaque % info.bmWidth;
    const int y = opaque / info.bmWidth;

    CImageList logo;
    logo.Create(info.bmWidth, info.bmHeight, ILC_COLOR32 | ILC_MASK, 1, 0);
    ASSERT_EQ(logo.Add(&image, kKeyColour), 0);
    Canvas canvas(info.bmWidth + 20, info.bmHeight + 20);
    logo.Draw(canvas.Dc(), 0, CPoint(10, 10), ILD_NORMAL);
    EXPECT_EQ(canvas.At(10, 10), ColourOf(kBackground));
    EXPECT_EQ(canvas.At(10 + x, 10 + y), ColourOf(pixels[opaque]));
}

TEST(PngImageTest, MissingOrBrokenImagesFail)
{
    CPngImage image;
    EXPECT_FALSE(image.Load(999));
    const BYTE notPng[] = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
    EXPECT_FALSE(image.LoadFromBuffer(notPng, sizeof notPng));
    const BYTE truncated[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
    EXPECT_FALSE(image.LoadFromBuffer(truncated, sizeof truncated));
    EXPECT_EQ(image.GetSafeHandle(), nullptr);
}

TEST(IconTest, IconsOfTheResourcesAreSharedAndSizedForTheSystem)
{
    HICON appIcon = LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(128));
    HICON buttonIcon = LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(172));
    ASSERT_NE(appIcon, nullptr);
    ASSERT_NE(buttonIcon, nullptr);
    EXPECT_NE(appIcon, buttonIcon);
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(128)), appIcon);

    win32::host::IconImage image;
    ASSERT_TRUE(win32::host::GetIconImage(appIcon, &image));
    EXPECT_EQ(image.width, GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(image.height, GetSystemMetrics(SM_CYICON));
    EXPECT_GT(image.size, 40u);

    SetLastError(0);
    EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCEW(999)), nullptr);
    EXPECT_NE(GetLastError(), 0u);
}

} // namespace
