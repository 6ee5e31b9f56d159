// The updater's only window: a borderless modal dialog that takes the
// credentials, runs the update and shows its progress and end.
#pragma once

#include "app/CReportProgressCallback.h"
#include "app/SilentExitStatus.h"
#include "engine/CSoftwareUpdater.h"
#include "platform/afx/afxwin.h"
#include "res/resource.h"
#include "support/CLogFile.h"
#include "support/LaunchParameters.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>

// True while an update run uses the engine, the callback and the log: set
// just before the worker is started (and by the worker itself), cleared by
// the worker when the run is over. Written only with atomic exchanges; the
// UI thread reads it to refuse a close or a second start meanwhile.
extern std::atomic<bool> g_updateRunning;

// The worker's body, in the framework's thread-procedure form: runs the
// dialog's current engine (`dialog` is the CVelkUpdateDlg) with
// g_updateRunning set, drops any exception that escapes it, returns 0.
// Outside "/silent" it runs on its own thread; the dialog outlives it,
// since it refuses to close while g_updateRunning is set.
UINT UpdateThreadProc(LPVOID dialog);

// Whether the first module of the process is the file at `path` (lstrcmpiW);
// false when the process's modules cannot be listed.
bool ProcessHasModulePath(DWORD processId, const CString& path);

// The text of "Restart.bat" that starts `program` (its full path), every "%"
// doubled, with a chcp line first when it holds more than ASCII:
//     CD /D C:\App\r\nstart "" "C:\App\Velk.exe"\r\ndel Restart.bat\r\nEXIT
CString MakeRestartBatchText(const CString& applicationFolder, const CString& program);

// A local object of CVelkUpdateApp::InitInstance, shown with DoModal. It owns
// the launch parameters, the log, the progress callback, the engine and the
// font of its two text lines, and frees them in the reverse order. Every
// member runs on the UI thread; the worker reaches the dialog only through
// the messages of app/AppMessages.h.
class CVelkUpdateDlg : public CDialogEx {
public:
    explicit CVelkUpdateDlg(CWnd* parent = nullptr);
    ~CVelkUpdateDlg() override;

    enum { IDD = IDD_VELKUPDATE_DIALOG };

    // The software code sent to the server, before the dialog is shown.
    void SetSoftware(const CString& software) { params.software = software; }
    const LaunchParameters& GetLaunchParameters() const { return params; }
    // The logo chosen at initialisation (empty when none could be loaded)
    // and where it is drawn.
    const CImageList& GetLogo() const { return logo; }
    CPoint GetLogoPosition() const { return CPoint(logoX, logoY); }
    // The receiver of the run's reports; null until initialisation made it.
    CReportProgressCallback* GetProgressCallback() const { return callback.get(); }
    // The result of the last run whose end was handled; none before.
    const std::optional<int>& GetRunResult() const { return m_runResult; }
    // What became of the batch file the run handed over, if any.
    HandOver GetHandOver() const { return m_handOver; }

    // Initialisation: opens the log, reads the command line, creates the
    // callback, sets the texts and the logo, then waits, starts the update
    // by itself (all credentials given), or under "/silent" runs the whole
    // update here and ends. When it fails before the callback exists, the
    // error is shown and the dialog ends: no update can start without a
    // receiver for its reports.
    BOOL OnInitDialog() override;

    // The log "VelkUpdate.log" in the application folder, emptied when its
    // last write is 30 hours old. Throws CFileException* when it cannot be
    // opened; the dialog keeps no log then.
    void OpenLogFile();
    // Fills the launch parameters from the application's command line: user
    // name, password, software and executable in that order, the switches
    // "/install", "/silent" and "/basic" (any case) anywhere. Logs them, the
    // password masked, and shows the credentials in the edit boxes.
    void ParseCommandLine();
    // A new callback for the dialog's window and log replaces the old one.
    void CreateProgressCallback();
    // A GeneralError report of the exception with `tag`; nothing without a
    // callback.
    void ReportException(std::exception_ptr error, const wchar_t* tag);

    // Every text of the dialog from the string table.
    void LoadControlTexts();
    void SetItemTextFromResource(int controlId, UINT stringId);
    // Busy: the progress group (status line, bar, progress text) instead of
    // the login group and both buttons; not busy: the other way round.
    void ShowProgressControls(bool busy);
    // Byte progress: "1.50 / 3.00 megabytes downloaded" (a comma for French
    // users) and the bar's position in pixels; (-1, -1) the marquee.
    void UpdateProgress(std::int64_t done, std::int64_t total);

    // Starting an update.
    bool CheckStartConditions();
    void LogEnvironment();
    bool IsApplicationRunning();
    bool IsProcessRunning(const CString& exeName);
    // Under "/silent" logs the text and answers silentDefault; otherwise
    // logs it first when `logText` is set, then shows the box.
    int ShowMessage(const CString& text, UINT type, int silentDefault, bool logText);
    // String `id` as an exclamation box (logged only under "/silent").
    void ShowMessage(UINT id);

    // The end of an update: the result is kept and logged
    // ("Update completed with state: ..."), then shown.
    void LogRunResult(int result);
    void FinishUpdate(int result);
    // Starts `program` (a full path) through "Restart.bat", written whole
    // and run by explorer.exe, so that it does not run with the elevated
    // updater's rights. Throws CFileException* when the batch file cannot be
    // written, or would not hold the folder and program as they are.
    void RestartThroughExplorer(const CString& program);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void PostNcDestroy() override;

    afx_msg void OnPaint();
    afx_msg LRESULT OnNcHitTest(CPoint point);
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg void OnBnClickedOk();
    afx_msg void OnBnClickedCancel();
    afx_msg LRESULT OnRunBatchFile(WPARAM, LPARAM);
    afx_msg LRESULT OnUpdateFinished(WPARAM result, LPARAM);
    afx_msg LRESULT OnProgress(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()

private:
    friend UINT UpdateThreadProc(LPVOID dialog);

    // Ends the dialog after an initialisation that failed before the
    // callback existed, showing the error unless "/silent" is known.
    void EndAfterFailedStart(std::exception_ptr error);
    // The update under "/silent": the whole run on this thread, then the
    // batch file it asked for and its result line.
    void RunSilentUpdate();
    // The worker thread that runs the update, g_updateRunning set first.
    void StartUpdateThread();
    void PlaceLogo();
    // One entry without category, when the log exists.
    void WriteLog(const CString& text);
    void WriteLog(UINT stringId);

    HICON appIcon;
    HICON buttonIcon;
    LaunchParameters params;
    CImageList logo;
    CProgressCtrl progress;
    std::unique_ptr<CReportProgressCallback> callback;
    std::unique_ptr<CSoftwareUpdater> updater;
    std::unique_ptr<CLogFile> log;
    std::unique_ptr<CFont> textFont;
    int logoX = 0;
    int logoY = 0;
    int progressWidth = 100;   // the bar's range: its client width in pixels
    int lastProgressPos = -1;  // -1: the bar is in marquee mode
    bool batchLaunched = false;
    std::optional<int> m_runResult;
    HandOver m_handOver = HandOver::None;
};
