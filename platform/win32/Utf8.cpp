// UTF-8 one character at a time, and the host-name codec built on it (every
// invalid byte kept as U+DC80+byte).
#include "platform/win32/Utf8.h"

namespace win32::detail {

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

constexpr char32_t kEscapeBase = 0xDC00; // U+DC80..U+DCFF hold bytes 0x80..0xFF

} // namespace

// ---------------------------------------------------------------------------
// DecodeUtf8, EncodeUtf8
// ---------------------------------------------------------------------------
std::size_t DecodeUtf8(std::string_view text, char32_t& c, bool& valid)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    valid = true;
    if (lead < 0x80) {
        c = lead;
        return 1;
    }
    std::size_t trail = 0;
    unsigned char low = 0x80; // range of the first continuation byte
    unsigned char high = 0xBF;
    char32_t value = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trail = 1, value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trail = 2, value = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0; // no overlong form
        if (lead == 0xED)
            high = 0x9F; // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trail = 3, value = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90; // no overlong form
        if (lead == 0xF4)
            high = 0x8F; // nothing beyond U+10FFFF
    } else {
        valid = false; // a continuation byte, C0, C1 or F5-FF
        return 1;
    }
    for (std::size_t i = 1; i <= trail; ++i) {
        if (i >= text.size() || byte(i) < low || byte(i) > high) {
            valid = false;
            return i;
        }
        value = (value << 6) | (byte(i) & 0x3F);
        low = 0x80, high = 0xBF;
    }
    c = value;
    return trail + 1;
}

int EncodeUtf8(char32_t c, char out[4])
{
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = kReplacementCharacter;
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

// ---------------------------------------------------------------------------
// HostToWide, WideToHost
// ---------------------------------------------------------------------------
std::wstring HostToWide(std::string_view host)
{
    std::wstring wide;
    wide.reserve(host.size());
    while (!host.empty()) {
        char32_t value = 0;
        bool valid = true;
        std::size_t length = DecodeUtf8(host, value, valid);
        if (!valid) {
            // "\xE9" (Latin-1 e-acute) -> U+DCE9
            value = kEscapeBase + static_cast<unsigned char>(host[0]);
            length = 1;
        }
        wide += static_cast<wchar_t>(value);
        host.remove_prefix(length);
    }
    return wide;
}

std::string WideToHost(std::wstring_view wide)
{
    std::string host;
    host.reserve(wide.size());
    for (wchar_t w : wide) {
        auto c = static_cast<char32_t>(w);
        if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF)
            host += static_cast<char>(c - kEscapeBase);
        else
            AppendUtf8(host, c);
    }
    return host;
}

} // namespace win32::detail
