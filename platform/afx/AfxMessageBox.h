// The framework's message box.
#pragma once

#include "platform/afx/CString.h"

// A box with the application's name as caption, over the dialog that runs.
// Without an icon in `type`, MB_OK and MB_OKCANCEL get MB_ICONEXCLAMATION
// and MB_YESNO and MB_YESNOCANCEL get MB_ICONQUESTION. Answers the button's
// id (IDOK, IDCANCEL, IDRETRY, IDYES, IDNO, ...). Without a display, writes
// the text to standard error and answers the default button. Call it on
// the thread that runs the dialogs.
// With an application object, the box goes through its DoMessageBox.
int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT helpId = 0);
// The text is string `promptId` of the resource module.
int AfxMessageBox(UINT promptId, UINT type = MB_OK, UINT helpId = static_cast<UINT>(-1));

// The box itself, as CWinApp::DoMessageBox shows it.
int AfxShowMessageBox(LPCWSTR text, UINT type);

// The framework's own prompts, given as the prompt id of their boxes.
constexpr UINT AFX_IDP_PARSE_STRING_SIZE = 0xF114; // a text longer than DDV_MaxChars allows
