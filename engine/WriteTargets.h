// Where the engine may write: the checks made before a file of the server
// is written, and the folders made for it.
#pragma once

#include "platform/afx/afx.h"
#include "support/FolderBoundary.h"

// Creates the missing folders between the boundary's folder and `folder`
// (strictly below it), the last level excepted: the download creates that
// one itself. Each is made below the open folder at its own moment; a folder
// that leads out, or passes a symbolic link, is left alone.
void CreateMissingAncestors(const FolderBoundary& boundary, const CString& folder);
