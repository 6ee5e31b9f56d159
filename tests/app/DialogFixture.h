// A fixture that opens the main dialog without a display, as a modeless
// window, in a fresh application folder, with the command line a test gives.
#pragma once

#include "app/CVelkUpdateDlg.h"
#include "platform/win32/WindowObject.h"
#include "tests/app/AppTestSupport.h"
#include "tests/common/MessagePump.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace velk::test {

class DialogFixture : public ::testing::Test {
protected:
    // Builds the dialog and runs its initialisation with that command line.
    CVelkUpdateDlg& Open(const wchar_t* commandLine = L"")
    {
        Close();
        m_commandLine = commandLine;
        m_app.m_lpCmdLine = m_commandLine.data();
        m_dialog = std::make_unique<CVelkUpdateDlg>();
        m_dialog->SetSoftware(L"VELK");
        EXPECT_TRUE(m_dialog->Create(IDD_VELKUPDATE_DIALOG));
        return *m_dialog;
    }

    // Destroys the window (its last log entry) and the dialog.
    void Close() { m_dialog.reset(); }

    void TearDown() override { Close(); }

    CString ItemText(int id) const
    {
        CString text;
        m_dialog->GetDlgItemText(id, text);
        return text;
    }
    // Whether the dialog was ended, and with which result.
    bool Ended(INT_PTR* result = nullptr) const
    {
        const win32::detail::WindowObject* window =
            win32::detail::FindWindowObject(m_dialog->m_hWnd);
        if (window && result)
            *result = window->endResult;
        return window && window->ended;
    }
    // Handles what was posted to the dialog (its own start, the callback's
    // messages), as its loop would.
    void Pump() { velk::test::PumpMessages(); }

    bool ItemVisible(int id) const
    {
        return (::GetWindowLongW(::GetDlgItem(m_dialog->m_hWnd, id), GWL_STYLE) & WS_VISIBLE) != 0;
    }

    EnglishUser m_english;
    AppFolder m_folder;
    CWinApp m_app;
    std::wstring m_commandLine;
    std::unique_ptr<CVelkUpdateDlg> m_dialog;
};

} // namespace velk::test
