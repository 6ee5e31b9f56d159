// The framework's message box.
#include "platform/afx/AfxMessageBox.h"

#include "platform/afx/CWinApp.h"
#include "platform/afx/StandardError.h"
#include "platform/gtk/GtkBackend.h"
#include "platform/win32/WindowHost.h"

namespace {

UINT WithDefaultIcon(UINT type)
{
    if (type & MB_ICONMASK)
        return type;
    switch (type & MB_TYPEMASK) {
    case MB_OK:
    case MB_OKCANCEL: return type | MB_ICONEXCLAMATION;
    case MB_YESNO:
    case MB_YESNOCANCEL: return type | MB_ICONQUESTION;
    default: return type;
    }
}

} // namespace

int AfxMessageBox(LPCWSTR text, UINT type, UINT helpId)
{
    if (CWinApp* app = AfxGetApp())
        return app->DoMessageBox(text, type, helpId);
    return AfxShowMessageBox(text, type);
}

int AfxShowMessageBox(LPCWSTR text, UINT type)
{
    type = WithDefaultIcon(type);
    CString caption = AfxGetAppName();
    CString message = text;
    int answer = gtkhost::MessageBox(message.Str(), caption.Str(), type);
    if (answer == 0) {
        afx::WriteToStandardError(caption, message);
        answer = win32::host::MessageBoxDefault(type);
    }
    return answer;
}

int AfxMessageBox(UINT promptId, UINT type, UINT helpId)
{
    CString prompt;
    prompt.LoadString(promptId);
    return AfxMessageBox(prompt, type, helpId == static_cast<UINT>(-1) ? promptId : helpId);
}
