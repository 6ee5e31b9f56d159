// The application object and the framework's start-up.
#include "platform/afx/CWinApp.h"

#include "platform/afx/AfxMessageBox.h"
#include "platform/afx/CWnd.h"

#include <cstdio>

IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
END_MESSAGE_MAP()

namespace {

CWinApp* application = nullptr;

// "C:\dir\VelkUpdate.exe" -> "VelkUpdate"
std::wstring ExecutableBaseName()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring name = path;
    std::size_t slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos)
        name.erase(0, slash + 1);
    std::size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos && dot > 0)
        name.erase(dot);
    return name;
}

} // namespace

CWinApp::CWinApp(LPCWSTR appName)
{
    if (appName)
        m_appName = appName;
    m_pszAppName = appName ? m_appName.c_str() : nullptr;
    m_lpCmdLine = m_commandLine.data();
    application = this;
}

CWinApp::~CWinApp()
{
    if (application == this)
        application = nullptr;
}

BOOL CWinApp::InitInstance()
{
    return TRUE;
}

int CWinApp::ExitInstance()
{
    return m_nExitCode;
}

int CWinApp::DoMessageBox(LPCWSTR prompt, UINT type, UINT)
{
    return AfxShowMessageBox(prompt, type);
}

void CWinApp::OnHelp()
{
}

CWinApp* AfxGetApp()
{
    return application;
}

CWnd* AfxGetMainWnd()
{
    return application ? application->m_pMainWnd : nullptr;
}

LPCWSTR AfxGetAppName()
{
    if (application && application->m_pszAppName)
        return application->m_pszAppName;
    thread_local std::wstring name;
    name = ExecutableBaseName();
    return name.c_str();
}

HINSTANCE AfxGetInstanceHandle()
{
    return application && application->m_hInstance ? application->m_hInstance
                                                    : GetModuleHandleW(nullptr);
}

void AfxEnableControlContainer()
{
}

int AfxWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int showCommand)
{
    CWinApp* app = AfxGetApp();
    if (!app) {
        std::fputs("The program has no application object.\n", stderr);
        return 1;
    }
    app->m_hInstance = instance ? instance : GetModuleHandleW(nullptr);
    app->m_exeName = ExecutableBaseName();
    app->m_pszExeName = app->m_exeName.c_str();
    if (!app->m_pszAppName) {
        app->m_appName = app->m_exeName;
        app->m_pszAppName = app->m_appName.c_str();
    }
    app->m_commandLine = commandLine ? commandLine : L"";
    app->m_lpCmdLine = app->m_commandLine.data();
    app->m_nCmdShow = showCommand;

    if (!app->InitInstance())
        return app->ExitInstance();
    return app->Run();
}
