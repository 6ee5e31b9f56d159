// The .reg text of the machine registry: parsing, changes, writing.
#include "platform/win32/RegistryDocument.h"

#include "platform/win32/CodePages.h"
#include "platform/win32/HexDigit.h"
#include "platform/win32/NameMatch.h"
#include "platform/win32/SplitText.h"
#include "platform/win32/WinError.h"
#include "platform/win32/WinRegistry.h"
#include "platform/win32/WinString.h"

#include <algorithm>
#include <cwchar>
#include <optional>

namespace win32::registry {

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

// The first non-empty line must equal this exactly after trimming, so a change of case or spacing
// makes Parse fail at that line. Serialize writes it first.
constexpr std::wstring_view kHeader = L"Windows Registry Editor Version 5.00";

// Separates the components of a folded path; sorts before every character,
// so that a key comes right before its subkeys.
constexpr wchar_t kFoldedSeparator = L'\x01';

// A root a path may start with, in its long or short spelling, and the key path it resolves to.
// "HKCR\.txt" becomes HKEY_LOCAL_MACHINE, SOFTWARE, Classes, .txt.
struct RootName {
    std::wstring_view name;
    std::wstring_view shortName;
    std::wstring_view path; // the key it stands for
};

// Only these five roots are known. A path under any other first component makes KeyParts give
// nothing, which ParseSectionLine treats as a fault and FindKey, DeleteValue and DeleteKey treat
// as absent.
constexpr RootName kRoots[] = {
    {L"HKEY_LOCAL_MACHINE", L"HKLM", L"HKEY_LOCAL_MACHINE"},
    {L"HKEY_CLASSES_ROOT", L"HKCR", L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes"},
    {L"HKEY_CURRENT_USER", L"HKCU", L"HKEY_CURRENT_USER"},
    {L"HKEY_USERS", L"HKU", L"HKEY_USERS"},
    {L"HKEY_CURRENT_CONFIG", L"HKCC", L"HKEY_CURRENT_CONFIG"},
};

// The components of `path` with its root spelled out; nothing for an
// unknown root.
std::optional<std::vector<std::wstring>> KeyParts(std::wstring_view path)
{
    // SplitKeyPath drops empty components, so "\HKLM\X\" and "HKLM\X" give the same parts. An
    // empty or all-backslash path has no root and gives nothing.
    std::vector<std::wstring> parts = SplitKeyPath(path);
    if (parts.empty())
        return std::nullopt;
    // The root is matched against both spellings without regard to case. The remaining components
    // keep the case they were given.
    for (const RootName& root : kRoots) {
        if (detail::SameNameIgnoringCase(parts[0], root.name) ||
            detail::SameNameIgnoringCase(parts[0], root.shortName)) {
            std::vector<std::wstring> full = SplitKeyPath(root.path);
            full.insert(full.end(), parts.begin() + 1, parts.end());
            return full;
        }
    }
    return std::nullopt;
}

// Joins only the first `count` components. Key calls it through FoldedPath with growing counts to
// name each ancestor in turn.
std::wstring JoinParts(const std::vector<std::wstring>& parts, std::size_t count, wchar_t separator)
{
    std::wstring joined;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            joined += separator;
        joined += parts[i];
    }
    return joined;
}

// This is the map key of a path: its components joined by kFoldedSeparator and upper-cased.
// "HKLM\Software" and "HKEY_LOCAL_MACHINE\SOFTWARE" land on one entry, and each key sorts directly
// before its subkeys.
std::wstring FoldedPath(const std::vector<std::wstring>& parts, std::size_t count)
{
    return detail::UpperName(JoinParts(parts, count, kFoldedSeparator));
}

// --- decoding ---------------------------------------------------------------

std::optional<std::wstring> DecodeText(std::string_view bytes)
{
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        bytes.remove_prefix(2);
        return TextOfData(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size());
    }
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    return win32::detail::StrictMultiByteToWide(CP_UTF8, bytes);
}

// A trailing CR is also stripped, so CR LF line ends split on LF come out clean.
std::wstring_view Trim(std::wstring_view text)
{
    while (!text.empty() && (text.front() == L' ' || text.front() == L'\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\t' || text.back() == L'\r'))
        text.remove_suffix(1);
    return text;
}

// A hexadecimal number of 1 to `maxDigits` digits, the whole text.
std::optional<DWORD> HexNumber(std::wstring_view text, std::size_t maxDigits)
{
    // The digit limit keeps the result in range: 8 digits fill a DWORD, and HexBytes passes 2 so
    // each item fits a byte. Empty text fails.
    if (text.empty() || text.size() > maxDigits)
        return std::nullopt;
    DWORD value = 0;
    for (wchar_t c : text) {
        int digit = detail::HexDigit(c);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<DWORD>(digit);
    }
    return value;
}

// "\"text\"" with \\ and \" escapes at the start of `text`; `text` is left
// after the closing quote.
std::optional<std::wstring> QuotedString(std::wstring_view& text)
{
    // `text` is only advanced on success; each failure leaves it as it was.
    if (text.empty() || text.front() != L'"')
        return std::nullopt;
    std::wstring value;
    for (std::size_t i = 1; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (c == L'"') {
            text.remove_prefix(i + 1);
            return value;
        }
        if (c == L'\\') {
            // A backslash may only precede another backslash or a quote. "\n", a backslash at the
            // end, or a missing closing quote fails the whole string.
            if (i + 1 >= text.size() || (text[i + 1] != L'\\' && text[i + 1] != L'"'))
                return std::nullopt;
            c = text[++i];
        }
        value += c;
    }
    return std::nullopt;
}

// "aa,bb,..." (possibly empty) into bytes.
std::optional<std::vector<BYTE>> HexBytes(std::wstring_view text)
{
    std::vector<BYTE> bytes;
    // Empty or blank text is a valid empty list, so "hex:" with nothing after it gives no bytes.
    text = Trim(text);
    if (text.empty())
        return bytes;
    std::size_t start = 0;
    // The loop runs once more when `start` equals the size. That is how the empty item after a
    // final comma is seen: "aa,bb," fails on that last item.
    while (start <= text.size()) {
        std::size_t end = std::min(text.find(L',', start), text.size());
        auto value = HexNumber(Trim(text.substr(start, end - start)), 2);
        if (!value)
            return std::nullopt;
        bytes.push_back(static_cast<BYTE>(*value));
        start = end + 1;
    }
    return bytes;
}

// The lines of `text`, without their LF.
std::vector<std::wstring_view> SplitLines(std::wstring_view text)
{
    std::vector<std::wstring_view> lines;
    while (!text.empty()) {
        // A last line without LF is kept, and a final LF adds no empty line.
        std::size_t end = text.find(L'\n');
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end == std::wstring_view::npos ? text.size() : end + 1);
    }
    return lines;
}

// A section line: "[path]" names a key, "[-path]" removes it.
struct SectionLine {
    std::wstring_view path;
    bool removed = false;
};

std::optional<SectionLine> ParseSectionLine(std::wstring_view line)
{
    // `line` is trimmed and starts with '[', so it is not empty. Both brackets are dropped, then a
    // leading '-' marks removal; the remaining path must have a known root.
    if (line.back() != L']')
        return std::nullopt;
    SectionLine section{line.substr(1, line.size() - 2)};
    section.removed = section.path.starts_with(L'-');
    if (section.removed)
        section.path.remove_prefix(1);
    if (!KeyParts(section.path))
        return std::nullopt;
    return section;
}

// The name of a value line, "@" (the default value) or a quoted name, and
// its "="; `line` is left after the "=".
std::optional<std::wstring> ParseValueName(std::wstring_view& line)
{
    std::wstring name;
    // An "@" leaves the name empty, which is how RegistryValue marks the default value.
    if (line.front() == L'@') {
        line.remove_prefix(1);
    } else {
        auto quoted = QuotedString(line);
        if (!quoted)
            return std::nullopt;
        name = std::move(*quoted);
    }
    // Spaces may sit between the name and the "=".
    line = Trim(line);
    if (line.empty() || line.front() != L'=')
        return std::nullopt;
    line.remove_prefix(1);
    return name;
}

// The data of a value line: "-" (the value is removed), a quoted string,
// "dword:" and 1 to 8 hexadecimal digits, or "hex:" / "hex(type):" and
// hexadecimal bytes.
struct ValueData {
    bool remove = false;
    DWORD type = 0;
    std::vector<BYTE> data;
};

std::optional<ValueData> ParseValueData(std::wstring_view text)
{
    ValueData value;
    // The data was trimmed by Parse, so only a lone "-" removes the value.
    if (text == L"-") {
        value.remove = true;
        return value;
    }
    if (text.starts_with(L'"')) {
        auto quoted = QuotedString(text);
        // Any text after the closing quote is a fault.
        if (!quoted || !Trim(text).empty())
            return std::nullopt;
        value.type = REG_SZ;
        value.data = StringData(*quoted);
        return value;
    }
    // The number is stored in little-endian order: dword:0000000a becomes 0a,00,00,00. More than 8
    // digits fail rather than wrap.
    if (text.starts_with(L"dword:")) {
        auto number = HexNumber(text.substr(6), 8);
        if (!number)
            return std::nullopt;
        value.type = REG_DWORD;
        for (int shift = 0; shift < 32; shift += 8)
            value.data.push_back(static_cast<BYTE>(*number >> shift));
        return value;
    }
    if (!text.starts_with(L"hex:") && !text.starts_with(L"hex("))
        return std::nullopt;
    // The first colon ends the type prefix. In "hex(2):25,00" the ')' must sit right before it,
    // and the "2" between the parentheses is read as the type. In "hex:" the colon is at index 3
    // and the type is REG_BINARY.
    std::size_t colon = text.find(L':');
    if (text[3] == L'(') {
        std::size_t close = text.find(L')');
        if (close == std::wstring_view::npos || close + 1 != colon)
            return std::nullopt;
        auto type = HexNumber(text.substr(4, close - 4), 8);
        if (!type)
            return std::nullopt;
        value.type = *type;
    } else {
        value.type = REG_BINARY;
    }
    // The bytes are kept as written, with no check that they suit the type.
    auto bytes = HexBytes(text.substr(colon + 1));
    if (!bytes)
        return std::nullopt;
    value.data = std::move(*bytes);
    return value;
}

// --- writing ------------------------------------------------------------------

std::wstring Escaped(std::wstring_view text)
{
    // Adds the quotes and escapes only backslash and quote, the inverse of QuotedString.
    std::wstring escaped = L"\"";
    for (wchar_t c : text) {
        if (c == L'\\' || c == L'"')
            escaped += L'\\';
        escaped += c;
    }
    return escaped + L"\"";
}

// Writes two lowercase digits per byte, separated by commas, all on one line.
std::wstring HexList(const std::vector<BYTE>& data)
{
    static constexpr wchar_t kDigits[] = L"0123456789abcdef";
    std::wstring list;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (i > 0)
            list += L',';
        list += kDigits[data[i] >> 4];
        list += kDigits[data[i] & 0xF];
    }
    return list;
}

// The text of REG_SZ data that a quoted string gives back exactly: one
// final NUL and no other, and no line break.
std::optional<std::wstring> PlainText(const std::vector<BYTE>& data)
{
    // Data with an odd length, or too short to hold a NUL, is refused. ValueLine then writes it as
    // hex, so reading it back restores the same bytes.
    if (data.size() < 2 || data.size() % 2 != 0)
        return std::nullopt;
    std::wstring text = TextOfData(data.data(), data.size());
    if (text.empty() || text.back() != L'\0')
        return std::nullopt;
    text.pop_back();
    // An inner NUL, CR or LF could not survive a quoted string on one line.
    if (text.find_first_of(std::wstring_view(L"\0\r\n", 3)) != std::wstring::npos)
        return std::nullopt;
    // Re-encoding the text and comparing it with the original bytes is the final check that a
    // quoted string would store exactly these bytes again.
    if (StringData(text) != data)
        return std::nullopt; // an unpaired surrogate would not come back
    return text;
}

std::wstring ValueLine(const RegistryValue& value)
{
    std::wstring line = value.name.empty() ? L"@" : Escaped(value.name);
    line += L'=';
    wchar_t type[16];
    // Only REG_SZ data that passes PlainText is quoted. REG_EXPAND_SZ and every other type always
    // come out as hex bytes.
    if (value.type == REG_SZ && PlainText(value.data)) {
        line += Escaped(*PlainText(value.data));
    } else if (value.type == REG_DWORD && value.data.size() == 4) {
        DWORD number = static_cast<DWORD>(value.data[0]) | static_cast<DWORD>(value.data[1]) << 8 |
                       static_cast<DWORD>(value.data[2]) << 16 | static_cast<DWORD>(value.data[3]) << 24;
        std::swprintf(type, 16, L"dword:%08x", number);
        line += type;
    } else {
        if (value.type == REG_BINARY)
            line += L"hex:";
        else {
            // The type is written in lowercase hex without leading zeros, e.g. hex(2): for
            // REG_EXPAND_SZ. ParseValueData reads it back through HexNumber.
            std::swprintf(type, 16, L"hex(%x):", value.type);
            line += type;
        }
        line += HexList(value.data);
    }
    return line;
}

} // namespace

// ---------------------------------------------------------------------------
// SplitKeyPath, FindValue, StringData, TextOfData
// ---------------------------------------------------------------------------
std::vector<std::wstring> SplitKeyPath(std::wstring_view path)
{
    return detail::SplitNonEmpty(path, L'\\');
}

const RegistryValue* FindValue(const std::vector<RegistryValue>& values, std::wstring_view name)
{
    auto it = std::find_if(values.begin(), values.end(), [&](const RegistryValue& value) {
        // The first match wins, compared without regard to case; an empty name finds the default
        // value.
        return detail::SameNameIgnoringCase(value.name, name);
    });
    return it == values.end() ? nullptr : &*it;
}

std::vector<BYTE> StringData(std::wstring_view text)
{
    std::vector<BYTE> data;
    auto unit = [&](std::uint32_t u) {
        data.push_back(static_cast<BYTE>(u & 0xFF));
        data.push_back(static_cast<BYTE>(u >> 8));
    };
    for (wchar_t c : text) {
        auto code = static_cast<std::uint32_t>(c);
        // A character above 0xFFFF becomes a surrogate pair. For U+1F600, subtracting 0x10000
        // leaves 0xF600, which gives the units D83D and DE00.
        if (code > 0xFFFF) {
            code -= 0x10000;
            unit(0xD800 + (code >> 10));
            unit(0xDC00 + (code & 0x3FF));
        } else {
            unit(code);
        }
    }
    // Every result ends in a two-byte NUL, so empty text gives two zero bytes.
    unit(0);
    return data;
}

std::wstring TextOfData(const BYTE* data, std::size_t size)
{
    std::wstring text;
    // The integer division drops an odd last byte.
    std::size_t units = size / 2;
    for (std::size_t i = 0; i < units; ++i) {
        std::uint32_t unit = data[2 * i] | static_cast<std::uint32_t>(data[2 * i + 1]) << 8;
        // A high surrogate followed by a low one becomes one character. A high surrogate at the
        // end or before anything else, and a lone low one, stays a single unit.
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < units) {
            std::uint32_t low = data[2 * i + 2] | static_cast<std::uint32_t>(data[2 * i + 3]) << 8;
            if (low >= 0xDC00 && low < 0xE000) {
                text += static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        text += static_cast<wchar_t>(unit);
    }
    return text;
}

// ---------------------------------------------------------------------------
// RegistryDocument: parsing
// ---------------------------------------------------------------------------
DWORD RegistryDocument::Parse(std::string_view bytes)
{
    // Each Parse starts from an empty document. The fail lambda empties it again, so a fault never
    // leaves keys half imported.
    m_keys.clear();
    m_errorLine = 0;
    auto fail = [this](int line) {
        m_keys.clear();
        m_errorLine = line;
        return ERROR_BADDB;
    };
    std::optional<std::wstring> text = DecodeText(bytes);
    if (!text)
        return fail(1);
    // Empty bytes give no lines, so Parse returns success with an empty document and no header.
    const std::vector<std::wstring_view> lines = SplitLines(*text);

    bool headerSeen = false;
    RegistryKey* current = nullptr;
    bool inRemovedKey = false;
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const int lineNumber = static_cast<int>(index + 1);
        std::wstring_view line = Trim(lines[index]);
        if (line.empty())
            continue;
        // The header must be the first non-empty line; even a ";" note before it fails.
        if (!headerSeen) {
            if (line != kHeader)
                return fail(lineNumber);
            headerSeen = true;
            continue;
        }
        if (line.front() == L';')
            continue;
        if (line.front() == L'[') {
            std::optional<SectionLine> section = ParseSectionLine(line);
            if (!section)
                return fail(lineNumber);
            inRemovedKey = section->removed;
            if (inRemovedKey) {
                // A removal section deletes keys that earlier sections of the same text created.
                // Its value lines are still checked but not applied.
                DeleteKey(section->path);
                current = nullptr;
            } else {
                // The pointer into the map stays valid as other keys are added, since map nodes do
                // not move. The removal branch resets it to null before deleting.
                current = &Key(section->path);
            }
            continue;
        }

        std::optional<std::wstring> name = ParseValueName(line);
        if (!name)
            return fail(lineNumber);
        std::wstring data(Trim(line));
        // Long hexadecimal data goes on over lines that end in "\".
        while (!data.empty() && data.back() == L'\\' && index + 1 < lines.size()) {
            data.pop_back();
            data += Trim(lines[++index]);
        }
        // `current` is null only before the first section or inside a removed key. A value line
        // there is a fault unless the key was removed.
        if (!current && !inRemovedKey)
            return fail(lineNumber);
        std::optional<ValueData> value = ParseValueData(data);
        if (!value)
            return fail(lineNumber);
        if (inRemovedKey)
            continue; // values of a removed key are not imported
        // current->path is the key's stored path, which resolves back to the same map entry.
        if (value->remove)
            DeleteValue(current->path, *name);
        else
            SetValue(current->path, *name, value->type, std::move(value->data));
    }
    return ERROR_SUCCESS;
}

// ---------------------------------------------------------------------------
// RegistryDocument: writing
// ---------------------------------------------------------------------------
std::string RegistryDocument::Serialize() const
{
    // The map order puts each parent right before its subkeys. Every ancestor that Key created
    // appears as its own section, even with no values.
    std::wstring text(kHeader);
    text += L"\r\n\r\n";
    for (const auto& [folded, key] : m_keys) {
        text += L"[" + key.path + L"]\r\n";
        for (const RegistryValue& value : key.values)
            text += ValueLine(value) + L"\r\n";
        text += L"\r\n";
    }
    // The output is UTF-8 without a BOM, which DecodeText reads back.
    return win32::detail::WideToMultiByte(CP_UTF8, text);
}

// ---------------------------------------------------------------------------
// RegistryDocument: keys and values
// ---------------------------------------------------------------------------
const RegistryKey* RegistryDocument::FindKey(std::wstring_view path) const
{
    // An unknown root gives null here, with no fallback.
    auto parts = KeyParts(path);
    if (!parts)
        return nullptr;
    auto it = m_keys.find(FoldedPath(*parts, parts->size()));
    return it == m_keys.end() ? nullptr : &it->second;
}

RegistryKey& RegistryDocument::Key(std::wstring_view path)
{
    // Unlike FindKey, an unknown root does not fail here: the path's own components are used as
    // they stand.
    std::vector<std::wstring> parts = KeyParts(path).value_or(SplitKeyPath(path));
    RegistryKey* key = nullptr;
    // Walks down the components, creating each missing ancestor. Existing entries keep their path,
    // so once "HKLM\SOFTWARE" exists, Key("hklm\software\X") stores
    // "HKEY_LOCAL_MACHINE\SOFTWARE\X".
    for (std::size_t count = 1; count <= parts.size(); ++count) {
        RegistryKey& entry = m_keys[FoldedPath(parts, count)];
        if (entry.path.empty()) {
            // A new entry's path is its parent's stored path plus its own component, or the
            // expanded root name for the first component.
            entry.path = key ? key->path + L"\\" + parts[count - 1] : parts[0];
        }
        key = &entry;
    }
    return *key;
}

void RegistryDocument::SetString(std::wstring_view path, std::wstring_view name, std::wstring_view text)
{
    SetValue(path, name, REG_SZ, StringData(text));
}

void RegistryDocument::SetExpandString(std::wstring_view path, std::wstring_view name,
                                       std::wstring_view text)
{
    SetValue(path, name, REG_EXPAND_SZ, StringData(text));
}

void RegistryDocument::SetDword(std::wstring_view path, std::wstring_view name, DWORD value)
{
    std::vector<BYTE> data;
    // The bytes are stored least significant first, matching ParseValueData's dword data.
    for (int shift = 0; shift < 32; shift += 8)
        data.push_back(static_cast<BYTE>(value >> shift));
    SetValue(path, name, REG_DWORD, std::move(data));
}

void RegistryDocument::SetValue(std::wstring_view path, std::wstring_view name, DWORD type,
                                std::vector<BYTE> data)
{
    RegistryKey& key = Key(path);
    // A value of the same name, compared without regard to case, keeps its case and position and
    // only takes the new type and data. Otherwise the value is appended, which fixes its place in
    // Serialize's output.
    for (RegistryValue& value : key.values) {
        if (detail::SameNameIgnoringCase(value.name, name)) {
            value.type = type;
            value.data = std::move(data);
            return;
        }
    }
    key.values.push_back(RegistryValue{std::wstring(name), type, std::move(data)});
}

bool RegistryDocument::DeleteValue(std::wstring_view path, std::wstring_view name)
{
    // Returns false for an unknown root, a missing key or a missing value. The key itself stays
    // even when its last value goes.
    auto parts = KeyParts(path);
    if (!parts)
        return false;
    auto it = m_keys.find(FoldedPath(*parts, parts->size()));
    if (it == m_keys.end())
        return false;
    auto& values = it->second.values;
    auto found = std::find_if(values.begin(), values.end(), [&](const RegistryValue& value) {
        return detail::SameNameIgnoringCase(value.name, name);
    });
    if (found == values.end())
        return false;
    values.erase(found);
    return true;
}

bool RegistryDocument::DeleteKey(std::wstring_view path)
{
    auto parts = KeyParts(path);
    if (!parts)
        return false;
    std::wstring folded = FoldedPath(*parts, parts->size());
    // The key and all its subkeys form one run in the map that starts at its folded path. Deleting
    // "HKLM\A" takes "A" and "A" plus separator plus "B", then stops at "AB", which fails the
    // separator test.
    auto first = m_keys.lower_bound(folded);
    auto last = first;
    while (last != m_keys.end() &&
           (last->first == folded || last->first.starts_with(folded + kFoldedSeparator)))
        ++last;
    // Returns false when nothing matched, including for an unknown root.
    bool removed = first != last;
    m_keys.erase(first, last);
    return removed;
}

} // namespace win32::registry
