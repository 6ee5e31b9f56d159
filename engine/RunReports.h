// The records of one update run on their way to the receiver.
#pragma once

#include "support/IReportProgress.h"

#include <cstdint>

// Passes everything on to the receiver. While limited, a run's steps all
// reach it, and of its other records only the first kMostReports, each
// with its data cut to kLongestData characters: the others are counted,
// and ReportLeftOut says how many. A list of 50,000 refused files would
// otherwise add some 40 MB to the log in one run.
class RunReports final : public Solmere::Utilities::IReportProgress {
public:
    // Enough to tell what went wrong: with the longest data, under a
    // megabyte of log.
    static constexpr std::uint64_t kMostReports = 100;
    // Far beyond a path the file system takes.
    static constexpr int kLongestData = 4096;

    explicit RunReports(Solmere::Utilities::IReportProgress* receiver) : m_receiver(receiver) {}

    void RunBatchFile(const CString& path, bool elevate) override;
    // A record left out is freed here, its exception with it.
    void Report(const ReportRecord& record) override;
    void UpdateFinished(int result, const CString& restartExecutable) override;
    void Progress(std::int64_t done, std::int64_t total) override;

    // From now on, records beyond the first kMostReports are left out.
    void Limit();
    // Ends the limit: one ReportsLeftOut record, with the number left out
    // as its data, when any was.
    void ReportLeftOut();

private:
    Solmere::Utilities::IReportProgress* m_receiver;
    bool m_limited = false;
    std::uint64_t m_passed = 0;
    std::uint64_t m_leftOut = 0;
};
