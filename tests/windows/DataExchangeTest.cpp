// Data exchange: texts to and from the edits, the 50-character limit on
// typing and on reading back, OnOK that stays open when a check fails.
#include "platform/afx/afxwin.h"
#include "tests/common/CStringPrinter.h"
#include "tests/common/ScopedEnv.h"
#include "tests/windows/DialogTemplateWriter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace {

using ::testing::HasSubstr;

class LoginDialog : public CDialog {
public:
    BOOL Make()
    {
        velk::test::DialogTemplateWriter writer = velk::test::LoginTemplate();
        return CreateIndirect(writer.Template());
    }

    CString userName;
    CString password;
    CProgressCtrl progress;

    void DoDataExchange(CDataExchange* dx) override
    {
        CDialog::DoDataExchange(dx);
        DDX_Control(dx, 1006, progress);
        DDX_Text(dx, 1000, userName);
        DDV_MaxChars(dx, userName, 50);
        DDX_Text(dx, 1001, password);
        DDV_MaxChars(dx, password, 50);
    }
};

CString Repeat(wchar_t ch, int count)
{
    return CString(ch, count);
}

CString ItemText(CWnd& dialog, int id)
{
    CString text;
    dialog.GetDlgItemText(id, text);
    return text;
}

TEST(DataExchangeTest, LoadingShowsLongValuesWholeAndLimitsTyping)
{
    LoginDialog dialog;
    dialog.userName = Repeat(L'u', 60);
    dialog.password = L"secret";
    ASSERT_TRUE(dialog.Make()); // OnInitDialog runs the first UpdateData(FALSE)

    EXPECT_EQ(ItemText(dialog, 1000), Repeat(L'u', 60));
    EXPECT_EQ(ItemText(dialog, 1001), CString(L"secret"));
    for (int id : {1000, 1001}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(::SendMessageW(::GetDlgItem(dialog.m_hWnd, id), EM_GETLIMITTEXT, 0, 0), 50);
    }
    EXPECT_EQ(dialog.progress.m_hWnd, ::GetDlgItem(dialog.m_hWnd, 1006));
    dialog.DestroyWindow();
    EXPECT_EQ(dialog.progress.m_hWnd, nullptr);
}

TEST(DataExchangeTest, SavingCountsUtf16UnitsAgainstTheLimit)
{
    const wchar_t smile = static_cast<wchar_t>(0x1F600); // two UTF-16 units
    struct Case {
        const char* name;
        CString text;
        bool accepted;
    };
    const Case cases[] = {
        {"50 characters", Repeat(L'a', 50), true},
        {"51 characters", Repeat(L'a', 51), false},
        {"25 pairs, 50 units", Repeat(smile, 25), true},
        {"26 pairs, 52 units", Repeat(smile, 26), false},
        {"empty", CString(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginDialog dialog;
        ASSERT_TRUE(dialog.Make());
        dialog.SetDlgItemText(1000, c.text);
        dialog.SetDlgItemText(1001, L"key");
        ::testing::internal::CaptureStderr();
        BOOL saved = dialog.UpdateData(TRUE);
        std::string box = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(saved, c.accepted ? TRUE : FALSE);
        // The text is read before it is checked; a refused one stops the
        // exchange there.
        EXPECT_EQ(dialog.userName, c.text);
        if (c.accepted) {
            EXPECT_EQ(dialog.password, CString(L"key"));
            EXPECT_EQ(box, "");
        } else {
            EXPECT_TRUE(dialog.password.IsEmpty());
            EXPECT_THAT(box, HasSubstr("Please enter no more than 50 characters."));
            EXPECT_EQ(::GetFocus(), ::GetDlgItem(dialog.m_hWnd, 1000));
        }
        dialog.DestroyWindow();
    }
}

TEST(DataExchangeTest, FailedCheckThrowsUserExceptionAndSpeaksFrench)
{
    velk::test::ScopedEnv french({{"LC_ALL", nullptr}, {"LC_MESSAGES", nullptr},
                                  {"LANG", "fr_FR.UTF-8"}});
    LoginDialog dialog;
    ASSERT_TRUE(dialog.Make());
    dialog.SetDlgItemText(1001, Repeat(L'p', 51));
    CDataExchange dx(&dialog, TRUE);
    ::testing::internal::CaptureStderr();
    bool thrown = false;
    try {
        dialog.DoDataExchange(&dx);
    } catch (CException* error) {
        thrown = error->IsKindOf(RUNTIME_CLASS(CUserException)) != FALSE;
        error->Delete();
    }
    EXPECT_TRUE(thrown);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                HasSubstr("Veuillez entrer au maximum 50 caractères."));
    EXPECT_EQ(dx.m_idLastControl, 1001);
    dialog.DestroyWindow();
}

// An application that answers every box itself and keeps what it was asked.
class AnsweringApp : public CWinApp {
public:
    int DoMessageBox(LPCWSTR prompt, UINT type, UINT promptId) override
    {
        asked.push_back({CString(prompt), type, promptId});
        return IDOK;
    }
    struct Box {
        CString prompt;
        UINT type;
        UINT promptId;
    };
    std::vector<Box> asked;
};

TEST(DataExchangeTest, RefusalBoxGoesThroughTheApplicationWithItsPromptId)
{
    AnsweringApp app;
    LoginDialog dialog;
    ASSERT_TRUE(dialog.Make());
    dialog.SetDlgItemText(1000, Repeat(L'u', 51));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(dialog.UpdateData(TRUE));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), ""); // no box of its own
    ASSERT_EQ(app.asked.size(), 1u);
    EXPECT_EQ(app.asked[0].prompt, CString(L"Please enter no more than 50 characters."));
    EXPECT_EQ(app.asked[0].type, static_cast<UINT>(MB_ICONEXCLAMATION));
    EXPECT_EQ(app.asked[0].promptId, AFX_IDP_PARSE_STRING_SIZE);

    // Any other box too, with the help id it was given.
    AfxMessageBox(L"Other", MB_YESNO, 7);
    ASSERT_EQ(app.asked.size(), 2u);
    EXPECT_EQ(app.asked[1].prompt, CString(L"Other"));
    EXPECT_EQ(app.asked[1].promptId, 7u);
    dialog.DestroyWindow();
}

class OkDialog : public LoginDialog {
public:
    INT_PTR resultAfterRefusedOk = 0;
    INT_PTR resultAfterGoodOk = 0;

    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        SetDlgItemText(1000, Repeat(L'x', 51));
        OnOK();
        resultAfterRefusedOk = m_nModalResult;
        SetDlgItemText(1000, L"user");
        OnOK();
        resultAfterGoodOk = m_nModalResult;
        return TRUE;
    }
};

TEST(DataExchangeTest, OnOkEndsOnlyWhenTheDataIsValid)
{
    OkDialog dialog;
    velk::test::DialogTemplateWriter writer = velk::test::LoginTemplate();
    dialog.InitModalIndirect(writer.Template());
    ::testing::internal::CaptureStderr();
    INT_PTR result = dialog.DoModal();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(dialog.resultAfterRefusedOk, -1);
    EXPECT_EQ(dialog.resultAfterGoodOk, IDOK);
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(dialog.userName, CString(L"user"));
}

} // namespace
