// The Windows binary formats of the resources we compile: string blocks,
// DLGTEMPLATEEX, icon groups and VS_VERSIONINFO. All little-endian.
#pragma once

#include "tools/rc/Resource.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace rc {

class ByteWriter {
public:
    void Byte(std::uint8_t value) { m_bytes.push_back(value); }
    void Word(std::uint16_t value);
    void Dword(std::uint32_t value);
    // UTF-16 units and a terminating NUL.
    void Text(const std::u16string& text);
    void Append(const Bytes& more) { m_bytes.insert(m_bytes.end(), more.begin(), more.end()); }
    // Zero bytes up to the next multiple of 4.
    void Align4();
    void PatchWord(std::size_t offset, std::uint16_t value);
    std::size_t Size() const { return m_bytes.size(); }
    Bytes Take() { return std::move(m_bytes); }

private:
    Bytes m_bytes;
};

// String block `block` (ids (block - 1) * 16 to (block - 1) * 16 + 15): 16
// entries of a WORD length and that many UTF-16 units, no terminator; a
// missing id is an empty entry.
Bytes BuildStringBlock(const std::map<std::uint16_t, std::u16string>& strings, std::uint16_t block);

// A window class or a dialog item's text: an ordinal or a text.
struct NameOrOrdinal {
    bool isOrdinal = false;
    std::uint16_t ordinal = 0;
    std::u16string text;
};

struct DialogControl {
    std::uint32_t helpId = 0;
    std::uint32_t exStyle = 0;
    std::uint32_t style = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::uint32_t id = 0;
    NameOrOrdinal windowClass;
    NameOrOrdinal title;
};

struct Dialog {
    std::uint32_t helpId = 0;
    std::uint32_t exStyle = 0;
    std::uint32_t style = 0;
    std::int16_t x = 0, y = 0, cx = 0, cy = 0;
    std::u16string caption;
    // Written when the style holds DS_SETFONT.
    std::uint16_t pointSize = 0;
    std::uint16_t weight = 0;
    std::uint8_t italic = 0;
    std::uint8_t charset = 0;
    std::u16string typeface;
    std::vector<DialogControl> controls;
};

constexpr std::uint32_t kDsSetFont = 0x40;

// DLGTEMPLATEEX and its DLGITEMTEMPLATEEX items, each on a 32-bit boundary.
Bytes BuildDialogEx(const Dialog& dialog);

// One image of an .ico file.
struct IconImage {
    std::uint8_t width = 0;
    std::uint8_t height = 0;
    std::uint8_t colorCount = 0;
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    Bytes bytes;
};

// The images of an .ico file (ICONDIR, ICONDIRENTRY); throws ScriptError
// naming `name` when the file is not a sound icon file.
std::vector<IconImage> ReadIconFile(const Bytes& file, const std::string& name);

// GRPICONDIR with one 14-byte GRPICONDIRENTRY per image; the images are the
// RT_ICON resources firstId, firstId + 1, ...
Bytes BuildIconGroup(const std::vector<IconImage>& images, std::uint16_t firstId);

// A node of a version resource: WORD wLength, WORD wValueLength, WORD wType,
// the key, then the value and the children, each on a 32-bit boundary.
struct VersionNode {
    std::u16string key;
    std::uint16_t type = 1;        // 1 text, 0 binary
    std::uint16_t valueLength = 0; // in WORDs for text, bytes for binary
    Bytes value;
    std::vector<VersionNode> children;
};

Bytes BuildVersionNode(const VersionNode& node);

} // namespace rc
