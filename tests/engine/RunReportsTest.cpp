// The records of one run on their way to the receiver: while limited, every
// step and the first hundred other records pass, the others are counted and
// freed, and one record says how many were left out.
#include "engine/RunReports.h"
#include "tests/common/CStringPrinter.h"
#include "tests/common/RecordingReport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velk::test {
namespace {

// Builds a bare step record with only a kind and a tag; the limited run is expected to pass every
// one of these, so steps show up in Steps() and never count toward the hundred or the left-out
// number.
ReportRecord Step(const wchar_t* tag)
{
    ReportRecord record;
    record.kind = ReportKind::UpdateStep;
    record.tag = tag;
    return record;
}

// A file's record with the framework exception that a failed open throws.
ReportRecord Failure(int n)
{
    ReportRecord record;
    record.kind = ReportKind::FileCreateError;
    // The running number n becomes the data, so the n-th received problem can be checked against
    // to_wstring(n) and the passed ones are shown to be the first ones, in order.
    record.data = CString(std::to_wstring(n));
    // The exception is thrown as a pointer to the base CException, and the receiver is still
    // expected to report the concrete class name "CFileException".
    record.error = std::make_exception_ptr(
        static_cast<CException*>(new CFileException(CFileException::accessDenied, 5)));
    return record;
}

TEST(RunReportsTest, LimitedRunLogsEveryStepAndTheFirstHundredRecordsThenTheirCount)
{
    // The expected counts follow one rule. passed is min(failures, 100). leftOut is the remainder
    // as text: 2500 failures gives 100 passed and "2400". 100 failures gives no count record, so
    // the hundredth record still passes.
    const struct {
        int failures;
        std::size_t passed;
        const wchar_t* leftOut; // the count record's data; null: none
    } cases[] = {
        {0, 0, nullptr},  {1, 1, nullptr},      {100, 100, nullptr},
        {101, 100, L"1"}, {2500, 100, L"2400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failures);
        RecordingReport receiver;
        RunReports reports(&receiver);
        reports.Limit();
        for (int n = 0; n < c.failures; ++n) {
            // Each step goes in just before its failure, so the two kinds interleave; all steps
            // must still arrive while failures are cut.
            reports.Report(Step(L"MettreAJour"));
            reports.Report(Failure(n));
        }
        // Progress, the count and the finish notice come after the flood, and each is expected to
        // reach the receiver exactly once despite the limit.
        reports.Progress(1, 2);
        // ReportLeftOut adds a record only when something was dropped: the cases with 0, 1 and 100
        // failures expect no extra problem.
        reports.ReportLeftOut();
        reports.UpdateFinished(7, CString());

        EXPECT_EQ(receiver.Steps().size(), static_cast<std::size_t>(c.failures));
        std::vector<ReceivedRecord> problems = receiver.Problems();
        // The count record comes after the passed ones, so it is always the last problem when
        // present.
        ASSERT_EQ(problems.size(), c.passed + (c.leftOut ? 1 : 0));
        for (std::size_t n = 0; n < c.passed; ++n) {
            EXPECT_EQ(problems[n].kind, ReportKind::FileCreateError);
            EXPECT_EQ(problems[n].data, CString(std::to_wstring(n)));
            EXPECT_EQ(problems[n].exceptionClass, "CFileException");
        }
        if (c.leftOut) {
            EXPECT_EQ(problems.back().kind, ReportKind::ReportsLeftOut);
            EXPECT_EQ(problems.back().data, c.leftOut);
            // The count record carries neither an exception nor a tag, unlike the records it
            // stands for.
            EXPECT_FALSE(problems.back().hasError);
            EXPECT_FALSE(problems.back().hasTag);
        }
        EXPECT_EQ(receiver.progress.size(), 1u);
        // The finish result 7 passes through untouched.
        EXPECT_EQ(receiver.finishedResults, std::vector<int>{7});
    }
}

TEST(RunReportsTest, EachLimitCountsAfreshAndNothingIsLeftOutOutsideOne)
{
    RecordingReport receiver;
    RunReports reports(&receiver);
    // No Limit() call yet, so nothing is held back: all 150 failures arrive.
    for (int n = 0; n < 150; ++n)
        reports.Report(Failure(n)); // not limited: all pass
    EXPECT_EQ(receiver.Problems().size(), 150u);

    // The same RunReports is limited twice. Each round again passes 100 and drops 30, rather than
    // dropping all 130 because of the earlier count.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // Clearing the receiver keeps the indexes below relative to this round.
        receiver.records.clear();
        reports.Limit();
        for (int n = 0; n < 130; ++n)
            reports.Report(Failure(n));
        reports.ReportLeftOut();
        // Sent after ReportLeftOut, when 130 records have already been reported. It passes anyway
        // and lands at index 101, after the count record.
        reports.Report(Failure(-1)); // the limit has ended
        std::vector<ReceivedRecord> problems = receiver.Problems();
        ASSERT_EQ(problems.size(), 102u);
        EXPECT_EQ(problems[100].kind, ReportKind::ReportsLeftOut);
        // 130 reported minus 100 passed gives "30".
        EXPECT_EQ(problems[100].data, L"30");
        EXPECT_EQ(problems[101].data, L"-1");
    }
}

TEST(RunReportsTest, LimitedRunCutsLongDataOfItsRecords)
{
    // kLongestData is the longest data a limited run lets through whole.
    const std::wstring longest(RunReports::kLongestData, L'x');
    for (bool limited : {false, true}) {
        SCOPED_TRACE(limited);
        RecordingReport receiver;
        RunReports reports(&receiver);
        if (limited)
            reports.Limit();
        // One record exactly at the length, one two characters over it.
        for (const std::wstring& data : {longest, longest + L"yz"}) {
            ReportRecord record = Failure(0);
            record.data = CString(data);
            reports.Report(record);
        }
        ASSERT_EQ(receiver.records.size(), 2u);
        EXPECT_EQ(receiver.records[0].data, CString(longest));
        EXPECT_EQ(receiver.records[1].data,
                  CString(limited ? longest + L"\u2026" : longest + L"yz"));
        // Cutting the data leaves the record's exception attached.
        EXPECT_EQ(receiver.records[1].exceptionClass, "CFileException");
    }
}

} // namespace
} // namespace velk::test
