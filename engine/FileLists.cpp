// Reading the server's file lists: "VUZ" / "fichiers" / "fichier"; the list
// of one file asked from the server.
#include "engine/CSoftwareUpdater.h"

#include "client/CMAJWeb.h"
#include "support/PathAndVersion.h"
#include "support/XmlText.h"

#include <tinyxml2.h>

#include <cerrno>

namespace {

// The text of the first child element of that name ("" when absent).
CString ChildText(const tinyxml2::XMLElement* parent, const char* name, bool utf8)
{
    return GetXmlElementText(parent->FirstChildElement(name), utf8, CString());
}

// A decimal number from the element's bytes, without code-page conversion;
// 0 when it has no text or the value does not fit in 32 signed bits.
int ChildNumber(const tinyxml2::XMLElement* parent, const char* name)
{
    const char* text = GetXmlElementBytes(parent->FirstChildElement(name));
    if (!text)
        return 0;
    errno = 0;
    int value = win32::atoi(text);
    return errno == ERANGE ? 0 : value;
}

} // namespace

bool CSoftwareUpdater::ReadFileList(const tinyxml2::XMLDocument& document,
                                    std::vector<FileEntry>& list, const wchar_t* nameOverride)
{
    const tinyxml2::XMLElement* vuz = document.FirstChildElement("VUZ");
    if (!vuz)
        return false;
    const tinyxml2::XMLElement* fichiers = vuz->FirstChildElement("fichiers");
    if (!fichiers)
        return false;
    bool utf8 = IsXmlDocumentUtf8(&document);
    for (const tinyxml2::XMLElement* fichier = fichiers->FirstChildElement("fichier"); fichier;
         fichier = fichier->NextSiblingElement("fichier")) {
        list.push_back(ReadFileEntry(fichier, utf8, nameOverride));
    }
    return true;
}

int CSoftwareUpdater::GetFileListOf(CMAJWeb& web, const CString& remoteName,
                                    std::vector<FileEntry>& list)
{
    std::string answer;
    if (!web.GetXMLFile(remoteName, answer))
        return UpdateResult::ConnectionError;
    tinyxml2::XMLDocument document;
    if (document.Parse(WithoutNulReferences(answer).c_str()) != tinyxml2::XML_SUCCESS)
        return UpdateResult::DownloadError;
    if (!ReadFileList(document, list, nullptr))
        return UpdateResult::DownloadError;
    return 0;
}

FileEntry CSoftwareUpdater::ReadFileEntry(const tinyxml2::XMLElement* fichier, bool utf8,
                                          const wchar_t* nameOverride)
{
    const CString& applicationFolder = params->applicationFolder;
    int baseDepth = GetPathDepth(applicationFolder);

    FileEntry entry;
    entry.serverName = ChildText(fichier, "nom", utf8);
    entry.name = entry.serverName;
    if (nameOverride)
        entry.name = nameOverride;

    CString dossier = ChildText(fichier, "dossier", utf8);
    if (dossier.IsEmpty()) {
        entry.depth = 0;
        entry.folder = applicationFolder;
    } else {
        entry.folder = CombinePath(applicationFolder, dossier);
        entry.depth = GetPathDepth(entry.folder) - baseDepth;
    }

    entry.md5 = ChildText(fichier, "md5", utf8);
    entry.md5gz = ChildText(fichier, "md5gz", utf8);
    entry.size = ChildNumber(fichier, "taille");
    entry.compressedSize = ChildNumber(fichier, "taillegz");
    entry.upToDate = false;
    return entry;
}
