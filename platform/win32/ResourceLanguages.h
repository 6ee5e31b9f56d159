// The order in which a lookup without a language tries the languages of a
// resource, the same for the program's resources and for those of PE files.
#pragma once

#include "platform/win32/WinError.h"
#include "platform/win32/WinResource.h"

#include <array>

namespace win32 {

// The user's interface language, its primary language with the neutral
// sublanguage, the neutral language, English (United States), English.
inline std::array<LANGID, 5> ResourceLanguageOrder()
{
    const LANGID ui = GetUserDefaultUILanguage();
    return {
        ui,
        MAKELANGID(PRIMARYLANGID(ui), SUBLANG_NEUTRAL),
        MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
        MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
        MAKELANGID(LANG_ENGLISH, SUBLANG_NEUTRAL),
    };
}

} // namespace win32
