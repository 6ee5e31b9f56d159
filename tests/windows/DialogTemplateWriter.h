// Writes dialog templates in the DLGTEMPLATEEX layout, for tests.
//
//     DialogTemplateWriter writer(DS_SETFONT | WS_POPUP, 0, 0, 0, 200, 100, L"Title");
//     writer.AddControl(L"Button", L"&OK", IDOK, BS_DEFPUSHBUTTON | WS_VISIBLE, 10, 10, 50, 14);
//     dialog.InitModalIndirect(writer.Template());
#pragma once

#include "platform/win32/win32.h"

#include <string>
#include <vector>

namespace velk::test {

class DialogTemplateWriter {
public:
    // With DS_SETFONT in `style`, the font is `pointSize` points of `face`.
    DialogTemplateWriter(DWORD style, DWORD exStyle, short x, short y, short cx, short cy,
                         const std::wstring& title, WORD pointSize = 8,
                         const std::wstring& face = L"MS Shell Dlg");

    // `className` is a name or, as "#0x80" ... "#0x85", a predefined ordinal.
    void AddControl(const std::wstring& className, const std::wstring& text, DWORD id,
                    DWORD style, short x, short y, short cx, short cy, DWORD exStyle = 0);

    // The template (DWORD-aligned, alive as long as the writer).
    LPCDLGTEMPLATE Template();

private:
    void Word(unsigned value);
    void Dword(DWORD value);
    void Text(const std::wstring& text);
    void Align();

    std::vector<unsigned char> m_bytes;
    std::vector<DWORD> m_aligned;
    WORD m_count = 0;
};

// A dialog laid out like the updater's: 334 x 238 units, "MS Shell Dlg" 8,
// popup, visible, border, centred; controls 1009 (hidden status static), 1002
// (right-aligned label), 1000 (edit), 1006 (hidden marquee progress bar), 1004
// (label), 1001 (password edit), 1 (default push button), 2 (push button).
DialogTemplateWriter LoginTemplate();

} // namespace velk::test
