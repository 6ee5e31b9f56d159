// A report receiver that records everything it is handed: the reports of
// an update run, and those of the shortcuts' re-pointing.
#pragma once

#include "platform/afx/COleException.h"
#include "platform/afx/afxinet.h"
#include "support/IReportLinksUpdateError.h"
#include "support/IReportProgress.h"

#include <cstdint>
#include <exception>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace velk::test {

// One ReportRecord as received, with what its exception said.
struct ReceivedRecord {
    ReportKind kind = ReportKind::GeneralError;
    DWORD lastError = 0;
    CString data;
    std::wstring tag; // empty for a null tag
    bool hasTag = false;
    bool hasError = false;
    std::string exceptionClass; // runtime class of a framework exception, "std" or "other"
    DWORD internetError = 0;    // the WinINet code of a CInternetException
    SCODE sc = 0;               // the code of a COleException
    CString message;            // the exception's message (what() of another one)
};

class RecordingReport final : public Solmere::Utilities::IReportProgress,
                              public IReportLinksUpdateError {
public:
    void RunBatchFile(const CString& path, bool elevate) override
    {
        std::lock_guard<std::mutex> guard(lock);
        batchFiles.push_back(path);
        batchElevated.push_back(elevate);
    }

    // Keeps the record's contents. A framework exception travels as a heap
    // pointer: it is freed once its text is kept, as the dialog's receiver
    // does.
    void Report(const ReportRecord& record) override
    {
        ReceivedRecord received;
        received.kind = record.kind;
        received.lastError = record.lastError;
        received.data = record.data;
        received.hasTag = record.tag != nullptr;
        if (record.tag)
            received.tag = record.tag;
        received.hasError = static_cast<bool>(record.error);
        if (record.error) {
            try {
                std::rethrow_exception(record.error);
            } catch (CException* exception) {
                received.exceptionClass = exception->GetRuntimeClass()->m_lpszClassName;
                if (auto* internet = dynamic_cast<CInternetException*>(exception))
                    received.internetError = internet->m_dwError;
                if (auto* ole = dynamic_cast<COleException*>(exception))
                    received.sc = ole->m_sc;
                wchar_t text[8192];
                exception->GetErrorMessage(text, 8192);
                received.message = text;
                exception->Delete();
            } catch (const std::exception& exception) {
                received.exceptionClass = "std";
                received.message = CString(exception.what());
            } catch (...) {
                received.exceptionClass = "other";
            }
        }
        std::lock_guard<std::mutex> guard(lock);
        if (received.hasError)
            errorTexts.push_back(received.message);
        records.push_back(std::move(received));
    }

    // Kept as the record that the updater makes of it.
    void ReportError(int kind, std::exception_ptr error, const CString& data,
                     const wchar_t* tag) override
    {
        ReportRecord record;
        record.kind = static_cast<ReportKind>(kind);
        record.error = std::move(error);
        record.data = data;
        record.tag = tag;
        Report(record);
    }

    void UpdateFinished(int result, const CString& restartExecutable) override
    {
        std::lock_guard<std::mutex> guard(lock);
        finishedResults.push_back(result);
        restartNames.push_back(restartExecutable);
    }

    void Progress(std::int64_t done, std::int64_t total) override
    {
        std::lock_guard<std::mutex> guard(lock);
        progress.emplace_back(done, total);
    }

    // The tags of the UpdateStep records, in order.
    std::vector<CString> Steps() const
    {
        std::vector<CString> steps;
        for (const ReceivedRecord& r : records) {
            if (r.kind == ReportKind::UpdateStep)
                steps.emplace_back(r.tag);
        }
        return steps;
    }

    // The records that are not steps.
    std::vector<ReceivedRecord> Problems() const
    {
        std::vector<ReceivedRecord> problems;
        for (const ReceivedRecord& r : records) {
            if (r.kind != ReportKind::UpdateStep)
                problems.push_back(r);
        }
        return problems;
    }

    mutable std::mutex lock;
    std::vector<ReceivedRecord> records;
    std::vector<CString> errorTexts; // one per record with an exception: its message, or ""
    std::vector<CString> batchFiles;
    std::vector<bool> batchElevated;
    std::vector<int> finishedResults;
    std::vector<CString> restartNames;
    using Count = std::pair<std::int64_t, std::int64_t>;   // done, total
    std::vector<Count> progress;
};

} // namespace velk::test
