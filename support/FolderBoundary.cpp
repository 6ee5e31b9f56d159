// The application folder as a boundary: the folder held open, and every
// operation below it resolved at its own moment.
#include "support/FolderBoundary.h"

#include <cwchar>

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

bool IsSeparator(wchar_t c)
{
    return c == L'\\' || c == L'/';
}

// The length of a folder's text without the separators at its end.
int TextLength(const CString& folder)
{
    int length = folder.GetLength();
    while (length > 0 && IsSeparator(folder[length - 1]))
        --length;
    return length;
}

// The first `length` characters of both texts are the same, letter case
// included ("/" and "\" alike): another letter case may name another folder.
bool SameText(const CString& a, const CString& b, int length)
{
    for (int i = 0; i < length; ++i) {
        if (a[i] != b[i] && !(IsSeparator(a[i]) && IsSeparator(b[i])))
            return false;
    }
    return true;
}

// A character that Windows allows in a file or folder name: no control
// character (NUL would cut the name short), no drive or stream colon, no
// wildcard, no quote or redirection.
bool IsNameCharacter(wchar_t c)
{
    return c >= 0x20 && std::wcschr(L"<>:\"|?*", c) == nullptr;
}

// What CFile::Open makes of its flags, for CreateFile.
struct OpenRequest {
    DWORD access;
    DWORD share;
    DWORD disposition;
};

OpenRequest RequestOf(UINT openFlags)
{
    OpenRequest request{GENERIC_READ, 0, OPEN_EXISTING};
    switch (openFlags & 3) {
    case CFile::modeWrite: request.access = GENERIC_WRITE; break;
    case CFile::modeReadWrite: request.access = GENERIC_READ | GENERIC_WRITE; break;
    default: break;
    }
    // No share flag, like shareExclusive, shares nothing.
    switch (openFlags & 0x70) {
    case CFile::shareDenyWrite: request.share = FILE_SHARE_READ; break;
    case CFile::shareDenyRead: request.share = FILE_SHARE_WRITE; break;
    case CFile::shareDenyNone: request.share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default: break;
    }
    if (openFlags & CFile::modeCreate)
        request.disposition = (openFlags & CFile::modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    return request;
}

} // namespace

// ---------------------------------------------------------------------------
// IsPlainFileName
// ---------------------------------------------------------------------------
bool IsPlainFileName(const CString& name)
{
    if (name.IsEmpty() || name == L"." || name == L"..")
        return false;
    for (int i = 0; i < name.GetLength(); ++i) {
        if (IsSeparator(name[i]) || !IsNameCharacter(name[i]))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// FolderBoundary
// ---------------------------------------------------------------------------
FolderBoundary::FolderBoundary(const CString& folder) : m_folder(folder)
{
    m_handle = CreateFileW(folder,
                           0, // a root for the calls below
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr,                    // default security
                           OPEN_EXISTING,              // never made here
                           FILE_FLAG_BACKUP_SEMANTICS, // a folder
                           nullptr);                   // no template
    if (m_handle == INVALID_HANDLE_VALUE)
        m_openError = GetLastError();
}

FolderBoundary::~FolderBoundary()
{
    if (m_handle != INVALID_HANDLE_VALUE)
        CloseHandle(m_handle);
}

DWORD FolderBoundary::Below(const CString& path, CString& relative) const
{
    if (m_handle == INVALID_HANDLE_VALUE)
        return m_openError;
    const int length = TextLength(m_folder);
    if (path.GetLength() <= length + 1 || !IsSeparator(path[length]) ||
        !SameText(path, m_folder, length))
        return ERROR_BAD_PATHNAME;
    // The rest, as Windows reads the whole path: doubled separators count as
    // one ("C:\App\" + "\" + name).
    int start = length + 1;
    while (start < path.GetLength() && IsSeparator(path[start]))
        ++start;
    relative = path.Mid(start);
    // A NUL would end the path early for the calls below.
    if (relative.Find(L'\0') >= 0)
        return ERROR_INVALID_NAME;
    return 0;
}

DWORD FolderBoundary::Check(const CString& path) const
{
    CString relative;
    if (DWORD fault = Below(path, relative); fault != 0)
        return fault;
    // What is added below the folder may begin with one separator ("\Data"),
    // not with a share's or a device's two ("\\server\share", "\\?\C:").
    const int length = TextLength(m_folder);
    if (path.GetLength() > length + 2 && IsSeparator(path[length + 1]) &&
        IsSeparator(path[length + 2]))
        return ERROR_INVALID_NAME;
    DWORD attributes = GetFileAttributesBeneathW(m_handle, relative);
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? ERROR_STOPPED_ON_SYMLINK : 0;
    // What does not exist yet may be made.
    DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : error;
}

bool FolderBoundary::IsFolder(const CString& folder) const
{
    if (m_handle == INVALID_HANDLE_VALUE)
        return false;
    const int length = TextLength(m_folder);
    if (TextLength(folder) == length && SameText(folder, m_folder, length))
        return true; // the folder itself
    DWORD attributes = GetFileAttributes(folder);
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ==
               FILE_ATTRIBUTE_DIRECTORY;
}

DWORD FolderBoundary::GetFileAttributes(const CString& path) const
{
    CString relative;
    if (DWORD fault = Below(path, relative); fault != 0) {
        SetLastError(fault);
        return INVALID_FILE_ATTRIBUTES;
    }
    return GetFileAttributesBeneathW(m_handle, relative);
}

BOOL FolderBoundary::SetFileAttributes(const CString& path, DWORD attributes) const
{
    CString relative;
    if (DWORD fault = Below(path, relative); fault != 0) {
        SetLastError(fault);
        return FALSE;
    }
    return SetFileAttributesBeneathW(m_handle, relative, attributes);
}

HANDLE FolderBoundary::CreateFile(const CString& path, DWORD desiredAccess, DWORD shareMode,
                                  DWORD creationDisposition) const
{
    CString relative;
    if (DWORD fault = Below(path, relative); fault != 0) {
        SetLastError(fault);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileBeneathW(m_handle, relative, desiredAccess, shareMode, creationDisposition);
}

BOOL FolderBoundary::CreateDirectory(const CString& path) const
{
    CString relative;
    if (DWORD fault = Below(path, relative); fault != 0) {
        SetLastError(fault);
        return FALSE;
    }
    return CreateDirectoryBeneathW(m_handle, relative);
}

BOOL FolderBoundary::RemoveDirectory(const CString& path) const
{
    CString relative;
    if (DWORD fault = Below(path, relative); fault != 0) {
        SetLastError(fault);
        return FALSE;
    }
    return RemoveDirectoryBeneathW(m_handle, relative);
}

BOOL FolderBoundary::DeleteFile(const CString& path) const
{
    CString relative;
    if (DWORD fault = Below(path, relative); fault != 0) {
        SetLastError(fault);
        return FALSE;
    }
    return DeleteFileBeneathW(m_handle, relative);
}

BOOL FolderBoundary::MoveFile(const CString& existingPath, const CString& newPath,
                              DWORD flags) const
{
    CString from;
    CString to;
    DWORD fault = Below(existingPath, from);
    if (fault == 0)
        fault = Below(newPath, to);
    if (fault != 0) {
        SetLastError(fault);
        return FALSE;
    }
    return MoveFileBeneathW(m_handle, from, to, flags);
}

BOOL FolderBoundary::ReplaceFile(const CString& replacedPath, const CString& replacementPath) const
{
    CString replaced;
    CString replacement;
    DWORD fault = Below(replacedPath, replaced);
    if (fault == 0)
        fault = Below(replacementPath, replacement);
    if (fault != 0) {
        SetLastError(fault);
        return FALSE;
    }
    return ReplaceFileBeneathW(m_handle, replaced, replacement);
}

void FolderBoundary::Open(CFile& file, const CString& path, UINT openFlags) const
{
    file.Abort();
    const OpenRequest request = RequestOf(openFlags);
    HANDLE handle = CreateFile(path, request.access, request.share, request.disposition);
    if (handle == INVALID_HANDLE_VALUE)
        CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), path);
    file.m_hFile = handle;
    file.SetFilePath(path);
}

// ---------------------------------------------------------------------------
// CanonicalPath, IsSymbolicLink, ThrowIfSymbolicLink
// ---------------------------------------------------------------------------
CString CanonicalPath(const CString& path)
{
    DWORD needed = GetFullPathNameW(path, 0, nullptr, nullptr);
    if (needed == 0)
        return path;
    CString full;
    DWORD length =
        GetFullPathNameW(path, needed, full.GetBuffer(static_cast<int>(needed)), nullptr);
    if (length == 0 || length >= needed) {
        full.ReleaseBuffer(0);
        return path;
    }
    full.ReleaseBuffer(static_cast<int>(length));
    return full;
}

bool IsSymbolicLink(const CString& path)
{
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(path, &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    FindClose(find);
    return (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

void ThrowIfSymbolicLink(const CString& path)
{
    if (IsSymbolicLink(path))
        AfxThrowFileException(CFileException::accessDenied, ERROR_STOPPED_ON_SYMLINK, path);
}
