// Writing a file whole or not at all.
//
// The bytes go to a new temporary file in the target's folder (named by
// NewDownloadTemporaryName and held exclusively while it is written). Commit
// renames it over the target: an existing target is replaced (ReplaceFile),
// and the new file keeps its owner and permission bits; a target that
// another handle holds or that is a running program fails with a sharing
// violation, a read-only one with access denied, and the target is then left
// as it was. Until Commit has succeeded the target is untouched; a writer
// that ends uncommitted removes its temporary file.
//
// Every step (the temporary's creation, the replacement, the removal) is
// made below the folder of a FolderBoundary at its own moment: a folder on
// the way swapped for a link, or a link in the target's place, fails the
// write (ERROR_STOPPED_ON_SYMLINK) and nothing outside the folder is touched.
//
// When a file is replaced, its new content reaches the disk before the
// rename (flushed during a long write, so that the last flush is short): a
// crash of the system cannot leave it empty. A new file is renamed into
// place without that wait: there is nothing older to lose, and a file that
// a crash left short fails its digest check at the next run, which fetches
// it again. (Waiting for the disk costs milliseconds a file: a first install
// of many small files would take several times longer.)
//
// Every failure throws a CFileException* naming the target.
#pragma once

#include "platform/afx/afx.h"
#include "support/FolderBoundary.h"

#include <cstddef>
#include <string>

class WholeFileWriter {
public:
    // Creates the temporary file beside path, below the boundary's folder
    // (which must outlive the writer).
    WholeFileWriter(const FolderBoundary& boundary, const CString& path);
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;

    void Write(const void* data, std::size_t size);
    // Closes the temporary file and renames it over the target (flushed
    // first when the target exists).
    void Commit();
    // Closes and removes the temporary file now; nothing is thrown.
    void Abandon();

    const CString& Path() const { return m_path; }
    const CString& TemporaryPath() const { return m_temporaryPath; }

private:
    void Flush();
    // Whether the target exists, asked once: when the first flush of a long
    // write is due, else at Commit.
    bool Replacing();
    [[noreturn]] void Fail(DWORD error);

    const FolderBoundary& m_boundary;
    CString m_path;
    CString m_temporaryPath;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    enum { Unknown, Yes, No } m_replacing = Unknown;
    std::size_t m_unflushed = 0;       // bytes written since the last flush
};

// Writes bytes as the whole content of path, in the same way.
void WriteWholeFile(const FolderBoundary& boundary, const CString& path, const std::string& bytes);
