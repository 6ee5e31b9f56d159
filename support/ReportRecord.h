// One report of the update run, and the kinds of report.
#pragma once

#include "platform/afx/afx.h"

#include <cstdint>
#include <exception>

// What a report says happened. Values outside 1..23 may still be reported;
// the receiver gives them a generic text.
enum class ReportKind : std::int32_t {
    GeneralError = 1,
    UpdateStep = 2,
    FileIgnored = 3,
    FileUpdated = 4,
    DownloadFailed = 5,
    FileUpToDate = 6,
    ActiveXCheckError = 7,
    ActiveXNotCopied = 8,
    ActiveXUpdateError = 9,
    ServerError = 10,
    ChecksumError = 11,
    ActiveXCopyError = 12,
    FileCreateError = 13,
    FileRemoveError = 14,
    FileReadError = 15,
    ActiveXRegisterError = 16,
    RegistryOpenError = 17,
    RegistryQueryError = 18,
    ExternalSetupError = 19,
    LinksCheckError = 20,
    LinksUpdateError = 21,
    ValueNotPassedOn = 22, // a launch value that the restarted updater cannot receive
    ReportsLeftOut = 23,   // the number of a run's records not logged (data)
    RunningUpdaterListed = 24, // the list would replace the running updater (its path)
    ProgramNotInFolder = 25    // the configured main file is no file of the folder (its name)
};

// Built on the reporter's stack, handed to IReportProgress::Report by const
// reference, destroyed when the reporter's scope ends.
struct ReportRecord {
    ReportKind kind = ReportKind::GeneralError;
    std::exception_ptr error;           // what a catch-all caught, else empty
    DWORD lastError = 0;                // Windows or registry status; 0 for none
                                        // (ValueNotPassedOn: the ValueFault)
    CString data;                       // the subject: a path, a name, a key, a detail
    const wchar_t* tag = nullptr;       // borrowed step or operation name; null for none
    UINT statusId = 0;                  // status text id; 0 for none
};
