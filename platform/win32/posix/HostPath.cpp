// Windows paths to host paths, with the case-insensitive lookup of names.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#include "platform/win32/posix/HostPath.h"

#include "platform/win32/PathForm.h"
#include "platform/win32/Utf8.h"
#include "platform/win32/WinError.h"
#include "platform/win32/posix/ErrnoMap.h"
#include "platform/win32/posix/FolderNames.h"
#include "platform/win32/posix/Syscalls.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace win32::detail {

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

// The characters a host name may hold and a Windows name may not, and the
// private-use block that stands for them.
constexpr std::wstring_view kUnholdable = L"\\:*?\"<>|";
constexpr wchar_t kMappedBase = 0xF000;
constexpr wchar_t kEscapedByteBase = 0xDC00; // as Utf8.cpp keeps invalid bytes

bool IsUnholdable(wchar_t c)
{
    return kUnholdable.find(c) != std::wstring_view::npos;
}

bool IsMapped(wchar_t c)
{
    return c > kMappedBase && c < kMappedBase + 0x80 && IsUnholdable(static_cast<wchar_t>(c - kMappedBase));
}

std::string Join(const std::vector<std::string>& parts, std::size_t count)
{
    if (count == 0)
        return "/";
    std::string joined;
    for (std::size_t i = 0; i < count; ++i) {
        joined += '/';
        joined += parts[i];
    }
    return joined;
}

std::string Child(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Fills host, parent and leaf from the given components, looking each one
// up without regard to case where the exact name does not exist.
void Resolve(HostPath& path, const std::vector<std::string>& given)
{
    const Syscalls& sys = Sys();
    struct stat info {};
    std::string exact = Join(given, given.size());
    bool exactExists = sys.lstat(exact.c_str(), &info) == 0;
    std::vector<std::string> resolved;
    if (exactExists) {
        resolved = given;
    } else {
        std::string folder = "/";
        bool looking = true;
        for (std::size_t i = 0; i < given.size(); ++i) {
            if (looking) {
                std::string candidate = Child(folder, given[i]);
                if (sys.lstat(candidate.c_str(), &info) == 0) {
                    resolved.push_back(given[i]);
                    folder = candidate;
                    continue;
                }
                if (errno == ENOENT) {
                    if (auto name = FindNameIgnoringCase(folder, given[i])) {
                        resolved.push_back(*name);
                        folder = Child(folder, *name);
                        continue;
                    }
                    path.parentMissing = i + 1 < given.size();
                } else if (errno == ENOTDIR) {
                    // A file stands where a folder should be.
                    path.parentMissing = true;
                }
                looking = false;
            }
            resolved.push_back(given[i]);
        }
    }
    path.host = Join(resolved, resolved.size());
    if (!resolved.empty()) {
        path.parent = Join(resolved, resolved.size() - 1);
        path.leaf = resolved.back();
        path.givenLeaf = given.back();
    }
}

} // namespace

// ---------------------------------------------------------------------------
// HostPath
// ---------------------------------------------------------------------------
DWORD HostPath::ErrorFor(int error) const
{
    if (error == ENOENT && parentMissing)
        return ERROR_PATH_NOT_FOUND;
    return ErrorFromErrno(error);
}

HostPath ResolveHostPath(const wchar_t* path)
{
    HostPath result;
    if (path == nullptr || *path == L'\0') {
        result.error = ERROR_PATH_NOT_FOUND;
        return result;
    }
    std::wstring current;
    if (IsRelativeToCurrentFolder(path)) {
        current = CurrentFolder();
        if (current.empty()) {
            result.error = ERROR_PATH_NOT_FOUND;
            return result;
        }
    }
    WindowsPath full = MakeFullPath(path, current);
    if (!full.IsDriveC()) {
        // Another drive or a UNC share: nothing of the kind exists here.
        result.error = ERROR_PATH_NOT_FOUND;
        return result;
    }
    std::vector<std::string> given;
    given.reserve(full.parts.size());
    for (const std::wstring& part : full.parts)
        given.push_back(HostNameOfWindows(part));
    Resolve(result, given);
    return result;
}

// ---------------------------------------------------------------------------
// WindowsNameOfHost, HostNameOfWindows
// ---------------------------------------------------------------------------
std::wstring WindowsNameOfHost(std::string_view hostName)
{
    std::wstring decoded = HostToWide(hostName);
    std::wstring name;
    name.reserve(decoded.size());
    for (wchar_t c : decoded) {
        if (IsUnholdable(c)) {
            name += static_cast<wchar_t>(kMappedBase + c); // "\" => U+F05C
        } else if (IsMapped(c)) {
            // A real U+F05C in the host name: its three bytes, escaped.
            for (char byte : WideToHost(std::wstring_view(&c, 1)))
                name += static_cast<wchar_t>(kEscapedByteBase + static_cast<unsigned char>(byte));
        } else {
            name += c;
        }
    }
    return name;
}

std::string HostNameOfWindows(std::wstring_view name)
{
    std::wstring unmapped(name);
    for (wchar_t& c : unmapped) {
        if (IsMapped(c))
            c = static_cast<wchar_t>(c - kMappedBase); // U+F05C => "\"
    }
    return WideToHost(unmapped);
}

// ---------------------------------------------------------------------------
// CurrentFolder, WindowsPathOfHost
// ---------------------------------------------------------------------------
std::wstring CurrentFolder()
{
    std::vector<char> buffer(512);
    for (;;) {
        if (Sys().getcwd(buffer.data(), buffer.size()) != nullptr)
            return WindowsPathOfHost(buffer.data());
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

std::wstring WindowsPathOfHost(std::string_view host)
{
    // Only "/" separates here: a "\" belongs to its name.
    WindowsPath path;
    path.root = L"C:";
    while (!host.empty()) {
        std::size_t slash = host.find('/');
        std::string_view name = host.substr(0, slash);
        host.remove_prefix(slash == std::string_view::npos ? host.size() : slash + 1);
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            if (!path.parts.empty())
                path.parts.pop_back();
            continue;
        }
        path.parts.push_back(WindowsNameOfHost(name));
    }
    return path.Text();
}

} // namespace win32::detail
