// A point in time to the second.
#include "platform/afx/CTime.h"

namespace {
// 100-nanosecond intervals between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kEpochDifference = 116444736000000000LL;
} // namespace

CTime::CTime(const FILETIME& fileTime)
{
    std::int64_t ticks = (static_cast<std::int64_t>(fileTime.dwHighDateTime) << 32) |
                         fileTime.dwLowDateTime;
    m_time = (ticks - kEpochDifference) / 10000000LL;
}

CTime CTime::GetCurrentTime()
{
    return CTime(_time64(nullptr));
}
