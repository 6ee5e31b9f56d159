// Standard error: where a "/silent" run that cannot start says why, since it
// has neither a window nor a log.
#pragma once

#include "platform/afx/afxwin.h"

// Writes "<program>: <text>" and a line end, in UTF-8, each CR LF of the
// text as one line end:
//     VelkUpdate: Access to C:\App\VelkUpdate.log was denied. The file has ...
void WriteErrorOutput(const CString& text);
