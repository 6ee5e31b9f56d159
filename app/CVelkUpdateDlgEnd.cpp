// The end of an update: the batch file, the result, the restart of the
// product, and closing the dialog.
#include "app/CVelkUpdateDlg.h"

#include "support/BatchWords.h"
#include "support/CodePageText.h"
#include "support/FolderBoundary.h"
#include "support/ProcessElevation.h"
#include "support/SystemInfo.h"

#include <string>

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

constexpr const wchar_t* kRestartBatchName = L"Restart.bat";

} // namespace

CString MakeRestartBatchText(const CString& applicationFolder, const CString& restartExecutable)
{
    // The interpreter's special characters take a caret; a name it would
    // split is quoted, after the empty title that start then needs.
    CString program = BatchName(restartExecutable);
    if (!program.IsEmpty() && program[0] == L'"')
        program = L"\"\" " + program;
    CString text;
    text.Format(L"CD /D %s\r\nstart %s\r\ndel %s\r\nEXIT", BatchWord(applicationFolder), program,
                kRestartBatchName);
    // The interpreter reads "%%" as "%".
    text.Replace(L"%", L"%%");
    return text;
}

// ---------------------------------------------------------------------------
// Messages of the run
// ---------------------------------------------------------------------------

LRESULT CVelkUpdateDlg::OnRunBatchFile(WPARAM, LPARAM)
{
    if (!callback)
        return 0;
    CString path;
    bool elevate = false;
    callback->GetBatchFile(path, elevate);
    if (path.IsEmpty())
        return 0;

    CString line;
    line.Format(elevate ? IDS_EXECUTING_BATCH_ELEVATED : IDS_EXECUTING_BATCH_FILE, path);
    WriteLog(line);
    // Launched even when the shell refuses (a declined elevation prompt):
    // the dialog still ends. The log and a "/silent" status tell.
    batchLaunched = true;
    const HINSTANCE started =
        ShellExecuteW(nullptr, elevate ? L"runas" : L"open", path, nullptr, nullptr, SW_HIDE);
    const DWORD error = GetLastError();
    if (reinterpret_cast<INT_PTR>(started) > 32) {
        m_handOver = HandOver::Started;
        return 0;
    }
    m_handOver = HandOver::NotStarted;
    CString refused;
    refused.Format(IDS_BATCH_NOT_STARTED, path);
    CString lastError;
    lastError.Format(IDS_LAST_ERROR, error, GetSystemErrorMessage(error));
    WriteLog(refused + L"\r\n" + lastError);
    return 0;
}

LRESULT CVelkUpdateDlg::OnUpdateFinished(WPARAM resultParameter, LPARAM)
{
    const int result = static_cast<int>(resultParameter);
    LogRunResult(result);

    // The batch file replaces this executable once the process has gone.
    if (batchLaunched) {
        WriteLog(IDS_CLOSED_AUTOMATICALLY);
        CDialogEx::OnCancel();
        return 0;
    }
    ShowProgressControls(false);
    FinishUpdate(result);
    return 0;
}

void CVelkUpdateDlg::LogRunResult(int result)
{
    m_runResult = result;
    CString line;
    line.Format(IDS_UPDATE_COMPLETED_WITH_STATE, GetUpdateResultText(result));
    WriteLog(line);
}

void CVelkUpdateDlg::FinishUpdate(int result)
{
    if (result == UpdateResult::UpToDate || result == UpdateResult::Updated) {
        // A first installation ends quietly.
        if (params.installMode) {
            CDialogEx::OnOK();
            return;
        }
        const CString name = callback ? callback->GetRestartExecutable() : CString();
        if (!name.IsEmpty()) {
            CString line;
            line.Format(IDS_RESTARTING_APPLICATION, name);
            WriteLog(line);
            if (IsProcessElevated())
                RestartThroughExplorer(name);
            else
                ShellExecuteW(nullptr, L"open", name, nullptr, params.applicationFolder, SW_SHOW);
            CDialogEx::OnOK();
            return;
        }
        SetItemTextFromResource(IDCANCEL, IDS_CLOSE);
        SendMessage(DM_SETDEFID, IDCANCEL);
        AfxMessageBox(result == UpdateResult::Updated ? IDS_INSTALL_SUCCEEDED
                                                      : IDS_NO_UPDATE_REQUIRED,
                      MB_ICONINFORMATION);
        return;
    }

    // The result line is in the log already.
    SetItemTextFromResource(IDCANCEL, IDS_CANCEL);
    CString text;
    text.Format(IDS_UPDATE_FAILED, GetUpdateResultText(result));
    ShowMessage(text, MB_ICONHAND, IDOK, false);
}

void CVelkUpdateDlg::RestartThroughExplorer(const CString& restartExecutable)
{
    const CString text = MakeRestartBatchText(params.applicationFolder, restartExecutable);
    // In the thread's ANSI code page; what it cannot hold becomes "?".
    const std::string bytes = ToCodePage(text, CP_THREAD_ACP);
    {
        ThrowIfSymbolicLink(kRestartBatchName);
        CFile batch(kRestartBatchName, CFile::modeCreate | CFile::modeWrite);
        batch.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        batch.Close();
    }
    // explorer.exe runs it with the desktop user's normal rights.
    ShellExecuteW(nullptr, L"open", L"explorer.exe", kRestartBatchName, params.applicationFolder,
                  SW_HIDE);
}

// ---------------------------------------------------------------------------
// Closing
// ---------------------------------------------------------------------------

void CVelkUpdateDlg::OnBnClickedCancel()
{
    // The worker still uses the engine, the callback and the log.
    if (g_updateRunning.load())
        return;
    if (log && !batchLaunched)
        WriteLog(IDS_CLOSED_BY_USER);
    CDialogEx::OnCancel();
}
