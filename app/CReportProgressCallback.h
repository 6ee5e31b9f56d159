// The receiver of an update run's reports: log lines for the records, window
// messages to the dialog for the rest.
#pragma once

#include "platform/afx/afxwin.h"
#include "support/CLogFile.h"
#include "support/IReportProgress.h"
#include "support/ReportRecord.h"

#include <cstdint>
#include <exception>
#include <mutex>

// Created and owned by the dialog (deleted through this class: the interface
// has no virtual destructor); the engine and the server client borrow it.
// Report runs on the caller's thread (worker or UI) and writes the log
// there; the other three operations only store their text under the lock and
// post a message to the dialog's window, so they never block the worker.
class CReportProgressCallback final : public Solmere::Utilities::IReportProgress {
public:
    // `log` is borrowed and may be null (nothing is logged then).
    CReportProgressCallback(HWND dialogWindow, CLogFile* log);
    ~CReportProgressCallback() = default;
    CReportProgressCallback(const CReportProgressCallback&) = delete;
    CReportProgressCallback& operator=(const CReportProgressCallback&) = delete;

    // Stores the path and the flag, then posts WM_RUN_BATCH_FILE.
    void RunBatchFile(const CString& path, bool elevate) override;
    // Writes MakeReportText(record) to the log with the record's tag. A log
    // that cannot be written throws its CFileException* to the caller.
    void Report(const ReportRecord& record) override;
    // Stores the name, then posts WM_UPDATE_FINISHED with the result.
    void UpdateFinished(int result, const CString& restartExecutable) override;
    // Posts WM_UPDATE_PROGRESS with the counts packed in 32-bit values
    // (PackProgress). The client reports every block it reads, faster than
    // a window can show them, so within a phase a byte count goes only when
    // none is on its way to the dialog; one that comes meanwhile waits, in
    // the place of an older waiting one, until the dialog has shown the one
    // before (ProgressShown). The start of a phase, (-1, -1) and a count that
    // reaches the total go at once while fewer than kMostOnTheirWay are on
    // their way, else they wait too; the batch file and the end of the run
    // always go, each after the count that waits. So the last count of a
    // file is shown while the file is checked, the last count of a phase
    // before the next phase, and the posted queue stays small whatever the
    // run receives, also when nothing shows the counts (/silent).
    void Progress(std::int64_t done, std::int64_t total) override;
    // The dialog's side, once it has shown a byte count: the count that
    // waits, if any, goes now.
    void ProgressShown();

    // The dialog's side: copies, under the lock, what the run stored.
    void GetBatchFile(CString& path, bool& elevateBatch);
    CString GetRestartExecutable();

private:
    // With m_progressLock held: posts a byte count, counted as on its way;
    // one that cannot be posted waits.
    void PostProgress(std::int64_t done, std::int64_t total);
    // With m_progressLock held: the count waits, in the place of another.
    void Wait(std::int64_t done, std::int64_t total);
    // With m_progressLock held: posts the count that waits, if any.
    void PostWaitingCount();

    const HWND dialogWindow;
    CLogFile* const log;
    std::mutex lock;       // guards the three fields below
    bool elevate = false;
    CString batchPath;
    CString restartExecutable;
    // Guards the fields below. Held while a byte count is posted, so that
    // the counts and the run's last messages keep their order; never held
    // together with `lock`.
    std::mutex m_progressLock;
    int m_countsOnTheirWay = 0; // posted, not yet shown by the dialog
    bool m_countWaiting = false;
    std::int64_t m_waitingDone = 0;
    std::int64_t m_waitingTotal = 0;
    std::int64_t m_phaseTotal = 0;   // the total of the phase under way

public:
    // Phase events go at once while fewer counts than this are on their way.
    static constexpr int kMostOnTheirWay = 4;
};

// The log text of a record: its kind's string-table text, for kinds 3 to 16
// with an error code a "Last error" line, and with an exception its text on
// a line of its own:
//     The following file could not be created: C:\App\a.dll.
//     Last error: 5 — Access is denied.
//     .
CString MakeReportText(const ReportRecord& record);

// The text of a caught exception: a framework exception's message (or, when
// it has none, "A CUserException exception occurred during the update!"),
// which is then deleted; a configuration exception's code and data; a
// standard exception's what(); else the unknown-error text. Call it once
// per exception: a framework exception does not outlive it. Empty for an
// empty pointer.
CString GetExceptionText(std::exception_ptr error);

// The text of an UpdateResult; any other value is "Status code: %u".
CString GetUpdateResultText(int result);
