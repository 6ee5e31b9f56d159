// The case-insensitive lookup of one name in a host folder, with large
// folders kept as tables that the kernel's change reports keep current.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#include "platform/win32/posix/FolderNames.h"

#include "platform/win32/posix/Syscalls.h"

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string_view>

namespace win32::detail {

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

// How many folders read whole are remembered, for the keeping of those
// looked up again.
constexpr std::size_t kRecentReadMaximum = 64;

// The changes that alter a folder's names, and the end of its watch. A
// folder already watched is not watched a second time.
constexpr std::uint32_t kWatchedChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                          IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                          IN_MASK_CREATE;
constexpr std::uint32_t kWatchEnds = IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

// The file systems whose folders may be kept: the kernel makes every change
// to them itself, so it reports each one. Not kept: network file systems
// (NFS, SMB, 9P, Ceph, AFS) and FUSE, whose other side changes folders
// unreported; overlayfs, whose layers can be changed beneath it; cluster
// file systems (GFS2, OCFS2), changed by other machines; and any type not
// listed.
constexpr unsigned long kLocalFileSystems[] = {
    0xEF53,     // ext2, ext3, ext4
    0x58465342, // xfs
    0x9123683E, // btrfs
    0xF2F52010, // f2fs
    0x3153464A, // jfs
    0x52654973, // reiserfs
    0x3434,     // nilfs2
    0xCA451A4E, // bcachefs
    0x01021994, // tmpfs
    0x858458F6, // ramfs
    0x4D44,     // msdos, vfat
    0x2011BAB0, // exfat
    0x7366746E, // ntfs3
};

bool IsLocalFileSystem(const struct statfs& info)
{
    const auto type = static_cast<unsigned long>(info.f_type);
    return std::find(std::begin(kLocalFileSystems), std::end(kLocalFileSystems), type) !=
           std::end(kLocalFileSystems);
}

bool SameFile(const struct stat& a, dev_t device, ino_t inode)
{
    return a.st_dev == device && a.st_ino == inode;
}

// The folder behind an open descriptor, reached by its path in /proc, which
// names that very folder whatever its own path names now.
std::string PathOfDescriptor(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// One read of a whole folder: the first name in byte order with the key, and
// how many names the folder holds. Nothing found when it cannot be read to
// its end.
struct FolderRead {
    bool complete = false;
    std::optional<std::string> found;
    std::size_t names = 0;
};

template <typename Each>
FolderRead ReadWhole(DIR* dir, std::wstring_view key, Each each)
{
    FolderRead read;
    for (;;) {
        errno = 0;
        const dirent* entry = Sys().readdir(dir);
        if (entry == nullptr) {
            read.complete = errno == 0;
            if (!read.complete)
                read.found.reset();
            return read;
        }
        const std::string_view name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        ++read.names;
        each(name);
        if (HasKey(name, key) && (!read.found || name < *read.found))
            read.found = std::string(name);
    }
}

FolderRead ReadAndFind(const std::string& folder, std::wstring_view key)
{
    UniqueDir dir(Sys().opendir(folder.c_str()));
    if (!dir)
        return {};
    return ReadWhole(dir.get(), key, [](std::string_view) {});
}

} // namespace

// ---------------------------------------------------------------------------
// FolderNameLookup
// ---------------------------------------------------------------------------
FolderNameLookup::FolderNameLookup(const FolderNameLimits& limits) : m_limits(limits)
{
}

FolderNameLookup::~FolderNameLookup()
{
    DropAll();
}

std::optional<std::string> FolderNameLookup::Find(const std::string& folder,
                                                  const std::string& name)
{
    const std::wstring key = NameKey(name);
    // A forked copy of the process shares the queue: its reads would take
    // the reports away from the process that keeps the folders.
    if (const pid_t owner = m_owner.load(); owner != 0 && owner != ::getpid())
        return ReadAndFind(folder, key).found;

    std::unique_lock<std::mutex> lock(m_mutex);
    TakeChanges();
    struct stat info {};
    if (Sys().stat(folder.c_str(), &info) != 0)
        return std::nullopt;
    ++m_clock;
    if (auto answer = FindInKept(info, key))
        return *answer;
    if (RecentRead* read = RecentAt(info)) {
        if (auto answer = KeepAndFind(folder, info, key, *read))
            return *answer;
    }

    // Read without holding the others up.
    lock.unlock();
    FolderRead read = ReadAndFind(folder, key);
    lock.lock();
    if (read.complete)
        NoteRead(info, read.names);
    return read.found;
}

std::size_t FolderNameLookup::KeptFolders()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    TakeChanges();
    return m_folders.size();
}

std::size_t FolderNameLookup::KeptNames()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    TakeChanges();
    return m_names;
}

// The answer of the kept folder that `info` describes, each name checked
// against the folder. Nothing when it is not kept, or when its table and the
// folder still differ after the changes reported since (it is then dropped).
std::optional<std::optional<std::string>> FolderNameLookup::FindInKept(const struct stat& info,
                                                                       std::wstring_view key)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto kept = KeptAt(info);
        if (kept == m_folders.end())
            return std::nullopt;
        KeptFolder& folder = kept->second;
        bool differs = false;
        for (const std::string& name : folder.table.NamesWithKey(key)) {
            struct stat entry {};
            if (Sys().fstatat(folder.fd.Get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0) {
                folder.lastUse = m_clock;
                folder.sparedNames += folder.table.Size();
                return std::optional<std::string>(name);
            }
            differs = true;
        }
        if (!differs) {
            folder.lastUse = m_clock;
            folder.sparedNames += folder.table.Size();
            return std::optional<std::string>();
        }
        if (attempt == 0)
            TakeChanges();
        else
            Drop(kept);
    }
    return std::nullopt;
}

// Keeps the folder `folder` (`info` as read before, `read` what its last
// read found) when it may be kept and there is room, and answers from the
// read that fills its table. Nothing when it was not read.
std::optional<std::optional<std::string>> FolderNameLookup::KeepAndFind(const std::string& folder,
                                                                        const struct stat& info,
                                                                        std::wstring_view key,
                                                                        RecentRead& read)
{
    if (!read.keepable || read.names < m_limits.folderMinimum || read.names > m_limits.nameMaximum)
        return std::nullopt;
    KeptFolder kept;
    kept.fd = UniqueFd(RobustOpen(folder.c_str(), O_RDONLY | O_DIRECTORY));
    struct stat opened {};
    if (!kept.fd.Valid() || Sys().fstat(kept.fd.Get(), &opened) != 0 ||
        !SameFile(opened, info.st_dev, info.st_ino))
        return std::nullopt;
    struct statfs fileSystem {};
    if (Sys().fstatfs(kept.fd.Get(), &fileSystem) != 0 || !IsLocalFileSystem(fileSystem)) {
        read.keepable = false;
        return std::nullopt;
    }
    if (!StartQueue())
        return std::nullopt;
    const auto toDrop = RoomFor(read.names, read.useBefore);
    if (!toDrop)
        return std::nullopt;
    // Watched before it is read, so that no change made meanwhile is missed.
    const std::string self = PathOfDescriptor(kept.fd.Get());
    const int watch = Sys().inotify_add_watch(m_queue.Get(), self.c_str(), kWatchedChanges);
    if (watch < 0) {
        read.keepable = false;
        return std::nullopt;
    }
    for (Kept::iterator dropped : *toDrop)
        Drop(dropped);
    UniqueDir dir(Sys().opendir(self.c_str()));
    if (!dir) {
        Sys().inotify_rm_watch(m_queue.Get(), watch);
        return std::nullopt;
    }
    const std::size_t room = m_limits.nameMaximum - m_names;
    kept.table.Reserve(read.names);
    bool whole = true;
    FolderRead answer = ReadWhole(dir.get(), key, [&](std::string_view name) {
        // Past the room left, the table is given up; the read goes on for
        // the answer.
        if (whole && (kept.table.Size() >= room || !kept.table.Add(name))) {
            whole = false;
            kept.table = FolderNameTable();
        }
    });
    if (!answer.complete || !whole) {
        Sys().inotify_rm_watch(m_queue.Get(), watch);
        if (!answer.complete)
            return std::nullopt;
        NoteRead(read, answer.names);
        return answer.found;
    }
    kept.table.Trim();
    kept.device = info.st_dev;
    kept.inode = info.st_ino;
    kept.lastUse = m_clock;
    m_names += kept.table.Size();
    m_folders[watch] = std::move(kept);
    m_recent.erase(m_recent.begin() + (&read - m_recent.data()));
    return answer.found;
}

FolderNameLookup::Kept::iterator FolderNameLookup::KeptAt(const struct stat& info)
{
    return std::find_if(m_folders.begin(), m_folders.end(), [&](const auto& entry) {
        return SameFile(info, entry.second.device, entry.second.inode);
    });
}

FolderNameLookup::RecentRead* FolderNameLookup::RecentAt(const struct stat& info)
{
    auto found = std::find_if(m_recent.begin(), m_recent.end(), [&](const RecentRead& read) {
        return SameFile(info, read.device, read.inode);
    });
    return found == m_recent.end() ? nullptr : &*found;
}

// Remembers a folder read whole that holds enough names to be kept, in place
// of the one read least recently.
void FolderNameLookup::NoteRead(const struct stat& info, std::size_t names)
{
    RecentRead* read = RecentAt(info);
    if (names < m_limits.folderMinimum) {
        if (read != nullptr)
            m_recent.erase(m_recent.begin() + (read - m_recent.data()));
        return;
    }
    if (read == nullptr) {
        if (m_recent.size() >= kRecentReadMaximum) {
            m_recent.erase(std::min_element(
                m_recent.begin(), m_recent.end(),
                [](const RecentRead& a, const RecentRead& b) { return a.lastUse < b.lastUse; }));
        }
        read = &m_recent.emplace_back();
        read->device = info.st_dev;
        read->inode = info.st_ino;
    }
    NoteRead(*read, names);
}

void FolderNameLookup::NoteRead(RecentRead& read, std::size_t names)
{
    read.names = names;
    read.useBefore = read.lastUse;
    read.lastUse = m_clock;
}

// The kept folders to drop so that `names` more fit, for a folder looked up
// twice since `usedSince` (and now a third time); nothing when they cannot
// be made to fit. Only a folder whose answers have spared a whole read of it
// may be dropped (one dropped sooner would have cost more to keep than to
// read), and only one not looked up since `usedSince`: the new folder is
// then in more use, and will not be dropped in its turn before it pays back.
// A folder removed without being emptied first (a whole file system tree at
// once) may always be dropped. The least recently used go first.
std::optional<std::vector<FolderNameLookup::Kept::iterator>>
FolderNameLookup::RoomFor(std::size_t names, std::uint64_t usedSince)
{
    std::vector<Kept::iterator> paidBack;
    for (auto kept = m_folders.begin(); kept != m_folders.end(); ++kept) {
        struct stat info {};
        const bool gone = Sys().fstat(kept->second.fd.Get(), &info) == 0 && info.st_nlink == 0;
        if (gone || (kept->second.sparedNames >= kept->second.table.Size() &&
                     kept->second.lastUse < usedSince))
            paidBack.push_back(kept);
    }
    std::sort(paidBack.begin(), paidBack.end(),
              [](const auto& a, const auto& b) { return a->second.lastUse < b->second.lastUse; });
    std::size_t keptNames = m_names;
    std::size_t folders = m_folders.size();
    std::size_t dropped = 0;
    while (keptNames + names > m_limits.nameMaximum || folders >= m_limits.folderMaximum) {
        if (dropped == paidBack.size())
            return std::nullopt;
        keptNames -= paidBack[dropped]->second.table.Size();
        --folders;
        ++dropped;
    }
    paidBack.resize(dropped);
    return paidBack;
}

bool FolderNameLookup::StartQueue()
{
    if (!m_queue.Valid() && !m_queueFailed) {
        m_queue = UniqueFd(Sys().inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        m_queueFailed = !m_queue.Valid();
        if (m_queue.Valid())
            m_owner = ::getpid();
    }
    return m_queue.Valid();
}

// Applies every change reported so far.
void FolderNameLookup::TakeChanges()
{
    if (!m_queue.Valid() || m_folders.empty())
        return;
    alignas(inotify_event) char buffer[16 * 1024];
    for (;;) {
        const ssize_t length = Sys().read(m_queue.Get(), buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0) {
            // EAGAIN: nothing more. Anything else: what is kept can no
            // longer be trusted.
            if (length == 0 || errno != EAGAIN)
                DropAll();
            return;
        }
        for (const char* at = buffer; at < buffer + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            at += sizeof(inotify_event) + event->len;
            Apply(*event);
        }
    }
}

// Applies one report: the name it gives is held or not as the folder holds
// it now, whatever the report says happened to it (the two reports of a swap
// each tell of a name leaving that is still there).
void FolderNameLookup::Apply(const inotify_event& event)
{
    if (event.mask & IN_Q_OVERFLOW) {
        DropAll();
        return;
    }
    auto kept = m_folders.find(event.wd);
    if (kept == m_folders.end())
        return;
    if (event.mask & kWatchEnds) {
        Drop(kept, (event.mask & IN_IGNORED) != 0);
        return;
    }
    if (event.len == 0)
        return;
    const std::string_view name(event.name);
    FolderNameTable& table = kept->second.table;
    const std::size_t before = table.Size();
    struct stat entry {};
    if (Sys().fstatat(kept->second.fd.Get(), event.name, &entry, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!table.Add(name)) {
            Drop(kept);
            return;
        }
    } else if (errno == ENOENT) {
        table.Remove(name);
    } else {
        Drop(kept);
        return;
    }
    m_names = m_names - before + table.Size();
    // A folder that grows past the bound is read at each lookup from now on,
    // and so is one that becomes small; a folder is emptied before it is
    // removed, and the descriptor held would keep its removal unreported.
    if (m_names > m_limits.nameMaximum || table.Size() < m_limits.folderMinimum)
        Drop(kept);
}

void FolderNameLookup::Drop(Kept::iterator kept, bool watchGone)
{
    if (!watchGone)
        Sys().inotify_rm_watch(m_queue.Get(), kept->first);
    m_names -= kept->second.table.Size();
    m_folders.erase(kept);
}

void FolderNameLookup::DropAll()
{
    while (!m_folders.empty())
        Drop(m_folders.begin());
}

// ---------------------------------------------------------------------------
// FindNameIgnoringCase, KeptFolderCount
// ---------------------------------------------------------------------------
namespace {

// Never destroyed: the layer may still look names up while the process's
// other statics end.
FolderNameLookup& ProcessLookup()
{
    static auto* lookup = new FolderNameLookup(kFolderNameLimits);
    return *lookup;
}

} // namespace

std::optional<std::string> FindNameIgnoringCase(const std::string& folder, const std::string& name)
{
    return ProcessLookup().Find(folder, name);
}

std::size_t KeptFolderCount()
{
    return ProcessLookup().KeptFolders();
}

} // namespace win32::detail
