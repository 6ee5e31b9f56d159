// Reading the update configuration "VelkUpdate.xml" into its record.
#include "config/CVelkUpdateConfig.h"

#include "support/CodePageText.h"
#include "support/PathAndVersion.h"
#include "support/XmlText.h"

#include <tinyxml2.h>

#include <functional>

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

// An attribute's value decoded from UTF-8 whatever the document declares;
// "" when the attribute is missing.
CString GetAttributeText(const tinyxml2::XMLElement* item, const char* name)
{
    return FromCodePage(item->Attribute(name), CP_UTF8);
}

} // namespace

// ---------------------------------------------------------------------------
// CVelkUpdateConfig
// ---------------------------------------------------------------------------

CVelkUpdateConfig::CVelkUpdateConfig(const std::string& xmlText, bool is64BitOs)
    : is64BitOs(is64BitOs)
{
    Load(xmlText);
}

void CVelkUpdateConfig::Load(const std::string& xmlText)
{
    // The text ends at its first NUL byte.
    tinyxml2::XMLDocument document;
    if (document.Parse(WithoutNulReferences(xmlText).c_str()) != tinyxml2::XML_SUCCESS)
        ThrowConfigException(CVelkUpdateConfigException::InvalidXml, nullptr);

    isUtf8 = IsXmlDocumentUtf8(&document);

    const tinyxml2::XMLElement* root = document.FirstChildElement("VelkUpdate");
    if (root == nullptr)
        ThrowConfigException(CVelkUpdateConfigException::MissingElement, "VelkUpdate");
    if (root->NextSiblingElement("VelkUpdate") != nullptr)
        ThrowConfigException(CVelkUpdateConfigException::DuplicateElement, "VelkUpdate");

    // A second "AppId" is reported before the first one's text is looked at.
    if (const tinyxml2::XMLElement* appId = root->FirstChildElement("AppId")) {
        if (appId->NextSiblingElement("AppId") != nullptr)
            ThrowConfigException(CVelkUpdateConfigException::DuplicateElement, "AppId");
        const CString text = GetXmlElementText(appId, isUtf8, CString());
        GUID guid{};
        if (FAILED(CLSIDFromString(text, &guid)))
            ThrowConfigException(CVelkUpdateConfigException::InvalidAppId, "AppId");
        AppId = guid;
    }

    ReadMainFile(root);
    ReadUpdaterFile(root);

    ReadList(root, "PermanentFiles", std::bind_front(&CVelkUpdateConfig::AddPermanentFile, this));
    ReadList(root, "StandardFiles", std::bind_front(&CVelkUpdateConfig::AddStandardFile, this));
    ReadList(root, "ODBCDrivers", std::bind_front(&CVelkUpdateConfig::AddOdbcDriver, this));
    ReadList(root, "SystemActiveX", std::bind_front(&CVelkUpdateConfig::AddSystemActiveX, this));
}

void CVelkUpdateConfig::ReadMainFile(const tinyxml2::XMLElement* root)
{
    if (root == nullptr)
        ThrowConfigException(CVelkUpdateConfigException::NoParentElement, "MainFile");
    const tinyxml2::XMLElement* mainFile = root->FirstChildElement("MainFile");
    if (mainFile == nullptr) {
        MainFile.Empty();
        Icon = 0;
        return;
    }
    if (mainFile->NextSiblingElement("MainFile") != nullptr)
        ThrowConfigException(CVelkUpdateConfigException::DuplicateElement, "MainFile");

    MainFile = GetXmlElementText(mainFile, isUtf8, CString());
    // Decimal, or hexadecimal after "0x": 0x10 is 16; anything else leaves 0.
    Icon = mainFile->IntAttribute("Icon", 0);
}

void CVelkUpdateConfig::ReadUpdaterFile(const tinyxml2::XMLElement* root)
{
    if (root == nullptr)
        ThrowConfigException(CVelkUpdateConfigException::NoParentElement, "UpdaterFile");
    const tinyxml2::XMLElement* updaterFile = root->FirstChildElement("UpdaterFile");
    if (updaterFile == nullptr)
        ThrowConfigException(CVelkUpdateConfigException::MissingElement, "UpdaterFile");
    if (updaterFile->NextSiblingElement("UpdaterFile") != nullptr)
        ThrowConfigException(CVelkUpdateConfigException::DuplicateElement, "UpdaterFile");

    // A base name: its separators are refused, not replaced.
    const CString text = GetXmlElementText(updaterFile, isUtf8, CString());
    if (text.IsEmpty() || text.FindOneOf(L"/\\") >= 0)
        ThrowConfigException(CVelkUpdateConfigException::InvalidUpdaterFile, nullptr);
    UpdaterFile = text;
}

bool CVelkUpdateConfig::ReadList(const tinyxml2::XMLElement* root, const char* listName,
                                 const ListHandler& handler)
{
    // Only the first list of a name is read.
    const tinyxml2::XMLElement* list = root != nullptr ? root->FirstChildElement(listName) : nullptr;
    if (list == nullptr)
        return false;
    for (const tinyxml2::XMLElement* item = list->FirstChildElement("File"); item != nullptr;
         item = item->NextSiblingElement("File")) {
        CString key = GetXmlElementText(item, isUtf8, CString());
        if (key.IsEmpty())
            continue;
        key.Replace(L'/', L'\\');
        handler(key, item);
    }
    return true;
}

void CVelkUpdateConfig::AddPermanentFile(const CString& key, const tinyxml2::XMLElement*)
{
    if (!PermanentFiles.insert(key).second)
        ThrowDuplicateEntry(key);
}

void CVelkUpdateConfig::AddStandardFile(const CString& key, const tinyxml2::XMLElement* item)
{
    StandardFileInfo info{GetAttributeText(item, "Source"), GetAttributeText(item, "Version")};
    if (!StandardFiles.emplace(key, std::move(info)).second)
        ThrowDuplicateEntry(key);
}

void CVelkUpdateConfig::AddOdbcDriver(const CString& key, const tinyxml2::XMLElement* item)
{
    // An item of the other bitness is dropped before the duplicate test.
    OdbcDriverRecord record = ParseOdbcDriverRecord(item);
    if (record.IsWin64 != is64BitOs)
        return;
    if (!ODBCDrivers.emplace(key, std::move(record)).second)
        ThrowDuplicateEntry(key);
}

void CVelkUpdateConfig::AddSystemActiveX(const CString& key, const tinyxml2::XMLElement* item)
{
    SystemActiveXInfo info{GetAttributeText(item, "ClsId"), GetAttributeText(item, "Source"),
                           GetAttributeText(item, "Version")};
    if (!SystemActiveX.emplace(key, std::move(info)).second)
        ThrowDuplicateEntry(key);
}

OdbcDriverRecord CVelkUpdateConfig::ParseOdbcDriverRecord(const tinyxml2::XMLElement* item)
{
    OdbcDriverRecord record;
    record.Name = GetAttributeText(item, "Name");
    record.Source = GetAttributeText(item, "Source");
    record.Version = GetAttributeText(item, "Version");
    record.Arguments = GetAttributeText(item, "Arguments");
    // An integer (non-zero is true) or true/True/TRUE/false/False/FALSE;
    // anything else leaves false: "yes" is false.
    record.IsWin64 = false;
    item->QueryBoolAttribute("IsWin64", &record.IsWin64);
    return record;
}

void CVelkUpdateConfig::ThrowConfigException(DWORD code, const char* elementName)
{
    throw CVelkUpdateConfigException(code, FromCodePage(elementName, CP_UTF8));
}

void CVelkUpdateConfig::ThrowDuplicateEntry(const CString& key)
{
    throw CVelkUpdateConfigException(CVelkUpdateConfigException::DuplicateEntry, key);
}

bool CVelkUpdateConfig::IsPathOrAncestorInSet(const CString& path,
                                              const std::set<CString, CStringNoCaseLess>& set)
{
    // a\b\c.txt, then a\b\, then a\; each parent is shorter, so this ends.
    CString current = path;
    for (;;) {
        if (set.contains(current))
            return true;
        CString parent;
        if (!GetParentFolder(current, parent, true))
            return false;
        current = parent;
    }
}
