// Little-endian fields and texts of the shell link format.
#include "platform/win32/ShellLinkBytes.h"

#include "platform/win32/CodePages.h"

namespace win32::detail {

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

constexpr wchar_t kReplacement = 0xFFFD;

ULONGLONG LittleEndian(ByteView bytes)
{
    ULONGLONG value = 0;
    for (std::size_t i = bytes.size(); i > 0; --i)
        value = (value << 8) | bytes[i - 1];
    return value;
}

void AppendLittleEndian(Bytes& out, ULONGLONG value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<BYTE>(value >> (8 * i)));
}

} // namespace

// ---------------------------------------------------------------------------
// ByteReader
// ---------------------------------------------------------------------------
bool ByteReader::Take(std::size_t count, ByteView& bytes)
{
    if (count > Remaining())
        return false;
    bytes = m_data.subspan(m_position, count);
    m_position += count;
    return true;
}

template <typename Integer>
bool ByteReader::ReadInteger(Integer& value)
{
    ByteView bytes;
    if (!Take(sizeof(Integer), bytes))
        return false;
    value = static_cast<Integer>(LittleEndian(bytes));
    return true;
}

bool ByteReader::Read16(WORD& value)
{
    return ReadInteger(value);
}

bool ByteReader::Read32(DWORD& value)
{
    return ReadInteger(value);
}

bool ByteReader::Read64(ULONGLONG& value)
{
    return ReadInteger(value);
}

// ---------------------------------------------------------------------------
// Fields and texts at an offset
// ---------------------------------------------------------------------------
bool Field16(ByteView data, std::size_t offset, WORD& value)
{
    if (offset > data.size() || data.size() - offset < 2)
        return false;
    value = static_cast<WORD>(LittleEndian(data.subspan(offset, 2)));
    return true;
}

bool Field32(ByteView data, std::size_t offset, DWORD& value)
{
    if (offset > data.size() || data.size() - offset < 4)
        return false;
    value = static_cast<DWORD>(LittleEndian(data.subspan(offset, 4)));
    return true;
}

bool AnsiTextAt(ByteView data, std::size_t offset, std::wstring& text)
{
    for (std::size_t end = offset; end < data.size(); ++end) {
        if (data[end] == 0) {
            text = FromAnsi(data.subspan(offset, end - offset));
            return true;
        }
    }
    return false;
}

bool Utf16TextAt(ByteView data, std::size_t offset, std::wstring& text)
{
    for (std::size_t end = offset; end < data.size() && data.size() - end >= 2; end += 2) {
        if (data[end] == 0 && data[end + 1] == 0) {
            text = FromUtf16(data.subspan(offset, end - offset));
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Whole texts
// ---------------------------------------------------------------------------
std::wstring FromUtf16(ByteView bytes)
{
    std::wstring text;
    const std::size_t units = bytes.size() / 2;
    for (std::size_t i = 0; i < units; ++i) {
        const DWORD unit = static_cast<DWORD>(LittleEndian(bytes.subspan(2 * i, 2)));
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const DWORD low = static_cast<DWORD>(LittleEndian(bytes.subspan(2 * (i + 1), 2)));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                text += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        const bool surrogate = unit >= 0xD800 && unit <= 0xDFFF;
        text += surrogate ? kReplacement : static_cast<wchar_t>(unit);
    }
    return text;
}

std::wstring FromAnsi(ByteView bytes)
{
    return MultiByteToWide(CP_ACP, std::string_view(reinterpret_cast<LPCSTR>(bytes.data()), bytes.size()));
}

std::wstring UpToNul(std::wstring text)
{
    const std::size_t nul = text.find(L'\0');
    if (nul != std::wstring::npos)
        text.resize(nul);
    return text;
}

std::size_t Utf16Length(std::wstring_view text)
{
    std::size_t units = 0;
    for (wchar_t c : text)
        units += static_cast<DWORD>(c) > 0xFFFF ? 2 : 1;
    return units;
}

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------
void Append16(Bytes& out, WORD value)
{
    AppendLittleEndian(out, value, 2);
}

void Append32(Bytes& out, DWORD value)
{
    AppendLittleEndian(out, value, 4);
}

void Append64(Bytes& out, ULONGLONG value)
{
    AppendLittleEndian(out, value, 8);
}

void AppendUtf16(Bytes& out, std::wstring_view text)
{
    for (wchar_t c : text) {
        DWORD code = static_cast<DWORD>(c);
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            code = kReplacement;
        if (code > 0xFFFF) {
            code -= 0x10000;
            Append16(out, static_cast<WORD>(0xD800 + (code >> 10)));
            Append16(out, static_cast<WORD>(0xDC00 + (code & 0x3FF)));
        } else {
            Append16(out, static_cast<WORD>(code));
        }
    }
}

void AppendAnsi(Bytes& out, std::wstring_view text)
{
    const std::string ansi = WideToMultiByte(CP_ACP, text);
    out.insert(out.end(), ansi.begin(), ansi.end());
}

void Patch32(Bytes& out, std::size_t offset, DWORD value)
{
    for (int i = 0; i < 4; ++i)
        out[offset + static_cast<std::size_t>(i)] = static_cast<BYTE>(value >> (8 * i));
}

} // namespace win32::detail
