// The private window messages that the update's side posts to the dialog.
#pragma once

#include "platform/afx/afxwin.h"

// Posted by CReportProgressCallback::RunBatchFile (0, 0): run the batch file
// that the callback now holds. Comes before WM_UPDATE_FINISHED of the run.
constexpr UINT WM_RUN_BATCH_FILE = WM_APP;
// Posted by CReportProgressCallback::UpdateFinished (the UpdateResult, 0):
// the run's last message; the engine is no longer used by its thread.
constexpr UINT WM_UPDATE_FINISHED = WM_APP + 2;
// Posted by CReportProgressCallback::Progress (bytes done, bytes total, in
// 32-bit values as PackProgress packs them); (-1, -1) asks for an
// indeterminate bar.
constexpr UINT WM_UPDATE_PROGRESS = WM_APP + 3;
