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
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The installed entries by exact name and folder, each key's entries in
// list order: the scan of the installed list for one wanted entry meets the
// same entries in the same order, without comparing every pair.
class InstalledIndex {
public:
    explicit InstalledIndex(std::vector<FileEntry>& installed)
    {
        for (FileEntry& entry : installed)
            m_entries[Key(entry)].push_back(&entry);
    }

    const std::vector<FileEntry*>& Matches(const FileEntry& wanted) const
    {
        auto found = m_entries.find(Key(wanted));
        return found == m_entries.end() ? m_none : found->second;
    }

private:
    static std::wstring Key(const FileEntry& entry)
    {
        std::wstring key = entry.name.Str();
        key += L'\0';
        key += entry.folder.Str();
        return key;
    }

    std::unordered_map<std::wstring, std::vector<FileEntry*>> m_entries;
    std::vector<FileEntry*> m_none;
};

// Files are read in blocks of this size, each hashed as it arrives: 64 KB
// blocks halve the cost of the reads against 8 KB ones on large
// installations, and memory stays bounded whatever the file's size.
constexpr std::size_t kReadBlockSize = 64 * 1024;

// The MD5 of a file's content, read in blocks and hashed as they arrive;
// the bytes are appended to *content when it is given. Throws the file
// class's exception when the file cannot be opened or read.
CString ReadFileMD5(const CString& path, std::string* content)
{
    CFile file(path, CFile::modeRead);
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

// The digests of the files that the judging is going to check, read ahead on
// the worker threads. The judging takes the outcomes in its own order, on its
// own thread, and reports a failed read itself.
class FileDigests {
public:
    enum class State {
        Unread, // no file there when read ahead, or its failure already taken
        Read,   // md5 holds the digest
        Failed  // error holds the failure
    };
    struct Outcome {
        CString path;
        State state = State::Unread;
        CString md5;
        std::exception_ptr error;
    };

    FileDigests() = default;
    FileDigests(const FileDigests&) = delete;
    FileDigests& operator=(const FileDigests&) = delete;

    // A failure that the judging did not take (the file went missing in
    // between) is freed here; the framework's exceptions live on the heap.
    ~FileDigests()
    {
        for (Outcome& outcome : m_outcomes) {
            if (outcome.state != State::Failed)
                continue;
            try {
                std::rethrow_exception(outcome.error);
            } catch (CException* exception) {
                exception->Delete();
            } catch (...) {
            }
        }
    }

    // A path added again is read once.
    void Add(const CString& path)
    {
        auto [at, added] = m_byPath.try_emplace(path.Str(), m_outcomes.size());
        if (added) {
            Outcome outcome;
            outcome.path = path;
            m_outcomes.push_back(std::move(outcome));
        }
    }

    // Reads every file added. Paths that may name one file (equal up to
    // letter case, "/" or "..") are read one after the other by one thread:
    // the platform lets one reader at a time open a file.
    void ReadAll()
    {
        std::vector<std::vector<Outcome*>> groups;
        std::unordered_map<std::wstring, std::size_t> groupOf;
        for (Outcome& outcome : m_outcomes) {
            CString key = CanonicalPath(outcome.path);
            key.MakeUpper();
            auto [at, added] = groupOf.try_emplace(key.Str(), groups.size());
            if (added)
                groups.emplace_back();
            groups[at->second].push_back(&outcome);
        }
        RunInParallel(groups.size(), [&](std::size_t group) {
            for (Outcome* outcome : groups[group])
                Read(*outcome);
        });
    }

    // The outcome read ahead for path; null when it was not added.
    Outcome* Find(const CString& path)
    {
        auto found = m_byPath.find(path.Str());
        return found == m_byPath.end() ? nullptr : &m_outcomes[found->second];
    }

private:
    static void Read(Outcome& outcome)
    {
        if (!PathFileExistsW(outcome.path))
            return; // not read: the judging finds it missing
        try {
            outcome.md5 = ReadFileMD5(outcome.path, nullptr);
            outcome.state = State::Read;
        } catch (...) {
            outcome.error = std::current_exception();
            outcome.state = State::Failed;
        }
    }

    std::vector<Outcome> m_outcomes;
    std::unordered_map<std::wstring, std::size_t> m_byPath;
};

// Adds, for each wanted entry, the one file that its judging checks first:
// a further check of the same entry is the same file against the same MD5.
void AddFirstChecks(FileDigests& digests, const std::vector<FileEntry>& wanted,
                    const std::vector<bool>& refused, const InstalledIndex& index,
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
        const std::vector<FileEntry*>& matches = index.Matches(w);
        if (matches.empty()) {
            if (w.standardFile)
                digests.Add(CombinePath(w.folder, w.name));
        } else if (matches.front()->md5 == w.md5) {
            digests.Add(CombinePath(matches.front()->folder, matches.front()->name));
        }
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
    FileDigests digests;
    if (WorkerThreadCount() > 1) {
        AddFirstChecks(digests, wanted, refused, index, updater);
        digests.ReadAll();
    }

    // The MD5 check of one file, from what was read ahead. A file that was
    // not read ahead, or whose failure was already reported, is checked
    // afresh.
    auto verify = [&](const CString& path, const CString& md5) {
        if (FileDigests::Outcome* ahead = digests.Find(path)) {
            if (ahead->state == FileDigests::State::Read)
                return ahead->md5 == md5; // exact: upper case never matches
            if (ahead->state == FileDigests::State::Failed) {
                ahead->state = FileDigests::State::Unread;
                ReportError(static_cast<int>(ReportKind::FileReadError), std::move(ahead->error),
                            path, nullptr);
                return false;
            }
        }
        return VerifyFileMD5(path, md5);
    };
    auto currentOnDisk = [&](const FileEntry& w) {
        CString path = CombinePath(w.folder, w.name);
        if (!PathFileExistsW(path))
            return false;
        return w.noChecksum || verify(path, w.md5);
    };

    // An installed entry matches when its name and folder are the same
    // texts, letter case included.
    for (std::size_t n = 0; n < wanted.size(); ++n) {
        FileEntry& w = wanted[n];
        if (refused[n]) {
            w.upToDate = false; // never read
            continue;
        }
        if (updater.Is(w)) {
            // Judged on disk alone; its installed entries are still listed.
            for (FileEntry* match : index.Matches(w))
                match->upToDate = true;
            w.upToDate = currentOnDisk(w);
            continue;
        }
        if (w.alwaysDownload) {
            w.upToDate = false;
            continue;
        }
        bool matched = false;
        for (FileEntry* match : index.Matches(w)) {
            FileEntry& i = *match;
            matched = true;
            w.upToDate = true;
            i.upToDate = true;
            CString path = CombinePath(i.folder, i.name);
            if (!PathFileExistsW(path)) {
                w.upToDate = false;
                break;
            }
            if (!w.noChecksum && (i.md5 != w.md5 || !verify(path, i.md5))) {
                w.upToDate = false;
                break;
            }
        }
        if (!matched && w.standardFile)
            w.upToDate = currentOnDisk(w); // judged on disk alone
    }
}

int CSoftwareUpdater::MettreAJour(CMAJWeb& web, const std::string& serverListText,
                                  std::vector<FileEntry>& installed,
                                  std::vector<FileEntry>& wanted)
{
    RunningUpdater updater;

    // Nothing is read or written outside the application folder, whatever
    // the list says: each entry that would be is reported once, and fails
    // like a download. A "Thumbs.db" and the running updater are never
    // written here.
    std::vector<bool> refused(wanted.size());
    for (std::size_t n = 0; n < wanted.size(); ++n) {
        const FileEntry& w = wanted[n];
        refused[n] = _wcsicmp(w.name, L"Thumbs.db") != 0 && !updater.Is(w) &&
                     !CheckWriteTarget(w.folder, w.name);
    }
    JudgeWantedFiles(installed, wanted, refused);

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
    int progressTotal = static_cast<int>(std::min<std::int64_t>(total, INT_MAX));

    // Every file that is not current is fetched.
    int fetched = 0;
    if (changed > 0) {
        if (progressTotal > 0)
            report->Progress(0, progressTotal);
        int received = 0;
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
                CreateMissingAncestors(w.folder, params->applicationFolder);
            if (web.GetFile(w.name, w.folder, w.md5, w.md5gz, &received, progressTotal))
                ++fetched;
            else
                failed = true; // the others are still fetched
        }
        if (failed)
            return UpdateResult::DownloadError; // the local list stays as it was
    }

    if (!WriteLocalFileList(serverListText))
        return UpdateResult::FileUpdateError;

    // A "Thumbs.db" left alone counts by its size: nothing was fetched, yet
    // the bytes to fetch were above 0.
    return fetched > 0 || total > 0 ? UpdateResult::Updated : UpdateResult::UpToDate;
}

bool CSoftwareUpdater::WriteLocalFileList(const std::string& serverListText)
{
    const CString path = GetLocalFileListPath();
    if (const DWORD fault = CheckPathInFolder(path, params->applicationFolder); fault != 0) {
        ReportStatus(ReportKind::FileCreateError, fault, path);
        return false;
    }
    try {
        WriteWholeFile(path, serverListText);   // the old list stays until the new one is whole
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
        return ReadFileMD5(path, content) == expectedMd5; // exact: upper case never matches
    } catch (...) {
        ReportError(static_cast<int>(ReportKind::FileReadError), std::current_exception(), path,
                    nullptr);
        return false;
    }
}
