// Reading file lists ("VUZ" / "fichiers" / "fichier") into FileEntry records.
#include "engine/CSoftwareUpdater.h"
#include "tests/common/CStringPrinter.h"
#include "tests/common/RecordingReport.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <climits>
#include <string>
#include <vector>

namespace velk::test {
namespace {

// Each test holds one engine that reads lists against the application folder C:\App. Read parses
// the text and hands the document to ReadFileList.
class FileListsTest : public ::testing::Test {
protected:
    FileListsTest() { m_params.applicationFolder = L"C:\\App"; }

    // Parses text and reads it into list; the parse must succeed.
    bool Read(const std::string& text, std::vector<FileEntry>& list,
              const wchar_t* nameOverride = nullptr)
    {
        tinyxml2::XMLDocument document;
        // A parse failure fails the test, but ReadFileList still runs on whatever the document
        // holds.
        EXPECT_EQ(document.Parse(text.c_str()), tinyxml2::XML_SUCCESS) << text;
        return m_engine.ReadFileList(document, list, nameOverride);
    }

    // The one entry of a list holding a single "fichier" with that content.
    FileEntry ReadOne(const std::string& fichierContent)
    {
        std::vector<FileEntry> list;
        EXPECT_TRUE(Read("<VUZ><fichiers><fichier>" + fichierContent +
                             "</fichier></fichiers></VUZ>",
                         list));
        EXPECT_EQ(list.size(), 1u);
        // A default entry when nothing was read, so front() is never called on an empty list.
        return list.empty() ? FileEntry() : list.front();
    }

    LaunchParameters m_params;
    RecordingReport m_report;
    // Declared after m_params and m_report, whose addresses it takes. Members are built in
    // declaration order, so both exist first.
    CSoftwareUpdater m_engine{&m_params, &m_report};
};

// Builds an entry with only a name, used to seed a list and see whether a read keeps it.
FileEntry Named(const wchar_t* name)
{
    FileEntry entry;
    entry.name = name;
    return entry;
}

// The root must be exactly "VUZ", at the top level, with a "fichiers" child. Both names are
// case-sensitive.
TEST_F(FileListsTest, ListWithoutVuzOrFichiersIsRejectedAndLeftUnchanged)
{
    const char* rejected[] = {
        "<liste><fichiers><fichier><nom>a</nom></fichier></fichiers></liste>",
        "<vuz><fichiers><fichier><nom>a</nom></fichier></fichiers></vuz>",
        "<VUZ/>",
        "<VUZ><Fichiers><fichier><nom>a</nom></fichier></Fichiers></VUZ>",
        "<racine><VUZ><fichiers/></VUZ></racine>", // not at the top level
    };
    for (const char* text : rejected) {
        SCOPED_TRACE(text);
        // The seeded entry shows that a rejected read neither clears nor appends.
        std::vector<FileEntry> list = {Named(L"before")};
        EXPECT_FALSE(Read(text, list));
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].name, L"before");
    }
}

TEST_F(FileListsTest, EntriesAreAppendedInDocumentOrder)
{
    std::vector<FileEntry> list = {Named(L"before")};
    // The declaration, the comment and the top-level <autre/> before VUZ are skipped, and children
    // other than "fichier" are ignored.
    EXPECT_TRUE(Read("<?xml version=\"1.0\"?><!-- list --><autre/>"
                     "<VUZ><fichiers>"
                     "<fichier><nom>a.txt</nom></fichier>"
                     "<autre><nom>ignored</nom></autre>"
                     "<fichier><nom>b.dll</nom></fichier>"
                     "</fichiers></VUZ>",
                     list));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].name, L"before"); // never cleared
    EXPECT_EQ(list[1].name, L"a.txt");
    EXPECT_EQ(list[2].name, L"b.dll");
}

// Both an empty element and one holding only whitespace give true with nothing appended.
TEST_F(FileListsTest, EmptyFichiersIsAValidEmptyList)
{
    std::vector<FileEntry> list;
    EXPECT_TRUE(Read("<VUZ><fichiers/></VUZ>", list));
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(Read("<VUZ><fichiers>\n</fichiers></VUZ>", list));
    EXPECT_TRUE(list.empty());
}

TEST_F(FileListsTest, OnlyTheFirstFichiersIsRead)
{
    std::vector<FileEntry> list;
    EXPECT_TRUE(Read("<VUZ><fichiers><fichier><nom>first</nom></fichier></fichiers>"
                     "<fichiers><fichier><nom>second</nom></fichier></fichiers></VUZ>",
                     list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, L"first");
}

TEST_F(FileListsTest, EntryReadsEveryField)
{
    // nom fills both name and serverName. The four flags are never set from the list.
    FileEntry e = ReadOne("<nom>a&amp;b .txt</nom><dossier>Sub</dossier>"
                          "<md5>0123456789ABCDEF0123456789abcdef</md5><md5gz>gz</md5gz>"
                          "<taille>1234</taille><taillegz>567</taillegz>");
    EXPECT_EQ(e.name, L"a&b .txt"); // entities decoded, nothing trimmed
    EXPECT_EQ(e.serverName, L"a&b .txt");
    EXPECT_EQ(e.folder, L"C:\\App\\Sub");
    EXPECT_EQ(e.depth, 1);
    EXPECT_EQ(e.md5, L"0123456789ABCDEF0123456789abcdef"); // kept as written
    EXPECT_EQ(e.md5gz, L"gz");
    EXPECT_EQ(e.size, 1234);
    EXPECT_EQ(e.compressedSize, 567);
    EXPECT_FALSE(e.upToDate);
    EXPECT_FALSE(e.noChecksum);
    EXPECT_FALSE(e.alwaysDownload);
    EXPECT_FALSE(e.standardFile);
}

TEST_F(FileListsTest, FichierWithAttributesOnlyGivesAnEmptyEntry)
{
    std::vector<FileEntry> list;
    // Attributes are not read, only child elements, so the folder stays the application folder
    // with depth 0.
    ASSERT_TRUE(Read("<VUZ><fichiers><fichier nom=\"a.txt\" dossier=\"Sub\" md5=\"x\" "
                     "taille=\"3\" taillegz=\"2\" upToDate=\"true\"/></fichiers></VUZ>",
                     list));
    ASSERT_EQ(list.size(), 1u);
    const FileEntry& e = list[0];
    EXPECT_EQ(e.name, L"");
    EXPECT_EQ(e.serverName, L"");
    EXPECT_EQ(e.folder, L"C:\\App");
    EXPECT_EQ(e.depth, 0);
    EXPECT_EQ(e.md5, L"");
    EXPECT_EQ(e.md5gz, L"");
    EXPECT_EQ(e.size, 0);
    EXPECT_EQ(e.compressedSize, 0);
    EXPECT_FALSE(e.upToDate);
}

TEST_F(FileListsTest, FolderAndDepthComeFromDossier)
{
    // folder is the application folder, "\\" and dossier, or the folder alone when dossier is
    // empty. depth counts the non-empty parts between "\\" and "/", so "Sub\\Deeper\\" gives 2.
    struct Case {
        const char* content;
        const wchar_t* folder;
        int depth;
    } cases[] = {
        {"", L"C:\\App", 0},
        {"<dossier></dossier>", L"C:\\App", 0},
        {"<dossier/>", L"C:\\App", 0},
        {"<dossier>Sub</dossier>", L"C:\\App\\Sub", 1},
        {"<dossier>Sub\\Deeper</dossier>", L"C:\\App\\Sub\\Deeper", 2},
        {"<dossier>Sub\\Deeper\\</dossier>", L"C:\\App\\Sub\\Deeper\\", 2},
        {"<dossier>Sub/Deeper</dossier>", L"C:\\App\\Sub/Deeper", 2}, // "/" stays
        {"<dossier>D:\\Other</dossier>", L"C:\\App\\D:\\Other", 2}, // appended all the same
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        FileEntry e = ReadOne(std::string("<nom>f</nom>") + c.content);
        EXPECT_EQ(e.folder, c.folder);
        EXPECT_EQ(e.depth, c.depth);
    }
}

TEST_F(FileListsTest, NumbersAreReadLikeAtoiAndZeroWhenTheyOverflow)
{
    struct Case {
        const char* text;
        int value;
    } cases[] = {
        {"<taille>12abc</taille>", 12},
        {"<taille>99999999999</taille>", 0},
        {"<taille>-5</taille>", -5},
        {"<taille>  +42</taille>", 42},
        {"<taille>abc</taille>", 0},
        {"<taille></taille>", 0},
        {"", 0},
        {"<taille>2147483647</taille>", INT_MAX},
        {"<taille>-2147483648</taille>", INT_MIN},
        {"<taille>2147483648</taille>", 0},
        {"<taille>-2147483649</taille>", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string taillegz = c.text;
        // Every "taille>" (7 characters) becomes "taillegz>" in both tags, so one table checks
        // both size and compressedSize.
        for (std::size_t at; (at = taillegz.find("taille>")) != std::string::npos;)
            taillegz.replace(at, 7, "taillegz>");
        EXPECT_EQ(ReadOne(c.text).size, c.value);
        EXPECT_EQ(ReadOne(taillegz).compressedSize, c.value);
    }
}

TEST_F(FileListsTest, NameOverrideKeepsTheServerName)
{
    std::vector<FileEntry> list;
    // The override becomes the name of every entry, and each nom stays in serverName.
    ASSERT_TRUE(Read("<VUZ><fichiers><fichier><nom>viewer_v2.ocx</nom></fichier>"
                     "<fichier><nom>other.ocx</nom></fichier></fichiers></VUZ>",
                     list, L"Viewer.ocx"));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, L"Viewer.ocx");
    EXPECT_EQ(list[0].serverName, L"viewer_v2.ocx");
    EXPECT_EQ(list[1].name, L"Viewer.ocx");
    EXPECT_EQ(list[1].serverName, L"other.ocx");
}

TEST_F(FileListsTest, TextsAreDecodedAsTheDeclarationSays)
{
    // "é€" in Windows-1252 is E9 80; in UTF-8 C3 A9 E2 82 AC.
    struct Case {
        const char* declaration;
        const char* bytes;
        const wchar_t* text;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "\xE9\x80", L"\u00E9\u20AC"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "\xC3\xA9\xE2\x82\xAC", L"\u00E9\u20AC"},
        {"", "\xC3\xA9\xE2\x82\xAC", L"\u00E9\u20AC"},
        {"<?xml version=\"1.0\" encoding=\"windows-1252\"?>", "\xC3\xA9", L"\u00E9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declaration);
        // The same bytes in nom, dossier and md5 show that all three text fields are decoded
        // alike.
        std::string body = std::string("<nom>") + c.bytes + "</nom><dossier>" + c.bytes +
                           "</dossier><md5>" + c.bytes + "</md5>";
        std::vector<FileEntry> list;
        ASSERT_TRUE(Read(std::string(c.declaration) + "<VUZ><fichiers><fichier>" + body +
                             "</fichier></fichiers></VUZ>",
                         list));
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].name, c.text);
        EXPECT_EQ(list[0].folder, CString(L"C:\\App\\") + c.text);
        EXPECT_EQ(list[0].md5, c.text);
    }
}

} // namespace
} // namespace velk::test
