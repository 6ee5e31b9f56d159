// The updater's application object.
#pragma once

#include "platform/afx/afxwin.h"

// The program exists to show the main dialog: InitInstance runs it modally
// and answers FALSE, so the process ends when the dialog closes.
class CVelkUpdateApp : public CWinApp {
public:
    CVelkUpdateApp();

    BOOL InitInstance() override;
    // 1 when the window could not be shown; under "/silent", the status of
    // the run (SilentExitStatus); else 0.
    int ExitInstance() override;
    // The framework's own boxes (a value refused by the data exchange, an
    // error box) follow the dialog's rule for its messages: under "/silent"
    // the text is logged and no box is shown. A refused value is logged in
    // every mode, so that the log says why the update did not start.
    int DoMessageBox(LPCWSTR prompt, UINT type, UINT promptId) override;

protected:
    DECLARE_MESSAGE_MAP()

private:
    int m_exitStatus = 0;
};

extern CVelkUpdateApp theApp;
