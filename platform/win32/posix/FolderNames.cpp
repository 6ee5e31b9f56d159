// The case-insensitive lookup of one name in a host folder, with large
// folders kept as tables that the kernel's change reports keep current.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#include "platform/win32/posix/FolderNames.h"

#include "platform/win32/NameMatch.h"
#include "platform/win32/posix/HostPath.h"
#include "platform/win32/posix/Syscalls.h"
#include "platform/win32/posix/UniqueFd.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace win32::detail {

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

// A smaller folder is read again for each lookup: that costs less than
// keeping it.
constexpr std::size_t kKeptFolderMinimum = 256;
// Bounds of what is kept; beyond them everything is dropped and kept anew.
constexpr std::size_t kKeptFolderMaximum = 64;
constexpr std::size_t kKeptNameMaximum = 100000;

// The changes that alter a folder's names, and the end of its watch.
constexpr std::uint32_t kWatchedChanges = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                          IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr std::uint32_t kWatchEnds = IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

// The name as the lookup compares it: its Windows form in upper case.
std::wstring KeyOf(std::string_view hostName)
{
    return UpperName(WindowsNameOfHost(hostName));
}

// One folder's names: each key with the host names that have it, in byte
// order.
class FolderTable {
public:
    void Add(std::string_view name)
    {
        std::vector<std::string>& names = m_names[KeyOf(name)];
        auto at = std::lower_bound(names.begin(), names.end(), name);
        if (at != names.end() && *at == name)
            return;
        names.insert(at, std::string(name));
        ++m_size;
    }

    void Remove(std::string_view name)
    {
        auto found = m_names.find(KeyOf(name));
        if (found == m_names.end())
            return;
        std::vector<std::string>& names = found->second;
        auto at = std::lower_bound(names.begin(), names.end(), name);
        if (at == names.end() || *at != name)
            return;
        names.erase(at);
        --m_size;
        if (names.empty())
            m_names.erase(found);
    }

    std::optional<std::string> Find(const std::string& name) const
    {
        auto found = m_names.find(KeyOf(name));
        if (found == m_names.end())
            return std::nullopt;
        return found->second.front();
    }

    std::size_t Size() const { return m_size; }

private:
    std::unordered_map<std::wstring, std::vector<std::string>> m_names;
    std::size_t m_size = 0;
};

// Every entry of `folder` but "." and ".."; false when it cannot be read.
bool ReadFolder(const std::string& folder, FolderTable& table)
{
    UniqueDir dir(Sys().opendir(folder.c_str()));
    if (!dir)
        return false;
    while (const dirent* entry = Sys().readdir(dir.get())) {
        std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            table.Add(name);
    }
    return true;
}

// A kept folder: which folder (device and inode: a path may come to name
// another) and its names.
struct KeptFolder {
    dev_t device = 0;
    ino_t inode = 0;
    FolderTable table;
};

// The kept folders by watch. The queue's calls go through the system-call
// table: their failure only means that a folder is read each time.
class KeptFolders {
public:
    std::optional<std::string> Find(const std::string& folder, const std::string& name)
    {
        // A forked copy of the process shares the queue: its reads would
        // take the reports away from the process that keeps the folders.
        if (const pid_t owner = m_owner.load(); owner != 0 && owner != ::getpid())
            return ReadAndFind(folder, name);
        std::lock_guard<std::mutex> lock(m_mutex);
        TakeChanges();
        struct stat info {};
        const bool found = Sys().stat(folder.c_str(), &info) == 0;
        if (const KeptFolder* kept = found ? KeptAt(info) : nullptr)
            return kept->table.Find(name);
        FolderTable table;
        if (!ReadFolder(folder, table))
            return std::nullopt;
        if (table.Size() >= kKeptFolderMinimum && Keep(folder, info))
            return KeptAt(info)->table.Find(name);
        return table.Find(name);
    }

    std::size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        TakeChanges();
        return m_folders.size();
    }

private:
    static std::optional<std::string> ReadAndFind(const std::string& folder,
                                                  const std::string& name)
    {
        FolderTable table;
        return ReadFolder(folder, table) ? table.Find(name) : std::nullopt;
    }

    // The kept folder that `info` describes, if any.
    const KeptFolder* KeptAt(const struct stat& info) const
    {
        for (const auto& [watch, kept] : m_folders) {
            if (kept.device == info.st_dev && kept.inode == info.st_ino)
                return &kept;
        }
        return nullptr;
    }

    // Starts watching `folder` (`info` as read before) and reads it again,
    // so that no change made since the first read is missed.
    bool Keep(const std::string& folder, const struct stat& info)
    {
        if (m_queue < 0 && !m_queueFailed) {
            m_queue = Sys().inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            m_queueFailed = m_queue < 0;
            if (m_queue >= 0)
                m_owner = ::getpid();
        }
        if (m_queue < 0)
            return false;
        if (m_folders.size() >= kKeptFolderMaximum || m_names >= kKeptNameMaximum)
            DropAll();
        int watch = Sys().inotify_add_watch(m_queue, folder.c_str(), kWatchedChanges);
        if (watch < 0)
            return false;
        KeptFolder kept;
        struct stat again {};
        if (Sys().stat(folder.c_str(), &again) != 0 || again.st_dev != info.st_dev ||
            again.st_ino != info.st_ino || !ReadFolder(folder, kept.table)) {
            Sys().inotify_rm_watch(m_queue, watch);
            return false;
        }
        kept.device = info.st_dev;
        kept.inode = info.st_ino;
        m_names += kept.table.Size();
        m_folders[watch] = std::move(kept);
        return true;
    }

    // Applies every change reported so far.
    void TakeChanges()
    {
        if (m_queue < 0 || m_folders.empty())
            return;
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            ssize_t length = Sys().read(m_queue, buffer, sizeof buffer);
            if (length < 0 && errno == EINTR)
                continue;
            if (length <= 0) {
                // EAGAIN: nothing more. Anything else: what is kept can no
                // longer be trusted.
                if (length < 0 && errno != EAGAIN)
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

    void Apply(const inotify_event& event)
    {
        if (event.mask & IN_Q_OVERFLOW) {
            DropAll();
            return;
        }
        auto found = m_folders.find(event.wd);
        if (found == m_folders.end())
            return;
        FolderTable& table = found->second.table;
        m_names -= table.Size();
        if (event.mask & kWatchEnds) {
            if (!(event.mask & IN_IGNORED))
                Sys().inotify_rm_watch(m_queue, event.wd);
            m_folders.erase(found);
            return;
        }
        std::string_view name = event.len > 0 ? std::string_view(event.name) : std::string_view();
        if (!name.empty() && (event.mask & (IN_CREATE | IN_MOVED_TO)))
            table.Add(name);
        else if (!name.empty() && (event.mask & (IN_DELETE | IN_MOVED_FROM)))
            table.Remove(name);
        m_names += table.Size();
    }

    void DropAll()
    {
        for (const auto& [watch, kept] : m_folders)
            Sys().inotify_rm_watch(m_queue, watch);
        m_folders.clear();
        m_names = 0;
    }

    std::mutex m_mutex;
    std::atomic<pid_t> m_owner{0};
    int m_queue = -1;
    bool m_queueFailed = false;
    std::unordered_map<int, KeptFolder> m_folders;
    std::size_t m_names = 0;
};

// Never destroyed: the layer may still look names up while the process's
// other statics end.
KeptFolders& Kept()
{
    static auto* kept = new KeptFolders();
    return *kept;
}

} // namespace

// ---------------------------------------------------------------------------
// FindNameIgnoringCase, KeptFolderCount
// ---------------------------------------------------------------------------
std::optional<std::string> FindNameIgnoringCase(const std::string& folder, const std::string& name)
{
    return Kept().Find(folder, name);
}

std::size_t KeptFolderCount()
{
    return Kept().Count();
}

} // namespace win32::detail
