// The one mapping of errno values to Windows error codes.
#pragma once

#include "platform/win32/WinTypes.h"

namespace win32::detail {

// The Windows code for an errno value; ERROR_GEN_FAILURE for one the table
// does not list.
DWORD ErrorFromErrno(int error);

} // namespace win32::detail
