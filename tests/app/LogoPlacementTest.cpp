// The logo: the largest image that fits the area, centred in it, and the
// dialog's own area above the status line.
#include "app/LogoPlacement.h"
#include "res/resource.h"
#include "tests/app/DialogFixture.h"

#include <gtest/gtest.h>

namespace {

TEST(LogoPlacementTest, LargestImageThatFits)
{
    struct Case {
        int width;
        int height;
        UINT image;
    };
    const Case cases[] = {
        {700, 150, IDB_LOGO_700},
        {699, 150, IDB_LOGO_600},  // one pixel narrower
        {700, 143, IDB_LOGO_600},  // one pixel lower
        {700, 144, IDB_LOGO_700},  // exactly the image
        {399, 300, IDB_LOGO_400},  // nothing fits: the smallest
        {0, 0, IDB_LOGO_400},
        {1499, 5000, IDB_LOGO_1000},
        {2000, 412, IDB_LOGO_2000},
        {9000, 9000, IDB_LOGO_2000},
        {5000, 200, IDB_LOGO_900}, // the height decides
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        EXPECT_EQ(ChooseLogoImage(c.width, c.height), c.image);
    }
}

TEST(LogoPlacementTest, CentredAndNeverBeforeTheArea)
{
    struct Case {
        CRect area;
        int width;
        int height;
        CPoint at;
    };
    const Case cases[] = {
        {CRect(22, 22, 722, 172), 700, 144, CPoint(22, 25)},   // 700 x 150
        {CRect(22, 22, 481, 172), 400, 82, CPoint(51, 56)},    // halves round down
        {CRect(10, 20, 310, 150), 400, 82, CPoint(10, 44)},    // too narrow: left edge
        {CRect(10, 20, 310, 60), 400, 82, CPoint(10, 20)},     // too low as well
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.area.Width() << " x " << c.area.Height());
        CPoint at = PlaceLogo(c.area, c.width, c.height);
        EXPECT_EQ(at.x, c.at.x);
        EXPECT_EQ(at.y, c.at.y);
    }
}

class DialogLogoTest : public velk::test::DialogFixture {};

TEST_F(DialogLogoTest, LogoIsDrawnAboveTheStatusLine)
{
    Open();
    // The area: the client rectangle above the status line, less the status
    // line's left margin on every side.
    CRect client;
    m_dialog->GetClientRect(&client);
    CRect status;
    m_dialog->GetDlgItem(IDC_STATUS)->GetWindowRect(&status);
    m_dialog->ScreenToClient(&status);
    CRect area(status.left, status.left, client.right - status.left, status.top - status.left);
    ASSERT_GT(area.Width(), 0);
    ASSERT_GT(area.Height(), 0);
    const UINT image = ChooseLogoImage(area.Width(), area.Height());

    CPngImage png;
    ASSERT_TRUE(png.Load(image));
    BITMAP bitmap{};
    ASSERT_TRUE(png.GetBitmap(&bitmap));
    CPoint expected = PlaceLogo(area, bitmap.bmWidth, bitmap.bmHeight);

    // The dialog holds that image, to be drawn there.
    int width = 0;
    int height = 0;
    ASSERT_TRUE(ImageList_GetIconSize(m_dialog->GetLogo().GetSafeHandle(), &width, &height));
    EXPECT_EQ(width, bitmap.bmWidth);
    EXPECT_EQ(height, bitmap.bmHeight);
    EXPECT_EQ(m_dialog->GetLogo().GetImageCount(), 1);
    EXPECT_EQ(m_dialog->GetLogoPosition().x, expected.x);
    EXPECT_EQ(m_dialog->GetLogoPosition().y, expected.y);
}

} // namespace
