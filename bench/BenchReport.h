// The report receiver of the benchmarks: every record that is not a step
// goes to standard error with its exception's class and text; progress
// posts are counted and the run's result kept.
#pragma once

#include "support/IReportProgress.h"

#include <cstdio>
#include <exception>

class BenchReport final : public Solmere::Utilities::IReportProgress {
public:
    void RunBatchFile(const CString&, bool) override {}
    void UpdateFinished(int r, const CString&) override { result = r; }
    void Progress(std::int64_t, std::int64_t) override { ++posts; }
    void Report(const ReportRecord& record) override
    {
        if (record.kind == ReportKind::UpdateStep)
            return;
        std::fprintf(stderr, "report: kind %d, data %ls\n", static_cast<int>(record.kind),
                     record.data.GetString());
        if (record.error) {
            try {
                std::rethrow_exception(record.error);
            } catch (CException* exception) {
                wchar_t text[1024] = {};
                exception->GetErrorMessage(text, 1024);
                std::fprintf(stderr, "  %s: %ls\n",
                             exception->GetRuntimeClass()->m_lpszClassName, text);
                exception->Delete();
            } catch (...) {
                std::fprintf(stderr, "  another exception\n");
            }
        }
    }

    long long posts = 0;
    int result = -1;
};
