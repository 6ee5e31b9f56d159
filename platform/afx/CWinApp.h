// The application object and the framework's start-up.
//
// The program defines one global object of a CWinApp-derived class
// (theApp). The framework's entry point (platform/afx/winmain) fills in its
// names and command line and calls InitInstance once; when that answers
// FALSE the program ends with ExitInstance's status, without a message loop
// of its own.
#pragma once

#include "platform/afx/CWinThread.h"

#include <string>

class CWnd;

constexpr DWORD AFX_RESTART_MANAGER_SUPPORT_RESTART = 0x1;
constexpr UINT ID_HELP = 0xE146;

class CWinApp : public CWinThread {
    DECLARE_DYNAMIC(CWinApp)
public:
    // Without a name the application's name is the executable's base name.
    explicit CWinApp(LPCWSTR appName = nullptr);
    ~CWinApp() override;

    BOOL InitInstance() override;
    // The status the program ends with: m_nExitCode.
    int ExitInstance() override;
    // Every AfxMessageBox of the program comes here (`promptId` is the
    // framework's prompt id, or the help id given): shows the box and
    // answers its button. An application overrides it to handle the boxes
    // its own way.
    virtual int DoMessageBox(LPCWSTR prompt, UINT type, UINT promptId);

    afx_msg void OnHelp();

    LPCWSTR m_pszAppName = nullptr; // box captions
    LPCWSTR m_pszExeName = nullptr; // the executable's name without folder and extension
    HINSTANCE m_hInstance = nullptr;
    // The arguments after the program's name, joined by single spaces.
    LPWSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    // Restart registration is a no-op here; the flags are kept.
    DWORD m_dwRestartManagerSupportFlags = 0;
    // 0, or 1 after a dialog could not be shown for want of a display.
    int m_nExitCode = 0;

protected:
    DECLARE_MESSAGE_MAP()

private:
    friend int AfxWinMain(HINSTANCE, HINSTANCE, LPWSTR, int);

    std::wstring m_appName;
    std::wstring m_exeName;
    std::wstring m_commandLine;
};

// The application object, or null before it is built and after it is gone.
CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// The application's name; without an application object, the executable's
// base name.
LPCWSTR AfxGetAppName();
HINSTANCE AfxGetInstanceHandle();
// Nothing to do here: controls need no container.
void AfxEnableControlContainer();

// The framework's start-up: names, command line, InitInstance, the status.
int AfxWinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand);
