// Dialog data exchange: moving values between controls and members, and
// checking them on the way back.
#include "platform/afx/CDataExchange.h"

#include "platform/afx/AfxMessageBox.h"
#include "platform/afx/CException.h"

#include <stdexcept>
#include <string>

namespace {

int Utf16Length(const CString& text)
{
    int units = 0;
    for (int i = 0; i < text.GetLength(); ++i)
        units += static_cast<std::uint32_t>(text[i]) > 0xFFFF ? 2 : 1;
    return units;
}

// The framework's text for too long a value; "%1" is the limit.
CString TooLongText(int maxChars)
{
    CString text = PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_FRENCH
                       ? L"Veuillez entrer au maximum %1 caractères."
                       : L"Please enter no more than %1 characters.";
    text.Replace(L"%1", std::to_wstring(maxChars).c_str());
    return text;
}

} // namespace

CDataExchange::CDataExchange(CWnd* dialog, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog)
{
}

HWND CDataExchange::PrepareCtrl(int id)
{
    HWND control = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
    if (!control)
        throw std::invalid_argument("dialog control " + std::to_string(id) + " does not exist");
    m_hWndLastControl = control;
    m_idLastControl = id;
    m_bEditLastControl = FALSE;
    return control;
}

HWND CDataExchange::PrepareEditCtrl(int id)
{
    HWND control = PrepareCtrl(id);
    m_bEditLastControl = TRUE;
    return control;
}

void CDataExchange::Fail()
{
    if (m_bEditLastControl && m_hWndLastControl) {
        ::SetFocus(m_hWndLastControl);
        ::SendMessageW(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    AfxThrowUserException();
}

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    if (control.m_hWnd)
        return;
    HWND window = dx->PrepareCtrl(id);
    control.SubclassWindow(window);
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    HWND control = dx->PrepareEditCtrl(id);
    CWnd* wnd = CWnd::FromHandle(control);
    if (dx->m_bSaveAndValidate) {
        wnd->GetWindowText(value);
        return;
    }
    CString current;
    wnd->GetWindowText(current);
    if (current != value)
        wnd->SetWindowText(value);
}

void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars)
{
    if (!dx->m_bSaveAndValidate) {
        if (dx->m_hWndLastControl && dx->m_bEditLastControl)
            ::SendMessageW(dx->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(maxChars), 0);
        return;
    }
    if (Utf16Length(value) > maxChars) {
        AfxMessageBox(TooLongText(maxChars), MB_ICONEXCLAMATION, AFX_IDP_PARSE_STRING_SIZE);
        dx->Fail();
    }
}
