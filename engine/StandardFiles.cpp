// Standard files: files the server hands out by name, beside its list,
// flagged from the installed copy's version.
#include "engine/CSoftwareUpdater.h"

#include "client/CMAJWeb.h"
#include "config/CVelkUpdateConfig.h"
#include "engine/FileVersion.h"
#include "support/FolderBoundary.h"
#include "support/PathAndVersion.h"

bool CSoftwareUpdater::AddStandardFiles(CMAJWeb& client, std::vector<FileEntry>& files)
{
    // Keys ascending without regard to case (the map's order).
    for (const auto& [key, info] : config->StandardFiles) {
        const CString& remote = info.Source.IsEmpty() ? key : info.Source;

        std::string text;
        if (!client.GetXMLFile(remote, text))
            return false;

        // Reports\Viewer.ocx => Viewer.ocx; the folder comes from the list.
        CString keyFolder;
        CString localName;
        SplitPath(key, keyFolder, localName, false);

        const std::size_t before = files.size();
        if (!ParseFileList(text, files, localName, remote))
            return false;
        if (files.size() == before)
            continue;

        // Only the last entry of the list is flagged.
        FileEntry& entry = files.back();
        entry.standardFile = true;
        const CString path = CombinePath(entry.folder, entry.name);
        // Only a file inside the folder, reached without a link, is looked
        // at; the others are refused when the files are replaced.
        if (Boundary().Check(path) == 0 &&
            Boundary().GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES &&
            !info.Version.IsEmpty()) {
            // No version resource: "" is older than any version with a part.
            CString installed;
            GetFileVersion(path, installed);
            const int c = CompareVersions(installed, info.Version);
            if (c < 0)
                entry.alwaysDownload = true;
            else if (c > 0)
                entry.noChecksum = true; // 1.5.0.0 against 1.5
        }
    }
    return true;
}
