// The Windows wide printf rules.
#include "platform/afx/FormatText.h"

#include "platform/win32/CodePages.h"
#include "platform/win32/win32.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <type_traits>

namespace afx {

namespace {

// One parsed conversion: %[flags][width][.precision][size]type
struct Conversion {
    bool leftAlign = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zeroPad = false;
    int width = -1;
    int precision = -1;
    enum class Size { Default, Char, Short, Long, LongLong, Wide } size = Size::Default;
    wchar_t type = 0;
};

class ArgReader {
public:
    ArgReader(const FormatArg* args, std::size_t count) : m_args(args), m_count(count) {}

    const FormatArg* Next() { return m_index < m_count ? &m_args[m_index++] : nullptr; }

    int NextInt()
    {
        const FormatArg* arg = Next();
        if (!arg)
            return 0;
        if (arg->kind == FormatArg::Kind::Signed || arg->kind == FormatArg::Kind::Unsigned)
            return static_cast<int>(arg->i);
        return 0;
    }

private:
    const FormatArg* m_args;
    std::size_t m_count;
    std::size_t m_index = 0;
};

// The integer bits of an argument, whatever kind it was captured as.
std::uint64_t IntegerBits(const FormatArg& arg)
{
    switch (arg.kind) {
    case FormatArg::Kind::Signed:
    case FormatArg::Kind::Unsigned:
        return arg.u;
    case FormatArg::Kind::Floating:
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(arg.d));
    case FormatArg::Kind::Pointer:
    case FormatArg::Kind::WideText:
    case FormatArg::Kind::NarrowText:
        return reinterpret_cast<std::uintptr_t>(arg.p);
    case FormatArg::Kind::None:
        break;
    }
    return 0;
}

void Pad(std::wstring& out, std::wstring_view body, const Conversion& conversion, bool numeric,
         std::size_t signLength)
{
    std::size_t width = conversion.width > 0 ? static_cast<std::size_t>(conversion.width) : 0;
    if (body.size() >= width) {
        out.append(body);
        return;
    }
    std::size_t fill = width - body.size();
    if (conversion.leftAlign) {
        out.append(body);
        out.append(fill, L' ');
    } else if (conversion.zeroPad && numeric) {
        out.append(body.substr(0, signLength));
        out.append(fill, L'0');
        out.append(body.substr(signLength));
    } else {
        out.append(fill, L' ');
        out.append(body);
    }
}

// The magnitude of `bits` cut to the width of `Signed`, read as signed
// when `isSigned`; `negative` tells the sign.
template <typename Signed>
std::uint64_t Magnitude(std::uint64_t bits, bool isSigned, bool& negative)
{
    const auto value = static_cast<Signed>(bits);
    negative = isSigned && value < 0;
    if (negative)
        return 0 - static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
    return static_cast<std::make_unsigned_t<Signed>>(value);
}

void FormatInteger(std::wstring& out, const Conversion& conversion, const FormatArg* arg)
{
    std::uint64_t bits = arg ? IntegerBits(*arg) : 0;
    bool isSigned = conversion.type == L'd' || conversion.type == L'i';

    // Cut the value to the width the size prefix names: 32 bits by default,
    // as on Windows, whatever the argument's own width.
    bool negative = false;
    std::uint64_t magnitude = 0;
    switch (conversion.size) {
    case Conversion::Size::Char:
        magnitude = Magnitude<std::int8_t>(bits, isSigned, negative);
        break;
    case Conversion::Size::Short:
        magnitude = Magnitude<std::int16_t>(bits, isSigned, negative);
        break;
    case Conversion::Size::LongLong:
        magnitude = Magnitude<std::int64_t>(bits, isSigned, negative);
        break;
    default:
        magnitude = Magnitude<std::int32_t>(bits, isSigned, negative);
        break;
    }

    int base = 10;
    if (conversion.type == L'x' || conversion.type == L'X')
        base = 16;
    else if (conversion.type == L'o')
        base = 8;

    char digits[64];
    auto result = std::to_chars(digits, digits + sizeof digits, magnitude, base);
    std::size_t digitCount = static_cast<std::size_t>(result.ptr - digits);

    std::wstring body;
    if (negative)
        body += L'-';
    else if (isSigned && conversion.plus)
        body += L'+';
    else if (isSigned && conversion.space)
        body += L' ';
    if (conversion.alternate && magnitude != 0) {
        if (base == 16)
            body += conversion.type == L'X' ? L"0X" : L"0x";
        else if (base == 8)
            body += L'0';
    }
    std::size_t prefixLength = body.size();

    if (conversion.precision >= 0) {
        std::size_t precision = static_cast<std::size_t>(conversion.precision);
        if (precision > digitCount)
            body.append(precision - digitCount, L'0');
        if (conversion.precision == 0 && magnitude == 0)
            digitCount = 0; // "%.0d" of 0 prints no digit
    }
    for (std::size_t i = 0; i < digitCount; ++i) {
        wchar_t c = static_cast<wchar_t>(digits[i]);
        if (conversion.type == L'X' && c >= L'a' && c <= L'f')
            c = static_cast<wchar_t>(c - L'a' + L'A');
        body += c;
    }
    Conversion padConversion = conversion;
    if (conversion.precision >= 0)
        padConversion.zeroPad = false; // a precision turns the '0' flag off for integers
    Pad(out, body, padConversion, true, prefixLength);
}

void FormatFloating(std::wstring& out, const Conversion& conversion, const FormatArg* arg)
{
    double value = 0;
    if (arg) {
        if (arg->kind == FormatArg::Kind::Floating)
            value = arg->d;
        else if (arg->kind == FormatArg::Kind::Signed)
            value = static_cast<double>(arg->i);
        else if (arg->kind == FormatArg::Kind::Unsigned)
            value = static_cast<double>(arg->u);
    }
    int precision = conversion.precision >= 0 ? conversion.precision : 6;
    bool upper = conversion.type == L'E' || conversion.type == L'G' || conversion.type == L'F' || conversion.type == L'A';

    std::wstring body;
    if (std::signbit(value) && !std::isnan(value))
        body += L'-';
    else if (conversion.plus)
        body += L'+';
    else if (conversion.space)
        body += L' ';
    std::size_t signLength = body.size();
    double magnitude = std::fabs(value);

    if (std::isnan(magnitude) || std::isinf(magnitude)) {
        body += std::isnan(magnitude) ? (upper ? L"NAN" : L"nan") : (upper ? L"INF" : L"inf");
        Conversion padConversion = conversion;
        padConversion.zeroPad = false;
        Pad(out, body, padConversion, true, signLength);
        return;
    }

    std::chars_format format = std::chars_format::fixed;
    switch (conversion.type) {
    case L'e':
    case L'E':
        format = std::chars_format::scientific;
        break;
    case L'g':
    case L'G':
        format = std::chars_format::general;
        if (precision == 0)
            precision = 1;
        break;
    case L'a':
    case L'A':
        format = std::chars_format::hex;
        break;
    default:
        break;
    }
    char digits[400];
    std::to_chars_result result{};
    if (format == std::chars_format::hex && conversion.precision < 0)
        result = std::to_chars(digits, digits + sizeof digits, magnitude, format);
    else
        result = std::to_chars(digits, digits + sizeof digits, magnitude, format, precision);
    if (result.ec != std::errc()) {
        body += L'?';
    } else {
        if (format == std::chars_format::hex)
            body += upper ? L"0X" : L"0x";
        for (const char* p = digits; p != result.ptr; ++p) {
            wchar_t c = static_cast<wchar_t>(*p);
            if (upper && c >= L'a' && c <= L'z')
                c = static_cast<wchar_t>(c - L'a' + L'A');
            body += c;
        }
        if (conversion.alternate && precision == 0 && format == std::chars_format::fixed)
            body += L'.';
    }
    Pad(out, body, conversion, true, signLength);
}

// Text arguments are printed by the type they were passed as: a wide text
// for %S, or an 8-bit one for %s, is converted rather than misread.
void FormatString(std::wstring& out, const Conversion& conversion, const FormatArg* arg)
{
    std::wstring body;
    if (arg && arg->kind == FormatArg::Kind::WideText && arg->ws) {
        body = arg->ws;
    } else if (arg && arg->kind == FormatArg::Kind::NarrowText && arg->ns) {
        body = win32::detail::MultiByteToWide(CP_THREAD_ACP, arg->ns);
    } else {
        body = L"(null)"; // null, or not a text: never read through it
    }
    if (conversion.precision >= 0 && body.size() > static_cast<std::size_t>(conversion.precision))
        body.resize(static_cast<std::size_t>(conversion.precision));
    Conversion padConversion = conversion;
    padConversion.zeroPad = false;
    Pad(out, body, padConversion, false, 0);
}

void FormatChar(std::wstring& out, const Conversion& conversion, const FormatArg* arg, bool wide)
{
    std::uint64_t bits = arg ? IntegerBits(*arg) : 0;
    wchar_t c = 0;
    if (wide) {
        c = static_cast<wchar_t>(static_cast<std::uint32_t>(bits));
    } else {
        char narrow = static_cast<char>(bits);
        MultiByteToWideChar(CP_THREAD_ACP, 0, &narrow, 1, &c, 1);
    }
    Conversion padConversion = conversion;
    padConversion.zeroPad = false;
    Pad(out, std::wstring_view(&c, 1), padConversion, false, 0);
}

// Parses the conversion at `p` (just after '%'); returns the position after
// it, or null when the format ends inside it.
const wchar_t* ParseConversion(const wchar_t* p, Conversion& conversion, ArgReader& reader)
{
    for (;; ++p) {
        if (*p == L'-')
            conversion.leftAlign = true;
        else if (*p == L'+')
            conversion.plus = true;
        else if (*p == L' ')
            conversion.space = true;
        else if (*p == L'#')
            conversion.alternate = true;
        else if (*p == L'0')
            conversion.zeroPad = true;
        else
            break;
    }
    if (*p == L'*') {
        int width = reader.NextInt();
        if (width < 0) {
            conversion.leftAlign = true;
            width = -width;
        }
        conversion.width = width;
        ++p;
    } else if (*p >= L'0' && *p <= L'9') {
        conversion.width = 0;
        while (*p >= L'0' && *p <= L'9')
            conversion.width = conversion.width * 10 + (*p++ - L'0');
    }
    if (*p == L'.') {
        ++p;
        conversion.precision = 0;
        if (*p == L'*') {
            int precision = reader.NextInt();
            conversion.precision = precision < 0 ? -1 : precision;
            ++p;
        } else {
            while (*p >= L'0' && *p <= L'9')
                conversion.precision = conversion.precision * 10 + (*p++ - L'0');
        }
    }
    // Size prefixes, with the Microsoft ones (I, I32, I64, w).
    if (p[0] == L'h' && p[1] == L'h') {
        conversion.size = Conversion::Size::Char;
        p += 2;
    } else if (p[0] == L'h') {
        conversion.size = Conversion::Size::Short;
        ++p;
    } else if (p[0] == L'l' && p[1] == L'l') {
        conversion.size = Conversion::Size::LongLong;
        p += 2;
    } else if (p[0] == L'l') {
        conversion.size = Conversion::Size::Long;
        ++p;
    } else if (p[0] == L'w') {
        conversion.size = Conversion::Size::Wide;
        ++p;
    } else if (p[0] == L'I' && p[1] == L'6' && p[2] == L'4') {
        conversion.size = Conversion::Size::LongLong;
        p += 3;
    } else if (p[0] == L'I' && p[1] == L'3' && p[2] == L'2') {
        conversion.size = Conversion::Size::Default;
        p += 3;
    } else if (p[0] == L'I' || p[0] == L'j' || p[0] == L'z' || p[0] == L't') {
        conversion.size = Conversion::Size::LongLong; // pointer-sized on this platform
        ++p;
    } else if (p[0] == L'L') {
        ++p;
    }
    if (*p == 0)
        return nullptr;
    conversion.type = *p;
    return p + 1;
}

} // namespace

std::wstring FormatText(const wchar_t* format, const FormatArg* args, std::size_t count)
{
    std::wstring out;
    if (!format)
        return out;
    ArgReader reader(args, count);
    const wchar_t* p = format;
    while (*p) {
        if (*p != L'%') {
            const wchar_t* run = p;
            while (*p && *p != L'%')
                ++p;
            out.append(run, static_cast<std::size_t>(p - run));
            continue;
        }
        if (p[1] == L'%') {
            out += L'%';
            p += 2;
            continue;
        }
        Conversion conversion;
        const wchar_t* next = ParseConversion(p + 1, conversion, reader);
        if (!next)
            break;
        p = next;
        if (conversion.type == L'n') {
            reader.Next(); // never writes through an argument
            continue;
        }
        bool known = std::wcschr(L"diuxXofFeEgGaAsScCp", conversion.type) != nullptr;
        if (!known) {
            out += L'%'; // unknown conversion: printed as it stands
            out += conversion.type;
            continue;
        }
        const FormatArg* arg = reader.Next();
        if (!arg)
            continue; // no argument left: prints nothing
        switch (conversion.type) {
        case L'd':
        case L'i':
        case L'u':
        case L'x':
        case L'X':
        case L'o':
            FormatInteger(out, conversion, arg);
            break;
        case L'f':
        case L'F':
        case L'e':
        case L'E':
        case L'g':
        case L'G':
        case L'a':
        case L'A':
            FormatFloating(out, conversion, arg);
            break;
        case L's':
        case L'S':
            FormatString(out, conversion, arg);
            break;
        case L'c':
            FormatChar(out, conversion, arg, conversion.size != Conversion::Size::Short);
            break;
        case L'C':
            FormatChar(out, conversion, arg, conversion.size == Conversion::Size::Long || conversion.size == Conversion::Size::Wide);
            break;
        case L'p': {
            Conversion pointerConversion = conversion;
            pointerConversion.type = L'X';
            pointerConversion.size = Conversion::Size::LongLong;
            pointerConversion.precision = 16;
            FormatInteger(out, pointerConversion, arg);
            break;
        }
        default:
            break;
        }
    }
    return out;
}

} // namespace afx
