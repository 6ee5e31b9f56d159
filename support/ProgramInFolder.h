// The program that the restart of the product may start.
#pragma once

#include "platform/afx/afx.h"
#include "support/FolderBoundary.h"

// The full path of the file that `name` names below the boundary's folder,
// as the restart starts it: an existing file (not a folder), reached without
// a link, whose name leads nowhere above the folder. Empty when there is
// none, so that nothing is looked for in the system folders or on PATH:
//     Velk.exe, Bin/New.exe, \Bin\New.exe => C:\App\Velk.exe, C:\App\Bin\New.exe
//     id (found only on PATH), ..\x.exe, Linked\x.exe, Bin, "" => ""
CString ProgramPathInFolder(const FolderBoundary& boundary, const CString& name);
