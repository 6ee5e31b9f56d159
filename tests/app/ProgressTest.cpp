// Progress as the dialog shows it: the text with its unit (a decimal comma
// for French users), the bar's position in pixels, and the marquee.
#include "app/ProgressMessage.h"
#include "platform/win32/WindowHost.h"
#include "tests/app/DialogFixture.h"
#include "tests/common/WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace {

class ProgressTest : public velk::test::DialogFixture {
protected:
    int BarPosition() const
    {
        return static_cast<int>(::SendMessageW(Bar(), PBM_GETPOS, 0, 0));
    }
    int BarWidth() const
    {
        RECT client{};
        ::GetClientRect(Bar(), &client);
        return client.right - client.left;
    }
    bool Marquee() const
    {
        win32::host::WindowState state;
        EXPECT_TRUE(win32::host::GetWindowState(Bar(), &state));
        return (::GetWindowLongW(Bar(), GWL_STYLE) & PBS_MARQUEE) != 0 && state.marquee;
    }
    HWND Bar() const { return ::GetDlgItem(m_dialog->m_hWnd, IDC_PROGRESS); }
};

TEST_F(ProgressTest, TextUnitAndPosition)
{
    struct Case {
        int done;
        int total;
        const wchar_t* english;
        const wchar_t* french;
    };
    const Case cases[] = {
        {0, 0, L"0.00 / 0.00 bytes downloaded", L"0,00 / 0,00 octets t\x00e9l\x00e9" L"charg\x00e9s"},
        {512, 1024, L"512.00 / 1024.00 bytes downloaded", nullptr},
        {1536, 3072, L"1.50 / 3.00 kilobytes downloaded",
         L"1,50 / 3,00 kilooctets t\x00e9l\x00e9" L"charg\x00e9s"},
        // 1048576 bytes are still kilobytes; one more is megabytes.
        {1048576, 1048576, L"1024.00 / 1024.00 kilobytes downloaded", nullptr},
        {524288, 1048577, L"0.50 / 1.00 megabytes downloaded", nullptr},
        {3145728, 10485760, L"3.00 / 10.00 megabytes downloaded",
         L"3,00 / 10,00 m\x00e9gaoctets t\x00e9l\x00e9" L"charg\x00e9s"},
        // More than the total: the text says so, the bar stops at its end.
        {4096, 2048, L"4.00 / 2.00 kilobytes downloaded", nullptr},
    };
    for (bool french : {false, true}) {
        velk::test::ScopedEnv locale({{"LANG", french ? "fr_CA.UTF-8" : "en_US.UTF-8"},
                                      {"LC_NUMERIC", nullptr}});
        CVelkUpdateDlg& dialog = Open();
        ASSERT_EQ(dialog.GetLaunchParameters().frenchUi, french);
        const int width = BarWidth();
        ASSERT_GT(width, 400);
        int lower = -1;
        int upper = -1;
        lower = static_cast<int>(::SendMessageW(Bar(), PBM_GETRANGE, TRUE, 0));
        upper = static_cast<int>(::SendMessageW(Bar(), PBM_GETRANGE, FALSE, 0));
        EXPECT_EQ(lower, 0);
        EXPECT_EQ(upper, width); // the bar counts pixels
        for (const Case& c : cases) {
            if (french && !c.french)
                continue;
            SCOPED_TRACE(testing::Message() << (french ? "French " : "English ") << c.done << " / "
                                            << c.total);
            dialog.UpdateProgress(c.done, c.total);
            EXPECT_EQ(ItemText(IDC_PROGRESS_TEXT), french ? c.french : c.english);
            const int expected =
                c.total > 0 ? std::min(MulDiv(c.done, width, c.total), width) : 0;
            EXPECT_EQ(BarPosition(), expected);
            EXPECT_FALSE(Marquee());
        }
        Close();
    }
}

TEST_F(ProgressTest, PositionIsRoundedByMulDiv)
{
    Open();
    const int width = BarWidth();
    // One third of the bar, rounded half away from zero.
    m_dialog->UpdateProgress(1, 3);
    EXPECT_EQ(BarPosition(), (width + 1) / 3);
    m_dialog->UpdateProgress(2, 3);
    EXPECT_EQ(BarPosition(), (2 * width + 1) / 3);
}

TEST_F(ProgressTest, MarqueeComesAndGoesOnce)
{
    Open();
    // The template's bar starts with the marquee style; a byte count ends it.
    m_dialog->UpdateProgress(0, 100);
    EXPECT_FALSE(Marquee());
    EXPECT_EQ(BarPosition(), 0);

    m_dialog->UpdateProgress(50, 100);
    EXPECT_EQ(ItemText(IDC_PROGRESS_TEXT), L"50.00 / 100.00 bytes downloaded");

    // No byte count: the marquee, and no text.
    m_dialog->UpdateProgress(-1, -1);
    EXPECT_TRUE(Marquee());
    EXPECT_EQ(ItemText(IDC_PROGRESS_TEXT), L"");
    // A second time changes nothing: the marquee is not restarted.
    ::SendMessageW(Bar(), PBM_SETMARQUEE, FALSE, 0);
    m_dialog->UpdateProgress(-1, -1);
    win32::host::WindowState state;
    ASSERT_TRUE(win32::host::GetWindowState(Bar(), &state));
    EXPECT_FALSE(state.marquee);
    EXPECT_EQ(ItemText(IDC_PROGRESS_TEXT), L"");

    // Back to bytes: the position is set again even where it was before.
    m_dialog->UpdateProgress(50, 100);
    EXPECT_FALSE(Marquee());
    EXPECT_EQ(BarPosition(), MulDiv(50, BarWidth(), 100));
}

TEST_F(ProgressTest, ProgressMessagesReachTheBar)
{
    Open();
    ::SendMessageW(m_dialog->m_hWnd, WM_APP + 3, 3072, 6144);
    EXPECT_EQ(ItemText(IDC_PROGRESS_TEXT), L"3.00 / 6.00 kilobytes downloaded");
    ::SendMessageW(m_dialog->m_hWnd, WM_APP + 3, static_cast<WPARAM>(-1), -1);
    EXPECT_TRUE(Marquee());
}

// Counts beyond 32 bits travel in the message's two 32-bit values and keep
// the bar's position and the text's amounts.
TEST_F(ProgressTest, CountsOfAnySizeReachTheBarIn32BitValues)
{
    constexpr std::int64_t kGiB = std::int64_t{1} << 30;
    struct Case {
        std::int64_t done;
        std::int64_t total;
        const wchar_t* text;
    };
    const Case cases[] = {
        {3072, 6144, L"3.00 / 6.00 kilobytes downloaded"},
        {0, 3 * kGiB, L"0.00 / 3072.00 megabytes downloaded"},
        {kGiB + kGiB / 2, 3 * kGiB, L"1536.00 / 3072.00 megabytes downloaded"},
        {INT32_MAX, std::int64_t{INT32_MAX} + 1, L"2048.00 / 2048.00 megabytes downloaded"},
        {5 * kGiB, 12 * kGiB, L"5120.00 / 12288.00 megabytes downloaded"},
        {12 * kGiB - 1024, 12 * kGiB, L"12288.00 / 12288.00 megabytes downloaded"},
        {1000 * kGiB, 4000 * kGiB, L"1024000.00 / 4096000.00 megabytes downloaded"},
        // Far more than the total: the bar stops at its end.
        {7 * kGiB, 1024, L"7516192768.00 / 1024.00 bytes downloaded"},
        {INT32_MAX, 1, L"2147483648.00 / 1.00 bytes downloaded"},
    };
    Open();
    const int width = BarWidth();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.done << " / " << c.total);
        const ProgressParameters parameters = PackProgress(c.done, c.total);
        EXPECT_LE(parameters.wParam, WPARAM{UINT32_MAX});
        EXPECT_GE(parameters.lParam, LPARAM{INT32_MIN});
        EXPECT_LE(parameters.lParam, LPARAM{INT32_MAX});
        std::int64_t done = 0;
        std::int64_t total = 0;
        UnpackProgress(parameters.wParam, parameters.lParam, done, total);
        EXPECT_LE(done, c.done);
        EXPECT_LE(c.done - done, c.total / (1 << 24) + 1);
        EXPECT_LE(total, c.total);
        EXPECT_LE(c.total - total, c.total / (1 << 24) + 1);

        ::SendMessageW(m_dialog->m_hWnd, WM_APP + 3, parameters.wParam, parameters.lParam);
        EXPECT_EQ(ItemText(IDC_PROGRESS_TEXT), c.text);
        const double share = static_cast<double>(c.done) / static_cast<double>(c.total);
        EXPECT_NEAR(BarPosition(), std::min(share, 1.0) * width, 1.0);
        EXPECT_FALSE(Marquee());
    }
    // (-1, -1) still goes as all ones, and switches the marquee on.
    const ProgressParameters marquee = PackProgress(-1, -1);
    EXPECT_EQ(marquee.wParam, static_cast<WPARAM>(-1));
    EXPECT_EQ(marquee.lParam, -1);
    ::SendMessageW(m_dialog->m_hWnd, WM_APP + 3, marquee.wParam, marquee.lParam);
    EXPECT_TRUE(Marquee());
}

TEST_F(ProgressTest, LastCountOfAFileIsShownWhileTheFileIsChecked)
{
    // The client's side on a thread of its own: two files of one phase,
    // read in 1 KB blocks as fast as it can, with a pause after the first
    // (its digest is checked, it is inflated) until the dialog shows its
    // last count.
    Open();
    CReportProgressCallback* callback = m_dialog->GetProgressCallback();
    ASSERT_NE(callback, nullptr);
    const int firstFile = 300 * 1024 + 517; // its last block is short
    const int total = firstFile + 200 * 1024;
    std::atomic<bool> firstRead{false};
    std::atomic<bool> firstShown{false};
    std::thread client([&] {
        callback->Progress(0, total);
        int done = 0;
        for (int block = 1; block <= 2; ++block) {
            const int end = block == 1 ? firstFile : total;
            while (done < end) {
                done = std::min(done + 1024, end);
                if (done < total) // the client never posts the total itself
                    callback->Progress(done, total);
            }
            if (block == 1) {
                firstRead = true;
                velk::test::WaitFor([&] { return firstShown.load(); }, std::chrono::seconds(5));
            }
        }
        callback->Progress(-1, -1);
    });

    // The dialog's loop, until the first file's last count is on the bar.
    const CString kFirstText = L"300.50 / 500.50 kilobytes downloaded";
    const bool shown = velk::test::WaitFor(
        [&] {
            Pump();
            return firstRead && ItemText(IDC_PROGRESS_TEXT) == kFirstText &&
                   BarPosition() == MulDiv(firstFile, BarWidth(), total);
        },
        std::chrono::seconds(5));
    firstShown = true;
    client.join();
    EXPECT_TRUE(shown) << "the dialog shows " << ItemText(IDC_PROGRESS_TEXT).GetString();
    Pump();
    EXPECT_TRUE(Marquee()); // the phase's end came last
}

} // namespace
