// What a folder tree holds.
#include "tests/common/TreeListing.h"

#include "tests/common/FileBytes.h"

#include <sys/stat.h>

#include <functional>

namespace velk::test {

namespace {

std::string Describe(const std::filesystem::path& path)
{
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
        return "missing";
    if (S_ISREG(info.st_mode))
        return "file " + std::to_string(info.st_size) + " " +
               std::to_string(std::hash<std::string>{}(ReadBytes(path))) + " " +
               std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
    if (S_ISDIR(info.st_mode))
        return "folder";
    if (S_ISLNK(info.st_mode))
        return "link -> " + std::filesystem::read_symlink(path).string();
    if (S_ISFIFO(info.st_mode))
        return "fifo";
    if (S_ISSOCK(info.st_mode))
        return "socket";
    return "device " + std::to_string(info.st_rdev);
}

} // namespace

TreeListing ListTree(const std::filesystem::path& folder)
{
    TreeListing listing;
    listing["."] = Describe(folder);
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        listing[std::filesystem::relative(it->path(), folder).string()] = Describe(it->path());
    return listing;
}

} // namespace velk::test
