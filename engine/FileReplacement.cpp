// Replacing changed files, and the MD5 check of a file on disk.
#include "engine/CSoftwareUpdater.h"

#include "client/CMAJWeb.h"
#include "client/WholeFileWriter.h"
#include "engine/WriteTargets.h"
#include "support/FolderBoundary.h"
#include "support/Md5.h"
#include "support/PathAndVersion.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <unordered_map>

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

} // namespace

int CSoftwareUpdater::MettreAJour(CMAJWeb& web, const std::string& serverListText,
                                  std::vector<FileEntry>& installed,
                                  std::vector<FileEntry>& wanted)
{
    // 1. Judge each wanted entry against the installed list and the disk.
    // An installed entry matches when its name and folder are the same texts,
    // letter case included.
    InstalledIndex index(installed);
    for (FileEntry& w : wanted) {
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
            if (!w.noChecksum && (i.md5 != w.md5 || !VerifyFileMD5(path, i.md5))) {
                w.upToDate = false;
                break;
            }
        }
        if (!matched && w.standardFile) {
            // Judged on disk alone.
            w.upToDate = true;
            CString path = CombinePath(w.folder, w.name);
            if (!PathFileExistsW(path))
                w.upToDate = false;
            else if (!w.noChecksum && !VerifyFileMD5(path, w.md5))
                w.upToDate = false;
        }
    }

    // 2. The bytes to fetch, summed without overflow; every entry that is not
    // current is fetched, whatever the sizes the list gives.
    std::int64_t total = 0;
    int changed = 0;
    for (const FileEntry& w : wanted) {
        if (!w.upToDate) {
            total += std::max(w.compressedSize, 0);
            ++changed;
        }
    }
    int progressTotal = static_cast<int>(std::min<std::int64_t>(total, INT_MAX));

    // 3. Download.
    if (changed > 0) {
        if (progressTotal > 0)
            report->Progress(0, progressTotal);
        int received = 0;
        bool failed = false;
        for (const FileEntry& w : wanted) {
            if (w.upToDate)
                continue;
            if (_wcsicmp(w.name, L"Thumbs.db") == 0)
                continue;
            // Nothing is written outside the application folder, whatever
            // the list says: a refused entry fails like a download.
            if (!CheckWriteTarget(w.folder, w.name)) {
                failed = true;
                continue;
            }
            // A folder that holds only folders is created with the first file
            // below it; the download itself creates one level.
            if (w.depth > 1)
                CreateMissingAncestors(w.folder, params->applicationFolder);
            if (!web.GetFile(w.name, w.folder, w.md5, w.md5gz, &received, progressTotal))
                failed = true; // the others are still fetched
        }
        if (failed)
            return UpdateResult::DownloadError; // the local list stays as it was
    }

    // 4. The server's list becomes the local one, byte for byte.
    CString listPath = CombinePath(params->applicationFolder, L"version.xml");
    if (const DWORD fault = CheckPathInFolder(listPath, params->applicationFolder); fault != 0) {
        ReportStatus(ReportKind::FileCreateError, fault, listPath);
        return UpdateResult::FileUpdateError;
    }
    try {
        WriteWholeFile(listPath, serverListText);   // the old list stays until the new one is whole
    } catch (...) {
        ReportError(static_cast<int>(ReportKind::FileCreateError), std::current_exception(),
                    listPath, nullptr);
        return UpdateResult::FileUpdateError;
    }

    return changed > 0 ? UpdateResult::Updated : UpdateResult::UpToDate;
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
        // Read in blocks, each hashed as it arrives; the bytes are kept only
        // for a caller that wants them. 64 KB blocks halve the cost of the
        // reads against 8 KB ones on large installations.
        CFile file(path, CFile::modeRead);
        if (content) {
            ULONGLONG length = file.GetLength();
            if (length < content->max_size() - content->size())
                content->reserve(content->size() + static_cast<std::size_t>(length));
        }
        MD5Context md5;
        std::vector<char> block(64 * 1024);
        for (UINT read; (read = file.Read(block.data(), static_cast<UINT>(block.size()))) != 0;) {
            MD5Update(md5, block.data(), static_cast<int>(read));
            if (content)
                content->append(block.data(), read);
        }
        file.Close();
        return MD5FinalHex(md5) == expectedMd5; // exact: upper case never matches
    } catch (...) {
        ReportError(static_cast<int>(ReportKind::FileReadError), std::current_exception(), path,
                    nullptr);
        return false;
    }
}
