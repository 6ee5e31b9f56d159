// A dialog (resource 102) that runs a test script from its own modal loop
// once it is shown; a watchdog ends it with -2 after 20 seconds.
#include "tests/windows/display/ScriptedDialog.h"

namespace velk::test {

constexpr UINT WM_RUN_SCRIPT = WM_APP + 7;

BEGIN_MESSAGE_MAP(ScriptedDialog, CDialogEx)
    ON_MESSAGE(WM_RUN_SCRIPT, &ScriptedDialog::OnScript)
END_MESSAGE_MAP()

ScriptedDialog::ScriptedDialog(Script script) : CDialogEx(102), m_script(std::move(script))
{
}

ScriptedDialog::~ScriptedDialog()
{
    if (m_watchdog)
        g_source_remove(m_watchdog);
}

BOOL ScriptedDialog::OnInitDialog()
{
    CDialogEx::OnInitDialog();
    PostMessage(WM_RUN_SCRIPT);
    m_watchdog = g_timeout_add(
        20000,
        +[](gpointer data) -> gboolean {
            auto* dialog = static_cast<ScriptedDialog*>(data);
            dialog->m_watchdog = 0;
            dialog->EndDialog(-2);
            return G_SOURCE_REMOVE;
        },
        this);
    return TRUE;
}

LRESULT ScriptedDialog::OnScript(WPARAM, LPARAM)
{
    WaitUntilDrawn(Top());
    m_script(*this);
    return 0;
}

} // namespace velk::test
