// Where a shell link records its target: the LinkInfo structure and the
// environment-variable data blocks.
#include "platform/win32/ShellLinkFormat.h"

namespace win32::detail {

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

// LinkInfo: offsets of its header fields.
constexpr std::size_t kHeaderSizeField = 4;
constexpr std::size_t kFlagsField = 8;
constexpr std::size_t kVolumeIdOffsetField = 12;
constexpr std::size_t kLocalBasePathOffsetField = 16;
constexpr std::size_t kNetworkLinkOffsetField = 20;
constexpr std::size_t kPathSuffixOffsetField = 24;
constexpr std::size_t kLocalBasePathUnicodeField = 28;
constexpr std::size_t kPathSuffixUnicodeField = 32;

constexpr DWORD kSmallHeader = 0x1C;
constexpr DWORD kHeaderWithUnicode = 0x24;

constexpr DWORD kVolumeIdAndLocalBasePath = 0x1;
constexpr DWORD kCommonNetworkRelativeLink = 0x2;

constexpr DWORD kSmallestVolumeId = 0x10;   // size, type, serial, label offset
constexpr DWORD kSmallestNetworkLink = 0x14;
constexpr DWORD kDriveFixed = 3;

// Environment blocks: size, signature, 260 ANSI bytes, 260 UTF-16 units.
constexpr std::size_t kAnsiTextOffset = 8;
constexpr std::size_t kUnicodeTextOffset = kAnsiTextOffset + kEnvironmentTextUnits;
constexpr std::size_t kEnvironmentBlockSize = kUnicodeTextOffset + 2 * kEnvironmentTextUnits;

// The text whose offset is in the field at `field` of `data`. An offset of
// 0 is the empty text; one inside the header (below `headerSize`) or a text
// without its NUL inside `data` is an error.
bool TextAt(ByteView data, std::size_t field, DWORD headerSize, bool unicode, std::wstring& text)
{
    DWORD offset = 0;
    if (!Field32(data, field, offset))
        return false;
    text.clear();
    if (offset == 0)
        return true;
    if (offset < headerSize)
        return false;
    return unicode ? Utf16TextAt(data, offset, text) : AnsiTextAt(data, offset, text);
}

// The 8-bit text of the field at `ansiField`, or, when the header has the
// Unicode fields (`hasUnicode`) and the text of `unicodeField` is not
// empty, that text.
bool TextPreferringUnicode(ByteView data, std::size_t ansiField, std::size_t unicodeField,
                           DWORD headerSize, bool hasUnicode, std::wstring& text)
{
    if (!TextAt(data, ansiField, headerSize, false, text))
        return false;
    if (!hasUnicode)
        return true;
    std::wstring unicode;
    if (!TextAt(data, unicodeField, headerSize, true, unicode))
        return false;
    if (!unicode.empty())
        text = std::move(unicode);
    return true;
}

// The sub-structure whose offset is in the field at `field` and whose size
// is its first DWORD (at least `smallest`), inside `data`.
bool StructureAt(ByteView data, std::size_t field, DWORD headerSize, DWORD smallest, ByteView& part)
{
    DWORD offset = 0;
    DWORD size = 0;
    if (!Field32(data, field, offset) || offset < headerSize || !Field32(data, offset, size))
        return false;
    if (size < smallest || size > data.size() - offset)
        return false;
    part = data.subspan(offset, size);
    return true;
}

// "C:\App" + "a.exe" => C:\App\a.exe; a base ending in "\" takes the
// suffix as it is.
std::wstring JoinSuffix(std::wstring base, const std::wstring& suffix)
{
    if (suffix.empty())
        return base;
    if (!base.empty() && base.back() != L'\\')
        base += L'\\';
    return base + suffix;
}

bool ParseNetworkLink(ByteView link, std::wstring& netName)
{
    // Offsets inside it count from its start; above 0x14, the Unicode
    // offsets follow the fixed fields.
    DWORD netNameOffset = 0;
    if (!Field32(link, 8, netNameOffset))
        return false;
    if (netNameOffset > kSmallestNetworkLink) {
        std::wstring unicode;
        if (!TextAt(link, kSmallestNetworkLink, kSmallestNetworkLink, true, unicode))
            return false;
        if (!unicode.empty()) {
            netName = unicode;
            return true;
        }
    }
    return TextAt(link, 8, kSmallestNetworkLink, false, netName);
}

} // namespace

// ---------------------------------------------------------------------------
// LinkInfo
// ---------------------------------------------------------------------------
bool ParseLinkInfo(ByteView info, std::wstring& path)
{
    DWORD headerSize = 0;
    DWORD flags = 0;
    if (!Field32(info, kHeaderSizeField, headerSize) || headerSize < kSmallHeader ||
        headerSize > info.size() || !Field32(info, kFlagsField, flags))
        return false;
    const bool hasUnicode = headerSize >= kHeaderWithUnicode;

    std::wstring suffix;
    if (!TextPreferringUnicode(info, kPathSuffixOffsetField, kPathSuffixUnicodeField, headerSize,
                               hasUnicode, suffix))
        return false;

    path.clear();
    if (flags & kVolumeIdAndLocalBasePath) {
        ByteView volumeId;
        std::wstring base;
        if (!StructureAt(info, kVolumeIdOffsetField, headerSize, kSmallestVolumeId, volumeId) ||
            !TextPreferringUnicode(info, kLocalBasePathOffsetField, kLocalBasePathUnicodeField,
                                   headerSize, hasUnicode, base))
            return false;
        path = JoinSuffix(base, suffix);
    } else if (flags & kCommonNetworkRelativeLink) {
        ByteView networkLink;
        std::wstring netName;
        if (!StructureAt(info, kNetworkLinkOffsetField, headerSize, kSmallestNetworkLink,
                         networkLink) ||
            !ParseNetworkLink(networkLink, netName))
            return false;
        path = JoinSuffix(netName, suffix);
    }
    return true;
}

Bytes MakeLinkInfo(std::wstring_view localPath)
{
    Bytes info(kHeaderWithUnicode, 0);
    Patch32(info, kHeaderSizeField, kHeaderWithUnicode);
    Patch32(info, kFlagsField, kVolumeIdAndLocalBasePath);

    // VolumeID: a fixed disk without serial number or label.
    Patch32(info, kVolumeIdOffsetField, static_cast<DWORD>(info.size()));
    Append32(info, kSmallestVolumeId + 1);
    Append32(info, kDriveFixed);
    Append32(info, 0);                   // serial number
    Append32(info, kSmallestVolumeId);   // label offset: the empty label below
    info.push_back(0);

    Patch32(info, kLocalBasePathOffsetField, static_cast<DWORD>(info.size()));
    AppendAnsi(info, localPath);
    info.push_back(0);
    Patch32(info, kPathSuffixOffsetField, static_cast<DWORD>(info.size()));
    info.push_back(0);
    Patch32(info, kLocalBasePathUnicodeField, static_cast<DWORD>(info.size()));
    AppendUtf16(info, localPath);
    Append16(info, 0);
    Patch32(info, kPathSuffixUnicodeField, static_cast<DWORD>(info.size()));
    Append16(info, 0);

    Patch32(info, 0, static_cast<DWORD>(info.size()));
    return info;
}

// ---------------------------------------------------------------------------
// Environment-variable blocks
// ---------------------------------------------------------------------------
Bytes MakeEnvironmentBlock(DWORD signature, std::wstring_view text)
{
    Bytes block;
    Append32(block, static_cast<DWORD>(kEnvironmentBlockSize));
    Append32(block, signature);
    AppendAnsi(block, text);
    block.resize(kUnicodeTextOffset - 1);   // the last byte stays a NUL
    block.resize(kUnicodeTextOffset, 0);
    AppendUtf16(block, text);
    block.resize(kEnvironmentBlockSize - 2);
    block.resize(kEnvironmentBlockSize, 0);
    return block;
}

std::wstring EnvironmentBlockText(const Bytes& block)
{
    if (block.size() != kEnvironmentBlockSize)
        return {};
    const ByteView view(block);
    std::wstring text = UpToNul(FromUtf16(view.subspan(kUnicodeTextOffset, 2 * kEnvironmentTextUnits)));
    if (text.empty())
        text = UpToNul(FromAnsi(view.subspan(kAnsiTextOffset, kEnvironmentTextUnits)));
    return text;
}

} // namespace win32::detail
