// The choice of the dialog's logo image and its place in the logo area.
#include "app/LogoPlacement.h"

#include "res/resource.h"

#include <algorithm>

namespace {

struct LogoSize {
    int width;
    int height;
    UINT imageId;
};

// Each image has exactly the size of its row.
constexpr LogoSize kLogoSizes[] = {
    {400, 82, IDB_LOGO_400},   {500, 103, IDB_LOGO_500},   {600, 124, IDB_LOGO_600},
    {700, 144, IDB_LOGO_700},  {800, 165, IDB_LOGO_800},   {900, 186, IDB_LOGO_900},
    {1000, 206, IDB_LOGO_1000}, {1500, 309, IDB_LOGO_1500}, {2000, 412, IDB_LOGO_2000},
};

} // namespace

UINT ChooseLogoImage(int areaWidth, int areaHeight)
{
    // The first row that does not fit ends the scan; the row before it wins.
    UINT chosen = kLogoSizes[0].imageId;
    for (const LogoSize& size : kLogoSizes) {
        if (size.width > areaWidth || size.height > areaHeight)
            break;
        chosen = size.imageId;
    }
    return chosen;
}

CPoint PlaceLogo(const CRect& area, int bitmapWidth, int bitmapHeight)
{
    return CPoint(area.left + std::max(0, area.Width() - bitmapWidth) / 2,
                  area.top + std::max(0, area.Height() - bitmapHeight) / 2);
}
