// The application folder as a boundary.
//
// Whatever the server's lists, the configuration or the folder's own
// contents say, every file the updater writes, creates, moves, deletes or
// reads by a name of its choosing lies inside the application folder and is
// reached without passing a symbolic link below it (the folder itself may be
// reached through links). A FolderBoundary holds the folder open for a run,
// and every such operation resolves its path below that open folder at the
// moment it runs (WinFileBeneath.h): "inside" is what the file system holds
// then, not what a path's text says, and a folder swapped for a link while
// the run goes on is not passed.
#pragma once

#include "platform/afx/afx.h"

// One name without any folder, as Windows allows it:
//     Driver.msi, a b.txt => yes
//     "", ".", "..", Sub\a.msi, ..\Velk.exe, a/b, C:a.msi, "a\0b", *.dll => no
bool IsPlainFileName(const CString& name);

// The folder open for the life of the object. Its operations take the paths
// that the updater builds from the folder's text: the text, a separator,
// then the path below it, which is resolved below the open folder (doubled
// separators count as one, as Windows reads the whole path):
//     C:\App\Sub\a.txt, C:\App/Sub/a.txt   => Sub\a.txt below the folder
//     C:\App\\Data\a.txt ("\Data" added)    => Data\a.txt below the folder
//     C:\App, C:\AppOther\x, C:\APP\x, C:\x => ERROR_BAD_PATHNAME (not built
//                                              from the folder's text)
//     C:\App\..\x, C:\App\Sub\..\..\x       => ERROR_BAD_PATHNAME
//     C:\App\C:\x, C:\App\a:b, "C:\App\a\0b" => ERROR_INVALID_NAME
//     C:\App\Linked\x (Linked a link)       => ERROR_STOPPED_ON_SYMLINK
// Each operation answers as the Win32 call of its name does, with the last
// error set; a folder that could not be opened fails them all with the
// reason it could not.
class FolderBoundary {
public:
    explicit FolderBoundary(const CString& folder);
    ~FolderBoundary();
    FolderBoundary(const FolderBoundary&) = delete;
    FolderBoundary& operator=(const FolderBoundary&) = delete;

    // The folder's text, as given.
    const CString& Folder() const { return m_folder; }

    // 0 when path may be made or touched as a file below the folder: it is
    // built from the folder's text, leads nowhere above it, and passes no
    // symbolic link, the last name included (which need not exist, nor the
    // folders before it). Otherwise the Windows code that says why; what is
    // added below the folder may not begin like a share or a device
    // (C:\App\\\server\share, "\\server\share" added: ERROR_INVALID_NAME).
    DWORD Check(const CString& path) const;

    // Whether `folder` is the folder itself, or a folder below it (not a
    // link to one).
    bool IsFolder(const CString& folder) const;

    // The calls of WinFileBeneath.h, on paths built from the folder's text.
    DWORD GetFileAttributes(const CString& path) const;
    BOOL SetFileAttributes(const CString& path, DWORD attributes) const;
    HANDLE CreateFile(const CString& path, DWORD desiredAccess, DWORD shareMode,
                      DWORD creationDisposition) const;
    BOOL CreateDirectory(const CString& path) const;
    BOOL RemoveDirectory(const CString& path) const;
    BOOL DeleteFile(const CString& path) const;
    BOOL MoveFile(const CString& existingPath, const CString& newPath, DWORD flags) const;
    BOOL ReplaceFile(const CString& replacedPath, const CString& replacementPath) const;

    // Opens path into `file` as CFile::Open does with these flags (modeRead,
    // modeWrite, modeCreate, share flags); throws CFileException* naming the
    // path when it cannot.
    void Open(CFile& file, const CString& path, UINT openFlags) const;

private:
    // What path adds below the folder, or the code of why it adds nothing
    // that may be resolved there.
    DWORD Below(const CString& path, CString& relative) const;

    CString m_folder;
    HANDLE m_handle;
    DWORD m_openError = 0;
};

// The absolute Windows form of path ("." and "..", doubled and "/"
// separators resolved), whole whatever its length; path itself when the
// platform cannot make one. For comparing texts, never for deciding where a
// path leads.
CString CanonicalPath(const CString& path);

// Whether the entry at path is itself a symbolic link (never followed).
bool IsSymbolicLink(const CString& path);

// Throws CFileException* (accessDenied, ERROR_STOPPED_ON_SYMLINK, path) when
// the entry at path is a symbolic link: a file that is written in place (the
// log, "Restart.bat") must be a file of its own folder.
void ThrowIfSymbolicLink(const CString& path);
