// The command line of the updater: credentials, product and switches.
#include "app/CVelkUpdateDlg.h"

#include "support/CommandLineSwitches.h"
#include "support/PathAndVersion.h"
#include "support/RelaunchMark.h"

#include <cwchar>

void CVelkUpdateDlg::ParseCommandLine()
{
    // The arguments after the program's name.
    const CWinApp* app = AfxGetApp();
    const CString commandLine(app ? app->m_lpCmdLine : nullptr);

    // Values fill the slots in turn; a switch before the second value
    // makes the next value the software code.
    CString* const slots[] = {&params.userName, &params.password, &params.software,
                              &params.executable};
    constexpr int kLastSlot = 4; // further values are dropped
    int slot = 0;
    int position = 0;
    for (CString token = commandLine.Tokenize(L" ", position); !token.IsEmpty();
         token = commandLine.Tokenize(L" ", position)) {
        bool* flag = nullptr;
        if (_wcsicmp(token, kInstallSwitch) == 0)
            flag = &params.installMode;
        else if (_wcsicmp(token, kSilentSwitch) == 0)
            flag = &params.silentMode;
        else if (_wcsicmp(token, kBasicSwitch) == 0)
            flag = &params.basicMode;

        if (flag) {
            *flag = true;
            if (!params.options.IsEmpty())
                params.options += L" ";
            params.options += token;
            if (slot < 2)
                slot = 2;
        } else if (slot < kLastSlot) {
            *slots[slot] = token;
            ++slot;
        }
    }

    // Started again by "update.bat"? The mark goes with this process.
    params.relaunched = TakeRelaunchMark();

    // The password itself never reaches the log.
    if (log) {
        CString shownPassword;
        if (!params.password.IsEmpty())
            shownPassword.LoadString(IDS_MASKED_PASSWORD);
        CString entry;
        entry.Format(IDS_RUNNING_WITH_ARGUMENTS, GetModulePath(), params.userName, shownPassword,
                     params.software, params.executable, params.options);
        log->Write(entry, nullptr);
    }

    // The credentials into the edit boxes.
    UpdateData(FALSE);
}
