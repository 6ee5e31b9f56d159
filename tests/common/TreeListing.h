// What a folder tree holds, for a check that nothing in it changed: each
// entry below the folder with its kind, and for a file its size, a digest of
// its bytes and its last write; for a link its target. Links are not followed.
//     const TreeListing before = ListTree(outside);
//     ... the run ...
//     EXPECT_EQ(ListTree(outside), before);
#pragma once

#include <filesystem>
#include <map>
#include <string>

namespace velk::test {

// Relative path ("Sub/a.txt") -> "file 4 <digest> <mtime>", "folder",
// "link -> target", "fifo", "socket", "device".
using TreeListing = std::map<std::string, std::string>;

TreeListing ListTree(const std::filesystem::path& folder);

} // namespace velk::test
