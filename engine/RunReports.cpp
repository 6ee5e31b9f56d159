// The records of one update run on their way to the receiver.
#include "engine/RunReports.h"

#include <exception>
#include <string>

void RunReports::RunBatchFile(const CString& path, bool elevate)
{
    m_receiver->RunBatchFile(path, elevate);
}

void RunReports::Report(const ReportRecord& record)
{
    if (!m_limited || record.kind == ReportKind::UpdateStep) {
        m_receiver->Report(record);
        return;
    }
    if (m_passed < kMostReports) {
        ++m_passed;
        if (record.data.GetLength() <= kLongestData) {
            m_receiver->Report(record);
            return;
        }
        ReportRecord cut = record;
        cut.data = record.data.Left(kLongestData) + L"\u2026";
        m_receiver->Report(cut);
        return;
    }
    ++m_leftOut;
    // The receiver frees a framework exception once it has its text; here
    // nobody will.
    if (record.error) {
        try {
            std::rethrow_exception(record.error);
        } catch (CException* exception) {
            exception->Delete();
        } catch (...) {
        }
    }
}

void RunReports::UpdateFinished(int result, const CString& restartExecutable)
{
    m_receiver->UpdateFinished(result, restartExecutable);
}

void RunReports::Progress(std::int64_t done, std::int64_t total)
{
    m_receiver->Progress(done, total);
}

void RunReports::Limit()
{
    m_limited = true;
    m_passed = 0;
    m_leftOut = 0;
}

void RunReports::ReportLeftOut()
{
    m_limited = false;
    if (m_leftOut == 0)
        return;
    ReportRecord record;
    record.kind = ReportKind::ReportsLeftOut;
    record.data = CString(std::to_wstring(m_leftOut));
    m_leftOut = 0;
    m_receiver->Report(record);
}
