// The report interface of the update engine and the server client.
#pragma once

#include "platform/afx/afx.h"
#include "support/ReportRecord.h"

#include <cstdint>

namespace Solmere::Utilities {

// Implemented by the dialog's progress callback, which is owned and destroyed
// through its own class: the destructor is protected and not virtual, so an
// implementer can never be deleted through this interface.
class IReportProgress {
public:
    // A batch file to run once the updater has ended; returns at once.
    virtual void RunBatchFile(const CString& path, bool elevate) = 0;
    // Synchronous: the record's text is in the log when this returns. A log
    // write failure passes to the caller.
    virtual void Report(const ReportRecord& record) = 0;
    // The end of a run: its last call on the interface; returns at once.
    virtual void UpdateFinished(int result, const CString& restartExecutable) = 0;
    // (0, total) opens a phase, (n, total) n bytes done, (-1, -1) an
    // indeterminate display; byte counts are 64-bit, whatever a run
    // receives. Never blocks.
    virtual void Progress(std::int64_t done, std::int64_t total) = 0;

protected:
    IReportProgress() = default;
    IReportProgress(const IReportProgress&) = default;
    IReportProgress& operator=(const IReportProgress&) = default;
    ~IReportProgress() = default;
};

} // namespace Solmere::Utilities
