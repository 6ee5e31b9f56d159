// The updater's application class: its start-up, its exit status and its
// message boxes.
#include "app/VelkUpdate.h"

#include "app/CVelkUpdateDlg.h"
#include "app/SilentExitStatus.h"
#include "support/ProductNames.h"

#include <memory>

BEGIN_MESSAGE_MAP(CVelkUpdateApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CVelkUpdateApp::CVelkUpdateApp()
{
    m_dwRestartManagerSupportFlags = AFX_RESTART_MANAGER_SUPPORT_RESTART;
}

BOOL CVelkUpdateApp::InitInstance()
{
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);

    CWinApp::InitInstance();
    AfxEnableControlContainer();
    auto shellManager = std::make_unique<CShellManager>();

    {
        // Everything the updater does happens inside DoModal.
        CVelkUpdateDlg dialog;
        dialog.SetSoftware(g_strProductCode);
        m_pMainWnd = &dialog;
        dialog.DoModal();
        m_pMainWnd = nullptr;
        if (dialog.GetLaunchParameters().silentMode)
            m_exitStatus = SilentExitStatus(dialog.GetRunResult(), dialog.GetHandOver());
    }
    shellManager.reset();

    // No message loop of the framework's own: the process ends here.
    return FALSE;
}

int CVelkUpdateApp::ExitInstance()
{
    const int status = CWinApp::ExitInstance();
    return status != 0 ? status : m_exitStatus;
}

int CVelkUpdateApp::DoMessageBox(LPCWSTR prompt, UINT type, UINT promptId)
{
    // The framework's boxes have an OK button only.
    auto* dialog = dynamic_cast<CVelkUpdateDlg*>(m_pMainWnd);
    if (dialog && (dialog->GetLaunchParameters().silentMode ||
                   promptId == AFX_IDP_PARSE_STRING_SIZE))
        return dialog->ShowMessage(prompt, type, IDOK, true);
    return CWinApp::DoMessageBox(prompt, type, promptId);
}
