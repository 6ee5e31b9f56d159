// Where the engine may write: every file that comes from the server lands
// inside the application folder, under a plain name, never through a link.
#include "engine/WriteTargets.h"

#include "client/DownloadTemporary.h"
#include "engine/CSoftwareUpdater.h"
#include "support/FolderBoundary.h"
#include "support/PathAndVersion.h"

bool CSoftwareUpdater::CheckWriteTarget(const CString& folder, const CString& name)
{
    // A download's temporary name is never a product file's: a leftover one
    // is removed by the next run.
    const CString path = CombinePath(folder, name);
    DWORD fault = IsPlainFileName(name) && !IsDownloadTemporaryName(name) ? Boundary().Check(path)
                                                                          : ERROR_INVALID_NAME;
    // What lies deeper below the folder than a whole Windows path may reach
    // could be written under no folder there: no folder is made for it.
    if (fault == 0 && CanonicalPath(path).GetLength() -
                              CanonicalPath(Boundary().Folder()).GetLength() - 1 >=
                          MAX_PATH)
        fault = ERROR_FILENAME_EXCED_RANGE;
    if (fault == 0)
        return true;
    ReportStatus(ReportKind::FileCreateError, fault, path);
    return false;
}

void CreateMissingAncestors(const FolderBoundary& boundary, const CString& folder)
{
    if (boundary.Check(folder) != 0)
        return;
    CString full = CanonicalPath(folder);
    CString base = CanonicalPath(boundary.Folder());
    // Most often the parent is there already: one look-up, not one for each
    // level, each from the top.
    const int parentEnd = full.ReverseFind(L'\\');
    if (parentEnd <= base.GetLength() || boundary.IsFolder(full.Left(parentEnd)))
        return;
    // C:\App\a\b\c: C:\App\a, then C:\App\a\b; c is the download's. A level
    // that cannot be made leaves the deeper ones alone.
    for (int separator = full.Find(L'\\', base.GetLength() + 1); separator >= 0;
         separator = full.Find(L'\\', separator + 1)) {
        CString ancestor = full.Left(separator);
        if (!boundary.IsFolder(ancestor) && !boundary.CreateDirectory(ancestor))
            return;
    }
}
