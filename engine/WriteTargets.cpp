// Where the engine may write: every file that comes from the server lands
// inside the application folder, under a plain name, never through a link.
#include "engine/WriteTargets.h"

#include "engine/CSoftwareUpdater.h"
#include "support/FolderBoundary.h"
#include "support/PathAndVersion.h"

bool CSoftwareUpdater::CheckWriteTarget(const CString& folder, const CString& name)
{
    const CString path = CombinePath(folder, name);
    DWORD fault = IsPlainFileName(name) ? CheckPathInFolder(path, params->applicationFolder)
                                        : ERROR_INVALID_NAME;
    if (fault == 0)
        return true;
    ReportStatus(ReportKind::FileCreateError, fault, path);
    return false;
}

void CreateMissingAncestors(const CString& folder, const CString& applicationFolder)
{
    if (!IsInsideFolder(folder, applicationFolder))
        return;
    CString full = CanonicalPath(folder);
    CString base = CanonicalPath(applicationFolder);
    // C:\App\a\b\c: C:\App\a, then C:\App\a\b; c is the download's.
    for (int separator = full.Find(L'\\', base.GetLength() + 1); separator >= 0;
         separator = full.Find(L'\\', separator + 1)) {
        CString ancestor = full.Left(separator);
        if (!PathFileExistsW(ancestor))
            CreateDirectoryW(ancestor, nullptr);
    }
}
