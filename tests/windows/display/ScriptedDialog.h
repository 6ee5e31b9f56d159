// A dialog (resource 102) that runs a test script from its own modal loop
// once it is shown; a watchdog ends it with -2 after 20 seconds.
#pragma once

#include "platform/afx/afxwin.h"
#include "tests/common/display/GtkDriver.h"

#include <functional>

namespace velk::test {

class ScriptedDialog : public CDialogEx {
public:
    using Script = std::function<void(ScriptedDialog& dialog)>;

    explicit ScriptedDialog(Script script);
    ~ScriptedDialog() override;

    BOOL OnInitDialog() override;

    HWND Item(int id) const { return ::GetDlgItem(m_hWnd, id); }
    GtkWidget* Widget(int id) const { return gtkhost::WidgetOf(Item(id)); }
    GtkWidget* Top() const { return gtkhost::WidgetOf(m_hWnd); }
    using CDialogEx::EndDialog;

protected:
    afx_msg LRESULT OnScript(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    Script m_script;
    guint m_watchdog = 0;
};

} // namespace velk::test
