// Painting: the logo drawn by the dialog's WM_PAINT handler lands where it
// should, with its key colour transparent, inside the one-pixel frame.
#include "tests/windows/display/ScriptedDialog.h"

#include <gtest/gtest.h>

namespace {

using velk::test::Near;
using velk::test::PixelAt;
using velk::test::ScriptedDialog;

constexpr COLORREF kKeyColour = 0x00EA00FF;

class LogoDialog : public ScriptedDialog {
public:
    using ScriptedDialog::ScriptedDialog;

    CImageList logo;
    CPoint logoAt{40, 30};

protected:
    afx_msg void OnPaint()
    {
        if (IsIconic()) {
            CPaintDC dc(this);
            dc.DrawIcon(0, 0, LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(128)));
        } else {
            CDialogEx::OnPaint();
        }
        if (logo.GetImageCount() > 0) {
            CClientDC dc(this);
            logo.Draw(&dc, 0, logoAt, ILD_NORMAL);
        }
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(LogoDialog, ScriptedDialog)
    ON_WM_PAINT()
END_MESSAGE_MAP()

TEST(DisplayPaintTest, LogoIsDrawnAtItsPlaceWithTheKeyColourTransparent)
{
    LogoDialog dialog([](ScriptedDialog& d) {
        auto& self = static_cast<LogoDialog&>(d);
        CPngImage png;
        ASSERT_TRUE(png.Load(131));
        BITMAP info{};
        png.GetBitmap(&info);
        self.logo.Create(info.bmWidth, info.bmHeight, ILC_COLOR32 | ILC_MASK, 1, 0);
        self.logo.Add(&png, kKeyColour);
        const auto* pixels = static_cast<const DWORD*>(info.bmBits);
        int opaque = 0;
        while ((pixels[opaque] & 0xFFFFFF) == 0xFF00EA)
            ++opaque;
        int x = opaque % info.bmWidth;
        int y = opaque / info.bmWidth;
        unsigned logoColour = pixels[opaque] & 0xFFFFFF;

        // Before the logo: the surface's own colour at the logo's corner.
        GdkPixbuf* plain = velk::test::Capture(d.Top());
        unsigned surface = PixelAt(plain, 1 + self.logoAt.x, 1 + self.logoAt.y);
        g_object_unref(plain);

        d.Invalidate();
        velk::test::WaitUntilDrawn(d.Top());
        GdkPixbuf* shot = velk::test::Capture(d.Top());
        // Window pixels = client pixels + the border.
        EXPECT_TRUE(Near(PixelAt(shot, 1 + self.logoAt.x + x, 1 + self.logoAt.y + y), logoColour))
            << std::hex << PixelAt(shot, 1 + self.logoAt.x + x, 1 + self.logoAt.y + y);
        unsigned corner = PixelAt(shot, 1 + self.logoAt.x, 1 + self.logoAt.y);
        EXPECT_FALSE(Near(corner, 0xFF00EA, 60)) << std::hex << corner;
        EXPECT_TRUE(Near(corner, surface, 2)) << std::hex << corner;
        EXPECT_TRUE(Near(PixelAt(shot, 0, 0), 0x636363, 20)); // the frame
        g_object_unref(shot);
        d.EndDialog(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

} // namespace
