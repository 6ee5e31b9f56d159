// The application's handling of the framework's own message boxes, with the
// window (under "/silent", see ProgramTest and DialogUserTest): a value that
// the data exchange refuses is logged before its box is shown, so that the
// log says why the update did not start; the program's other boxes are
// shown as they are. Without a display a shown box goes to standard error.
#include "app/VelkUpdate.h"
#include "tests/app/DialogFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace velk::test {
namespace {

using ::testing::EndsWith;

class ApplicationBoxesTest : public DialogFixture {};

TEST_F(ApplicationBoxesTest, RefusedValueIsLoggedAndShown)
{
    Open((std::wstring(51, L'u') + L" secret").c_str());
    CVelkUpdateApp app;
    app.m_pMainWnd = m_dialog.get();
    const std::size_t before = LogMessages(m_folder.Log()).size();

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(m_dialog->UpdateData(TRUE));
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                EndsWith(": Please enter no more than 50 characters.\n"));
    std::vector<CString> messages = LogMessages(m_folder.Log());
    ASSERT_EQ(messages.size(), before + 1);
    EXPECT_EQ(messages.back(), L"Please enter no more than 50 characters.");

    // Any other box is shown, not logged.
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(AfxMessageBox(L"Other", MB_YESNO), IDYES);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(), EndsWith(": Other\n"));
    EXPECT_EQ(LogMessages(m_folder.Log()).size(), before + 1);
    app.m_pMainWnd = nullptr;
}

} // namespace
} // namespace velk::test
