// Splitting a text at a separator.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace win32::detail {

// The pieces of `text` between the `separator`s, empty ones left out:
//     "a;;b;" => {"a", "b"}
inline std::vector<std::wstring> SplitNonEmpty(std::wstring_view text, wchar_t separator)
{
    std::vector<std::wstring> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(separator, start);
        if (end == std::wstring_view::npos)
            end = text.size();
        if (end > start)
            pieces.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

} // namespace win32::detail
