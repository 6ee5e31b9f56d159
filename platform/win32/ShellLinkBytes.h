// Little-endian fields and texts of the shell link format, read with every
// bound checked and written in the file's own encodings.
#pragma once

#include "platform/win32/WinTypes.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace win32::detail {

using Bytes = std::vector<BYTE>;
using ByteView = std::span<const BYTE>;

// Reads fields in order from a span; a read that would pass its end fails
// and leaves the reader where it was.
class ByteReader {
public:
    explicit ByteReader(ByteView data) : m_data(data) {}

    std::size_t Position() const { return m_position; }
    std::size_t Remaining() const { return m_data.size() - m_position; }

    bool Read16(WORD& value);
    bool Read32(DWORD& value);
    bool Read64(ULONGLONG& value);
    // The next `count` bytes.
    bool Take(std::size_t count, ByteView& bytes);

private:
    template <typename Integer>
    bool ReadInteger(Integer& value);

    ByteView m_data;
    std::size_t m_position = 0;
};

// Fields at an offset of a span: false when they do not lie inside it.
bool Field16(ByteView data, std::size_t offset, WORD& value);
bool Field32(ByteView data, std::size_t offset, DWORD& value);

// A text ending in its NUL inside `data`, starting at `offset`: 8-bit text
// in the ANSI code page, or UTF-16LE. False when the NUL is missing.
bool AnsiTextAt(ByteView data, std::size_t offset, std::wstring& text);
bool Utf16TextAt(ByteView data, std::size_t offset, std::wstring& text);

// Whole spans as text: UTF-16LE (an odd last byte is ignored; a lone
// surrogate becomes U+FFFD), ANSI code page.
std::wstring FromUtf16(ByteView bytes);
std::wstring FromAnsi(ByteView bytes);
// `text` cut at its first NUL.
std::wstring UpToNul(std::wstring text);

// The number of UTF-16 units that `text` takes.
std::size_t Utf16Length(std::wstring_view text);

void Append16(Bytes& out, WORD value);
void Append32(Bytes& out, DWORD value);
void Append64(Bytes& out, ULONGLONG value);
// Texts without a terminator.
void AppendUtf16(Bytes& out, std::wstring_view text);
void AppendAnsi(Bytes& out, std::wstring_view text);
// Overwrites four bytes at `offset` of `out`, which must hold them.
void Patch32(Bytes& out, std::size_t offset, DWORD value);

} // namespace win32::detail
