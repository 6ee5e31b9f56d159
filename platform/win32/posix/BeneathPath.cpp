// Paths below an open folder, resolved one name at a time.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#include "platform/win32/posix/BeneathPath.h"

#include "platform/win32/PathForm.h"
#include "platform/win32/WinError.h"
#include "platform/win32/posix/ErrnoMap.h"
#include "platform/win32/posix/FolderNames.h"
#include "platform/win32/posix/HostPath.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <optional>
#include <string_view>
#include <vector>

namespace win32::detail {

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

// Characters that no Windows name holds, besides the control characters.
constexpr std::wstring_view kNotInNames = L"<>:\"|?*";

// The flags of every folder opened on the way.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK;

// Takes the next name off `rest` (separators before it skipped).
std::wstring_view NextName(std::wstring_view& rest)
{
    while (!rest.empty() && IsPathSeparator(rest.front()))
        rest.remove_prefix(1);
    std::size_t end = 0;
    while (end < rest.size() && !IsPathSeparator(rest[end]))
        ++end;
    std::wstring_view name = rest.substr(0, end);
    rest.remove_prefix(end);
    return name;
}

bool IsValidName(std::wstring_view name)
{
    for (wchar_t c : name) {
        if (c < 0x20 || kNotInNames.find(c) != std::wstring_view::npos)
            return false;
    }
    return true;
}

// The names of `path` below the root, "." and ".." worked out on the text:
//     \Sub\.\a\..\b.txt => Sub, b.txt
// 0, or the Windows code of the first fault.
DWORD SplitBelowRoot(const wchar_t* path, std::vector<std::string>& names)
{
    if (path == nullptr)
        return ERROR_BAD_PATHNAME;
    std::wstring_view rest(path);
    // \\server\share, \\?\C:\x, \\.\device
    if (rest.size() >= 2 && IsPathSeparator(rest[0]) && IsPathSeparator(rest[1]))
        return ERROR_INVALID_NAME;
    while (!rest.empty()) {
        std::wstring_view name = NextName(rest);
        if (name.empty() || name == L".")
            continue;
        if (name == L"..") {
            if (names.empty())
                return ERROR_BAD_PATHNAME; // above the root
            names.pop_back();
            continue;
        }
        if (!IsValidName(name))
            return ERROR_INVALID_NAME;
        names.push_back(HostNameOfWindows(name));
    }
    return names.empty() ? ERROR_BAD_PATHNAME : 0;
}

std::string Child(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The folder open on `dir`, as a path that the name lookup can read: the
// descriptor's own entry in /proc, so that the folder read is the one open
// here whatever its path names now; its host path where /proc is missing.
std::string FolderToRead(int dir, const std::string& host)
{
    static const bool hasProc = Sys().access("/proc/self/fd", X_OK) == 0;
    return hasProc ? "/proc/self/fd/" + std::to_string(dir) : host;
}

// The entry of the folder open on `dir` whose name differs from `name` in
// letter case only, checked against that folder; nothing when none does.
std::optional<std::string> FindIgnoringCase(int dir, const std::string& host,
                                            const std::string& name, struct stat& info)
{
    std::optional<std::string> found = FindNameIgnoringCase(FolderToRead(dir, host), name);
    if (!found || Sys().fstatat(dir, found->c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return found;
}

// Why the folder `name` in `dir` could not be opened (errno `error`).
DWORD FolderError(int dir, const std::string& name, int error)
{
    if (error == ENOENT)
        return ERROR_PATH_NOT_FOUND;
    if (error == ENOTDIR || error == ELOOP) {
        struct stat info {};
        if (Sys().fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(info.st_mode))
            return ERROR_STOPPED_ON_SYMLINK;
        return ERROR_PATH_NOT_FOUND; // a file where a folder should be
    }
    return ErrorFromErrno(error);
}

// Opens the folders of `names` (all but the last name) in one call that
// refuses every link and every way out of the root. False when it cannot
// (a name in another letter case, a link, a missing folder, or an older
// kernel): the walk below then finds out which.
bool OpenFoldersAtOnce(BeneathPath& path, const std::vector<std::string>& names)
{
    static std::atomic<bool> unavailable{false};
    if (unavailable.load(std::memory_order_relaxed))
        return false;
    std::string joined;
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        if (i > 0)
            joined += '/';
        joined += names[i];
    }
    open_how how{};
    how.flags = kFolderFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    int fd = RobustOpenAt2(path.parent, joined.c_str(), how);
    if (fd < 0) {
        if (errno == ENOSYS)
            unavailable.store(true, std::memory_order_relaxed);
        return false;
    }
    path.folder = UniqueFd(fd);
    path.parent = fd;
    path.host = Child(path.host, joined);
    return true;
}

// Opens the folders of `names` (all but the last name) one at a time, each
// without following a link.
void WalkFolders(BeneathPath& path, const std::vector<std::string>& names)
{
    for (std::size_t i = 0; i + 1 < names.size(); ++i) {
        std::string name = names[i];
        int fd = RobustOpenAt(path.parent, name.c_str(), kFolderFlags);
        if (fd < 0 && errno == ENOENT) {
            struct stat info {};
            if (std::optional<std::string> other =
                    FindIgnoringCase(path.parent, path.host, name, info)) {
                name = *other;
                fd = RobustOpenAt(path.parent, name.c_str(), kFolderFlags);
            } else {
                errno = ENOENT;
            }
        }
        if (fd < 0) {
            path.error = FolderError(path.parent, name, errno);
            return;
        }
        path.folder = UniqueFd(fd); // the folder before it is closed
        path.parent = fd;
        path.host = Child(path.host, name);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// BeneathPath, ResolveBeneath, LookUpLeaf
// ---------------------------------------------------------------------------
DWORD BeneathPath::ErrorFor(int error) const
{
    // Every open here refuses to follow a link: ELOOP met one.
    if (error == ELOOP)
        return ERROR_STOPPED_ON_SYMLINK;
    return ErrorFromErrno(error);
}

std::string BeneathPath::LeafHost() const
{
    return Child(host, leaf);
}

BeneathPath ResolveBeneath(int rootFd, const std::string& rootHost, const wchar_t* path)
{
    BeneathPath result;
    result.parent = rootFd;
    result.host = rootHost;
    std::vector<std::string> names;
    if (DWORD error = SplitBelowRoot(path, names); error != 0) {
        result.error = error;
        return result;
    }
    if (names.size() > 1 && !OpenFoldersAtOnce(result, names))
        WalkFolders(result, names);
    if (result.error != 0)
        return result;
    result.givenLeaf = names.back();
    if (!LookUpLeaf(result, result.givenLeaf))
        result.error = result.ErrorFor(errno);
    return result;
}

bool LookUpLeaf(BeneathPath& path, const std::string& name)
{
    const Syscalls& sys = Sys();
    path.leaf = name;
    path.exists = sys.fstatat(path.parent, name.c_str(), &path.info, AT_SYMLINK_NOFOLLOW) == 0;
    if (path.exists)
        return true;
    if (errno != ENOENT)
        return false;
    if (std::optional<std::string> other =
            FindIgnoringCase(path.parent, path.host, name, path.info)) {
        path.leaf = *other;
        path.exists = true;
    }
    return true;
}

} // namespace win32::detail
