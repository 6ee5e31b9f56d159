// Replacing changed files, and the MD5 check of a file on disk.
#include "engine/CSoftwareUpdater.h"

#include "client/CMAJWeb.h"
#include "client/WholeFileWriter.h"
#include "engine/ParallelWork.h"
#include "engine/WriteTargets.h"
#include "support/FolderBoundary.h"
#include "support/Md5.h"
#include "support/PathAndVersion.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// A file as a list places it: its name and folder, compared exactly (letter
// case included). Views into the entry's own texts.
struct ListedPlace {
    std::wstring_view name;
    std::wstring_view folder;

    explicit ListedPlace(const FileEntry& entry)
        : name(entry.name.Str()),
          folder(entry.folder.Str())
    {
    }
    bool operator==(const ListedPlace&) const = default;
};

struct ListedPlaceHash {
    std::size_t operator()(const ListedPlace& place) const
    {
        std::hash<std::wstring_view> hash;
        return hash(place.name) * 31 + hash(place.folder);
    }
};

// The installed entries that name one file, in list order. The scan of
// them for a wanted entry marks each as still listed until one shows the
// wanted file not current, so the marked ones are always a leading run.
class InstalledMatches {
public:
    void Add(FileEntry& entry)
    {
        if (m_entries.empty() ||
            (m_sameDigest == m_entries.size() && entry.md5 == m_entries.front()->md5))
            ++m_sameDigest;
        m_entries.push_back(&entry);
    }

    std::size_t Count() const { return m_entries.size(); }
    const FileEntry& First() const { return *m_entries.front(); }
    // How many leading entries share the first one's MD5.
    std::size_t SameDigest() const { return m_sameDigest; }

    // Marks the first `count` entries as still listed.
    void MarkListed(std::size_t count)
    {
        for (; m_marked < count; ++m_marked)
            m_entries[m_marked]->upToDate = true;
    }

private:
    std::vector<FileEntry*> m_entries;
    std::size_t m_sameDigest = 0;
    std::size_t m_marked = 0;
};

// The installed entries by exact name and folder.
class InstalledIndex {
public:
    explicit InstalledIndex(std::vector<FileEntry>& installed)
    {
        for (FileEntry& entry : installed)
            m_matches[ListedPlace(entry)].Add(entry);
    }

    // Null when no installed entry names the wanted file.
    InstalledMatches* Find(const FileEntry& wanted)
    {
        auto found = m_matches.find(ListedPlace(wanted));
        return found == m_matches.end() ? nullptr : &found->second;
    }

private:
    std::unordered_map<ListedPlace, InstalledMatches, ListedPlaceHash> m_matches;
};

// What decides a wanted entry's verdict: its file, the MD5 it asks for and
// its flags. Entries alike get the same verdict.
struct JudgedEntry {
    std::wstring_view name;
    std::wstring_view folder;
    std::wstring_view md5;
    bool noChecksum;
    bool standardFile;

    explicit JudgedEntry(const FileEntry& entry)
        : name(entry.name.Str()),
          folder(entry.folder.Str()),
          md5(entry.md5.Str()),
          noChecksum(entry.noChecksum),
          standardFile(entry.standardFile)
    {
    }
    bool operator==(const JudgedEntry&) const = default;
};

struct JudgedEntryHash {
    std::size_t operator()(const JudgedEntry& entry) const
    {
        std::hash<std::wstring_view> hash;
        return ((hash(entry.name) * 31 + hash(entry.folder)) * 31 + hash(entry.md5)) * 4 +
               (entry.noChecksum ? 2 : 0) + (entry.standardFile ? 1 : 0);
    }
};

// Files are read in blocks of this size, each hashed as it arrives: 64 KB
// blocks halve the cost of the reads against 8 KB ones on large
// installations, and memory stays bounded whatever the file's size.
constexpr std::size_t kReadBlockSize = 64 * 1024;

// The MD5 of a file's content, read in blocks and hashed as they arrive;
// the bytes are appended to *content when it is given. The file is opened
// below the application folder. Throws the file class's exception when the
// file cannot be opened or read.
CString ReadFileMD5(const FolderBoundary& boundary, const CString& path, std::string* content)
{
    CFile file;
    boundary.Open(file, path, CFile::modeRead);
    if (content) {
        ULONGLONG length = file.GetLength();
        if (length < content->max_size() - content->size())
            content->reserve(content->size() + static_cast<std::size_t>(length));
    }
    MD5Context md5;
    std::vector<char> block(kReadBlockSize);
    for (UINT read; (read = file.Read(block.data(), static_cast<UINT>(block.size()))) != 0;) {
        MD5Update(md5, block.data(), static_cast<int>(read));
        if (content)
            content->append(block.data(), read);
    }
    file.Close();
    return MD5FinalHex(md5);
}

// Frees a failure held as an exception pointer; the framework's exceptions
// live on the heap.
void DiscardFailure(std::exception_ptr error)
{
    try {
        std::rethrow_exception(std::move(error));
    } catch (CException* exception) {
        exception->Delete();
    } catch (...) {
    }
}

bool IsSharingViolation(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (CFileException* exception) {
        return exception->m_lOsError == static_cast<LONG>(ERROR_SHARING_VIOLATION);
    } catch (...) {
        return false;
    }
}

// A file as the file system resolves it: its volume and its index there.
// Every name of one file (hard links, other letter cases) gives the same.
struct FileIdentity {
    std::uint64_t volume;
    std::uint64_t index;
    bool operator==(const FileIdentity&) const = default;
};

struct FileIdentityHash {
    std::size_t operator()(const FileIdentity& id) const
    {
        return std::hash<std::uint64_t>()(id.index) * 31 + std::hash<std::uint64_t>()(id.volume);
    }
};

// Nothing when the file cannot be opened for a query.
std::optional<FileIdentity> IdentityOf(const FolderBoundary& boundary, const CString& path)
{
    HANDLE file = boundary.CreateFile(path,
                                      0, // a query: takes no lock, meets none
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      OPEN_EXISTING); // never creates
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    BOOL known = GetFileInformationByHandle(file, &info);
    CloseHandle(file);
    if (!known)
        return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) |
                            info.nFileIndexLow};
}

// The running updater's own file: a list entry that names it is judged on
// disk alone and never fetched here, since the running executable cannot be
// replaced; the self-update owns it.
class RunningUpdater {
public:
    RunningUpdater() : m_path(GetModulePath()) { GetFileName(m_path, m_name); }

    bool Is(const FileEntry& entry) const
    {
        return !m_path.IsEmpty() && lstrcmpiW(entry.name, m_name) == 0 &&
               lstrcmpiW(CanonicalPath(CombinePath(entry.folder, entry.name)), m_path) == 0;
    }

private:
    CString m_path;
    CString m_name;
};

// The digests of the files that the judging checks, by path: read ahead on
// the worker threads, or by the judging itself, each file once. The judging
// takes the outcomes in its own order, on its own thread, and reports a
// failed read itself.
class FileDigests {
public:
    enum class State {
        Unread, // not read yet, no file there when read ahead, or its failure already taken
        Read,   // md5 holds the digest
        Failed  // error holds the failure
    };
    struct Outcome {
        State state = State::Unread;
        CString md5;
        std::exception_ptr error;
    };

    // The files are read below the boundary's folder.
    explicit FileDigests(const FolderBoundary& boundary) : m_boundary(boundary) {}
    FileDigests(const FileDigests&) = delete;
    FileDigests& operator=(const FileDigests&) = delete;

    // A failure that the judging did not take (the file went missing in
    // between) is freed here.
    ~FileDigests()
    {
        for (auto& [path, outcome] : m_byPath) {
            if (outcome.state == State::Failed)
                DiscardFailure(std::move(outcome.error));
        }
    }

    // A path added again is read once.
    void Add(const CString& path) { m_byPath.try_emplace(path.Str()); }

    // Reads every file added and not read yet. Names of one file (by the
    // volume and index that the file system gives, so hard links and other
    // letter cases alike) are read one after the other by one thread: the
    // platform lets one reader at a time open a file.
    void ReadAll()
    {
        std::vector<std::pair<CString, Outcome*>> toRead;
        for (auto& [path, outcome] : m_byPath) {
            if (outcome.state == State::Unread)
                toRead.emplace_back(CString(path), &outcome);
        }
        std::vector<std::optional<FileIdentity>> identities(toRead.size());
        RunInParallel(toRead.size(), [&](std::size_t n) {
            identities[n] = IdentityOf(m_boundary, toRead[n].first);
        });

        // A file whose identity is unknown (missing, or gone meanwhile) is a
        // group of its own.
        std::vector<std::vector<std::size_t>> groups;
        std::unordered_map<FileIdentity, std::size_t, FileIdentityHash> groupOf;
        for (std::size_t n = 0; n < toRead.size(); ++n) {
            if (!identities[n]) {
                groups.push_back({n});
                continue;
            }
            auto [at, added] = groupOf.try_emplace(*identities[n], groups.size());
            if (added)
                groups.emplace_back();
            groups[at->second].push_back(n);
        }
        RunInParallel(groups.size(), [&](std::size_t group) {
            for (std::size_t n : groups[group])
                ReadAhead(toRead[n].first, *toRead[n].second);
        });
    }

    // The outcome for path; null when it was neither added nor read.
    Outcome* Find(const CString& path)
    {
        auto found = m_byPath.find(path.Str());
        return found == m_byPath.end() ? nullptr : &found->second;
    }

    // Keeps a digest that the judging read itself.
    void Keep(const CString& path, const CString& md5)
    {
        Outcome& outcome = m_byPath[path.Str()];
        outcome.state = State::Read;
        outcome.md5 = md5;
    }

private:
    // A file that another reader holds (another program, or another name of
    // it that the grouping could not see) is left to the judging, which
    // reads it again itself.
    void ReadAhead(const CString& path, Outcome& outcome) const
    {
        if (m_boundary.GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES)
            return; // not read: the judging finds it missing
        try {
            outcome.md5 = ReadFileMD5(m_boundary, path, nullptr);
            outcome.state = State::Read;
        } catch (...) {
            std::exception_ptr error = std::current_exception();
            if (IsSharingViolation(error)) {
                DiscardFailure(std::move(error));
                return;
            }
            outcome.error = std::move(error);
            outcome.state = State::Failed;
        }
    }

    const FolderBoundary& m_boundary;
    std::unordered_map<std::wstring, Outcome> m_byPath;
};

// Adds, for each wanted entry, the one file that its judging checks: every
// check of the same entry is the same file against the same MD5.
void AddChecks(FileDigests& digests, const std::vector<FileEntry>& wanted,
               const std::vector<bool>& refused, InstalledIndex& index,
               const RunningUpdater& updater)
{
    for (std::size_t n = 0; n < wanted.size(); ++n) {
        const FileEntry& w = wanted[n];
        if (refused[n] || w.noChecksum)
            continue;
        if (updater.Is(w)) {
            digests.Add(CombinePath(w.folder, w.name));
            continue;
        }
        if (w.alwaysDownload)
            continue;
        const InstalledMatches* matches = index.Find(w);
        if (matches ? matches->First().md5 == w.md5 : w.standardFile)
            digests.Add(CombinePath(w.folder, w.name));
    }
}

} // namespace

void CSoftwareUpdater::JudgeWantedFiles(std::vector<FileEntry>& installed,
                                        std::vector<FileEntry>& wanted,
                                        const std::vector<bool>& refused)
{
    InstalledIndex index(installed);
    RunningUpdater updater;

    // With more than one worker thread the files that the judging below is
    // going to check are read ahead; with one, each is read as it comes.
    const FolderBoundary& boundary = Boundary();
    FileDigests digests(boundary);
    if (WorkerThreadCount() > 1) {
        AddChecks(digests, wanted, refused, index, updater);
        digests.ReadAll();
    }

    // The MD5 check of one file: each file is read once, by the read-ahead
    // or here. A failed read is reported by each check that meets it, and
    // the next check of that file reads it again.
    bool reported = false;
    auto verify = [&](const CString& path, const CString& md5) {
        FileDigests::Outcome* ahead = digests.Find(path);
        if (ahead && ahead->state == FileDigests::State::Read)
            return ahead->md5 == md5; // exact: upper case never matches
        std::exception_ptr failure;
        if (ahead && ahead->state == FileDigests::State::Failed) {
            ahead->state = FileDigests::State::Unread;
            failure = std::move(ahead->error);
        } else {
            try {
                CString read = ReadFileMD5(boundary, path, nullptr);
                digests.Keep(path, read);
                return read == md5;
            } catch (...) {
                failure = std::current_exception();
            }
        }
        reported = true;
        ReportError(static_cast<int>(ReportKind::FileReadError), std::move(failure), path, nullptr);
        return false;
    };
    auto exists = [&](const CString& path) {
        return boundary.GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
    };
    auto currentOnDisk = [&](const FileEntry& w) {
        CString path = CombinePath(w.folder, w.name);
        if (!exists(path))
            return false;
        return w.noChecksum || verify(path, w.md5);
    };

    // The installed entries that name w's file (same name and folder, letter
    // case included) are scanned in list order: each is marked still listed
    // until one shows w not current. They all name one path, and share w's
    // MD5 up to the first that differs.
    auto currentAsInstalled = [&](const FileEntry& w, InstalledMatches& matches) {
        CString path = CombinePath(w.folder, w.name);
        if (!exists(path)) {
            matches.MarkListed(1);
            return false;
        }
        if (w.noChecksum) {
            matches.MarkListed(matches.Count());
            return true;
        }
        if (matches.First().md5 != w.md5 || !verify(path, w.md5)) {
            matches.MarkListed(1);
            return false;
        }
        if (matches.SameDigest() < matches.Count()) {
            matches.MarkListed(matches.SameDigest() + 1);
            return false;
        }
        matches.MarkListed(matches.Count());
        return true;
    };

    // Each distinct entry is judged once; an entry met again takes the
    // verdict of the first, unless that judging reported a failed read.
    std::unordered_map<JudgedEntry, bool, JudgedEntryHash> verdicts;
    for (std::size_t n = 0; n < wanted.size(); ++n) {
        FileEntry& w = wanted[n];
        if (refused[n]) {
            w.upToDate = false; // never read
            continue;
        }
        if (w.alwaysDownload && !updater.Is(w)) {
            w.upToDate = false; // no installed entry is marked for it
            continue;
        }
        const JudgedEntry judged(w);
        if (auto known = verdicts.find(judged); known != verdicts.end()) {
            w.upToDate = known->second;
            continue;
        }
        reported = false;
        InstalledMatches* matches = index.Find(w);
        if (updater.Is(w)) {
            // Judged on disk alone; its installed entries are still listed.
            if (matches)
                matches->MarkListed(matches->Count());
            w.upToDate = currentOnDisk(w);
        } else if (matches) {
            w.upToDate = currentAsInstalled(w, *matches);
        } else {
            w.upToDate = w.standardFile && currentOnDisk(w); // judged on disk alone
        }
        if (!reported)
            verdicts.emplace(judged, w.upToDate);
    }
}

int CSoftwareUpdater::MettreAJour(CMAJWeb& web, const std::string& serverListText,
                                  std::vector<FileEntry>& installed,
                                  std::vector<FileEntry>& wanted)
{
    RunningUpdater updater;

    // Nothing is read or written outside the application folder, whatever
    // the list says: each entry that would be is reported once, and fails
    // like a download; a "Thumbs.db" and the running updater's entry too,
    // which are read though never written here.
    std::vector<bool> refused(wanted.size());
    for (std::size_t n = 0; n < wanted.size(); ++n) {
        const FileEntry& w = wanted[n];
        refused[n] = !CheckWriteTarget(w.folder, w.name);
    }
    JudgeWantedFiles(installed, wanted, refused);

    // The list cannot replace the running updater: an entry that names it
    // with other content than the disk's is reported, never fetched, and
    // fails the run as a failed file does, so that its digest is not
    // recorded.
    bool updaterListed = false;
    for (const FileEntry& w : wanted) {
        if (!w.upToDate && updater.Is(w)) {
            ReportStatus(ReportKind::RunningUpdaterListed, 0, CombinePath(w.folder, w.name));
            updaterListed = true;
        }
    }

    // The bytes to fetch, summed without overflow; every entry that is not
    // current is fetched, whatever the sizes the list gives, except the
    // running updater's.
    std::int64_t total = 0;
    int changed = 0;
    for (const FileEntry& w : wanted) {
        if (!w.upToDate && !updater.Is(w)) {
            total += std::max(w.compressedSize, 0);
            ++changed;
        }
    }

    // Every file that is not current is fetched.
    int fetched = 0;
    if (changed > 0) {
        if (total > 0)
            report->Progress(0, total);
        std::int64_t received = 0;
        bool failed = std::find(refused.begin(), refused.end(), true) != refused.end();
        for (std::size_t n = 0; n < wanted.size(); ++n) {
            const FileEntry& w = wanted[n];
            if (w.upToDate || updater.Is(w) || refused[n])
                continue;
            if (_wcsicmp(w.name, L"Thumbs.db") == 0)
                continue;
            // A folder that holds only folders is created with the first file
            // below it; the download itself creates one level.
            if (w.depth > 1)
                CreateMissingAncestors(Boundary(), w.folder);
            web.SetFolderBoundary(&Boundary());
            if (web.GetFile(w.name, w.folder, w.md5, w.md5gz, &received, total))
                ++fetched;
            else
                failed = true; // the others are still fetched
        }
        if (failed)
            return UpdateResult::DownloadError; // the local list stays as it was
    }
    if (updaterListed)
        return UpdateResult::DownloadError;

    if (!WriteLocalFileList(serverListText))
        return UpdateResult::FileUpdateError;

    // A "Thumbs.db" left alone counts by its size: nothing was fetched, yet
    // the bytes to fetch were above 0.
    return fetched > 0 || total > 0 ? UpdateResult::Updated : UpdateResult::UpToDate;
}

bool CSoftwareUpdater::WriteLocalFileList(const std::string& serverListText)
{
    const CString path = GetLocalFileListPath();
    if (const DWORD fault = Boundary().Check(path); fault != 0) {
        ReportStatus(ReportKind::FileCreateError, fault, path);
        return false;
    }
    try {
        // The old list stays until the new one is whole.
        WriteWholeFile(Boundary(), path, serverListText);
    } catch (...) {
        ReportError(static_cast<int>(ReportKind::FileCreateError), std::current_exception(), path,
                    nullptr);
        return false;
    }
    return true;
}

bool CSoftwareUpdater::VerifyFileMD5Buffered(const CString& path, const CString& expectedMd5,
                                             std::string& content)
{
    return VerifyFileMD5Into(path, expectedMd5, &content);
}

bool CSoftwareUpdater::VerifyFileMD5(const CString& path, const CString& expectedMd5)
{
    return VerifyFileMD5Into(path, expectedMd5, nullptr);
}

bool CSoftwareUpdater::VerifyFileMD5Into(const CString& path, const CString& expectedMd5,
                                         std::string* content)
{
    try {
        // exact: upper case never matches
        return ReadFileMD5(Boundary(), path, content) == expectedMd5;
    } catch (...) {
        ReportError(static_cast<int>(ReportKind::FileReadError), std::current_exception(), path,
                    nullptr);
        return false;
    }
}
