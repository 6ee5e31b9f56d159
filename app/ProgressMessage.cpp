// The parameters of WM_UPDATE_PROGRESS.
#include "app/ProgressMessage.h"

#include <algorithm>
#include <limits>

namespace {

constexpr int kShiftBits = 6;
constexpr std::int64_t kShiftMask = (1 << kShiftBits) - 1;
// A scaled total stays below this, so that it fits lParam with its shift.
constexpr std::int64_t kScaledTotalLimit = std::int64_t{1} << (31 - kShiftBits);

bool FitsInt32(std::int64_t value)
{
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

} // namespace

ProgressParameters PackProgress(std::int64_t done, std::int64_t total)
{
    if (FitsInt32(done) && FitsInt32(total) && total >= -1) {
        // As 32-bit values: (-1, -1) goes as all ones.
        return {static_cast<WPARAM>(static_cast<std::int32_t>(done)),
                static_cast<LPARAM>(static_cast<std::int32_t>(total))};
    }
    done = std::max<std::int64_t>(done, 0);
    total = std::max<std::int64_t>(total, 0);
    int shift = 1;
    while ((total >> shift) >= kScaledTotalLimit ||
           (done >> shift) > std::numeric_limits<std::uint32_t>::max())
        ++shift;
    const std::int64_t packed = ((total >> shift) << kShiftBits) | shift;
    return {static_cast<WPARAM>(static_cast<std::uint32_t>(done >> shift)),
            static_cast<LPARAM>(static_cast<std::int32_t>(-1 - packed))};
}

void UnpackProgress(WPARAM wParam, LPARAM lParam, std::int64_t& done, std::int64_t& total)
{
    const auto low = static_cast<std::int32_t>(lParam);
    if (low >= -1) {
        done = static_cast<std::int32_t>(wParam);
        total = low;
        return;
    }
    const std::int64_t packed = -1 - static_cast<std::int64_t>(low);
    const int shift = static_cast<int>(packed & kShiftMask);
    done = static_cast<std::int64_t>(static_cast<std::uint32_t>(wParam)) << shift;
    total = (packed >> kShiftBits) << shift;
}
