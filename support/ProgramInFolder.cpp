// The program that the restart of the product may start.
#include "support/ProgramInFolder.h"

#include "support/PathAndVersion.h"

CString ProgramPathInFolder(const FolderBoundary& boundary, const CString& name)
{
    if (name.IsEmpty())
        return CString();
    const CString path = CombinePath(boundary.Folder(), name);
    if (boundary.Check(path) != 0)
        return CString();
    const DWORD attributes = boundary.GetFileAttributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return CString();
    return CanonicalPath(path);
}
