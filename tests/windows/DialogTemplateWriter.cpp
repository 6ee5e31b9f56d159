// Writes dialog templates in the DLGTEMPLATEEX layout, for tests.
#include "tests/windows/DialogTemplateWriter.h"

#include <cstring>

namespace velk::test {

DialogTemplateWriter::DialogTemplateWriter(DWORD style, DWORD exStyle, short x, short y, short cx,
                                           short cy, const std::wstring& title, WORD pointSize,
                                           const std::wstring& face)
{
    Word(1);      // dlgVer
    Word(0xFFFF); // signature
    Dword(0);     // help id
    Dword(exStyle);
    Dword(style);
    Word(0); // item count, written by Template()
    Word(static_cast<WORD>(x));
    Word(static_cast<WORD>(y));
    Word(static_cast<WORD>(cx));
    Word(static_cast<WORD>(cy));
    Word(0); // no menu
    Word(0); // the dialog class
    Text(title);
    if (style & DS_SETFONT) {
        Word(pointSize);
        Word(FW_NORMAL);
        m_bytes.push_back(0); // italic
        m_bytes.push_back(1); // charset
        Text(face);
    }
}

void DialogTemplateWriter::AddControl(const std::wstring& className, const std::wstring& text,
                                      DWORD id, DWORD style, short x, short y, short cx, short cy,
                                      DWORD exStyle)
{
    Align();
    Dword(0); // help id
    Dword(exStyle);
    Dword(style | WS_CHILD);
    Word(static_cast<WORD>(x));
    Word(static_cast<WORD>(y));
    Word(static_cast<WORD>(cx));
    Word(static_cast<WORD>(cy));
    Dword(id);
    if (className.starts_with(L"#0x")) {
        Word(0xFFFF);
        Word(static_cast<unsigned>(std::stoul(className.substr(3), nullptr, 16)));
    } else {
        Text(className);
    }
    Text(text);
    Word(0); // no creation data
    ++m_count;
}

LPCDLGTEMPLATE DialogTemplateWriter::Template()
{
    std::vector<unsigned char> finished = m_bytes;
    finished[16] = static_cast<unsigned char>(m_count & 0xFF);
    finished[17] = static_cast<unsigned char>(m_count >> 8);
    m_aligned.assign((finished.size() + 3) / 4 + 1, 0);
    std::memcpy(m_aligned.data(), finished.data(), finished.size());
    return reinterpret_cast<LPCDLGTEMPLATE>(m_aligned.data());
}

void DialogTemplateWriter::Word(unsigned value)
{
    m_bytes.push_back(static_cast<unsigned char>(value & 0xFF));
    m_bytes.push_back(static_cast<unsigned char>((value >> 8) & 0xFF));
}

void DialogTemplateWriter::Dword(DWORD value)
{
    Word(value & 0xFFFF);
    Word(value >> 16);
}

void DialogTemplateWriter::Text(const std::wstring& text)
{
    for (wchar_t ch : text) {
        auto code = static_cast<std::uint32_t>(ch);
        if (code > 0xFFFF) {
            code -= 0x10000;
            Word(0xD800 + (code >> 10));
            Word(0xDC00 + (code & 0x3FF));
        } else {
            Word(code);
        }
    }
    Word(0);
}

void DialogTemplateWriter::Align()
{
    while (m_bytes.size() % 4)
        m_bytes.push_back(0);
}

DialogTemplateWriter LoginTemplate()
{
    DialogTemplateWriter writer(DS_SETFONT | DS_FIXEDSYS | DS_CENTER | WS_POPUP | WS_VISIBLE |
                                    WS_BORDER,
                                WS_EX_APPWINDOW, 0, 0, 334, 238, L"Login");
    writer.AddControl(L"#0x82", L"Static", 1009, SS_CENTER | SS_CENTERIMAGE, 15, 125, 304, 15);
    writer.AddControl(L"#0x82", L"&User:", 1002, SS_RIGHT | WS_VISIBLE, 15, 144, 123, 8);
    writer.AddControl(L"#0x81", L"", 1000, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | WS_VISIBLE,
                      139, 143, 180, 12);
    writer.AddControl(L"msctls_progress32", L"", 1006, WS_BORDER | PBS_SMOOTH | PBS_MARQUEE, 15,
                      147, 304, 23);
    writer.AddControl(L"#0x82", L"&Key:", 1004, SS_RIGHT | WS_VISIBLE, 15, 163, 123, 8);
    writer.AddControl(L"#0x81", L"",
                      1001, WS_BORDER | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL | WS_VISIBLE,
                      139, 161, 180, 12);
    writer.AddControl(L"#0x80", L"&Update", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 139,
                      198, 88, 25);
    writer.AddControl(L"#0x80", L"Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE, 231,
                      198, 88, 25);
    return writer;
}

} // namespace velk::test
