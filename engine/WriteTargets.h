// Where the engine may write: the checks made before a file of the server
// is written, and the folders made for it.
#pragma once

#include "platform/afx/afx.h"

// Creates the missing folders between folder (strictly inside
// applicationFolder) and applicationFolder, the last level excepted: the
// download creates that one itself. A folder outside the application folder,
// or below a symbolic link, is left alone.
void CreateMissingAncestors(const CString& folder, const CString& applicationFolder);
