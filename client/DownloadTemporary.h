// The names of the temporary files that downloads write before they replace
// their targets.
//
// A temporary is named "~velk-", 16 hexadecimal digits, and the target's
// extension ("~velk-3f09a1c4d2b87e65.dll"), so that it gets the file mode of
// its target; an extension too long for the host's name limit (255 bytes of
// UTF-8) is cut to fit. No product file may bear such a name: the engine refuses a
// listed name that has this form, and removes the temporaries that a run
// ended by force left behind.
#pragma once

#include "platform/afx/afx.h"

// A new temporary name for a file named targetName, distinct each time.
CString NewDownloadTemporaryName(const CString& targetName);

// True for every name that NewDownloadTemporaryName can give, in any letter
// case:
//     "~velk-3f09a1c4d2b87e65.dll" => true     "~VELK-3F09A1C4D2B87E65" => true
//     "~velk-3f09.dll"             => false    "velk-3f09a1c4d2b87e65"  => false
bool IsDownloadTemporaryName(const CString& name);
