// A file that is changed where it stands, such as the log.
#pragma once

#include "platform/afx/afx.h"

// Opened for writing without being cut and without following a symbolic
// link, and kept only when the open handle is a regular file with exactly
// one name: nothing is written or cut through a link into a file that lies
// somewhere else. The check is made on the handle that is then written, so
// no other file can take the name's place in between.
class CInPlaceFile : public CFile {
public:
    // Opens or creates `path` for writing, exclusively (no share flag), at
    // its start. Throws CFileException* naming `path`: accessDenied with
    // ERROR_STOPPED_ON_SYMLINK (a symbolic link), ERROR_CANT_ACCESS_FILE (a
    // pipe, a socket or a device) or ERROR_TOO_MANY_LINKS (a hard link);
    // the cause of the Windows code for any other failure.
    explicit CInPlaceFile(const CString& path);
};
