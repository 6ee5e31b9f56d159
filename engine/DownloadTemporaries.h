// The temporary files that downloads left behind.
#pragma once

#include "platform/afx/afx.h"
#include "support/FolderBoundary.h"

// Removes, below the boundary's folder and in it, every file whose name is a
// download temporary's (IsDownloadTemporaryName): what a run ended by force
// left behind. Symbolic links to folders are never entered, and each file
// is removed below the open folder at its own moment (a folder swapped for
// a link meanwhile is not passed); a link that bears such a name is removed
// itself, never its target. A temporary that a running download holds
// stays. An empty folder name removes nothing. Nothing is reported.
void RemoveDownloadTemporaries(const FolderBoundary& boundary);
