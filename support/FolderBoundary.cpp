// The application folder as a boundary: canonical paths, plain names, links.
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

// What `path` adds to `folder` when it begins with folder's text and a
// separator ("C:\App", "C:\App\Sub\a" => "Sub\a"); false when it does not.
bool TextBelow(const CString& path, const CString& folder, CString& rest)
{
    int length = folder.GetLength();
    while (length > 0 && IsSeparator(folder[length - 1]))
        --length;
    if (path.GetLength() <= length + 1 || !IsSeparator(path[length]) ||
        lstrcmpiW(path.Left(length), folder.Left(length)) != 0)
        return false;
    rest = path.Mid(length + 1);
    return true;
}

// A character that Windows allows in a file or folder name: no control
// character (NUL would cut the name short), no drive or stream colon, no
// wildcard, no quote or redirection.
bool IsNameCharacter(wchar_t c)
{
    return c >= 0x20 && std::wcschr(L"<>:\"|?*", c) == nullptr;
}

// A relative path: no leading separator (an absolute path appended to the
// folder), and only name characters between the separators.
bool IsRelativeText(const CString& text)
{
    if (text.IsEmpty() || IsSeparator(text[0]))
        return false;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (!IsSeparator(text[i]) && !IsNameCharacter(text[i]))
            return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// public functions
// ---------------------------------------------------------------------------
CString CanonicalPath(const CString& path)
{
    DWORD needed = GetFullPathNameW(path, 0, nullptr, nullptr);
    if (needed == 0)
        return path;
    CString full;
    DWORD length = GetFullPathNameW(path, needed, full.GetBuffer(static_cast<int>(needed)), nullptr);
    if (length == 0 || length >= needed) {
        full.ReleaseBuffer(0);
        return path;
    }
    full.ReleaseBuffer(static_cast<int>(length));
    return full;
}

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

DWORD CheckPathInFolder(const CString& path, const CString& folder)
{
    // Built from the folder's text: what it adds must be a relative path.
    CString rest;
    if (TextBelow(path, folder, rest) && !IsRelativeText(rest))
        return ERROR_INVALID_NAME;

    CString full = CanonicalPath(path);
    CString base = CanonicalPath(folder);
    if (base.IsEmpty())
        return ERROR_BAD_PATHNAME;
    if (!IsSeparator(base[base.GetLength() - 1]))
        base += L'\\';
    if (full.GetLength() <= base.GetLength() ||
        lstrcmpiW(full.Left(base.GetLength()), base) != 0)
        return ERROR_BAD_PATHNAME;
    if (!IsRelativeText(full.Mid(base.GetLength())))
        return ERROR_INVALID_NAME;

    // Every component below the base, the last one included, must be a real
    // folder or file (or not exist yet).
    for (int separator = full.Find(L'\\', base.GetLength()); ;
         separator = full.Find(L'\\', separator + 1)) {
        if (IsSymbolicLink(separator < 0 ? full : full.Left(separator)))
            return ERROR_STOPPED_ON_SYMLINK;
        if (separator < 0)
            break;
    }
    return 0;
}

bool IsInsideFolder(const CString& path, const CString& folder)
{
    return CheckPathInFolder(path, folder) == 0;
}
