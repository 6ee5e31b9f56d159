// A path resolved below an open folder, one name at a time, never through a
// symbolic link (WinFileBeneath.h says the rules).
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#pragma once

#include "platform/win32/WinTypes.h"
#include "platform/win32/posix/HostPath.h"
#include "platform/win32/posix/UniqueFd.h"

#include <sys/stat.h>

#include <string>

namespace win32::detail {

struct BeneathPath {
    // Non-zero when the path names nothing that may be reached:
    // ERROR_BAD_PATHNAME, ERROR_INVALID_NAME, ERROR_STOPPED_ON_SYMLINK (a
    // link on the way), ERROR_PATH_NOT_FOUND (a folder missing on the way).
    DWORD error = 0;
    // The folder that holds the last name, open: the root's descriptor, or
    // one of our own (kept in `folder`).
    int parent = -1;
    UniqueFd folder;
    // The last name as found (the exact name, else the one that differs in
    // letter case only), or as given when there is none.
    std::string leaf;
    std::string givenLeaf;
    // Whether the last name exists, and what it is (never followed).
    bool exists = false;
    struct stat info {};
    // The host path of the folder that holds the last name, as walked, for
    // traces and for the handles' names.
    std::string host;

    // The Windows code for errno `error` met on this path.
    DWORD ErrorFor(int error) const;
    // host and leaf joined.
    std::string LeafHost() const;
};

// Resolves `path` below the folder open on `rootFd` (whose host path is
// `rootHost`, used for traces and names only).
BeneathPath ResolveBeneath(int rootFd, const std::string& rootHost, const wchar_t* path);

// Looks `name` up again in the folder, as ResolveBeneath does for the last
// name: fills leaf, exists and info. False with errno set when the folder
// cannot tell.
bool LookUpLeaf(BeneathPath& path, const std::string& name);

// The folder `path` opened as a root for the calls of WinFileBeneath.h
// (links on the way followed). Invalid with the last error set:
// ERROR_DIRECTORY when it is no folder.
UniqueFd OpenFolder(const HostPath& path);

} // namespace win32::detail
