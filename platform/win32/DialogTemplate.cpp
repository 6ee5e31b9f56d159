// Reading a DLGTEMPLATEEX in memory, and the base units of a dialog font.
#include "platform/win32/DialogTemplate.h"

#include <cstring>

namespace win32::detail {

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

// Reads little-endian values from the template, keeping the offset from its
// start (items are aligned on DWORDs from there).
class TemplateReader {
public:
    explicit TemplateReader(const BYTE* start) : m_start(start) {}

    WORD Word()
    {
        WORD value = static_cast<WORD>(m_start[m_offset] | (m_start[m_offset + 1] << 8));
        m_offset += 2;
        return value;
    }
    DWORD Dword()
    {
        DWORD low = Word();
        DWORD high = Word();
        return low | (high << 16);
    }
    short Short() { return static_cast<short>(Word()); }
    BYTE Byte() { return m_start[m_offset++]; }
    void Skip(std::size_t bytes) { m_offset += bytes; }
    void AlignDword() { m_offset = (m_offset + 3) & ~static_cast<std::size_t>(3); }

    // A NUL-terminated UTF-16 text; a surrogate pair is one character.
    std::wstring Text()
    {
        std::wstring text;
        for (WORD unit = Word(); unit != 0; unit = Word()) {
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                WORD low = Word();
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    text.push_back(static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) +
                                                        (low - 0xDC00)));
                    continue;
                }
                text.push_back(static_cast<wchar_t>(0xFFFD));
                if (low == 0)
                    break;
                unit = low;
            }
            text.push_back(static_cast<wchar_t>(unit));
        }
        return text;
    }

    // None (empty, 0), an ordinal (its value), or a text.
    std::wstring TextOrOrdinal(WORD* ordinal)
    {
        *ordinal = 0;
        WORD first = Word();
        if (first == 0x0000)
            return {};
        if (first == 0xFFFF) {
            *ordinal = Word();
            return {};
        }
        m_offset -= 2;
        return Text();
    }

private:
    const BYTE* m_start;
    std::size_t m_offset = 0;
};

// The classes that a template names by ordinal.
std::wstring PredefinedClass(WORD ordinal)
{
    switch (ordinal) {
    case 0x0080: return L"Button";
    case 0x0081: return L"Edit";
    case 0x0082: return L"Static";
    case 0x0083: return L"ListBox";
    case 0x0084: return L"ScrollBar";
    case 0x0085: return L"ComboBox";
    default: return {};
    }
}

} // namespace

// ---------------------------------------------------------------------------
// public functions
// ---------------------------------------------------------------------------

bool ReadDialogTemplate(const void* bytes, DialogTemplateData* data)
{
    if (!bytes || !data)
        return false;
    TemplateReader reader(static_cast<const BYTE*>(bytes));
    if (reader.Word() != 1 || reader.Word() != 0xFFFF)
        return false;
    reader.Dword(); // help id
    data->exStyle = reader.Dword();
    data->style = reader.Dword();
    WORD count = reader.Word();
    data->x = reader.Short();
    data->y = reader.Short();
    data->cx = reader.Short();
    data->cy = reader.Short();
    WORD ordinal = 0;
    reader.TextOrOrdinal(&ordinal); // menu
    reader.TextOrOrdinal(&ordinal); // class
    data->title = reader.TextOrOrdinal(&ordinal);
    data->hasFont = (data->style & DS_SETFONT) != 0;
    if (data->hasFont) {
        data->pointSize = reader.Word();
        data->weight = reader.Word();
        data->italic = reader.Byte();
        data->charset = reader.Byte();
        data->typeface = reader.Text();
    }
    data->items.clear();
    for (WORD i = 0; i < count; ++i) {
        reader.AlignDword();
        DialogItem item;
        reader.Dword(); // help id
        item.exStyle = reader.Dword();
        item.style = reader.Dword();
        item.x = reader.Short();
        item.y = reader.Short();
        item.cx = reader.Short();
        item.cy = reader.Short();
        item.id = reader.Dword();
        item.className = reader.TextOrOrdinal(&ordinal);
        if (item.className.empty())
            item.className = PredefinedClass(ordinal);
        item.title = reader.TextOrOrdinal(&ordinal);
        WORD extra = reader.Word();
        reader.Skip(extra);
        data->items.push_back(std::move(item));
    }
    return true;
}

// Windows takes a dialog font's horizontal base unit from the average width
// of the 52 Latin letters (rounded) and the vertical one from the font's
// height. For "MS Shell Dlg" 8 points at 96 dpi they are 6 and 13 pixels,
// the values used here with or without a display, so that a dialog has the
// same size everywhere; another size scales them (9 points: 7 x 15).
SIZE DialogBaseUnits(bool hasFont, WORD pointSize)
{
    if (!hasFont || pointSize == 0)
        return SIZE{8, 16};
    return SIZE{MulDiv(6, pointSize, 8), MulDiv(13, pointSize, 8)};
}

} // namespace win32::detail
