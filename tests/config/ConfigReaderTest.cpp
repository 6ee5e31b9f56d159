// CVelkUpdateConfig: reading "VelkUpdate.xml", its rejections in the order
// they are met, and the permanence test IsPathOrAncestorInSet.
#include "config/CVelkUpdateConfig.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>

namespace {

// The smallest valid body. Every document needs exactly one non-empty "UpdaterFile", so most cases
// add this to show only the breach they test.
const std::string kUpdater = "<UpdaterFile>SolmereVUZ</UpdaterFile>";

// A configuration document whose root holds `body`.
std::string Doc(const std::string& body)
{
    return "<VelkUpdate>" + body + "</VelkUpdate>";
}

// Builds a configuration only to get its exception. It returns the caught
// CVelkUpdateConfigException, or nullopt when the document is accepted; any other exception type
// escapes and fails the test. The default is64BitOs of true decides which ODBC entries are kept.
std::optional<CVelkUpdateConfigException> ReadError(const std::string& xml, bool is64BitOs = true)
{
    try {
        CVelkUpdateConfig config(xml, is64BitOs);
    } catch (const CVelkUpdateConfigException& e) {
        // The exception is copied into the optional, so its code and data remain after the handler
        // ends.
        return e;
    }
    return std::nullopt;
}

// A document, and the code and data of the exception that rejects it.
struct Rejection {
    std::string xml;
    DWORD code;
    const wchar_t* data;
};

// The cases are checked in order, and SCOPED_TRACE prints the document with any failure.
// ASSERT_TRUE ends the whole loop at the first document that is accepted, because the two lines
// after it read through the optional.
void ExpectRejections(std::span<const Rejection> cases)
{
    for (const Rejection& c : cases) {
        SCOPED_TRACE(c.xml);
        const auto error = ReadError(c.xml);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->code, c.code);
        EXPECT_EQ(error->data, c.data);
    }
}

// Formats the GUID in braced upper-case form. 39 is the 38 characters plus the NUL, and it is also
// the count StringFromGUID2 returns on success. Any other count gives "?", which never equals a
// real GUID text.
std::wstring GuidText(const GUID& guid)
{
    wchar_t buffer[39];
    return StringFromGUID2(guid, buffer, 39) == 39 ? std::wstring(buffer) : std::wstring(L"?");
}

// ---------------------------------------------------------------------------
// rejections
// ---------------------------------------------------------------------------

TEST(ConfigReaderTest, RejectsBreachesWithTheirCodeAndData)
{
    // The codes these cases pin down: 7 for text that is not well-formed XML, with empty data. 3
    // for a required element missing; the root's name counts its case, and "UpdaterFile" is found
    // only as a direct child of the root. 2 for an element given twice; a second top-level root
    // counts. 6 for an "UpdaterFile" that is empty, holds markup or holds either separator. 5 for
    // an "AppId" that is not a bare braced GUID, blanks included. 1 for a repeated list key, whose
    // data is the later item with "/" turned into "\".
    const Rejection cases[] = {
        // Not XML.
        {"", 7, L""},
        {"not xml", 7, L""},
        {"<VelkUpdate>" + kUpdater, 7, L""},
        {std::string("\0", 1) + Doc(kUpdater), 7, L""}, // the text ends at its first NUL
        // The root.
        {"<?xml version=\"1.0\"?><Other>" + kUpdater + "</Other>", 3, L"VelkUpdate"},
        {"<velkupdate>" + kUpdater + "</velkupdate>", 3, L"VelkUpdate"},
        {Doc(kUpdater) + "<VelkUpdate/>", 2, L"VelkUpdate"},
        // "UpdaterFile".
        {Doc(""), 3, L"UpdaterFile"},
        {Doc("<Other><UpdaterFile>U</UpdaterFile></Other>"), 3, L"UpdaterFile"},
        {Doc("<UpdaterFile/>"), 6, L""},
        {Doc("<UpdaterFile></UpdaterFile>"), 6, L""},
        {Doc("<UpdaterFile><b/>U</UpdaterFile>"), 6, L""},
        {Doc("<UpdaterFile>Upd/x</UpdaterFile>"), 6, L""},
        {Doc("<UpdaterFile>Upd\\x</UpdaterFile>"), 6, L""},
        {Doc(kUpdater + "<UpdaterFile>Other</UpdaterFile>"), 2, L"UpdaterFile"},
        // "AppId".
        {Doc("<AppId>no guid</AppId>" + kUpdater), 5, L"AppId"},
        {Doc("<AppId> {00021401-0000-0000-C000-000000000046} </AppId>" + kUpdater), 5, L"AppId"},
        {Doc("<AppId/>" + kUpdater), 5, L"AppId"},
        {Doc("<AppId>Shell.Application</AppId>" + kUpdater), 5, L"AppId"},
        {Doc("<AppId>{00021401-0000-0000-C000-000000000046}</AppId><AppId/>" + kUpdater), 2, L"AppId"},
        // "MainFile".
        {Doc("<MainFile>a.exe</MainFile><MainFile>b.exe</MainFile>" + kUpdater), 2, L"MainFile"},
        // Duplicated keys, "/" turned into "\" and no regard to case.
        {Doc(kUpdater + "<PermanentFiles><File>Bin/Tool.dll</File><File>bin\\TOOL.DLL</File></PermanentFiles>"),
         1, L"bin\\TOOL.DLL"},
        {Doc(kUpdater + "<StandardFiles><File>bin\\TOOL.DLL</File><File>Bin/Tool.dll</File></StandardFiles>"),
         1, L"Bin\\Tool.dll"},
        {Doc(kUpdater + "<ODBCDrivers><File IsWin64=\"1\">Drv</File><File IsWin64=\"true\">DRV</File></ODBCDrivers>"),
         1, L"DRV"},
        {Doc(kUpdater + "<SystemActiveX><File>a.ocx</File><File>b.ocx</File><File>A.OCX</File></SystemActiveX>"),
         1, L"A.OCX"},
    };
    ExpectRejections(cases);
}

// The reader checks in a fixed order. First the root, then "AppId" (its repetition before its
// text), then "MainFile", then "UpdaterFile". After those come PermanentFiles, StandardFiles,
// ODBCDrivers and SystemActiveX, wherever they stand in the document. Each case holds two faults,
// and the earlier one in this order is reported.
TEST(ConfigReaderTest, ReportsTheFirstFaultMetInReadingOrder)
{
    // "a" and "A" collide, since keys ignore case. This is a fault met only at the lists, the last
    // step.
    const std::string kDuplicatePermanent = "<PermanentFiles><File>a</File><File>A</File></PermanentFiles>";
    const Rejection cases[] = {
        // The root before anything inside it.
        {"<Other/>" + Doc("<AppId>x</AppId>") + "<VelkUpdate/>", 2, L"VelkUpdate"},
        // A second "AppId" before the first one's text.
        {Doc("<AppId>no guid</AppId><AppId>{00021401-0000-0000-C000-000000000046}</AppId>"), 2, L"AppId"},
        // "AppId" before "MainFile", before "UpdaterFile", before the lists.
        {Doc("<MainFile/><MainFile/><AppId>x</AppId>"), 5, L"AppId"},
        {Doc("<MainFile/><MainFile/>"), 2, L"MainFile"},
        {Doc(kDuplicatePermanent), 3, L"UpdaterFile"},
        {Doc("<UpdaterFile>a/b</UpdaterFile>" + kDuplicatePermanent), 6, L""},
        // The lists in their fixed order, whatever the document's order.
        {Doc(kUpdater + "<StandardFiles><File>s</File><File>S</File></StandardFiles>" + kDuplicatePermanent),
         1, L"A"},
        {Doc(kUpdater + "<SystemActiveX><File>x</File><File>X</File></SystemActiveX>"
                        "<ODBCDrivers><File IsWin64=\"1\">d</File><File IsWin64=\"1\">D</File></ODBCDrivers>"),
         1, L"D"},
    };
    ExpectRejections(cases);
}

// ---------------------------------------------------------------------------
// records
// ---------------------------------------------------------------------------

TEST(ConfigReaderTest, MinimalDocumentGivesAnEmptyRecord)
{
    // Given only the updater's name, every other member keeps its empty default. is64BitOs is the
    // constructor's argument. A document without a declaration is read as UTF-8.
    const CVelkUpdateConfig config(Doc(kUpdater), false);
    EXPECT_EQ(config.MainFile, L"");
    EXPECT_EQ(config.UpdaterFile, L"SolmereVUZ");
    EXPECT_TRUE(config.PermanentFiles.empty());
    EXPECT_TRUE(config.StandardFiles.empty());
    EXPECT_TRUE(config.ODBCDrivers.empty());
    EXPECT_TRUE(config.SystemActiveX.empty());
    EXPECT_TRUE(config.AppId == GUID_NULL);
    EXPECT_EQ(config.Icon, 0);
    EXPECT_FALSE(config.is64BitOs);
    EXPECT_TRUE(config.isUtf8);
}

// A character reference to NUL reads as "?" in every text: it ends no name
// early ("Velk&#0;Upd" is not "Velk", "a&#0;b.txt" not "a").
TEST(ConfigReaderTest, ANulReferenceReadsAsAQuestionMark)
{
    // The cases cover the decimal, zero-padded and hexadecimal reference forms, in element text
    // and in an attribute.
    const CVelkUpdateConfig config(
        Doc("<MainFile>Main&#x0;.exe</MainFile><UpdaterFile>Velk&#0;Upd</UpdaterFile>"
            "<PermanentFiles><File>a&#00;b.txt</File></PermanentFiles>"
            "<StandardFiles><File Source=\"s&#0;.dll\">c&#0;d.dll</File></StandardFiles>"),
        false);
    EXPECT_EQ(config.MainFile, L"Main?.exe");
    EXPECT_EQ(config.UpdaterFile, L"Velk?Upd");
    ASSERT_EQ(config.PermanentFiles.size(), 1u);
    EXPECT_EQ(*config.PermanentFiles.begin(), L"a?b.txt");
    ASSERT_EQ(config.StandardFiles.size(), 1u);
    EXPECT_EQ(config.StandardFiles.begin()->first, L"c?d.dll");
    EXPECT_EQ(config.StandardFiles.begin()->second.Source, L"s?.dll");
}

TEST(ConfigReaderTest, ReadsEveryElementAndList)
{
    // The document also holds what the reader must pass over. There is a declaration and a
    // comment. A top-level "Other" holds a "VelkUpdate"; if it were taken as a root, the document
    // would have two roots and be rejected with code 2. There is an unknown element. A lower-case
    // "file" and a "File" nested in "Group" are not read, because items are direct children named
    // exactly "File". An ODBC entry with IsWin64 "false" is dropped on this 64-bit system.
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- update configuration -->\n"
        "<Other><VelkUpdate/></Other>\n"
        "<VelkUpdate version=\"2\">\n"
        "  <SystemActiveX>\n"
        "    <File ClsId=\"{8856F961-340A-11D0-A96B-00C04FD705A2}\" Source=\"ax/web.ocx\" Version=\"1.2\">web.ocx</File>\n"
        "  </SystemActiveX>\n"
        "  <AppId>{c4aa340d-f20f-4863-afef-f87ef2e6ba25}</AppId>\n"
        "  <MainFile Icon=\"3\"> Velk.exe </MainFile>\n"
        "  <Unknown>ignored</Unknown>\n"
        "  <UpdaterFile>VelkUpd</UpdaterFile>\n"
        "  <PermanentFiles>\n"
        "    <File>Data/</File><File>user.ini</File><file>lower.txt</file>\n"
        "    <Group><File>nested.txt</File></Group>\n"
        "  </PermanentFiles>\n"
        "  <StandardFiles>\n"
        "    <File Source=\"std/msvcr.dll\" Version=\"9.0\">Bin/msvcr.dll</File>\n"
        "    <File>plain.dll</File>\n"
        "  </StandardFiles>\n"
        "  <ODBCDrivers>\n"
        "    <File Name=\"Velk ODBC\" Source=\"odbc64.msi\" Version=\"2.1\" Arguments=\"/qn X=1\" IsWin64=\"true\">odbc</File>\n"
        "    <File Name=\"Velk ODBC\" Source=\"odbc32.msi\" IsWin64=\"false\">ODBC</File>\n"
        "  </ODBCDrivers>\n"
        "</VelkUpdate>\n";
    const CVelkUpdateConfig config(xml, true);

    EXPECT_EQ(config.MainFile, L" Velk.exe "); // texts are not trimmed
    EXPECT_EQ(config.Icon, 3);
    EXPECT_EQ(config.UpdaterFile, L"VelkUpd");
    EXPECT_EQ(GuidText(config.AppId), L"{C4AA340D-F20F-4863-AFEF-F87EF2E6BA25}");

    // "Data/" is stored as "Data\" and keeps its trailing separator, which IsPathOrAncestorInSet
    // reads as a folder.
    EXPECT_EQ(config.PermanentFiles, (std::set<CString, CStringNoCaseLess>{L"Data\\", L"user.ini"}));

    ASSERT_EQ(config.StandardFiles.size(), 2u);
    // at() goes through the case-insensitive comparator, so this upper-case lookup finds the
    // stored "Bin\msvcr.dll".
    const StandardFileInfo& msvcr = config.StandardFiles.at(L"BIN\\MSVCR.DLL");
    EXPECT_EQ(msvcr.Source, L"std/msvcr.dll"); // only keys have "/" replaced
    EXPECT_EQ(msvcr.Version, L"9.0");
    // An item with no attributes gets an empty Source and an empty Version.
    EXPECT_EQ(config.StandardFiles.at(L"plain.dll").Source, L"");
    EXPECT_EQ(config.StandardFiles.at(L"plain.dll").Version, L"");

    ASSERT_EQ(config.ODBCDrivers.size(), 1u);
    // Only the IsWin64="true" entry survives on a 64-bit system. Its key keeps its own letter case
    // ("odbc"), and its attributes are the ones read.
    const OdbcDriverRecord& driver = config.ODBCDrivers.begin()->second;
    EXPECT_EQ(config.ODBCDrivers.begin()->first, L"odbc");
    EXPECT_EQ(driver.Name, L"Velk ODBC");
    EXPECT_EQ(driver.Source, L"odbc64.msi");
    EXPECT_EQ(driver.Version, L"2.1");
    EXPECT_EQ(driver.Arguments, L"/qn X=1");
    EXPECT_TRUE(driver.IsWin64);

    ASSERT_EQ(config.SystemActiveX.size(), 1u);
    const SystemActiveXInfo& control = config.SystemActiveX.at(L"WEB.OCX");
    // ClsId is kept as the text given.
    EXPECT_EQ(control.ClsId, L"{8856F961-340A-11D0-A96B-00C04FD705A2}");
    EXPECT_EQ(control.Source, L"ax/web.ocx");
    EXPECT_EQ(control.Version, L"1.2");
}

TEST(ConfigReaderTest, AllZeroAppIdIsTheSameAsNone)
{
    const CVelkUpdateConfig config(Doc("<AppId>{00000000-0000-0000-0000-000000000000}</AppId>" + kUpdater), true);
    EXPECT_TRUE(config.AppId == GUID_NULL);
}

TEST(ConfigReaderTest, IconIsReadAsAnInteger)
{
    // Decimal, "0x" or "0X" hexadecimal and negative values are read, so "0X1f" gives 31. Text
    // that is not a number, an empty value, or a missing or differently cased attribute gives 0.
    struct Case {
        const char* mainFile;
        int icon;
    } cases[] = {
        {"<MainFile Icon=\"7\">a.exe</MainFile>", 7},
        {"<MainFile Icon=\"0x10\">a.exe</MainFile>", 16},
        {"<MainFile Icon=\"0X1f\">a.exe</MainFile>", 31},
        {"<MainFile Icon=\"-1\">a.exe</MainFile>", -1},
        {"<MainFile Icon=\"abc\">a.exe</MainFile>", 0},
        {"<MainFile Icon=\"\">a.exe</MainFile>", 0},
        {"<MainFile>a.exe</MainFile>", 0},
        {"<MainFile icon=\"5\">a.exe</MainFile>", 0}, // names count their case
        {"<MainFile Icon=\"4\"/>", 4},                // an empty file name is accepted
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mainFile);
        const CVelkUpdateConfig config(Doc(c.mainFile + kUpdater), true);
        EXPECT_EQ(config.Icon, c.icon);
    }
}

TEST(ConfigReaderTest, OdbcDriversOfTheOtherBitnessAreDropped)
{
    // IsWin64 counts as true for "true" in any letter case and for "1" and "2". It counts as false
    // for "0", "yes", empty text and a missing attribute. An entry is kept only when that value
    // matches the system: "2" is kept on a 64-bit system and dropped on a 32-bit one.
    struct Case {
        const char* isWin64; // null: no attribute
        bool enteredOn64;    // entered on a 64-bit system, else on a 32-bit one
    } cases[] = {
        {"true", true}, {"True", true}, {"TRUE", true},   {"1", true},  {"2", true},
        {"false", false}, {"0", false}, {"yes", false}, {"", false}, {nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.isWin64 != nullptr ? c.isWin64 : "(none)");
        const std::string attribute =
            c.isWin64 != nullptr ? std::string(" IsWin64=\"") + c.isWin64 + "\"" : std::string();
        const std::string xml = Doc(kUpdater + "<ODBCDrivers><File" + attribute + ">d</File></ODBCDrivers>");
        // The same document is read once for each system; exactly one of the two keeps the single
        // entry.
        EXPECT_EQ(CVelkUpdateConfig(xml, true).ODBCDrivers.size(), c.enteredOn64 ? 1u : 0u);
        EXPECT_EQ(CVelkUpdateConfig(xml, false).ODBCDrivers.size(), c.enteredOn64 ? 0u : 1u);
    }
}

TEST(ConfigReaderTest, BitnessIsTestedBeforeDuplicates)
{
    // "Drv" and "DRV" collide when case is ignored. The entry of the other bitness is dropped
    // before the duplicate test, so each system keeps its own entry and finds it under "drv".
    const std::string pair = Doc(kUpdater +
                                 "<ODBCDrivers>"
                                 "<File IsWin64=\"true\" Source=\"x64.msi\">Drv</File>"
                                 "<File IsWin64=\"false\" Source=\"x86.msi\">DRV</File>"
                                 "</ODBCDrivers>");
    EXPECT_EQ(CVelkUpdateConfig(pair, true).ODBCDrivers.at(L"drv").Source, L"x64.msi");
    EXPECT_EQ(CVelkUpdateConfig(pair, false).ODBCDrivers.at(L"drv").Source, L"x86.msi");

    // Two of the other bitness: no entry and no error.
    const std::string otherBitness =
        Doc(kUpdater + "<ODBCDrivers><File IsWin64=\"1\">Drv</File><File IsWin64=\"1\">drv</File></ODBCDrivers>");
    EXPECT_TRUE(CVelkUpdateConfig(otherBitness, false).ODBCDrivers.empty());
    const auto error = ReadError(otherBitness, true);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, 1u);
}

TEST(ConfigReaderTest, ListsAcceptWhatIsNoError)
{
    const std::string xml = Doc(kUpdater +
                                // Empty items are skipped without a duplicate test, in every list.
                                "<PermanentFiles><File/><File></File><File>Upd/x</File></PermanentFiles>"
                                "<StandardFiles><File/><File></File><File>Upd/x</File></StandardFiles>"
                                "<ODBCDrivers><File IsWin64=\"1\"/><File IsWin64=\"1\"></File></ODBCDrivers>"
                                "<SystemActiveX><File ClsId=\"a\"/><File ClsId=\"b\"></File></SystemActiveX>"
                                // A second list of a name is not read: its duplicates are no error.
                                "<PermanentFiles><File>a</File><File>A</File></PermanentFiles>");
    const CVelkUpdateConfig config(xml, true);
    // The same key in two lists is allowed; "Upd/x" is a valid key, unlike
    // the same text as "UpdaterFile".
    EXPECT_EQ(config.PermanentFiles, (std::set<CString, CStringNoCaseLess>{L"Upd\\x"}));
    ASSERT_EQ(config.StandardFiles.size(), 1u);
    EXPECT_EQ(config.StandardFiles.begin()->first, L"Upd\\x");
    EXPECT_TRUE(config.ODBCDrivers.empty());
    EXPECT_TRUE(config.SystemActiveX.empty());
}

TEST(ConfigReaderTest, KeysFollowTheDeclarationAndAttributesAreUtf8)
{
    // "é" as one Windows-1252 byte and as two UTF-8 bytes.
    const std::string latin1 =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" +
        Doc("<MainFile>Caf\xE9.exe</MainFile><UpdaterFile>Upd\xE9</UpdaterFile>"
            "<StandardFiles><File Source=\"caf\xC3\xA9.dll\" Version=\"\xE9\">caf\xE9.dll</File></StandardFiles>");
    // Element text, and so every key, is decoded by the ISO-8859-1 declaration, so byte E9 reads
    // as é. Attributes are always decoded as UTF-8: the two-byte Source is read right, while the
    // lone E9 in Version becomes U+FFFD. isUtf8 reports the declaration.
    const CVelkUpdateConfig config(latin1, true);
    EXPECT_FALSE(config.isUtf8);
    EXPECT_EQ(config.MainFile, L"Café.exe");
    EXPECT_EQ(config.UpdaterFile, L"Updé");
    ASSERT_EQ(config.StandardFiles.size(), 1u);
    EXPECT_EQ(config.StandardFiles.begin()->first, L"café.dll");
    EXPECT_EQ(config.StandardFiles.begin()->second.Source, L"café.dll");
    EXPECT_EQ(config.StandardFiles.begin()->second.Version, L"\uFFFD"); // not UTF-8: replaced

    const std::string utf8 =
        Doc(kUpdater + "<StandardFiles><File Source=\"caf\xC3\xA9\">caf\xC3\xA9.dll</File></StandardFiles>");
    // With no declaration the text is UTF-8, so the two-byte é reads right in the key and in the
    // attribute alike.
    const CVelkUpdateConfig utf8Config(utf8, true);
    EXPECT_TRUE(utf8Config.isUtf8);
    EXPECT_EQ(utf8Config.StandardFiles.begin()->first, L"café.dll");
    EXPECT_EQ(utf8Config.StandardFiles.begin()->second.Source, L"café");

    // Keys compare without regard to case beyond ASCII: É and é.
    const auto error = ReadError("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" +
                                 Doc(kUpdater + "<PermanentFiles><File>caf\xE9</File><File>CAF\xC9</File></PermanentFiles>"));
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, 1u);
    // The repeated key is reported as decoded from the second item.
    EXPECT_EQ(error->data, L"CAFÉ");
}

TEST(ConfigReaderTest, TextEndsAtItsFirstNulByte)
{
    // The 14-byte tail, a NUL then a second root, is never parsed. If it were, the second root
    // would give code 2, as in the rejections above.
    const CVelkUpdateConfig config(Doc(kUpdater) + std::string("\0<VelkUpdate/>", 14), true);
    EXPECT_EQ(config.UpdaterFile, L"SolmereVUZ");
}

// ---------------------------------------------------------------------------
// IsPathOrAncestorInSet
// ---------------------------------------------------------------------------

TEST(ConfigReaderTest, IsPathOrAncestorInSet)
{
    using PathSet = std::set<CString, CStringNoCaseLess>;
    // "Data\" has a trailing separator, which marks a folder; "Data" has none, which marks a
    // single path.
    const PathSet folder{L"Data\\"};
    const PathSet file{L"Data"};
    const PathSet nested{L"a\\b\\c.txt", L"Logs\\Old\\"};
    // Each case holds its set by reference, so the three sets above must outlive the cases array.
    struct Case {
        const PathSet& set;
        const wchar_t* path;
        bool expected;
    } cases[] = {
        // A member with a trailing separator covers everything beneath it.
        {folder, L"Data\\x.txt", true},
        {folder, L"Data\\Sub\\y.txt", true},
        {folder, L"DATA\\X.TXT", true},
        {folder, L"Data\\", true},
        {folder, L"Data/x.txt", false}, // the parent is "Data/", not "Data\"
        {folder, L"Data", false},
        {folder, L"Other\\Data\\x.txt", false},
        {folder, L"", false},
        // A member without one matches only that very path.
        {file, L"Data", true},
        {file, L"data", true},
        {file, L"Data\\x.txt", false},
        {file, L"Database", false},
        {nested, L"A\\B\\C.TXT", true},
        {nested, L"a\\b", false},
        {nested, L"a\\b\\c.txt\\", false}, // a folder of that name is not the file
        {nested, L"Logs\\Old\\2020\\a.log", true},
        {nested, L"Logs\\a.log", false},
        {nested, L"Logs\\Old", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(std::wstring(c.path)));
        // The test ignores case, and only "\" separates names. "Data/x.txt" therefore has no
        // ancestor "Data\", while "DATA\X.TXT" does.
        EXPECT_EQ(CVelkUpdateConfig::IsPathOrAncestorInSet(c.path, c.set), c.expected);
    }
}

} // namespace
