// Clean-up: deleting what the new state of the product no longer needs.
#include "engine/CSoftwareUpdater.h"

#include "config/CVelkUpdateConfig.h"
#include "support/CFileSearch.h"
#include "support/FolderBoundary.h"
#include "support/PathAndVersion.h"

#include <set>

namespace {

// Deepest first; at equal depth by name without regard to case.
struct ComparePathsDeepestFirst {
    bool operator()(const CString& a, const CString& b) const
    {
        int depthA = GetPathDepth(a);
        int depthB = GetPathDepth(b);
        if (depthA != depthB)
            return depthA > depthB;
        return lstrcmpiW(a, b) < 0;
    }
};

// Every file the new list names must survive, whatever the letter case in
// which the installed list or the folder names it; nor is the running
// updater removed, should the last list have named it.
void KeepListedFiles(KeptPaths& kept, const std::vector<FileEntry>& server)
{
    for (const FileEntry& entry : server) {
        const CString path = CombinePath(NormalizeSlashes(entry.folder), entry.name);
        kept.keptFiles.insert(CanonicalPath(path));
    }
    kept.keptFiles.insert(CanonicalPath(GetModulePath()));
}

} // namespace

void CSoftwareUpdater::DeleteObsoleteFiles(const std::vector<FileEntry>& installed,
                                           const std::vector<FileEntry>& server)
{
    if (!kept)
        kept = std::make_unique<KeptPaths>();
    if (config) {
        DeleteUnlistedFiles(server);
        return;
    }
    KeepListedFiles(*kept, server);
    DeleteStaleInstalledFiles(installed);
}

void CSoftwareUpdater::DeleteUnlistedFiles(const std::vector<FileEntry>& server)
{
    const CString& applicationFolder = params->applicationFolder;
    CString setups = GetSetupsFolder();

    kept->keptFolders.insert(applicationFolder);
    KeepListedFiles(*kept, server);
    // The updater's own state: the list of what is installed, which this run
    // has just written (without it the next run would fetch everything
    // again), and the log that is recording this run.
    kept->keptFiles.insert(CanonicalPath(GetLocalFileListPath()));
    kept->keptFiles.insert(CanonicalPath(CombinePath(applicationFolder, L"VelkUpdate.log")));

    CFileSearch search(applicationFolder, L"*.*");
    search.Search(applicationFolder, true, true);

    for (const FoundFileInfo& found : search.files) {
        const CString& file = found.fullPath;
        if (kept->keptFiles.count(file))
            continue;
        if (IsInPermanentDirectory(file, false)) {
            kept->keptFiles.insert(file);
            continue;
        }
        CString folder;
        CString name;
        if (keepSetupsFolder && SplitPath(file, folder, name, false) &&
            lstrcmpiW(folder, setups) == 0)
            continue;
        Boundary().DeleteFile(file);
    }

    kept->CollectParentFolders();

    std::set<CString, ComparePathsDeepestFirst> toRemove;
    for (const CString& folder : search.folders) {
        if (kept->keptFolders.count(folder))
            continue;
        if (IsPermanentDirectory(folder))
            continue;
        if (keepSetupsFolder && lstrcmpiW(folder, setups) == 0)
            continue;
        toRemove.insert(folder);
    }
    for (const CString& folder : toRemove)
        Boundary().RemoveDirectory(folder);
}

void CSoftwareUpdater::DeleteStaleInstalledFiles(const std::vector<FileEntry>& installed)
{
    for (const FileEntry& entry : installed) {
        if (entry.upToDate)
            continue;
        CString path = entry.folder + L"\\" + entry.name;
        // A local list naming "..\", an absolute folder or a path through a
        // symbolic link: never followed, and said.
        const FolderBoundary& boundary = Boundary();
        if (boundary.GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES) {
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
                ReportStatus(ReportKind::FileRemoveError, error, path);
            continue;
        }
        if (kept && kept->keptFiles.count(CanonicalPath(path)))
            continue; // listed by the server under another letter case
        // Removed below the application folder, at this moment.
        if (!boundary.DeleteFile(path)) {
            try {
                CFileException::ThrowOsError(static_cast<LONG>(GetLastError()), path);
            } catch (...) {
                ReportError(static_cast<int>(ReportKind::FileRemoveError), std::current_exception(),
                            path, nullptr);
            }
        }
    }
}

bool CSoftwareUpdater::IsPermanentDirectory(const CString& folder)
{
    if (folder.IsEmpty())
        return IsInPermanentDirectory(folder, true);
    wchar_t last = folder[folder.GetLength() - 1];
    if (last == L'\\' || last == L'/')
        return IsInPermanentDirectory(folder, true);
    return IsInPermanentDirectory(folder + L"\\", true);
}

bool CSoftwareUpdater::IsInPermanentDirectory(const CString& path, bool isFolder)
{
    CString relative;
    if (!GetRelativePath(path, isFolder, relative))
        return true; // a path that cannot be related to the application folder is kept
    return CVelkUpdateConfig::IsPathOrAncestorInSet(relative, config->PermanentFiles);
}

bool CSoftwareUpdater::GetRelativePath(const CString& path, bool isFolder, CString& relative)
{
    if (path.IsEmpty())
        return false;
    BOOL made = PathRelativePathToW(relative.GetBuffer(MAX_PATH),   // MAX_PATH characters
                                    params->applicationFolder,      // from
                                    FILE_ATTRIBUTE_DIRECTORY,       // a folder
                                    path,                           // to, unchanged
                                    isFolder ? FILE_ATTRIBUTE_DIRECTORY : 0);
    relative.ReleaseBuffer();
    if (!made) {
        relative.Empty();
        return false;
    }
    if (relative.GetLength() >= 3 && relative.Left(2) == L".\\")
        relative = relative.Mid(2);
    return true;
}
