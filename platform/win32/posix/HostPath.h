// The one place where a Windows path becomes a host path.
//
// A path argument (Windows form or POSIX absolute, see PathForm.h) is made
// absolute against the current folder, must lie on drive C: (the POSIX
// root), and is then looked up without regard to letter case, component by
// component, wherever the exact name does not exist: "C:\APP\readme.TXT"
// finds /app/ReadMe.txt. Components that exist in no case are kept as given,
// so a new file or folder is created with the case the caller wrote.
//
// Host names that Windows cannot hold. A host name may hold "\" and
// : * ? " < > |, which a Windows name cannot. Each such character of a host
// name enters the layer as the private-use character U+F000 + its code
// ("a\b" => a U+F05C b, "x:y" => x U+F03A y) and turns back on the way out,
// so a name the layer hands back never holds a separator or a device
// character and every path it hands back names the same host file again.
// A host name that itself holds one of those nine private-use characters
// keeps its UTF-8 bytes as U+DC80+byte, as invalid UTF-8 does (Utf8.h), so
// that it too comes back unchanged. On the way out the characters
// themselves pass as they stand ("C:\dir\x:y" creates the host name "x:y").
#pragma once

#include "platform/win32/WinTypes.h"

#include <string>
#include <string_view>

namespace win32::detail {

struct HostPath {
    // Non-zero when the path can name nothing here: ERROR_PATH_NOT_FOUND for
    // an empty path, another drive or a UNC share.
    DWORD error = 0;
    // The absolute host path, UTF-8 ("/" for the root).
    std::string host;
    // The folder that holds the last component, resolved ("/" in the root;
    // empty for the root itself), and that component as found and as given.
    std::string parent;
    std::string leaf;
    std::string givenLeaf;
    // A folder on the way does not exist or is not a folder: a missing
    // target is then ERROR_PATH_NOT_FOUND rather than ERROR_FILE_NOT_FOUND.
    bool parentMissing = false;

    // The Windows code for a failure with errno `error` on this path
    // (ENOENT refined by parentMissing).
    DWORD ErrorFor(int error) const;
};

HostPath ResolveHostPath(const wchar_t* path);

// One host name (a path component) as the layer hands it out, and back:
//     "..\outside" => ".." U+F05C "outside" => "..\outside"
std::wstring WindowsNameOfHost(std::string_view hostName);
std::string HostNameOfWindows(std::wstring_view name);

// The current folder in the Windows form; empty with errno set when the
// host cannot tell it (the folder was removed).
std::wstring CurrentFolder();

// An absolute host path in the Windows form, each name mapped as above:
//     "/home/u" => C:\home\u     "/tmp/a\b" => C:\tmp\a U+F05C b
std::wstring WindowsPathOfHost(std::string_view host);

} // namespace win32::detail
