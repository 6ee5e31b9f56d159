// The receiver of an update run's reports: log lines for the records, window
// messages to the dialog for the rest.
#include "app/CReportProgressCallback.h"

#include "app/AppMessages.h"
#include "app/ProgressMessage.h"
#include "config/CVelkUpdateConfigException.h"
#include "engine/UpdateResult.h"
#include "res/resource.h"
#include "support/BatchWords.h"
#include "support/SystemInfo.h"

#include <iterator>

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

// How a kind's string-table text takes the record's fields.
enum class TextForm {
    Plain,         // the text alone
    Data,          // Format(id, data)
    ErrorAndData,  // Format(id, lastError, data)
    FaultAndData,  // Format(the text of the ValueFault in lastError, data)
};

// One row of the table MakeReportText reads: the string-table id a report kind uses and how its
// fields fill that text. A kind missing from kKindTexts is logged as a bare "Error %u; data: %s"
// line.
struct KindText {
    ReportKind kind;
    UINT stringId;
    TextForm form;
    // Set only for Data-form kinds from FileIgnored to ActiveXRegisterError. The ErrorAndData
    // kinds already put the code into their own text, so they do not repeat it on a second line.
    bool lastErrorLine; // a non-zero lastError adds the "Last error" line
};

// FindKindText scans the whole array, so the row order does not matter; if a kind were listed
// twice, the first row would win. ValueNotPassedOn has id 0 because its text comes from
// kFaultTexts, chosen by the record's lastError.
constexpr KindText kKindTexts[] = {
    {ReportKind::GeneralError, IDS_GENERAL_ERROR, TextForm::Plain, false},
    {ReportKind::UpdateStep, IDS_UPDATE_STEP, TextForm::Plain, false},
    {ReportKind::FileIgnored, IDS_FILE_IGNORED, TextForm::Data, true},
    {ReportKind::FileUpdated, IDS_FILE_UPDATED, TextForm::Data, true},
    {ReportKind::DownloadFailed, IDS_DOWNLOAD_FAILED, TextForm::Data, true},
    {ReportKind::FileUpToDate, IDS_FILE_UP_TO_DATE, TextForm::Data, true},
    {ReportKind::ActiveXCheckError, IDS_CHECK_ACTIVEX_ERROR, TextForm::Data, true},
    {ReportKind::ActiveXNotCopied, IDS_ACTIVEX_NOT_COPIED, TextForm::Data, true},
    {ReportKind::ActiveXUpdateError, IDS_UPDATE_ACTIVEX_ERROR, TextForm::Data, true},
    {ReportKind::ServerError, IDS_SERVER_ERROR, TextForm::Data, true},
    {ReportKind::ChecksumError, IDS_CHECKSUM_ERROR, TextForm::Data, true},
    {ReportKind::ActiveXCopyError, IDS_ACTIVEX_COPY_ERROR, TextForm::Data, true},
    {ReportKind::FileCreateError, IDS_CANNOT_CREATE_FILE, TextForm::Data, true},
    {ReportKind::FileRemoveError, IDS_CANNOT_REMOVE_FILE, TextForm::Data, true},
    {ReportKind::FileReadError, IDS_CANNOT_READ_FILE, TextForm::Data, true},
    {ReportKind::ActiveXRegisterError, IDS_ACTIVEX_REGISTER_ERROR, TextForm::Data, true},
    {ReportKind::RegistryOpenError, IDS_OPEN_REGISTRY_ERROR, TextForm::ErrorAndData, false},
    {ReportKind::RegistryQueryError, IDS_QUERY_REGISTRY_ERROR, TextForm::ErrorAndData, false},
    {ReportKind::ExternalSetupError, IDS_EXTERNAL_SETUP_ERROR, TextForm::Data, false},
    {ReportKind::LinksCheckError, IDS_CHECK_LINKS_ERROR, TextForm::Data, false},
    {ReportKind::LinksUpdateError, IDS_UPDATE_LINKS_ERROR, TextForm::Data, false},
    {ReportKind::ValueNotPassedOn, 0, TextForm::FaultAndData, false},
    {ReportKind::ReportsLeftOut, IDS_REPORTS_LEFT_OUT, TextForm::Data, false},
    {ReportKind::RunningUpdaterListed, IDS_RUNNING_UPDATER_LISTED, TextForm::Data, false},
    {ReportKind::ProgramNotInFolder, IDS_MAIN_FILE_NOT_IN_FOLDER, TextForm::Data, false},
};

// Why a launch value cannot reach the restarted updater.
struct FaultText {
    // Compared with record.lastError as a DWORD: for ValueNotPassedOn, lastError carries one of
    // these values instead of a system error code.
    ValueFault fault;
    UINT stringId;
};

constexpr FaultText kFaultTexts[] = {
    {ValueFault::ControlCharacter, IDS_VALUE_CONTROL_CHARACTER},
    {ValueFault::OutsideCodePage, IDS_VALUE_OUTSIDE_CODE_PAGE},
    {ValueFault::Empty, IDS_VALUE_EMPTY},
    {ValueFault::Blank, IDS_VALUE_BLANK},
    {ValueFault::Switch, IDS_VALUE_SWITCH},
    {ValueFault::AfterCredentials, IDS_VALUE_AFTER_CREDENTIALS},
};

// A linear scan. It returns null for a value that is not listed, and MakeReportText then falls
// back to the generic line.
const FaultText* FindFaultText(DWORD fault)
{
    for (const FaultText& entry : kFaultTexts) {
        if (static_cast<DWORD>(entry.fault) == fault)
            return &entry;
    }
    return nullptr;
}

// A linear scan. It returns null for an unlisted kind, which MakeReportText logs by its number.
const KindText* FindKindText(ReportKind kind)
{
    for (const KindText& entry : kKindTexts) {
        if (entry.kind == kind)
            return &entry;
    }
    return nullptr;
}

struct ResultText {
    int result;
    UINT stringId;
};

// GetUpdateResultText maps a result through these rows. A result that is not listed is shown as a
// status code.
constexpr ResultText kResultTexts[] = {
    {UpdateResult::UpToDate, IDS_SOFTWARE_UP_TO_DATE},
    {UpdateResult::Updated, IDS_UPDATE_REQUIRED},
    {UpdateResult::ExternalSetupFailed, IDS_EXTERNAL_SETUP_FAILED},
    {UpdateResult::RegistryError, IDS_REGISTRY_UPDATE_ERROR},
    {UpdateResult::NotCompleted, IDS_UPDATE_NOT_COMPLETED},
    {UpdateResult::FileUpdateError, IDS_FILE_UPDATE_ERROR},
    {UpdateResult::InvalidConfiguration, IDS_INVALID_CONFIG_DATA},
    {UpdateResult::DownloadError, IDS_DOWNLOAD_ERROR},
    {UpdateResult::ConnectionError, IDS_CONNECTION_ERROR},
};

CString LoadText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// The size of the buffer a framework exception writes its message into.
constexpr UINT kMessageBufferSize = 8192;

// A configuration's data is cut there, as a framework exception's message
// is by its buffer: a duplicated key may be as long as the file itself.
constexpr int kLongestConfigData = 4096;

} // namespace

// ---------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------

CString MakeReportText(const ReportRecord& record)
{
    // The kind's text.
    CString text;
    // The fault is looked up only for FaultAndData rows. The generic branch below covers both an
    // unknown kind and a FaultAndData record whose lastError matches no fault.
    const KindText* entry = FindKindText(record.kind);
    const FaultText* fault =
        entry && entry->form == TextForm::FaultAndData ? FindFaultText(record.lastError) : nullptr;
    if (!entry || (entry->form == TextForm::FaultAndData && !fault)) {
        // Kind 0 or 23: "Error 23; data: x"
        text.Format(L"Error %u; data: %s", static_cast<UINT>(record.kind), record.data);
    } else if (entry->form == TextForm::Plain) {
        text.LoadString(entry->stringId);
    } else if (entry->form == TextForm::Data) {
        // The record's data is the only argument, so every Data-form string must take exactly one
        // string.
        text.Format(entry->stringId, record.data);
    } else if (entry->form == TextForm::FaultAndData) {
        text.Format(fault->stringId, record.data);
    } else {
        // The only form left is ErrorAndData. The code comes first, then the data: for example, a
        // registry open error with code 2 and the key's name as the data.
        text.Format(entry->stringId, record.lastError, record.data);
    }

    // The system's text for the error code, unchanged.
    if (entry && entry->lastErrorLine && record.lastError != 0) {
        CString lastError;
        lastError.Format(IDS_LAST_ERROR, record.lastError, GetSystemErrorMessage(record.lastError));
        text += L"\r\n";
        text += lastError;
    }

    // The exception, whatever the kind.
    if (record.error) {
        text += L"\r\n";
        text += GetExceptionText(record.error);
    }
    return text;
}

CString GetExceptionText(std::exception_ptr error)
{
    // MakeReportText checks the pointer before calling, so only direct callers can get the empty
    // text.
    if (!error)
        return CString();
    try {
        // Rethrowing the exception lets the catch clauses below choose the text by the exception's
        // dynamic type, tried in the order they are written.
        std::rethrow_exception(error);
    } catch (CException* exception) {
        CString message;
        // GetBuffer reserves kMessageBufferSize characters for the message, and ReleaseBuffer then
        // takes the length from the terminator the exception wrote.
        exception->GetErrorMessage(message.GetBuffer(kMessageBufferSize), kMessageBufferSize);
        message.ReleaseBuffer();
        // A framework exception with no message of its own is named by its runtime class name
        // instead.
        if (message.IsEmpty())
            message.Format(IDS_EXCEPTION, CString(exception->GetRuntimeClass()->m_lpszClassName));
        // Frees the framework exception object, which the exception_ptr still points to. That is
        // why the header says to call this function only once per exception.
        exception->Delete();
        return message;
    } catch (const CVelkUpdateConfigException& exception) {
        CString code;
        code.Format(L"%u", exception.code);
        CString data = exception.data;
        // Example: data of 5000 characters keeps its first 4096 characters plus an ellipsis, 4097
        // characters in all.
        if (data.GetLength() > kLongestConfigData)
            data = data.Left(kLongestConfigData) + L"\u2026";
        CString message;
        message.Format(IDS_INVALID_CONFIG_FILE, code, data);
        return message;
    } catch (const std::exception& exception) {
        return CString(exception.what());
    } catch (...) {
        return LoadText(IDS_UNKNOWN_ERROR);
    }
}

CString GetUpdateResultText(int result)
{
    for (const ResultText& entry : kResultTexts) {
        if (entry.result == result)
            return LoadText(entry.stringId);
    }
    // -1 -> "Status code: 4294967295"
    CString text;
    text.Format(IDS_STATUS_CODE, static_cast<UINT>(result));
    return text;
}

// ---------------------------------------------------------------------------
// CReportProgressCallback
// ---------------------------------------------------------------------------

CReportProgressCallback::CReportProgressCallback(HWND dialogWindow, CLogFile* log)
    : dialogWindow(dialogWindow), log(log)
{
}

// `lock` is released before m_progressLock is taken, so the two are never held together. The
// waiting byte count is posted first, under m_progressLock, so the dialog shows the last count
// before it runs the batch file.
void CReportProgressCallback::RunBatchFile(const CString& path, bool elevateBatch)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        batchPath = path;
        elevate = elevateBatch;
    }
    const std::lock_guard<std::mutex> guard(m_progressLock);
    PostWaitingCount();
    PostMessageW(dialogWindow, WM_RUN_BATCH_FILE, 0, 0);
}

void CReportProgressCallback::Report(const ReportRecord& record)
{
    // There is no lock here: the log is written on the caller's thread, and an exception from
    // Write goes back to that caller.
    const CString text = MakeReportText(record);
    if (log)
        log->Write(text, record.tag);
}

void CReportProgressCallback::UpdateFinished(int result, const CString& name)
{
    {
        const std::lock_guard<std::mutex> guard(lock);
        restartExecutable = name;
    }
    // The handle is copied while the object is surely alive, because the final post below may not
    // touch any member.
    const HWND window = dialogWindow;
    {
        const std::lock_guard<std::mutex> guard(m_progressLock);
        // The waiting count goes before the end message, and m_progressLock is released before
        // that post, since the dialog may delete this object, mutex included, once the message
        // arrives.
        PostWaitingCount();
    }
    // The run's last message, after every byte count, and the worker's last
    // use of the callback: the dialog may delete it as soon as it has the
    // message, so nothing of it is touched from here on.
    PostMessageW(window, WM_UPDATE_FINISHED, static_cast<WPARAM>(result), 0);
}

void CReportProgressCallback::Progress(std::int64_t done, std::int64_t total)
{
    const std::lock_guard<std::mutex> guard(m_progressLock);
    // Example: with the phase total at 1000, done 100 is a routine count, while done 1000 is a
    // phase event. A new file with total 500 and done 0 is also a phase event, because its total
    // differs.
    const bool phaseEvent = done <= 0 || total != m_phaseTotal || done >= total;
    m_phaseTotal = total;
    // A phase event first posts the count that waits, which keeps the order. A routine count goes
    // only when nothing is on its way; otherwise it replaces the waiting count, so with one count
    // on its way, 200 then 300 leave only 300 waiting.
    if (phaseEvent && m_countsOnTheirWay < kMostOnTheirWay) {
        PostWaitingCount();
        PostProgress(done, total);
    } else if (m_countsOnTheirWay == 0) {
        PostProgress(done, total);
    } else {
        Wait(done, total);
    }
}

void CReportProgressCallback::ProgressShown()
{
    const std::lock_guard<std::mutex> guard(m_progressLock);
    // The counter never goes below zero, even if the dialog reports more shown counts than were
    // posted.
    if (m_countsOnTheirWay > 0)
        --m_countsOnTheirWay;
    // The waiting count goes only when nothing is on its way, so routine counts travel one at a
    // time.
    if (m_countsOnTheirWay == 0)
        PostWaitingCount();
}

void CReportProgressCallback::PostProgress(std::int64_t done, std::int64_t total)
{
    // (-1, -1) goes as two all-ones parameters.
    const ProgressParameters parameters = PackProgress(done, total);
    // A count is counted as on its way only once the post succeeds. A failed post keeps the count
    // waiting, replacing any older one.
    if (PostMessageW(dialogWindow, WM_UPDATE_PROGRESS, parameters.wParam, parameters.lParam))
        ++m_countsOnTheirWay;
    else
        Wait(done, total);   // a full queue: it goes with the next chance
}

void CReportProgressCallback::Wait(std::int64_t done, std::int64_t total)
{
    // Overwrites any earlier waiting count: only the latest one is ever sent.
    m_countWaiting = true;
    m_waitingDone = done;
    m_waitingTotal = total;
}

void CReportProgressCallback::PostWaitingCount()
{
    if (!m_countWaiting)
        return;
    // The flag is cleared before the post so that a failed post in PostProgress can set it again,
    // without a loop.
    m_countWaiting = false;
    PostProgress(m_waitingDone, m_waitingTotal);
}

void CReportProgressCallback::GetBatchFile(CString& path, bool& elevateBatch)
{
    // Copies the values under the same lock RunBatchFile writes them with, so the path and the
    // flag always come from the same call.
    const std::lock_guard<std::mutex> guard(lock);
    path = batchPath;
    elevateBatch = elevate;
}

CString CReportProgressCallback::GetRestartExecutable()
{
    const std::lock_guard<std::mutex> guard(lock);
    return restartExecutable;
}
