// Joining, splitting and comparing paths and version texts.
#include "support/PathAndVersion.h"

#include <algorithm>
#include <vector>

namespace {

// The longest path Windows can name, in characters with the terminator.
constexpr DWORD kLongestPath = 32768;

bool IsSeparator(wchar_t ch)
{
    return ch == L'\\' || ch == L'/';
}

bool EndsWithSeparator(const CString& path)
{
    return !path.IsEmpty() && IsSeparator(path[path.GetLength() - 1]);
}

bool IsVersionSeparator(wchar_t ch)
{
    return ch == L'.' || ch == L',';
}

// The maximal runs of characters between "." and ","; no empty parts.
std::vector<CString> SplitVersion(const CString& version)
{
    std::vector<CString> parts;
    const int length = version.GetLength();
    int start = 0;
    while (start < length) {
        while (start < length && IsVersionSeparator(version[start]))
            ++start;
        int end = start;
        while (end < length && !IsVersionSeparator(version[end]))
            ++end;
        if (end > start)
            parts.push_back(version.Mid(start, end - start));
        start = end;
    }
    return parts;
}

} // namespace

CString CombinePath(const CString& folder, const CString& name)
{
    CString path = folder;
    if (!path.IsEmpty() && !EndsWithSeparator(path))
        path += L'\\';
    path += name;
    return path;
}

int CompareVersions(const CString& a, const CString& b)
{
    const std::vector<CString> partsA = SplitVersion(a);
    const std::vector<CString> partsB = SplitVersion(b);
    for (std::size_t i = 0;; ++i) {
        if (i >= partsA.size())
            return i >= partsB.size() ? 0 : -1;   // 1.2 < 1.2.0
        if (i >= partsB.size())
            return 1;
        const int numberA = _wtoi(partsA[i]);     // "2b" counts as 2, "a" as 0
        const int numberB = _wtoi(partsB[i]);
        if (numberA != numberB)
            return numberA > numberB ? 1 : -1;
    }
}

int GetPathDepth(const CString& path)
{
    if (path.Find(L'/') >= 0)
        return GetPathDepth(NormalizeSlashes(path));
    int separators = 0;
    for (int i = 0; i < path.GetLength(); ++i) {
        if (path[i] == L'\\')
            ++separators;
    }
    if (path.IsEmpty())
        return 0;
    return path[path.GetLength() - 1] == L'\\' ? separators : separators + 1;
}

CString GetCurrentFolder()
{
    // Size needed, grow, retry: the folder may be longer than MAX_PATH.
    CString folder;
    DWORD size = MAX_PATH;
    for (;;) {
        const DWORD length = GetCurrentDirectoryW(size, folder.GetBuffer(static_cast<int>(size)));
        if (length < size) {
            folder.ReleaseBuffer(static_cast<int>(length));   // 0: failure, empty
            return folder;
        }
        folder.ReleaseBuffer(0);
        size = length;   // the size needed, terminator included
    }
}

CString GetModulePath()
{
    // A name that fills the whole buffer may have been cut: grow and retry.
    CString moduleName;
    DWORD size = MAX_PATH;
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, moduleName.GetBuffer(static_cast<int>(size)), size);
        if (length < size) {
            moduleName.ReleaseBuffer(static_cast<int>(length));
            break;
        }
        moduleName.ReleaseBuffer(0);
        if (size >= kLongestPath)
            return CString();
        size = std::min(size * 2, kLongestPath);
    }
    if (moduleName.IsEmpty())
        return CString();

    CString fullPath;
    size = MAX_PATH;
    for (;;) {
        const DWORD length = GetFullPathNameW(moduleName,
                                              size,
                                              fullPath.GetBuffer(static_cast<int>(size)),
                                              nullptr);
        if (length < size) {
            fullPath.ReleaseBuffer(static_cast<int>(length));
            return fullPath;
        }
        fullPath.ReleaseBuffer(0);
        size = length;
    }
}

bool SplitPath(const CString& path, CString& folder, CString& file, bool keepSeparator)
{
    const int p = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
    if (p < 0) {
        file = path;
        folder.Empty();
        return false;
    }
    // Both parts are taken before either output is written: an output may be
    // the path itself.
    CString head = path.Left(keepSeparator ? p + 1 : p);
    CString tail = path.Mid(p + 1);
    folder = head;
    file = tail;
    return true;
}

bool GetFileName(const CString& path, CString& name)
{
    CString folder;
    return SplitPath(path, folder, name, true);
}

bool GetParentFolder(const CString& path, CString& folder, bool keepSeparator)
{
    if (path.IsEmpty())
        return false;
    // Only one trailing separator is dropped: C:\App\Sub\\ => C:\App\Sub
    const CString trimmed = EndsWithSeparator(path) ? path.Left(path.GetLength() - 1) : path;
    CString file;
    return SplitPath(trimmed, folder, file, keepSeparator);
}

void SplitFileExtension(const CString& path, CString& baseName, CString& extension)
{
    CString name;
    GetFileName(path, name);
    const int dot = name.ReverseFind(L'.');
    if (dot >= 0) {
        extension = name.Mid(dot + 1);
        baseName = name.Left(dot);
    } else {
        extension.Empty();
        baseName = name;
    }
}

bool GetFileExtension(const CString& path, CString& extension)
{
    CString baseName;
    SplitFileExtension(path, baseName, extension);
    return !extension.IsEmpty();
}

CString NormalizeSlashes(const CString& path)
{
    CString normalized = path;
    normalized.Replace(L'/', L'\\');
    return normalized;
}

int GetFileKindByExtension(const CString& path)
{
    CString extension;
    GetFileExtension(path, extension);
    if (lstrcmpiW(extension, L"dll") == 0)
        return 1;
    if (lstrcmpiW(extension, L"exe") == 0)
        return 0;
    return 2;
}
