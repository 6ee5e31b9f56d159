// The temporary files that downloads left behind.
#include "engine/DownloadTemporaries.h"

#include "client/DownloadTemporary.h"
#include "support/CFileSearch.h"

void RemoveDownloadTemporaries(const FolderBoundary& boundary)
{
    const CString& applicationFolder = boundary.Folder();
    if (applicationFolder.IsEmpty())
        return;   // never a search from the root
    CFileSearch search(applicationFolder, L"~velk-*");
    search.Search(applicationFolder, true, false);
    for (const FoundFileInfo& found : search.files)
        if (IsDownloadTemporaryName(found.fileName))
            boundary.DeleteFile(found.fullPath); // one held by a running download stays
}
