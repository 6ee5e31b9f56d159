// The dialog keyboard through posted messages: Enter goes to the default
// button (also a hidden one), Escape and closing to IDCANCEL.
#include "platform/afx/afxwin.h"
#include "tests/common/MessagePump.h"
#include "tests/windows/DialogTemplateWriter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using velk::test::PumpMessages;

class RecordingDialog : public CDialog {
public:
    BOOL Make()
    {
        velk::test::DialogTemplateWriter writer = velk::test::LoginTemplate();
        return CreateIndirect(writer.Template());
    }
    std::vector<int> commands;

protected:
    void OnOK() override { commands.push_back(IDOK); }
    void OnCancel() override { commands.push_back(IDCANCEL); }
};

class DialogKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dialog.Make()); }
    void TearDown() override { m_dialog.DestroyWindow(); }

    HWND Item(int id) { return ::GetDlgItem(m_dialog.m_hWnd, id); }

    RecordingDialog m_dialog;
};

TEST_F(DialogKeyboardTest, KeysAndCloseBecomeCommands)
{
    struct Case {
        const char* name;
        int target; // control id, 0: the dialog
        UINT message;
        WPARAM key;
        int command;
    };
    const Case cases[] = {
        {"Enter in an edit", 1000, WM_KEYDOWN, VK_RETURN, IDOK},
        {"Enter on the dialog", 0, WM_KEYDOWN, VK_RETURN, IDOK},
        {"Enter on a focused push button", IDCANCEL, WM_KEYDOWN, VK_RETURN, IDCANCEL},
        {"Escape in an edit", 1001, WM_KEYDOWN, VK_ESCAPE, IDCANCEL},
        {"close request", 0, WM_CLOSE, 0, IDCANCEL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_dialog.commands.clear();
        HWND target = c.target ? Item(c.target) : m_dialog.m_hWnd;
        ASSERT_TRUE(PostMessageW(target, c.message, c.key, 0));
        PumpMessages();
        EXPECT_EQ(m_dialog.commands, std::vector<int>{c.command});
    }
}

TEST_F(DialogKeyboardTest, DefaultButtonMovesAndStaysDefaultWhenHidden)
{
    EXPECT_EQ(m_dialog.GetDefID(), static_cast<DWORD>(MAKELONG(IDOK, DC_HASDEFID)));
    m_dialog.SendMessage(DM_SETDEFID, IDCANCEL);
    EXPECT_EQ(m_dialog.GetDefID(), static_cast<DWORD>(MAKELONG(IDCANCEL, DC_HASDEFID)));
    EXPECT_EQ(GetWindowLongW(Item(IDOK), GWL_STYLE) & BS_TYPEMASK,
              static_cast<LONG>(BS_PUSHBUTTON));
    EXPECT_EQ(GetWindowLongW(Item(IDCANCEL), GWL_STYLE) & BS_TYPEMASK,
              static_cast<LONG>(BS_DEFPUSHBUTTON));

    // While an update runs no button is visible; Enter still reaches the default.
    ::ShowWindow(Item(IDOK), SW_HIDE);
    ::ShowWindow(Item(IDCANCEL), SW_HIDE);
    PostMessageW(Item(1000), WM_KEYDOWN, VK_RETURN, 0);
    PumpMessages();
    EXPECT_EQ(m_dialog.commands, std::vector<int>{IDCANCEL});
}

TEST_F(DialogKeyboardTest, DisabledCancelButtonRefusesTheCloseRequest)
{
    ::EnableWindow(Item(IDCANCEL), FALSE);
    PostMessageW(m_dialog.m_hWnd, WM_CLOSE, 0, 0);
    PumpMessages();
    EXPECT_TRUE(m_dialog.commands.empty());
    EXPECT_TRUE(IsWindow(m_dialog.m_hWnd));
}

TEST(DialogWithoutDefaultButtonTest, EnterSendsIdOk)
{
    velk::test::DialogTemplateWriter writer(DS_SETFONT | WS_POPUP, 0, 0, 0, 100, 50, L"");
    writer.AddControl(L"#0x81", L"", 10, WS_VISIBLE | WS_TABSTOP, 5, 5, 50, 12);
    RecordingDialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(writer.Template()));
    EXPECT_EQ(dialog.GetDefID(), 0u);
    PostMessageW(::GetDlgItem(dialog.m_hWnd, 10), WM_KEYDOWN, VK_RETURN, 0);
    PumpMessages();
    EXPECT_EQ(dialog.commands, std::vector<int>{IDOK});
    dialog.DestroyWindow();
}

} // namespace
