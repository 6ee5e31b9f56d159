// Starting an update: the start checks, the environment lines of the log,
// the wait for the product to close, and the worker thread.
#include "app/CVelkUpdateDlg.h"

#include "app/AppMessages.h"
#include "support/CStringNoCaseLess.h"
#include "support/PathAndVersion.h"
#include "support/ProcessElevation.h"
#include "support/SystemInfo.h"

#include <set>

std::atomic<bool> g_updateRunning{false};

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

// The product's executables, watched while the updater runs elevated.
constexpr const wchar_t* kProductExecutables[] = {L"Velk.exe", L"VelkV3.exe"};
// A sibling program that a standard updater never waits for.
constexpr const wchar_t* kSiblingExecutable = L"Brasker.exe";

// The pause before the running product is asked about (ms).
constexpr DWORD kProductCloseWait = 2000;

// A Toolhelp snapshot, closed with the object.
class Snapshot {
public:
    Snapshot(DWORD flags, DWORD processId) : m_handle(CreateToolhelp32Snapshot(flags, processId)) {}
    ~Snapshot()
    {
        if (IsValid())
            CloseHandle(m_handle);
    }
    Snapshot(const Snapshot&) = delete;
    Snapshot& operator=(const Snapshot&) = delete;

    bool IsValid() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

// Whether this process belongs to BUILTIN\Administrators; a failed test
// counts as a standard user.
bool IsAdministratorsMember()
{
    SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
    PSID administrators = nullptr;
    if (!AllocateAndInitializeSid(&ntAuthority,
                                  2,                           // sub-authorities
                                  SECURITY_BUILTIN_DOMAIN_RID, // 32
                                  DOMAIN_ALIAS_RID_ADMINS,     // 544
                                  0, 0, 0, 0, 0, 0, &administrators))
        return false;
    BOOL member = FALSE;
    if (!CheckTokenMembership(nullptr, administrators, &member))
        member = FALSE;
    FreeSid(administrators);
    return member != FALSE;
}

} // namespace

// ---------------------------------------------------------------------------
// The update button
// ---------------------------------------------------------------------------

void CVelkUpdateDlg::OnBnClickedOk()
{
    // A run under way keeps its engine: the Enter key reaches the hidden
    // default button, and the start posted at initialisation may follow a
    // click. Without a callback nothing could be reported.
    if (g_updateRunning.load() || !callback)
        return;
    try {
        if (!CheckStartConditions()) {
            CDialogEx::OnCancel();
            return;
        }

        // A value the boxes refuse stops the start: the run would
        // otherwise use text the user never confirmed. Why is in the log
        // (the application logs the refusal's box).
        if (!UpdateData(TRUE))
            return;
        SetItemTextFromResource(IDC_STATUS, IDS_DOWNLOAD_IN_PROGRESS);
        ShowProgressControls(true);
        progress.SetPos(0);
        lastProgressPos = -1;
        progress.ModifyStyle(0, PBS_MARQUEE);
        progress.SetMarquee(TRUE, 0);
        SetDlgItemText(IDC_PROGRESS_TEXT, L"");

        updater = std::make_unique<CSoftwareUpdater>(&params, callback.get());
        LogEnvironment();

        // The product must be closed first.
        if (IsApplicationRunning()) {
            Sleep(kProductCloseWait);
            while (IsApplicationRunning()) {
                CString text;
                text.Format(IDS_PROCESS_RUNNING, params.executable);
                if (ShowMessage(text, MB_RETRYCANCEL | MB_ICONHAND, IDCANCEL, true) == IDCANCEL)
                    return;
            }
        }

        if (params.silentMode)
            RunSilentUpdate();
        else
            StartUpdateThread();
    } catch (...) {
        ReportException(std::current_exception(), L"Button click");
    }
}

void CVelkUpdateDlg::RunSilentUpdate()
{
    // The whole run here, then at most the batch file, and the result line;
    // nothing is restarted and no box is shown.
    UpdateThreadProc(this);
    MSG message;
    if (PeekMessageW(&message, m_hWnd, WM_RUN_BATCH_FILE, WM_RUN_BATCH_FILE, PM_REMOVE))
        OnRunBatchFile(message.wParam, message.lParam);
    if (PeekMessageW(&message, m_hWnd, WM_UPDATE_FINISHED, WM_UPDATE_FINISHED, PM_REMOVE))
        LogRunResult(static_cast<int>(message.wParam));
}

void CVelkUpdateDlg::StartUpdateThread()
{
    // The flag goes up before the worker exists, so that no close request
    // can free what it is about to use.
    WriteLog(IDS_STARTING_UPDATE_THREAD);
    g_updateRunning.exchange(true);
    CWinThread* worker = nullptr;
    try {
        worker = AfxBeginThread(UpdateThreadProc, this);
    } catch (...) {
        g_updateRunning.exchange(false);
        throw;
    }
    if (!worker)
        g_updateRunning.exchange(false);
}

UINT UpdateThreadProc(LPVOID parameter)
{
    auto* dialog = static_cast<CVelkUpdateDlg*>(parameter);
    g_updateRunning.exchange(true);
    try {
        dialog->updater->StartUpdate();
    } catch (CException* error) {
        error->Delete();
    } catch (...) {
    }
    g_updateRunning.exchange(false);
    return 0;
}

// ---------------------------------------------------------------------------
// Start checks
// ---------------------------------------------------------------------------

bool CVelkUpdateDlg::CheckStartConditions()
{
    // The folder that is updated must be the executable's own.
    const CString currentFolder = GetCurrentFolder();
    CString exeFolder;
    CString exeName;
    if (!SplitPath(GetModulePath(), exeFolder, exeName, false) ||
        lstrcmpiW(currentFolder, exeFolder) != 0) {
        ShowMessage(IDS_WRONG_START_FOLDER);
        return false;
    }

    if (params.basicMode) {
        ShowMessage(IDS_BASIC_MODE_REMOVED);
        return false;
    }
    if (params.silentMode)
        return true;

    // The product is there, or the folder looks like its home.
    if (!params.executable.IsEmpty() && PathFileExistsW(CombinePath(exeFolder, params.executable)))
        return true;
    CString upperFolder = exeFolder;
    upperFolder.MakeUpper();
    if (upperFolder.Find(L"VELK") >= 0)
        return true;

    // Otherwise the user decides; not logged.
    CString question;
    question.Format(IDS_CONFIRM_INSTALL_FOLDER, currentFolder);
    return AfxMessageBox(question, MB_YESNO | MB_ICONHAND) == IDYES;
}

void CVelkUpdateDlg::LogEnvironment()
{
    if (!log)
        return;
    CString version;
    version.Format(IDS_VERSION, GetModuleFileVersion());
    WriteLog(version);
    WriteLog(IsAdministratorsMember() ? IDS_RUNNING_AS_ADMINISTRATOR
                                      : IDS_RUNNING_AS_STANDARD_USER);
    WriteLog(IsProcessElevated() ? IDS_RUNNING_ELEVATED : IDS_RUNNING_NOT_ELEVATED);
}

// ---------------------------------------------------------------------------
// The running product
// ---------------------------------------------------------------------------

bool CVelkUpdateDlg::IsApplicationRunning()
{
    // A standard updater watches only the product it was given.
    if (!IsProcessElevated()) {
        if (params.executable.IsEmpty() || lstrcmpiW(params.executable, kSiblingExecutable) == 0)
            return false;
        return IsProcessRunning(params.executable);
    }
    std::set<CString, CStringNoCaseLess> names(std::begin(kProductExecutables),
                                               std::end(kProductExecutables));
    if (!params.executable.IsEmpty())
        names.insert(params.executable);
    for (const CString& name : names) {
        if (IsProcessRunning(name))
            return true;
    }
    return false;
}

bool CVelkUpdateDlg::IsProcessRunning(const CString& exeName)
{
    const Snapshot processes(TH32CS_SNAPPROCESS, 0);
    if (!processes.IsValid())
        return false;
    const CString expectedPath = CombinePath(params.applicationFolder, exeName);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL found = Process32FirstW(processes.Get(), &entry); found;
         found = Process32NextW(processes.Get(), &entry)) {
        if (lstrcmpiW(entry.szExeFile, exeName) != 0)
            continue;
        // Elevated, any process of that name counts; otherwise only one
        // started from the application folder.
        if (IsProcessElevated() || ProcessHasModulePath(entry.th32ProcessID, expectedPath))
            return true;
    }
    return false;
}

bool ProcessHasModulePath(DWORD processId, const CString& path)
{
    const Snapshot modules(TH32CS_SNAPMODULE, processId);
    if (!modules.IsValid())
        return false;
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof entry;
    return Module32FirstW(modules.Get(), &entry) && lstrcmpiW(entry.szExePath, path) == 0;
}

// ---------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------

int CVelkUpdateDlg::ShowMessage(const CString& text, UINT type, int silentDefault, bool logText)
{
    if (params.silentMode) {
        WriteLog(text);
        return silentDefault;
    }
    if (logText)
        WriteLog(text);
    return AfxMessageBox(text, type);
}

void CVelkUpdateDlg::ShowMessage(UINT id)
{
    CString text;
    text.LoadString(id);
    ShowMessage(text, MB_ICONEXCLAMATION, IDOK, false);
}
