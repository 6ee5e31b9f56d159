// The log file of the updater: timestamped entries in UTF-16LE text.
#pragma once

#include "platform/afx/afx.h"

#include <mutex>

// One object per log file, shared by the user-interface thread and the
// worker. The file is never kept open: each entry opens it exclusively,
// appends and closes it.
class CLogFile {
public:
    // Touches no file.
    explicit CLogFile(const CString& path);

    // Appends one whole entry: the local time, " [category]" when the
    // category is neither null nor empty, " — ", the message as it stands,
    // CR LF. Written as UTF-16LE without a byte-order mark:
    //     2026-03-04 09:05:07.350 [GetVersionXML] — Update step
    // Throws CFileException* when the file cannot be opened (nothing of the
    // entry is written; a symbolic link, a hard link, a pipe or a device in
    // the log's place is not written, see CInPlaceFile) or written.
    void Write(const CString& message, const wchar_t* category);

private:
    const CString path;
    std::mutex lock;   // held for one whole entry
};

// The start of an entry written at `time`, up to the message:
//     2026-03-04 09:05:07.021 — 
//     2026-03-04 09:05:07.350 [GetVersionXML] — 
CString LogEntryPrefix(const SYSTEMTIME& time, const wchar_t* category);

// Empties the log at `path` (creating it when absent) when its last write is
// 108000 seconds (30 hours) old or more. A last write in the future, or a
// status that cannot be read, keeps the content. Throws CFileException* when
// the file cannot be opened or is not the log's own (as Write).
void EmptyLogFileIfStale(const CString& path);
