// The Windows API subset that the system calls, implemented on POSIX.
//
// The system code includes this header (through platform/afx/afx.h) and
// never a POSIX one. Sections by API family:
//   WinTypes.h    base types, handles, MAX_PATH, HRESULT helpers
//   WinError.h    error codes, GetLastError, FormatMessageW, LocalAlloc
//   WinString.h   code pages, lstrcmpiW, C runtime text functions
//   WinLocale.h   the user's locale (format settings)
//   WinFile.h     files, folders, attributes, listings, fopen_s
//   WinFileBeneath.h  files and folders below an open folder handle
//   WinPath.h     current folder, module path, full paths, shell path helpers
//   WinProcess.h  time, the current process, its token
//   WinEnvironment.h  environment variables and their expansion
//   WinRegistry.h     the machine registry (reading)
//   WinShellExecute.h starting programs through the shell, waiting for them
//   WinToolhelp.h     snapshots of the running processes
//   WinSecurity.h     SIDs and group membership
//   WinCom.h      GUIDs and their texts, COM task memory, objects
//   WinShell.h    shell links, known folders
//   WinResource.h the program's resources, version resources of PE files
//   WinUser.h     windows, dialogs, controls, messages, icons
//   WinGdi.h      device contexts, fonts, bitmaps
//   WinCommCtrl.h progress bar, image lists
#pragma once

#include "platform/win32/WinTypes.h"
#include "platform/win32/WinError.h"
#include "platform/win32/WinString.h"
#include "platform/win32/WinLocale.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinFileBeneath.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinProcess.h"
#include "platform/win32/WinEnvironment.h"
#include "platform/win32/WinRegistry.h"
#include "platform/win32/WinShellExecute.h"
#include "platform/win32/WinToolhelp.h"
#include "platform/win32/WinSecurity.h"
#include "platform/win32/WinCom.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/WinShell.h"
#include "platform/win32/WinUser.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinCommCtrl.h"
