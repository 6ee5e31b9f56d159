// Reading the server's file lists: "VUZ" / "fichiers" / "fichier"; the list
// of one file asked from the server.
#include "engine/CSoftwareUpdater.h"

#include "client/CMAJWeb.h"
#include "support/PathAndVersion.h"
#include "support/XmlText.h"

#include <tinyxml2.h>

#include <algorithm>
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

// An entry with all its fields takes 14 tags ("<fichier>", "<nom>",
// "</nom>", ...); the declaration, "VUZ" and "fichiers" 5 more. The markup
// allowed leaves room for two more tags an entry, and bounds the parsed
// document, which costs memory by the tag.
constexpr std::size_t kTagsPerEntry = 16;
constexpr std::size_t kTagsAround = 64;

// The "fichiers" element of a file list; null when the document is none.
const tinyxml2::XMLElement* FileListEntries(const tinyxml2::XMLDocument& document)
{
    const tinyxml2::XMLElement* vuz = document.FirstChildElement("VUZ");
    return vuz ? vuz->FirstChildElement("fichiers") : nullptr;
}

} // namespace

bool CSoftwareUpdater::ParseFileList(const std::string& text, std::vector<FileEntry>& list,
                                     const wchar_t* nameOverride, const CString& listName)
{
    const std::size_t room = kLargestFileList - std::min(list.size(), kLargestFileList);
    if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '<')) >
        room * kTagsPerEntry + kTagsAround) {
        ReportStatus(ReportKind::FileReadError, ERROR_FILE_TOO_LARGE, listName);
        return false;
    }

    tinyxml2::XMLDocument document;
    const bool hasReferences = text.find("&#") != std::string::npos;
    if (document.Parse(hasReferences ? WithoutNulReferences(text).c_str() : text.c_str()) !=
        tinyxml2::XML_SUCCESS)
        return false;
    const tinyxml2::XMLElement* fichiers = FileListEntries(document);
    if (!fichiers)
        return false;
    std::size_t entries = 0;
    for (const tinyxml2::XMLElement* fichier = fichiers->FirstChildElement("fichier"); fichier;
         fichier = fichier->NextSiblingElement("fichier")) {
        if (++entries > room) {
            ReportStatus(ReportKind::FileReadError, ERROR_FILE_TOO_LARGE, listName);
            return false;
        }
    }
    return ReadFileList(document, list, nameOverride);
}

bool CSoftwareUpdater::ReadFileList(const tinyxml2::XMLDocument& document,
                                    std::vector<FileEntry>& list, const wchar_t* nameOverride)
{
    const tinyxml2::XMLElement* fichiers = FileListEntries(document);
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
    if (!ParseFileList(answer, list, nullptr, remoteName))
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
        // Copied to its length: the joined text holds room to grow, which a
        // list of many entries would keep for each.
        entry.folder = CString(CombinePath(applicationFolder, dossier).Str());
        entry.depth = GetPathDepth(entry.folder) - baseDepth;
    }

    entry.md5 = ChildText(fichier, "md5", utf8);
    entry.md5gz = ChildText(fichier, "md5gz", utf8);
    entry.size = ChildNumber(fichier, "taille");
    entry.compressedSize = ChildNumber(fichier, "taillegz");
    entry.upToDate = false;
    return entry;
}
