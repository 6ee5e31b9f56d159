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
// (inotify): each lookup first takes the changes reported so far, each
// reported name checked against the folder as it is then, so that an entry
// made or removed before the lookup began, by this process or another, is
// seen exactly as a fresh read would see it; a name found in the table is
// checked against the folder before it is given.
//
// What is kept is bounded, and keeping never costs more than reading:
//   - only folders on local file systems, where the kernel makes every
//     change itself and so reports each one;
//   - a folder is kept at its second lookup, not its first, and only when
//     it holds at least `folderMinimum` names;
//   - all kept folders together hold at most `nameMaximum` names; a kept
//     folder that grows past that, or falls below `folderMinimum`, is
//     dropped and read at each lookup;
//   - to make room, a kept folder is dropped only once its answers have
//     spared a whole read of it, and only for a folder looked up three times
//     since the dropped one was last used; when that frees too little, the
//     new folder is read at each lookup instead.
#pragma once

#include "platform/win32/posix/FolderNameTable.h"
#include "platform/win32/posix/UniqueFd.h"

#include <sys/stat.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct inotify_event;

namespace win32::detail {

// The entry of host folder `folder` whose Windows name equals that of `name`
// without regard to case; the first in byte order when several do ("Foo" and
// "FOO" for "foo"). Nothing when none does or the folder cannot be read.
std::optional<std::string> FindNameIgnoringCase(const std::string& folder, const std::string& name);

// How many folders the lookup keeps now (for tests).
std::size_t KeptFolderCount();

struct FolderNameLimits {
    std::size_t folderMinimum; // names a folder needs to be kept
    std::size_t nameMaximum;   // names of all kept folders together
    std::size_t folderMaximum; // kept folders
};

// The limits of FindNameIgnoringCase: 100,000 names take about 4 MB.
inline constexpr FolderNameLimits kFolderNameLimits = {256, 100000, 64};

// Lookups with their own kept folders and change queue. FindNameIgnoringCase
// uses one for the process; tests and benchmarks make others with other
// limits.
class FolderNameLookup {
public:
    explicit FolderNameLookup(const FolderNameLimits& limits);
    ~FolderNameLookup();
    FolderNameLookup(const FolderNameLookup&) = delete;
    FolderNameLookup& operator=(const FolderNameLookup&) = delete;

    // As FindNameIgnoringCase.
    std::optional<std::string> Find(const std::string& folder, const std::string& name);

    std::size_t KeptFolders();
    std::size_t KeptNames();

private:
    // A kept folder: the folder itself (names are checked against it),
    // which it is (device and inode: a path may come to name another),
    // its names, and what its answers have spared.
    struct KeptFolder {
        UniqueFd fd;
        dev_t device = 0;
        ino_t inode = 0;
        FolderNameTable table;
        std::uint64_t lastUse = 0;
        std::uint64_t sparedNames = 0;
    };
    // A folder read whole not long ago: how many names it held, when its
    // last two lookups were, and whether it may be kept at all.
    struct RecentRead {
        dev_t device = 0;
        ino_t inode = 0;
        std::size_t names = 0;
        std::uint64_t lastUse = 0;
        std::uint64_t useBefore = 0;
        bool keepable = true;
    };
    using Kept = std::unordered_map<int, KeptFolder>;

    std::optional<std::optional<std::string>> FindInKept(const struct stat& info,
                                                         std::wstring_view key);
    std::optional<std::optional<std::string>> KeepAndFind(const std::string& folder,
                                                          const struct stat& info,
                                                          std::wstring_view key, RecentRead& read);
    Kept::iterator KeptAt(const struct stat& info);
    RecentRead* RecentAt(const struct stat& info);
    void NoteRead(const struct stat& info, std::size_t names);
    void NoteRead(RecentRead& read, std::size_t names);
    std::optional<std::vector<Kept::iterator>> RoomFor(std::size_t names, std::uint64_t usedSince);
    bool StartQueue();
    void TakeChanges();
    void Apply(const inotify_event& event);
    void Drop(Kept::iterator kept, bool watchGone = false);
    void DropAll();

    const FolderNameLimits m_limits;
    std::mutex m_mutex;
    std::atomic<pid_t> m_owner{0};
    UniqueFd m_queue;
    bool m_queueFailed = false;
    Kept m_folders;
    std::size_t m_names = 0;
    std::vector<RecentRead> m_recent;
    std::uint64_t m_clock = 0;
};

} // namespace win32::detail
