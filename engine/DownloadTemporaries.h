// The temporary files that downloads left behind.
#pragma once

#include "platform/afx/afx.h"

// Removes, below applicationFolder and in it, every file whose name is a
// download temporary's (IsDownloadTemporaryName): what a run ended by force
// left behind. Symbolic links to folders are never entered; a link that
// bears such a name is removed itself, never its target. A temporary that a
// running download holds stays. An empty folder name removes nothing.
// Nothing is reported.
void RemoveDownloadTemporaries(const CString& applicationFolder);
