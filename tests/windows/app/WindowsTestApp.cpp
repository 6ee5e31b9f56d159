// A small program on the framework's entry point, run by the window tests.
//
//     windows_test_app [arguments]
//
// Prints its command line and name, then shows dialog 102 modally; with
// "/end" among the arguments the dialog ends while it initialises. Prints
// the dialog's result and whether a display was opened.
#include "platform/afx/afxwin.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string Utf8(const wchar_t* text)
{
    int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes.data(), size, nullptr, nullptr);
    bytes.resize(bytes.size() - 1);
    return bytes;
}

class TestDialog : public CDialogEx {
public:
    explicit TestDialog(bool endAtOnce) : CDialogEx(102), m_endAtOnce(endAtOnce) {}

    BOOL OnInitDialog() override
    {
        CDialogEx::OnInitDialog();
        if (m_endAtOnce)
            EndDialog(IDOK);
        return TRUE;
    }

private:
    bool m_endAtOnce;
};

class TestApp : public CWinApp {
public:
    TestApp() { m_dwRestartManagerSupportFlags = AFX_RESTART_MANAGER_SUPPORT_RESTART; }

    BOOL InitInstance() override
    {
        std::printf("command line: [%s]\n", Utf8(m_lpCmdLine).c_str());
        std::printf("application: [%s]\n", Utf8(m_pszAppName).c_str());
        std::fflush(stdout);
        TestDialog dialog(std::wcsstr(m_lpCmdLine, L"/end") != nullptr);
        m_pMainWnd = &dialog;
        INT_PTR result = dialog.DoModal();
        m_pMainWnd = nullptr;
        std::printf("result: %d\n", static_cast<int>(result));
        std::printf("display opened: %s\n", gdk_display_get_default() ? "yes" : "no");
        return FALSE;
    }
};

TestApp theApp;

} // namespace
