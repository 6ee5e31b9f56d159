// The controls' state without a display: progress bar, button image,
// texts and visibility.
#include "platform/afx/afxwin.h"
#include "platform/win32/WindowHost.h"
#include "tests/common/CStringPrinter.h"
#include "tests/windows/DialogTemplateWriter.h"

#include <gtest/gtest.h>

namespace {

class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        velk::test::DialogTemplateWriter writer = velk::test::LoginTemplate();
        ASSERT_TRUE(m_dialog.CreateIndirect(writer.Template()));
        ASSERT_TRUE(m_progress.SubclassDlgItem(1006, &m_dialog));
    }
    void TearDown() override { m_dialog.DestroyWindow(); }

    CDialog m_dialog;
    CProgressCtrl m_progress;
};

TEST_F(ControlsTest, ProgressBarClampsAndAnswersThePreviousValues)
{
    EXPECT_EQ(m_progress.SendMessage(PBM_SETRANGE32, 0, 454), MAKELONG(0, 100));
    int lower = -1;
    int upper = -1;
    m_progress.GetRange(lower, upper);
    EXPECT_EQ(lower, 0);
    EXPECT_EQ(upper, 454);

    struct Case {
        int set;
        int previous;
        int now;
    };
    const Case cases[] = {{100, 0, 100}, {500, 100, 454}, {-3, 454, 0}, {227, 0, 227}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(m_progress.SetPos(c.set), c.previous);
        EXPECT_EQ(m_progress.GetPos(), c.now);
    }
    m_progress.SetRange32(0, 100); // the position follows a smaller range
    EXPECT_EQ(m_progress.GetPos(), 100);
}

TEST_F(ControlsTest, MarqueeIsAStyleAndAState)
{
    win32::host::WindowState state;
    EXPECT_TRUE(m_progress.GetStyle() & PBS_MARQUEE); // from the template
    EXPECT_TRUE(m_progress.ModifyStyle(PBS_MARQUEE, 0));
    EXPECT_FALSE(m_progress.ModifyStyle(PBS_MARQUEE, 0)); // nothing left to change
    EXPECT_FALSE(m_progress.GetStyle() & PBS_MARQUEE);

    EXPECT_TRUE(m_progress.ModifyStyle(0, PBS_MARQUEE));
    EXPECT_TRUE(m_progress.SetMarquee(TRUE, 0));
    ASSERT_TRUE(win32::host::GetWindowState(m_progress.m_hWnd, &state));
    EXPECT_TRUE(state.marquee);
    EXPECT_EQ(state.marqueeInterval, 30u); // 0 asks for the default speed
    m_progress.SetMarquee(FALSE, 0);
    win32::host::GetWindowState(m_progress.m_hWnd, &state);
    EXPECT_FALSE(state.marquee);
}

TEST_F(ControlsTest, TextsAndVisibility)
{
    m_dialog.SetWindowText(L"VELK Updater");
    CString title;
    m_dialog.GetWindowText(title);
    EXPECT_EQ(title, CString(L"VELK Updater"));

    m_dialog.SetDlgItemText(1009, L"Download in progress...");
    CString status;
    EXPECT_EQ(m_dialog.GetDlgItemText(1009, status), 23);
    EXPECT_EQ(status, CString(L"Download in progress..."));

    m_dialog.ShowWindow(SW_HIDE);
    CWnd* statusLine = m_dialog.GetDlgItem(1009);
    ASSERT_NE(statusLine, nullptr);
    EXPECT_EQ(statusLine, m_dialog.GetDlgItem(1009)); // one temporary object per window
    EXPECT_FALSE(statusLine->IsWindowVisible());
    EXPECT_FALSE(statusLine->ShowWindow(SW_SHOW)); // it was hidden
    // Visible needs the dialog visible too.
    EXPECT_TRUE(statusLine->GetStyle() & WS_VISIBLE);
    EXPECT_FALSE(statusLine->IsWindowVisible());
    m_dialog.ShowWindow(SW_SHOWNORMAL);
    EXPECT_TRUE(statusLine->IsWindowVisible());
    EXPECT_TRUE(statusLine->ShowWindow(SW_HIDE));
    EXPECT_FALSE(statusLine->IsWindowVisible());
}

TEST_F(ControlsTest, ButtonImageAndFont)
{
    // A CButton object of its own for the dialog's button (GetDlgItem gives
    // a plain CWnd).
    CButton update;
    ASSERT_TRUE(update.Attach(::GetDlgItem(m_dialog.m_hWnd, IDOK)));
    HICON first = reinterpret_cast<HICON>(0x10);
    HICON second = reinterpret_cast<HICON>(0x20);
    EXPECT_EQ(update.SetIcon(first), nullptr);
    EXPECT_EQ(update.SetIcon(second), first);
    EXPECT_EQ(update.GetIcon(), second);
    EXPECT_EQ(CWnd::FromHandle(update.m_hWnd), &update);
    update.Detach(); // the dialog keeps its button
    EXPECT_NE(::GetDlgItem(m_dialog.m_hWnd, IDOK), nullptr);

    CFont font;
    ASSERT_TRUE(font.CreatePointFont(100, L"MS Shell Dlg"));
    LOGFONTW logFont{};
    font.GetLogFont(&logFont);
    EXPECT_EQ(logFont.lfHeight, -13); // 10 points at 96 dpi
    m_dialog.GetDlgItem(1001)->SetFont(&font);
    win32::host::WindowState state;
    win32::host::GetWindowState(::GetDlgItem(m_dialog.m_hWnd, 1001), &state);
    ASSERT_TRUE(state.hasFont);
    EXPECT_EQ(state.font.lfHeight, -13);
    EXPECT_STREQ(state.font.lfFaceName, L"MS Shell Dlg");
}

} // namespace
