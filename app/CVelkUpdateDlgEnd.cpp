// The end of an update: the batch file, the result, the restart of the
// product, and closing the dialog.
#include "app/CVelkUpdateDlg.h"

#include "client/WholeFileWriter.h"
#include "support/BatchWords.h"
#include "support/CodePageText.h"
#include "support/FolderBoundary.h"
#include "support/PathAndVersion.h"
#include "support/ProcessElevation.h"
#include "support/ProgramInFolder.h"
#include "support/SystemInfo.h"

#include <algorithm>
#include <string>

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

constexpr const wchar_t* kRestartBatchName = L"Restart.bat";

} // namespace

CString MakeRestartBatchText(const CString& applicationFolder, const CString& program)
{
    // The program by its full path, after the empty title that start takes
    // from a first quoted word; inside the quotes every character is itself.
    CString text;
    text.Format(L"CD /D %s\r\nstart \"\" \"%s\"\r\ndel %s\r\nEXIT", BatchWord(applicationFolder),
                program, kRestartBatchName);
    // Windows' interpreter reads a line in the console's code page: text
    // beyond ASCII is read in the ANSI code page that it is written in.
    if (std::any_of(text.GetString(), text.GetString() + text.GetLength(),
                    [](wchar_t c) { return static_cast<unsigned long>(c) >= 0x80; })) {
        CString codePage;
        codePage.Format(L"@chcp %u >NUL\r\n", GetACP());
        text = codePage + text;
    }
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
        // The product starts again only from a file of the application
        // folder, by its full path: nothing is looked for in the system
        // folders or on PATH.
        const CString name = callback ? callback->GetRestartExecutable() : CString();
        if (!name.IsEmpty()) {
            const CString program =
                ProgramPathInFolder(FolderBoundary(params.applicationFolder), name);
            CString line;
            line.Format(program.IsEmpty() ? IDS_RESTART_NOT_IN_FOLDER : IDS_RESTARTING_APPLICATION,
                        name);
            WriteLog(line);
            if (!program.IsEmpty()) {
                if (IsProcessElevated())
                    RestartThroughExplorer(program);
                else
                    ShellExecuteW(nullptr, L"open", program, nullptr, params.applicationFolder,
                                  SW_SHOW);
                CDialogEx::OnOK();
                return;
            }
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

void CVelkUpdateDlg::RestartThroughExplorer(const CString& program)
{
    const CString path = CombinePath(params.applicationFolder, kRestartBatchName);
    // A folder or program that the batch file cannot hold as it is would
    // start nothing, or something else.
    if (const ValueFault fault = CheckBatchText(params.applicationFolder + program);
        fault != ValueFault::None) {
        AfxThrowFileException(CFileException::badPath,
                              fault == ValueFault::ControlCharacter ? ERROR_INVALID_NAME
                                                                    : ERROR_NO_UNICODE_TRANSLATION,
                              path);
    }
    const std::string bytes =
        ToCodePage(MakeRestartBatchText(params.applicationFolder, program), CP_THREAD_ACP);
    // Written whole beside it and put in its place: never through a link.
    WriteWholeFile(FolderBoundary(params.applicationFolder), path, bytes);
    // explorer.exe runs it, by its full path, with the desktop user's
    // normal rights.
    ShellExecuteW(nullptr, L"open", L"explorer.exe", L"\"" + path + L"\"",
                  params.applicationFolder, SW_HIDE);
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
