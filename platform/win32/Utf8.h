// UTF-8, the one codec of the layer: one character at a time, for the code
// page conversions (CP_UTF8), and the host-name form of wide text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace win32::detail {

// U+FFFD, which stands for what UTF-8 cannot carry or what is not UTF-8.
inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the character at the start of `text` (not empty) and returns the
// bytes it takes. An ill-formed sequence gives `valid` false and the length
// of its maximal subpart (the lead byte and the continuation bytes that
// could still have completed it), which stands for one U+FFFD:
// "\xE2\x82" + "A" -> 2 bytes invalid, then 'A'; "\xED\xA0\x80" (a
// surrogate) -> 1 byte invalid, three times. Overlong forms, surrogates and
// values beyond U+10FFFF are ill-formed.
std::size_t DecodeUtf8(std::string_view text, char32_t& c, bool& valid);

// The UTF-8 of `c` in `out`; returns its length (1 to 4). Surrogates and
// values beyond U+10FFFF are written as U+FFFD.
int EncodeUtf8(char32_t c, char out[4]);

inline void AppendUtf8(std::string& out, char32_t c)
{
    char bytes[4];
    out.append(bytes, static_cast<std::size_t>(EncodeUtf8(c, bytes)));
}

// Host names are UTF-8 bytes; the layer's text is wide (one code point per
// wchar_t). These convert between the two without loss: a byte that is not
// part of valid UTF-8 becomes U+DC80..U+DCFF and turns back into the same
// byte, so every host name survives a round trip through a listing.
std::wstring HostToWide(std::string_view host);
// Code points that UTF-8 cannot carry (other surrogates, beyond U+10FFFF)
// become U+FFFD.
std::string WideToHost(std::wstring_view wide);

} // namespace win32::detail
