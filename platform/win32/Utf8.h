// Host names are UTF-8 bytes; the layer's text is wide (one code point per
// wchar_t). This codec converts between the two without loss: a byte that
// is not part of valid UTF-8 becomes U+DC80..U+DCFF and turns back into the
// same byte, so every host name survives a round trip through a listing.
#pragma once

#include <string>
#include <string_view>

namespace win32::detail {

std::wstring HostToWide(std::string_view host);
// Code points that UTF-8 cannot carry (other surrogates, beyond U+10FFFF)
// become U+FFFD.
std::string WideToHost(std::wstring_view wide);

} // namespace win32::detail
