// Conversions between wide text and the code pages UTF-8 and Windows-1252,
// and the same for whole texts.
#include "platform/win32/WinString.h"

#include "platform/win32/CodePages.h"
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

enum class CodePage { Utf8, Windows1252, Unsupported };

CodePage Resolve(UINT codePage)
{
    switch (codePage) {
    case CP_ACP:
    case CP_OEMCP:
    case CP_THREAD_ACP:
    case 1252:
        return CodePage::Windows1252;
    case CP_UTF8:
        return CodePage::Utf8;
    default:
        return CodePage::Unsupported;
    }
}

// Bytes 0x80-0x9F of Windows-1252. The five bytes it leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same value, as
// Windows maps them; every other byte is its own code point.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

char32_t Decode1252(unsigned char byte)
{
    return byte >= 0x80 && byte <= 0x9F ? kCp1252High[byte - 0x80] : byte;
}

// The 1252 byte of `c`; false when 1252 has none (no best-fit mapping).
bool Encode1252(char32_t c, char& byte)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
        byte = static_cast<char>(c);
        return true;
    }
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == c) {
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
// MultiByteToWideChar
// ---------------------------------------------------------------------------
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int cbMultiByte,
                        LPWSTR wideChar, int cchWideChar)
{
    const CodePage page = Resolve(codePage);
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

    if (page == CodePage::Windows1252) {
        for (std::size_t i = 0; i < length; ++i) {
            const auto c = static_cast<wchar_t>(Decode1252(text[i]));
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
    const CodePage page = Resolve(codePage);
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
        if (!Encode1252(static_cast<char32_t>(wideChar[i]), byte)) {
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
