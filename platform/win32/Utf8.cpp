// The host-name codec: UTF-8 with every invalid byte kept as U+DC80+byte.
#include "platform/win32/Utf8.h"

namespace win32::detail {

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kEscapeBase = 0xDC00; // U+DC80..U+DCFF hold bytes 0x80..0xFF

// Length of the valid UTF-8 sequence at `text`, 0 when it is not one.
// Overlong forms, surrogates and values beyond U+10FFFF are invalid.
std::size_t ValidSequence(std::string_view text, char32_t& value)
{
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        value = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (byte(i) & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    return length;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

// ---------------------------------------------------------------------------
// HostToWide, WideToHost
// ---------------------------------------------------------------------------
std::wstring HostToWide(std::string_view host)
{
    std::wstring wide;
    wide.reserve(host.size());
    while (!host.empty()) {
        char32_t value = 0;
        std::size_t length = ValidSequence(host, value);
        if (length == 0) {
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
        else if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            AppendUtf8(host, kReplacement);
        else
            AppendUtf8(host, c);
    }
    return host;
}

} // namespace win32::detail
