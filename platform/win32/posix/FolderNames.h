// The case-insensitive lookup of one name in a host folder.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
//
// A name that does not exist in its own case is looked for among all the
// folder's entries, which on a large folder costs a read of the whole folder
// each time: a first install of thousands of files into one folder would
// read it again for every file. Large folders are therefore kept as a table
// of their names by upper case, and the kernel tells of every change to them
// (inotify): each lookup first takes the changes reported so far, so that an
// entry made or removed before the lookup began, by this process or another,
// is seen exactly as a fresh read would see it.
#pragma once

#include <optional>
#include <string>

namespace win32::detail {

// The entry of host folder `folder` whose Windows name equals that of `name`
// without regard to case; the first in byte order when several do ("Foo" and
// "FOO" for "foo"). Nothing when none does or the folder cannot be read.
std::optional<std::string> FindNameIgnoringCase(const std::string& folder, const std::string& name);

// How many folders the lookup keeps now (for tests).
std::size_t KeptFolderCount();

} // namespace win32::detail
