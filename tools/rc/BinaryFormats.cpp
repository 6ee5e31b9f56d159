// The Windows binary formats of the resources we compile.
#include "tools/rc/BinaryFormats.h"

namespace rc {

void ByteWriter::Word(std::uint16_t value)
{
    m_bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    m_bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void ByteWriter::Dword(std::uint32_t value)
{
    Word(static_cast<std::uint16_t>(value & 0xFFFF));
    Word(static_cast<std::uint16_t>(value >> 16));
}

void ByteWriter::Text(const std::u16string& text)
{
    for (char16_t unit : text)
        Word(static_cast<std::uint16_t>(unit));
    Word(0);
}

void ByteWriter::Align4()
{
    while (m_bytes.size() % 4 != 0)
        m_bytes.push_back(0);
}

void ByteWriter::PatchWord(std::size_t offset, std::uint16_t value)
{
    m_bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
    m_bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

Bytes BuildStringBlock(const std::map<std::uint16_t, std::u16string>& strings, std::uint16_t block)
{
    ByteWriter out;
    const unsigned first = (block - 1u) * 16u;
    for (unsigned id = first; id < first + 16; ++id) {
        auto found = strings.find(static_cast<std::uint16_t>(id));
        if (found == strings.end()) {
            out.Word(0);
            continue;
        }
        out.Word(static_cast<std::uint16_t>(found->second.size()));
        for (char16_t unit : found->second)
            out.Word(static_cast<std::uint16_t>(unit));
    }
    return out.Take();
}

namespace {

void WriteNameOrOrdinal(ByteWriter& out, const NameOrOrdinal& value)
{
    if (value.isOrdinal) {
        out.Word(0xFFFF);
        out.Word(value.ordinal);
    } else {
        out.Text(value.text);
    }
}

std::uint16_t ReadWord(const Bytes& bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

std::uint32_t ReadDword(const Bytes& bytes, std::size_t offset)
{
    return ReadWord(bytes, offset) | (static_cast<std::uint32_t>(ReadWord(bytes, offset + 2)) << 16);
}

} // namespace

Bytes BuildDialogEx(const Dialog& dialog)
{
    ByteWriter out;
    out.Word(1);      // dlgVer
    out.Word(0xFFFF); // signature: the extended template
    out.Dword(dialog.helpId);
    out.Dword(dialog.exStyle);
    out.Dword(dialog.style);
    out.Word(static_cast<std::uint16_t>(dialog.controls.size()));
    out.Word(static_cast<std::uint16_t>(dialog.x));
    out.Word(static_cast<std::uint16_t>(dialog.y));
    out.Word(static_cast<std::uint16_t>(dialog.cx));
    out.Word(static_cast<std::uint16_t>(dialog.cy));
    out.Word(0); // no menu
    out.Word(0); // the default dialog class
    out.Text(dialog.caption);
    if (dialog.style & kDsSetFont) {
        out.Word(dialog.pointSize);
        out.Word(dialog.weight);
        out.Byte(dialog.italic);
        out.Byte(dialog.charset);
        out.Text(dialog.typeface);
    }
    for (const DialogControl& control : dialog.controls) {
        out.Align4();
        out.Dword(control.helpId);
        out.Dword(control.exStyle);
        out.Dword(control.style);
        out.Word(static_cast<std::uint16_t>(control.x));
        out.Word(static_cast<std::uint16_t>(control.y));
        out.Word(static_cast<std::uint16_t>(control.cx));
        out.Word(static_cast<std::uint16_t>(control.cy));
        out.Dword(control.id);
        WriteNameOrOrdinal(out, control.windowClass);
        WriteNameOrOrdinal(out, control.title);
        out.Word(0); // no creation data
    }
    return out.Take();
}

std::vector<IconImage> ReadIconFile(const Bytes& file, const std::string& name)
{
    if (file.size() < 6 || ReadWord(file, 0) != 0 || ReadWord(file, 2) != 1)
        throw ScriptError(name + ": not an icon file");
    const std::size_t count = ReadWord(file, 4);
    if (count == 0 || file.size() < 6 + 16 * count)
        throw ScriptError(name + ": icon directory cut short");
    std::vector<IconImage> images;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 16 * i;
        IconImage image;
        image.width = file[entry];
        image.height = file[entry + 1];
        image.colorCount = file[entry + 2];
        image.planes = ReadWord(file, entry + 4);
        image.bitCount = ReadWord(file, entry + 6);
        const std::uint32_t size = ReadDword(file, entry + 8);
        const std::uint32_t offset = ReadDword(file, entry + 12);
        if (offset > file.size() || size > file.size() - offset || size < 16)
            throw ScriptError(name + ": icon image outside the file");
        image.bytes.assign(file.begin() + offset, file.begin() + offset + size);
        // Planes and bit count left 0 in the directory come from the
        // image's BITMAPINFOHEADER.
        if ((image.planes == 0 || image.bitCount == 0) && ReadDword(image.bytes, 0) == 40) {
            image.planes = ReadWord(image.bytes, 12);
            image.bitCount = ReadWord(image.bytes, 14);
        }
        images.push_back(std::move(image));
    }
    return images;
}

Bytes BuildIconGroup(const std::vector<IconImage>& images, std::uint16_t firstId)
{
    ByteWriter out;
    out.Word(0); // reserved
    out.Word(1); // icons
    out.Word(static_cast<std::uint16_t>(images.size()));
    std::uint16_t id = firstId;
    for (const IconImage& image : images) {
        out.Byte(image.width);
        out.Byte(image.height);
        out.Byte(image.colorCount);
        out.Byte(0);
        out.Word(image.planes);
        out.Word(image.bitCount);
        out.Dword(static_cast<std::uint32_t>(image.bytes.size()));
        out.Word(id++);
    }
    return out.Take();
}

namespace {

void WriteVersionNode(ByteWriter& out, const VersionNode& node)
{
    const std::size_t start = out.Size();
    out.Word(0); // wLength, patched below
    out.Word(node.valueLength);
    out.Word(node.type);
    out.Text(node.key);
    out.Align4();
    out.Append(node.value);
    for (const VersionNode& child : node.children) {
        out.Align4();
        WriteVersionNode(out, child);
    }
    const std::size_t length = out.Size() - start;
    if (length > 0xFFFF)
        throw ScriptError("version block too large");
    out.PatchWord(start, static_cast<std::uint16_t>(length));
}

} // namespace

Bytes BuildVersionNode(const VersionNode& node)
{
    ByteWriter out;
    WriteVersionNode(out, node);
    return out.Take();
}

} // namespace rc
