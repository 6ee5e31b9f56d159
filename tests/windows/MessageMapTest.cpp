// Message maps and the exception boundary of message handlers.
#include "platform/afx/afxwin.h"
#include "tests/common/MessagePump.h"
#include "tests/windows/DialogTemplateWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

using ::testing::HasSubstr;
using velk::test::PumpMessages;

int liveExceptions = 0;

class TrackedException : public CException {
public:
    TrackedException() { ++liveExceptions; }
    ~TrackedException() override { --liveExceptions; }

protected:
    CString GetMessageText() const override { return L"tracked failure"; }
};

enum ThrowKind : WPARAM { ThrowFramework, ThrowUser, ThrowStandard, ThrowOther };

class MappedDialog : public CDialog {
public:
    BOOL Make()
    {
        velk::test::DialogTemplateWriter writer = velk::test::LoginTemplate();
        return CreateIndirect(writer.Template());
    }

    std::vector<std::pair<WPARAM, LPARAM>> appMessages;
    int okClicks = 0;
    HICON dragIcon = reinterpret_cast<HICON>(0x1234);

protected:
    afx_msg LRESULT OnApp(WPARAM wParam, LPARAM lParam)
    {
        appMessages.emplace_back(wParam, lParam);
        return 42;
    }
    afx_msg LRESULT OnThrow(WPARAM kind, LPARAM)
    {
        switch (kind) {
        case ThrowFramework: throw new TrackedException();
        case ThrowUser: AfxThrowUserException();
        case ThrowStandard: throw std::runtime_error("standard failure");
        default: throw 7;
        }
    }
    afx_msg void OnBnClickedOk() { ++okClicks; }
    afx_msg LRESULT OnNcHitTest(CPoint point)
    {
        LRESULT hit = CDialog::OnNcHitTest(point);
        return hit == HTCLIENT ? HTCAPTION : hit;
    }
    afx_msg HCURSOR OnQueryDragIcon() { return dragIcon; }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MappedDialog, CDialog)
    ON_MESSAGE(WM_APP, &MappedDialog::OnApp)
    ON_MESSAGE(WM_APP + 1, &MappedDialog::OnThrow)
    ON_BN_CLICKED(IDOK, &MappedDialog::OnBnClickedOk)
    ON_WM_NCHITTEST()
    ON_WM_QUERYDRAGICON()
END_MESSAGE_MAP()

class HelpApp : public CWinApp {
public:
    int helpCommands = 0;

protected:
    afx_msg void OnHelpCommand() { ++helpCommands; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(HelpApp, CWinApp)
    ON_COMMAND(ID_HELP, &HelpApp::OnHelpCommand)
END_MESSAGE_MAP()

// The application's own form of the entry.
class FrameworkHelpApp : public CWinApp {
protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(FrameworkHelpApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

class MessageMapTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dialog.Make()); }
    void TearDown() override { m_dialog.DestroyWindow(); }

    MappedDialog m_dialog;
};

TEST_F(MessageMapTest, HandlersOfTheDerivedClassComeFirst)
{
    EXPECT_EQ(m_dialog.SendMessage(WM_APP, 5, -1), 42);
    m_dialog.PostMessage(WM_APP, 6, 7);
    m_dialog.PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    PumpMessages();
    EXPECT_EQ(m_dialog.appMessages,
              (std::vector<std::pair<WPARAM, LPARAM>>{{5, -1}, {6, 7}}));
    EXPECT_EQ(m_dialog.okClicks, 1); // not CDialog::OnOK: the dialog is still there
    EXPECT_TRUE(IsWindow(m_dialog.m_hWnd));
    EXPECT_EQ(m_dialog.SendMessage(WM_QUERYDRAGICON), 0x1234);
}

TEST_F(MessageMapTest, SurfaceAnswersAsACaptionAndControlsAsThemselves)
{
    CRect window;
    m_dialog.GetWindowRect(&window);
    auto hit = [this](LONG x, LONG y) {
        return m_dialog.SendMessage(WM_NCHITTEST, 0,
                                   MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    };
    EXPECT_EQ(hit(window.left + 20, window.top + 20), HTCAPTION);
    EXPECT_EQ(hit(window.left, window.top), HTBORDER);
    EXPECT_EQ(hit(window.right + 5, window.top), HTNOWHERE);
}

TEST_F(MessageMapTest, CommandIdsGoOnToTheApplication)
{
    HelpApp app;
    m_dialog.PostMessage(WM_COMMAND, MAKEWPARAM(ID_HELP, 0), 0);
    m_dialog.PostMessage(WM_COMMAND, MAKEWPARAM(1000, 0), 0); // a control id stays
    PumpMessages();
    EXPECT_EQ(app.helpCommands, 1);
}

TEST(ApplicationMapTest, HelpCommandReachesTheFrameworksHandler)
{
    FrameworkHelpApp app;
    EXPECT_TRUE(app.OnCmdMsg(ID_HELP, CN_COMMAND, nullptr, nullptr));
    EXPECT_FALSE(app.OnCmdMsg(ID_HELP + 1, CN_COMMAND, nullptr, nullptr));
}

TEST_F(MessageMapTest, ExceptionLeavingAHandlerEndsInAStopBoxAndTheLoopGoesOn)
{
    struct Case {
        const char* name;
        ThrowKind kind;
        const char* box; // null: no box
    };
    const Case cases[] = {
        {"framework exception", ThrowFramework, "tracked failure"},
        {"user exception", ThrowUser, nullptr},
        {"standard exception", ThrowStandard, "standard failure"},
        {"anything else", ThrowOther, "An internal application error has occurred."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_dialog.appMessages.clear();
        m_dialog.PostMessage(WM_APP + 1, c.kind, 0);
        m_dialog.PostMessage(WM_APP, 1, 2);
        ::testing::internal::CaptureStderr();
        PumpMessages();
        std::string box = ::testing::internal::GetCapturedStderr();
        if (c.box)
            EXPECT_THAT(box, HasSubstr(c.box));
        else
            EXPECT_EQ(box, "");
        EXPECT_EQ(m_dialog.appMessages.size(), 1u);
        EXPECT_EQ(liveExceptions, 0);
    }
}

} // namespace
