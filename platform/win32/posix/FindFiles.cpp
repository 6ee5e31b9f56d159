// Directory listings: FindFirstFileW, FindNextFileW, FindClose.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#include "platform/win32/Handles.h"
#include "platform/win32/NameMatch.h"
#include "platform/win32/WinError.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/posix/CallFailure.h"
#include "platform/win32/posix/FileInfo.h"
#include "platform/win32/posix/HostPath.h"
#include "platform/win32/posix/UniqueFd.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace win32::detail;

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

// The object behind a listing handle: the entries, read when the listing
// starts (no descriptor stays open).
class FindObject : public HandleObject {
public:
    explicit FindObject(std::vector<WIN32_FIND_DATAW> entries) : m_entries(std::move(entries)) {}

    // The next entry; false after the last one.
    bool Next(WIN32_FIND_DATAW& data)
    {
        if (m_next >= m_entries.size())
            return false;
        data = m_entries[m_next++];
        return true;
    }

private:
    std::vector<WIN32_FIND_DATAW> m_entries;
    std::size_t m_next = 0;
};

WIN32_FIND_DATAW MakeEntry(std::wstring_view name, const struct stat& info, DWORD attributes)
{
    WIN32_FIND_DATAW data{};
    data.dwFileAttributes = attributes;
    // The host keeps no creation time: the last write stands in for it.
    data.ftCreationTime = FileTimeOf(info.st_mtim);
    data.ftLastAccessTime = FileTimeOf(info.st_atim);
    data.ftLastWriteTime = FileTimeOf(info.st_mtim);
    if (S_ISREG(info.st_mode)) {
        auto size = static_cast<std::uint64_t>(info.st_size);
        data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
        data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    }
    std::size_t length = std::min<std::size_t>(name.size(), MAX_PATH - 1);
    std::copy_n(name.begin(), length, data.cFileName);
    return data;
}

// The entry for `name` in `folder`, never following a link: a link is a
// REPARSE_POINT, and a DIRECTORY too when it points to a folder. False when
// the entry went away meanwhile.
bool DescribeEntry(const std::string& folder, std::string_view name, WIN32_FIND_DATAW& data)
{
    std::string host = folder;
    if (host != "/")
        host += '/';
    host.append(name);
    struct stat info {};
    if (Sys().lstat(host.c_str(), &info) != 0)
        return false;
    std::wstring wide = WindowsNameOfHost(name);
    if (!S_ISLNK(info.st_mode)) {
        data = MakeEntry(wide, info, AttributesOf(info));
        return true;
    }
    struct stat target {};
    bool toFolder = Sys().stat(host.c_str(), &target) == 0 && S_ISDIR(target.st_mode);
    data = MakeEntry(wide, info,
                     FILE_ATTRIBUTE_REPARSE_POINT |
                         (toFolder ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_ARCHIVE));
    return true;
}

// Sorted as NTFS lists names: by upper case, then by the exact text.
bool ListedBefore(const WIN32_FIND_DATAW& a, const WIN32_FIND_DATAW& b)
{
    std::wstring upperA = UpperName(a.cFileName);
    std::wstring upperB = UpperName(b.cFileName);
    if (upperA != upperB)
        return upperA < upperB;
    return std::wstring_view(a.cFileName) < std::wstring_view(b.cFileName);
}

// A listing handle over `entries`, the first one handed out at once.
HANDLE StartListing(std::vector<WIN32_FIND_DATAW> entries, LPWIN32_FIND_DATAW findData)
{
    auto find = std::make_unique<FindObject>(std::move(entries));
    find->Next(*findData);
    return RegisterHandle(std::move(find));
}

} // namespace

// ---------------------------------------------------------------------------
// FindFirstFileW, FindNextFileW, FindClose
// ---------------------------------------------------------------------------
HANDLE FindFirstFileW(LPCWSTR fileName, LPWIN32_FIND_DATAW findData)
{
    if (fileName == nullptr || findData == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    // "C:\App\*.*" -> folder "C:\App\", mask "*.*"; "*.txt" -> the current folder.
    std::wstring_view text = fileName;
    std::size_t split = text.find_last_of(L"\\/");
    if (split == std::wstring_view::npos && text.size() >= 2 && text[1] == L':')
        split = 1;
    std::wstring folderText =
        split == std::wstring_view::npos ? L"." : std::wstring(text.substr(0, split + 1));
    std::wstring_view mask = split == std::wstring_view::npos ? text : text.substr(split + 1);

    // A name without wildcards names one entry: look it up as every other
    // call does, without reading the whole folder.
    if (!mask.empty() && mask.find_first_of(L"*?") == std::wstring_view::npos && mask != L"." &&
        mask != L"..") {
        HostPath path = ResolveHostPath(fileName);
        if (path.error != 0)
            return FailWith(path.error, path, INVALID_HANDLE_VALUE, "lstat");
        if (path.parentMissing)
            return FailWith(ERROR_PATH_NOT_FOUND, path, INVALID_HANDLE_VALUE, "lstat");
        WIN32_FIND_DATAW data{};
        if (!DescribeEntry(path.parent, path.leaf, data))
            return FailWith(ERROR_FILE_NOT_FOUND, path, INVALID_HANDLE_VALUE, "lstat");
        return StartListing({data}, findData);
    }

    HostPath folder = ResolveHostPath(folderText.c_str());
    if (folder.error != 0)
        return FailWith(folder.error, folder, INVALID_HANDLE_VALUE, "opendir");
    UniqueDir dir(Sys().opendir(folder.host.c_str()));
    if (!dir) {
        // The folder itself is missing.
        if (errno == ENOENT)
            return FailWith(ERROR_PATH_NOT_FOUND, folder, INVALID_HANDLE_VALUE, "opendir");
        return FailCall(errno, folder, INVALID_HANDLE_VALUE, "opendir");
    }
    if (mask.empty())
        return FailWith(ERROR_FILE_NOT_FOUND, folder, INVALID_HANDLE_VALUE, "opendir");

    std::vector<WIN32_FIND_DATAW> entries;
    // "." and ".." first, as Windows lists them (a drive's root has none).
    if (folder.host != "/") {
        for (std::string_view dots : {".", ".."}) {
            WIN32_FIND_DATAW data{};
            if (MatchesMask(WindowsNameOfHost(dots), mask) &&
                DescribeEntry(folder.host, dots, data))
                entries.push_back(data);
        }
    }
    std::size_t firstName = entries.size();
    for (;;) {
        errno = 0;
        const dirent* entry = Sys().readdir(dir.get());
        if (entry == nullptr) {
            if (errno != 0)
                return FailCall(errno, folder, INVALID_HANDLE_VALUE, "readdir");
            break;
        }
        std::string_view name = entry->d_name;
        if (name == "." || name == ".." || !MatchesMask(WindowsNameOfHost(name), mask))
            continue;
        WIN32_FIND_DATAW data{};
        if (DescribeEntry(folder.host, name, data))
            entries.push_back(data);
    }
    if (entries.empty())
        return FailWith(ERROR_FILE_NOT_FOUND, folder, INVALID_HANDLE_VALUE, "readdir");
    std::sort(entries.begin() + static_cast<std::ptrdiff_t>(firstName), entries.end(),
              ListedBefore);
    return StartListing(std::move(entries), findData);
}

BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW findData)
{
    auto* object = HandleAs<FindObject>(find);
    if (object == nullptr || findData == nullptr)
        return FailWith(object == nullptr ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER, FALSE);
    if (!object->Next(*findData))
        return FailWith(ERROR_NO_MORE_FILES, FALSE);
    return TRUE;
}

BOOL FindClose(HANDLE find)
{
    if (HandleAs<FindObject>(find) == nullptr || !DestroyHandle(find))
        return FailWith(ERROR_INVALID_HANDLE, FALSE);
    return TRUE;
}
