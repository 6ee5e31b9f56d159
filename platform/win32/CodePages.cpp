// Conversions between wide text and the code pages UTF-8, Windows-1252 and
// the OEM code pages 437 and 850, and the same for whole texts; the ANSI and
// OEM code pages of this machine.
#include "platform/win32/WinString.h"

#include "platform/win32/CodePages.h"
#include "platform/win32/UserLocale.h"
#include "platform/win32/Utf8.h"
#include "platform/win32/WinError.h"

#include <climits>
#include <cstring>
#include <cwchar>

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

using win32::detail::DecodeUtf8;
using win32::detail::EncodeUtf8;
using win32::detail::kReplacementCharacter;

// The single-byte code pages: bytes 0x00-0x7F are ASCII in each; a table
// gives bytes 0x80-0xFF. Windows-1252 leaves five bytes undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) and maps them to the C1 control of that value, as
// Windows does. 437 and 850 are the console's OEM code pages (the published
// mappings of their graphic characters).
constexpr char16_t k1252High[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, // A0-A7
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, // A8-AF
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, // B0-B7
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, // B8-BF
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, // C0-C7
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, // C8-CF
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, // D0-D7
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF, // D8-DF
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7, // E0-E7
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, // E8-EF
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7, // F0-F7
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF, // F8-FF
};
constexpr char16_t k437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80-87
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 88-8F
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90-97
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, // 98-9F
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0-A7
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A8-AF
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0-B7
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // B8-BF
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0-C7
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // C8-CF
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0-D7
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // D8-DF
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // E0-E7
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, // E8-EF
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // F0-F7
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, // F8-FF
};
constexpr char16_t k850High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80-87
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 88-8F
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90-97
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, // 98-9F
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0-A7
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A8-AF
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, // B0-B7
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, // B8-BF
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, // C0-C7
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, // C8-CF
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, // D0-D7
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, // D8-DF
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, // E0-E7
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, // E8-EF
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8, // F0-F7
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0, // F8-FF
};

enum class CodePage { Utf8, SingleByte, Unsupported };

// What `codePage` is, and the table of a single-byte one.
CodePage Resolve(UINT codePage, const char16_t*& high)
{
    if (codePage == CP_ACP || codePage == CP_THREAD_ACP)
        codePage = GetACP();
    else if (codePage == CP_OEMCP)
        codePage = GetOEMCP();
    switch (codePage) {
    case 1252:
        high = k1252High;
        return CodePage::SingleByte;
    case 437:
        high = k437High;
        return CodePage::SingleByte;
    case 850:
        high = k850High;
        return CodePage::SingleByte;
    case CP_UTF8:
        return CodePage::Utf8;
    default:
        return CodePage::Unsupported;
    }
}

char32_t DecodeByte(const char16_t* high, unsigned char byte)
{
    return byte < 0x80 ? byte : high[byte - 0x80];
}

// The byte of `c` in the table's code page; false when it has none (no
// best-fit mapping).
bool EncodeByte(const char16_t* high, char32_t c, char& byte)
{
    if (c < 0x80) {
        byte = static_cast<char>(c);
        return true;
    }
    for (int i = 0; i < 128; ++i) {
        if (high[i] == c) {
            byte = static_cast<char>(0x80 + i);
            return true;
        }
    }
    return false;
}

// The output side of a conversion, with the Win32 buffer protocol:
// capacity 0 only counts; otherwise whole characters are written while they
// fit, and once one does not, nothing more is written.
template <typename Unit>
class Output {
public:
    Output(Unit* buffer, int capacity) : m_buffer(buffer), m_capacity(capacity) {}

    void Put(const Unit* units, int count)
    {
        if (m_capacity > 0 && !m_full) {
            if (m_needed + count <= m_capacity)
                std::memcpy(m_buffer + m_needed, units, count * sizeof(Unit));
            else
                m_full = true;
        }
        m_needed += count;
    }

    // The result of the call: the units needed (capacity 0) or written, or 0
    // with ERROR_INSUFFICIENT_BUFFER.
    int Finish() const
    {
        if (m_full || m_needed > INT_MAX) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        return static_cast<int>(m_needed);
    }

private:
    Unit* m_buffer;
    long long m_capacity;
    long long m_needed = 0;
    bool m_full = false;
};

int Fail(DWORD code)
{
    SetLastError(code);
    return 0;
}

std::optional<std::wstring> ToWide(UINT codePage, DWORD flags, std::string_view bytes)
{
    if (bytes.empty())
        return std::wstring();
    if (bytes.size() > INT_MAX)
        return std::nullopt;
    const int length = static_cast<int>(bytes.size());
    const int size = MultiByteToWideChar(codePage, flags, bytes.data(), length, nullptr, 0);
    if (size <= 0)
        return std::nullopt;
    std::wstring text(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(codePage, flags, bytes.data(), length, text.data(), size);
    return text;
}

} // namespace

// ---------------------------------------------------------------------------
// GetACP, GetOEMCP
// ---------------------------------------------------------------------------
UINT GetACP()
{
    return 1252;
}

UINT GetOEMCP()
{
    return win32::detail::LocaleIsWesternEuropean("LC_CTYPE") ? 850 : 437;
}

// ---------------------------------------------------------------------------
// MultiByteToWideChar
// ---------------------------------------------------------------------------
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int cbMultiByte,
                        LPWSTR wideChar, int cchWideChar)
{
    const char16_t* high = nullptr;
    const CodePage page = Resolve(codePage, high);
    if (page == CodePage::Unsupported || !multiByte || cbMultiByte == 0 || cbMultiByte < -1 ||
        cchWideChar < 0 || (cchWideChar > 0 && !wideChar))
        return Fail(ERROR_INVALID_PARAMETER);
    if ((flags & ~MB_ERR_INVALID_CHARS) != 0)
        return Fail(ERROR_INVALID_FLAGS);

    // -1: up to the NUL, which is converted too.
    const std::size_t length =
        cbMultiByte == -1 ? std::strlen(multiByte) + 1 : static_cast<std::size_t>(cbMultiByte);
    const auto* text = reinterpret_cast<const unsigned char*>(multiByte);
    Output<wchar_t> out(wideChar, cchWideChar);

    if (page == CodePage::SingleByte) {
        for (std::size_t i = 0; i < length; ++i) {
            const auto c = static_cast<wchar_t>(DecodeByte(high, text[i]));
            out.Put(&c, 1);
        }
        return out.Finish();
    }

    const bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
    for (std::string_view rest(multiByte, length); !rest.empty();) {
        char32_t c = 0;
        bool valid = true;
        rest.remove_prefix(DecodeUtf8(rest, c, valid));
        if (!valid) {
            if (strict)
                return Fail(ERROR_NO_UNICODE_TRANSLATION);
            c = kReplacementCharacter;
        }
        const auto wide = static_cast<wchar_t>(c);
        out.Put(&wide, 1);
    }
    return out.Finish();
}

// ---------------------------------------------------------------------------
// WideCharToMultiByte
// ---------------------------------------------------------------------------
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wideChar, int cchWideChar,
                        LPSTR multiByte, int cbMultiByte, LPCSTR defaultChar,
                        BOOL* usedDefaultChar)
{
    const char16_t* high = nullptr;
    const CodePage page = Resolve(codePage, high);
    if (page == CodePage::Unsupported || !wideChar || cchWideChar == 0 || cchWideChar < -1 ||
        cbMultiByte < 0 || (cbMultiByte > 0 && !multiByte))
        return Fail(ERROR_INVALID_PARAMETER);
    if (page == CodePage::Utf8) {
        if (flags != 0)
            return Fail(ERROR_INVALID_FLAGS);
        if (defaultChar || usedDefaultChar)
            return Fail(ERROR_INVALID_PARAMETER);
    } else if ((flags & ~WC_NO_BEST_FIT_CHARS) != 0) {
        return Fail(ERROR_INVALID_FLAGS);
    }
    if (usedDefaultChar)
        *usedDefaultChar = FALSE;

    // -1: up to the NUL, which is converted too.
    const std::size_t length =
        cchWideChar == -1 ? std::wcslen(wideChar) + 1 : static_cast<std::size_t>(cchWideChar);
    Output<char> out(multiByte, cbMultiByte);

    if (page == CodePage::Utf8) {
        for (std::size_t i = 0; i < length; ++i) {
            char bytes[4];
            out.Put(bytes, EncodeUtf8(static_cast<char32_t>(wideChar[i]), bytes));
        }
        return out.Finish();
    }

    const char fallback = defaultChar ? defaultChar[0] : '?';
    for (std::size_t i = 0; i < length; ++i) {
        char byte = 0;
        if (!EncodeByte(high, static_cast<char32_t>(wideChar[i]), byte)) {
            byte = fallback; // U+0080 -> '?', as no best fit is applied
            if (usedDefaultChar)
                *usedDefaultChar = TRUE;
        }
        out.Put(&byte, 1);
    }
    return out.Finish();
}

// ---------------------------------------------------------------------------
// MultiByteToWide, WideToMultiByte, StrictMultiByteToWide
// ---------------------------------------------------------------------------
namespace win32::detail {

std::wstring MultiByteToWide(UINT codePage, std::string_view bytes)
{
    return ToWide(codePage, 0, bytes).value_or(std::wstring());
}

std::string WideToMultiByte(UINT codePage, std::wstring_view text)
{
    if (text.empty() || text.size() > INT_MAX)
        return std::string();
    const int length = static_cast<int>(text.size());
    const int size = WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return std::string();
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codePage, 0, text.data(), length, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

std::optional<std::wstring> StrictMultiByteToWide(UINT codePage, std::string_view bytes)
{
    return ToWide(codePage, MB_ERR_INVALID_CHARS, bytes);
}

} // namespace win32::detail
