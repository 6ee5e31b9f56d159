// The machine registry: the .reg text, its views, and the Windows statuses
// and sizes of RegOpenKeyExW / RegQueryValueExW.
#include "platform/win32/RegistryDocument.h"
#include "platform/win32/win32.h"
#include "tests/common/ForkedChild.h"
#include "tests/common/Poison.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include <string>
#include <vector>

namespace {

using win32::registry::RegistryDocument;
using velk::test::ForkedChild;
using velk::test::kPoison;
using velk::test::ScopedEnv;

// This is the version-5 export header plus the blank line after it. WriteRegistry puts it in front
// of its text, and the parse cases build on it.
constexpr const char* kHeader = "Windows Registry Editor Version 5.00\r\n\r\n";

// Each test gets its own registry file in the temp folder. VELK_REGISTRY_FILE names that file, and
// the registry functions and LoadRegistry/SaveRegistry all work on it.
class RegistryTest : public velk::test::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // The path is set after the base SetUp, and the variable is reset before the base
        // TearDown. So it names a file in the folder only while that folder exists.
        m_registryFile = HostOf("machine.reg").string();
        m_env = std::make_unique<ScopedEnv>("VELK_REGISTRY_FILE", m_registryFile.c_str());
    }
    void TearDown() override
    {
        m_env.reset();
        TempFolderTest::TearDown();
    }

    // Replaces the registry file with `text` (after the header).
    void WriteRegistry(const std::string& text, bool header = true)
    {
        // With header false the text is written exactly as given.
        MakeFile(L"machine.reg", (header ? kHeader : "") + text);
    }

    // The text of a string value read as the Parts read it: 0 or the status.
    static LSTATUS ReadString(HKEY root, const wchar_t* key, REGSAM access, const wchar_t* name,
                              std::wstring& text, DWORD bytes = 520)
    {
        HKEY handle = nullptr;
        LSTATUS status = RegOpenKeyExW(root, key, 0, access, &handle);
        if (status != ERROR_SUCCESS)
            return status;
        // The buffer holds bytes/2 wide characters plus one spare, all poisoned. The default 520
        // bytes give 261 slots, of which 260 are offered through size.
        std::vector<wchar_t> buffer(bytes / 2 + 1, kPoison);
        DWORD type = 0;
        // size is in-out: the capacity in bytes goes in, and the byte count of the value comes
        // back.
        DWORD size = bytes;
        status = RegQueryValueExW(handle, name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size);
        // The key is closed on every path after a successful open, before the query status is
        // acted on.
        EXPECT_EQ(RegCloseKey(handle), ERROR_SUCCESS);
        if (status == ERROR_SUCCESS)
            text.assign(buffer.data(), size / 2);
        return status;
    }

    // The host path of this test's registry file; mkfifo and the symlink case replace it in place.
    std::string m_registryFile;
    // Resetting it restores the variable as it was before SetUp.
    std::unique_ptr<ScopedEnv> m_env;
};

// --- the .reg text ---------------------------------------------------------------

TEST(RegistryDocumentTest, ParsesStringsEscapesHexAndDwords)
{
    RegistryDocument document;
    // The parser accepts CRLF and LF line ends, ; comment lines, @ for the default value, and a
    // trailing backslash that continues a hex list on the next line.
    ASSERT_EQ(document.Parse(std::string(kHeader) +
                             "; a note\r\n"
                             "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velk]\r\n"
                             "@=\"default\"\r\n"
                             "\"Path\"=\"C:\\\\App \\\"quoted\\\"\"\r\n"
                             "\"Expand\"=hex(2):25,00,53,00,\\\r\n"
                             "  52,00,25,00,00,00\r\n"
                             "\"Count\"=dword:0000010a\r\n"
                             "\"Raw\"=hex:01,ff\r\n"
                             "\"Empty\"=hex(0):\r\n"
                             "[HKEY_CLASSES_ROOT\\CLSID\\{X}]\n"
                             "\"Unicode\"=\"caf\xC3\xA9\"\n"),
              ERROR_SUCCESS);

    // Lookup accepts the HKLM short root and ignores case. The key found keeps the spelling of its
    // section header.
    const auto* key = document.FindKey(L"hklm\\software\\VELK");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->path, L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Velk");
    // Value names match without regard to case ('path' finds Path). dword text is stored
    // little-endian, so 0000010a becomes 0a 01 00 00. hex(2) gives REG_EXPAND_SZ, hex gives
    // REG_BINARY, and an empty hex(0) gives REG_NONE with no bytes.
    struct Case {
        const wchar_t* name;
        DWORD type;
        std::vector<BYTE> data;
    } const cases[] = {
        {L"", REG_SZ, win32::registry::StringData(L"default")},
        {L"path", REG_SZ, win32::registry::StringData(L"C:\\App \"quoted\"")},
        {L"Expand", REG_EXPAND_SZ, {0x25, 0, 0x53, 0, 0x52, 0, 0x25, 0, 0, 0}},
        {L"Count", REG_DWORD, {0x0a, 0x01, 0, 0}},
        {L"Raw", REG_BINARY, {0x01, 0xff}},
        {L"Empty", REG_NONE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        const auto* value = key->FindValue(c.name);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->type, c.type);
        EXPECT_EQ(value->data, c.data);
    }
    // HKEY_CLASSES_ROOT is HKEY_LOCAL_MACHINE\SOFTWARE\Classes; parents exist.
    const auto* classKey = document.FindKey(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\{x}");
    ASSERT_NE(classKey, nullptr);
    // The two UTF-8 bytes C3 A9 in the section text become the single UTF-16 character é.
    EXPECT_EQ(classKey->FindValue(L"Unicode")->data, win32::registry::StringData(L"caf\u00E9"));
    // CLSID was never a section of its own but exists as the parent of {X}, found here even as
    // {x}. A sibling that no section names does not exist.
    EXPECT_NE(document.FindKey(L"HKCR\\CLSID"), nullptr);
    EXPECT_EQ(document.FindKey(L"HKCR\\CLSID\\{Y}"), nullptr);
}

TEST(RegistryDocumentTest, LaterSectionsChangeEarlierOnesAsAnImportWould)
{
    // Sections apply in order. [..\\a] reopens A regardless of case, V=2 overwrites v but keeps
    // the first spelling, and "gone"=- deletes that value. [-..\\B] removes B with its subkey, and
    // value lines under a removal header are ignored.
    RegistryDocument document;
    ASSERT_EQ(document.Parse(std::string(kHeader) +
                             "[HKEY_LOCAL_MACHINE\\A]\r\n\"v\"=\"1\"\r\n\"gone\"=\"x\"\r\n"
                             "[HKEY_LOCAL_MACHINE\\A\\Sub]\r\n\"s\"=\"1\"\r\n"
                             "[HKEY_LOCAL_MACHINE\\B\\Sub]\r\n"
                             "[HKEY_LOCAL_MACHINE\\a]\r\n\"V\"=\"2\"\r\n\"gone\"=-\r\n"
                             "[-HKEY_LOCAL_MACHINE\\B]\r\n\"ignored\"=\"x\"\r\n"),
              ERROR_SUCCESS);
    const auto* a = document.FindKey(L"HKLM\\A");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->values.size(), 1u);
    EXPECT_EQ(a->values[0].name, L"v");
    EXPECT_EQ(a->values[0].data, win32::registry::StringData(L"2"));
    // Reopening A in a later section leaves the subkey A\\Sub in place.
    EXPECT_NE(document.FindKey(L"HKLM\\A\\Sub"), nullptr);
    EXPECT_EQ(document.FindKey(L"HKLM\\B"), nullptr);
    EXPECT_EQ(document.FindKey(L"HKLM\\B\\Sub"), nullptr);
}

TEST(RegistryDocumentTest, TextsThatAreNoExportAreRefusedWithTheirLine)
{
    struct Case {
        std::string text;
        int line;
    } const cases[] = {
        {"REGEDIT4\r\n", 1},
        {"\r\nWindows Registry Editor Version 5.00\r\n\"v\"=\"before any key\"\r\n", 3},
        {std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\A\r\n", 3},
        {std::string(kHeader) + "[HKEY_NOWHERE\\A]\r\n", 3},
        {std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\A]\r\n\"v\"=\"open\r\n", 4},
        {std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\A]\r\n\"v\"=\"C:\\App\"\r\n", 4},
        {std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\A]\r\n\"v\"=dword:123456789\r\n", 4},
        {std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\A]\r\n\"v\"=hex(2):4x,00\r\n", 4},
        {std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\A]\r\n\"v\"=\"a\" b\r\n", 4},
        {std::string(kHeader) + "[HKEY_LOCAL_MACHINE\\A]\r\njunk\r\n", 4},
        {"Windows Registry Editor Version 5.00\r\n\xFF\xFE\r\n", 1}, // not UTF-8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RegistryDocument document;
        // Each refused text gives ERROR_BADDB and keeps no keys from the lines before the error.
        // For example, REGEDIT4 is refused as a header, a lone backslash in C:\App is refused, and
        // a nine-digit dword or 4x in a hex list is refused.
        EXPECT_EQ(document.Parse(c.text), ERROR_BADDB);
        EXPECT_EQ(document.ErrorLine(), c.line);
        EXPECT_EQ(document.FindKey(L"HKLM\\A"), nullptr);
    }
    RegistryDocument empty;
    // An empty text is accepted as a document with no keys.
    EXPECT_EQ(empty.Parse(""), ERROR_SUCCESS);
}

TEST(RegistryDocumentTest, WrittenTextReadsBackTheSame)
{
    RegistryDocument document;
    // The setters create the key together with its missing parents.
    document.SetString(L"HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Driver 11\\CurrentVersion", L"Version",
                       L"11.0.\"7\"\\x");
    // An HKCR path is stored under HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes, which is the path the
    // reread below uses to find it.
    document.SetExpandString(L"HKCR\\WOW6432Node\\CLSID\\{A}\\InprocServer32", L"", L"%SystemRoot%\\a.ocx");
    document.SetDword(L"HKLM\\SOFTWARE\\N", L"n", 0xDEADBEEF);
    document.SetValue(L"HKLM\\SOFTWARE\\N", L"odd", REG_SZ, {0x41, 0x00, 0x42});
    document.SetString(L"HKLM\\SOFTWARE\\N", L"astral", L"\U0001F600");
    std::string text = document.Serialize();
    EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\r\n", 0), 0u);
    // Quotes and backslashes inside strings are written with a backslash before them.
    EXPECT_NE(text.find("\"Version\"=\"11.0.\\\"7\\\"\\\\x\"\r\n"), std::string::npos);
    // Dwords are written as eight lowercase hex digits.
    EXPECT_NE(text.find("\"n\"=dword:deadbeef\r\n"), std::string::npos);
    // A REG_SZ with an odd byte count is written as hex(1) bytes rather than as quoted text.
    EXPECT_NE(text.find("\"odd\"=hex(1):41,00,42\r\n"), std::string::npos);

    RegistryDocument again;
    ASSERT_EQ(again.Parse(text), ERROR_SUCCESS);
    // Serializing the reparsed text gives identical text, so repeated load-save cycles do not
    // drift.
    EXPECT_EQ(again.Serialize(), text);
    const auto* server = again.FindKey(L"HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\WOW6432Node\\CLSID\\{A}\\InprocServer32");
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->FindValue(L"")->type, REG_EXPAND_SZ);
    // U+1F600 is the surrogate pair D83D DE00 (0xF600 split into 0x3D and 0x200 above the two
    // bases), stored low byte first and followed by a two-byte NUL.
    EXPECT_EQ(again.FindKey(L"HKLM\\SOFTWARE\\N")->FindValue(L"astral")->data,
              (std::vector<BYTE>{0x3D, 0xD8, 0x00, 0xDE, 0, 0}));
}

TEST(RegistryDocumentTest, UnicodeExportsOfRegeditAreRead)
{
    std::wstring text = L"Windows Registry Editor Version 5.00\r\n\r\n[HKEY_LOCAL_MACHINE\\U]\r\n\"v\"=\"\u00E9\"\r\n";
    std::string bytes = "\xFF\xFE";
    // Each character is written low byte first after the FF FE mark, the layout of a little-endian
    // UTF-16 file; é (0xE9) becomes E9 00.
    for (wchar_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    RegistryDocument document;
    ASSERT_EQ(document.Parse(bytes), ERROR_SUCCESS);
    EXPECT_EQ(document.FindKey(L"HKLM\\U")->FindValue(L"v")->data, win32::registry::StringData(L"\u00E9"));
}

// --- the registry functions -----------------------------------------------------

TEST_F(RegistryTest, ThirtyTwoBitViewReadsTheWow6432NodeKeys)
{
    WriteRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Microsoft ODBC\\CurrentVersion]\r\n"
                  "\"Version\"=\"64-bit\"\r\n"
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Microsoft ODBC\\CurrentVersion]\r\n"
                  "\"Version\"=\"32-bit\"\r\n"
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\CLSID\\{C}\\InprocServer32]\r\n"
                  "@=\"C:\\\\Windows\\\\System32\\\\x.ocx\"\r\n"
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\WOW6432Node\\CLSID\\{C}\\InprocServer32]\r\n"
                  "@=\"C:\\\\Windows\\\\SysWOW64\\\\x.ocx\"\r\n"
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\.txt]\r\n"
                  "@=\"txtfile\"\r\n");
    BOOL wow64 = FALSE;
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
    // Redirection to WOW6432Node follows IsWow64Process, so the expected strings are chosen for
    // this process.
    const bool redirected = wow64 != FALSE;
    const wchar_t* driver = L"SOFTWARE\\Microsoft\\Microsoft ODBC\\CurrentVersion";
    const wchar_t* server = L"CLSID\\{C}\\InprocServer32";
    // Without a view flag and with KEY_WOW64_32KEY, the process's own view applies.
    // KEY_WOW64_64KEY always reads the plain key. An explicit WOW6432Node path reads that node in
    // either view and matches without regard to case. A null or empty name reads the @ value.
    struct Case {
        HKEY root;
        const wchar_t* key;
        REGSAM access;
        const wchar_t* name;
        const wchar_t* expected;
    } const cases[] = {
        {HKEY_LOCAL_MACHINE, driver, KEY_READ, L"Version", redirected ? L"32-bit" : L"64-bit"},
        {HKEY_LOCAL_MACHINE, driver, KEY_READ | KEY_WOW64_32KEY, L"Version", redirected ? L"32-bit" : L"64-bit"},
        {HKEY_LOCAL_MACHINE, driver, KEY_READ | KEY_WOW64_64KEY, L"Version", L"64-bit"},
        {HKEY_LOCAL_MACHINE, L"software\\wow6432node\\microsoft\\microsoft odbc\\currentversion", KEY_READ,
         L"version", L"32-bit"},
        {HKEY_CLASSES_ROOT, server, KEY_READ | KEY_WOW64_32KEY, nullptr,
         redirected ? L"C:\\Windows\\SysWOW64\\x.ocx" : L"C:\\Windows\\System32\\x.ocx"},
        {HKEY_CLASSES_ROOT, server, KEY_READ | KEY_WOW64_64KEY, L"", L"C:\\Windows\\System32\\x.ocx"},
        // Classes outside CLSID are shared by both views.
        {HKEY_CLASSES_ROOT, L".txt", KEY_READ | KEY_WOW64_32KEY, nullptr, L"txtfile"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.key)) + " access " + std::to_string(c.access));
        std::wstring text;
        ASSERT_EQ(ReadString(c.root, c.key, c.access, c.name, text), ERROR_SUCCESS);
        EXPECT_EQ(text, std::wstring(c.expected) + L'\0'); // the stored NUL comes along
    }
}

TEST_F(RegistryTest, OpenFailsWithTheWindowsStatuses)
{
    // Present exists only under WOW6432Node, so the cases below expect the default view to find it
    // and the 64-bit view to miss it.
    WriteRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Present]\r\n");
    // Both view flags at once, or any nonzero options value, give ERROR_INVALID_PARAMETER. A null
    // subkey opens the root itself.
    struct Case {
        HKEY root;
        const wchar_t* key;
        DWORD options;
        REGSAM access;
        LSTATUS expected;
    } const cases[] = {
        {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Present", 0, KEY_READ, ERROR_SUCCESS},
        {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Absent", 0, KEY_READ, ERROR_FILE_NOT_FOUND},
        {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Present", 0, KEY_READ | KEY_WOW64_64KEY, ERROR_FILE_NOT_FOUND},
        {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Present", 0, KEY_READ | KEY_WOW64_32KEY | KEY_WOW64_64KEY,
         ERROR_INVALID_PARAMETER},
        {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Present", 4, KEY_READ, ERROR_INVALID_PARAMETER},
        {HKEY_CLASSES_ROOT, L"CLSID\\{Nothing}\\InprocServer32", 0, 0x20219, ERROR_FILE_NOT_FOUND},
        {HKEY_LOCAL_MACHINE, nullptr, 0, KEY_READ, ERROR_SUCCESS}, // a root always exists
        {reinterpret_cast<HKEY>(static_cast<LONG_PTR>(0x1234)), L"SOFTWARE", 0, KEY_READ, ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.key ? c.key : L"(null)")));
        // Seeded with an arbitrary value, so each failing open can be seen to reset the output to
        // null.
        HKEY key = reinterpret_cast<HKEY>(static_cast<LONG_PTR>(0x5555));
        EXPECT_EQ(RegOpenKeyExW(c.root, c.key, c.options, c.access, &key), c.expected);
        if (c.expected == ERROR_SUCCESS)
            EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
        else
            EXPECT_EQ(key, nullptr);
    }
    // Closing an unknown handle fails, while closing a predefined root succeeds.
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(static_cast<LONG_PTR>(0x1234))), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

TEST_F(RegistryTest, SubkeysOpenBelowAnOpenKeyInItsView)
{
    // The same subkey with different values in both views shows which view a relative open uses.
    WriteRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Velk\\Sub]\r\n\"v\"=\"32\"\r\n"
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velk\\Sub]\r\n\"v\"=\"64\"\r\n");
    BOOL wow64 = FALSE;
    ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE", 0, KEY_READ | KEY_WOW64_64KEY, &software),
              ERROR_SUCCESS);
    std::wstring text;
    // A relative open with no view flag follows the parent, which was opened in the 64-bit view,
    // so it reads 64.
    EXPECT_EQ(ReadString(software, L"Velk\\Sub", KEY_READ, L"v", text), ERROR_SUCCESS);
    EXPECT_EQ(text, std::wstring(L"64") + L'\0');
    // KEY_WOW64_32KEY on the relative open takes precedence over the parent's view. A WOW64
    // process then reads the WOW6432Node copy.
    EXPECT_EQ(ReadString(software, L"Velk\\Sub", KEY_READ | KEY_WOW64_32KEY, L"v", text), ERROR_SUCCESS);
    EXPECT_EQ(text, std::wstring(wow64 ? L"32" : L"64") + L'\0');
    EXPECT_EQ(RegCloseKey(software), ERROR_SUCCESS);
}

TEST_F(RegistryTest, QuerySizesCountTwoBytesPerCharacterWithTheStoredNul)
{
    WriteRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\V]\r\n"
                  "\"Nineteen\"=\"1234567890123456789\"\r\n"
                  "\"Twenty\"=\"12345678901234567890\"\r\n"
                  "\"Expand\"=hex(2):25,00,53,00,25,00,00,00\r\n"
                  "\"Odd\"=hex(1):41,00,42\r\n"
                  "\"Empty\"=hex(1):\r\n"
                  "\"Number\"=dword:00000102\r\n");
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\V", 0, KEY_READ, &key), ERROR_SUCCESS);
    struct Case {
        const wchar_t* name;
        DWORD capacity;
        LSTATUS status;
        DWORD type;
        DWORD size;
        std::wstring text;
    } const cases[] = {
        // 40 bytes hold 19 characters and the NUL; 20 need 42.
        {L"Nineteen", 40, ERROR_SUCCESS, REG_SZ, 40, std::wstring(L"1234567890123456789") + L'\0'},
        {L"Twenty", 40, ERROR_MORE_DATA, REG_SZ, 42, L""},
        {L"Twenty", 42, ERROR_SUCCESS, REG_SZ, 42, std::wstring(L"12345678901234567890") + L'\0'},
        // Unexpanded, as stored.
        {L"Expand", 520, ERROR_SUCCESS, REG_EXPAND_SZ, 8, std::wstring(L"%S%") + L'\0'},
        // An odd count: the last byte is one more character.
        {L"Odd", 520, ERROR_SUCCESS, REG_SZ, 3, L"AB"},
        {L"Empty", 520, ERROR_SUCCESS, REG_SZ, 0, L""},
        {L"Missing", 520, ERROR_FILE_NOT_FOUND, 0xFFFF, 520, L""},
    };
    // A buffer that is too small gives ERROR_MORE_DATA with the needed size and an untouched
    // buffer. A missing value leaves type and size as they were passed in.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)) + " in " + std::to_string(c.capacity));
        std::vector<wchar_t> buffer(c.capacity / 2, kPoison);
        // 0xFFFF is what the missing-value case expects back, which shows that type was left
        // alone.
        DWORD type = 0xFFFF;
        DWORD size = c.capacity;
        EXPECT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, reinterpret_cast<LPBYTE>(buffer.data()), &size),
                  c.status);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(size, c.size);
        if (c.status == ERROR_SUCCESS)
            EXPECT_EQ(std::wstring(buffer.data(), (size + 1) / 2), c.text);
        else
            EXPECT_EQ(buffer[0], kPoison); // untouched
    }

    DWORD number = 0;
    DWORD size = sizeof number;
    DWORD type = 0;
    // NUMBER finds Number regardless of case, and the four stored bytes land in a DWORD as 0x102.
    EXPECT_EQ(RegQueryValueExW(key, L"NUMBER", nullptr, &type, reinterpret_cast<LPBYTE>(&number), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(number, 0x102u);
    // A size query alone.
    size = 0;
    // With null type and data pointers the call only reports the needed size, 42 bytes for Twenty.
    EXPECT_EQ(RegQueryValueExW(key, L"Twenty", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 42u);
    DWORD reserved = 0;
    // A non-null reserved pointer is refused even though it points at 0.
    EXPECT_EQ(RegQueryValueExW(key, L"Twenty", &reserved, nullptr, nullptr, &size), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // After the close the handle is invalid, both for queries and for a second close.
    EXPECT_EQ(RegQueryValueExW(key, L"Twenty", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, EachOpenReadsTheFileAgain)
{
    // Nothing there yet: every key is missing.
    HKEY key = nullptr;
    // A missing file reads as an empty registry. The status is ERROR_FILE_NOT_FOUND, not a
    // file-access error.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Driver", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);

    WriteRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Driver]\r\n\"Version\"=\"10.0\"\r\n");
    std::wstring text;
    ASSERT_EQ(ReadString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Driver", KEY_READ, L"Version", text), ERROR_SUCCESS);
    EXPECT_EQ(text, std::wstring(L"10.0") + L'\0');

    // An open handle keeps what its key held; the next open sees the change,
    // here made by another program's writer.
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Driver", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegistryDocument document;
    // LoadRegistry and SaveRegistry work on the same file that the Reg functions open, so this
    // save is what the next ReadString sees.
    ASSERT_EQ(win32::registry::LoadRegistry(document), ERROR_SUCCESS);
    document.SetString(L"HKLM\\SOFTWARE\\WOW6432Node\\Driver", L"Version", L"11.0");
    ASSERT_EQ(win32::registry::SaveRegistry(document), ERROR_SUCCESS);
    ASSERT_EQ(ReadString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Driver", KEY_READ, L"Version", text), ERROR_SUCCESS);
    EXPECT_EQ(text, std::wstring(L"11.0") + L'\0');
    wchar_t old[8] = {};
    // size counts bytes: 8 characters times 2 gives 16.
    DWORD size = sizeof old / sizeof old[0] * 2;
    ASSERT_EQ(RegQueryValueExW(key, L"Version", nullptr, nullptr, reinterpret_cast<LPBYTE>(old), &size),
              ERROR_SUCCESS);
    // This handle was opened before the save, so it still reports 10.0 while a fresh open reads
    // 11.0.
    EXPECT_STREQ(old, L"10.0");
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(RegistryTest, SectionsThatAnotherProgramAppendsAreSeenAtTheNextOpen)
{
    // A stand-in of msiexec adds its key as an import would, then ends.
    WriteRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Driver]\r\n\"Version\"=\"10.0\"\r\n");
    MakeFile(L"msiexec.exe", "#!/bin/sh\n"
                             "printf '[HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\WOW6432Node\\\\Driver]\\n"
                             "\"Version\"=\"%s\"\\n' \"$2\" >> \"$VELK_REGISTRY_FILE\"\n");
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = L"open";
    // The name has no .exe suffix and lpDirectory is the temp folder. The test expects the start
    // to find msiexec.exe there.
    info.lpFile = L"msiexec";
    info.lpParameters = L"/i 11.0";
    info.lpDirectory = Folder().c_str();
    ASSERT_TRUE(ShellExecuteExW(&info)) << GetLastError();
    // The script must finish before the read, or its section might not be in the file yet.
    ASSERT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    CloseHandle(info.hProcess);

    std::wstring text;
    ASSERT_EQ(ReadString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Driver", KEY_READ, L"Version", text, 40), ERROR_SUCCESS);
    EXPECT_EQ(text, std::wstring(L"11.0") + L'\0');
}

TEST_F(RegistryTest, BrokenRegistryFileGivesBadDatabase)
{
    WriteRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Good]\r\nthis is no value line\r\n");
    HKEY key = reinterpret_cast<HKEY>(static_cast<LONG_PTR>(0x5555));
    // The header line is valid but the next line is no value line, so the whole file fails to
    // parse and even the good key cannot be opened.
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Good", 0, KEY_READ, &key), ERROR_BADDB);
    // The seeded output is reset to null on this failure too.
    EXPECT_EQ(key, nullptr);
    // The status has a text to log.
    wchar_t message[256] = {};
    EXPECT_GT(FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_BADDB, 0, message, 256, nullptr), 0u);
}

TEST_F(RegistryTest, RegistryFileThatIsNoFileIsRefusedWithoutWaiting)
{
    // A FIFO nobody writes to, and a device that reads without end.
    ASSERT_EQ(mkfifo(m_registryFile.c_str(), 0644), 0);
    // Each open runs in a forked child whose result is awaited for at most ten seconds. Both the
    // FIFO and /dev/zero must give ERROR_CANT_ACCESS_FILE within that time.
    ForkedChild pipe([] {
        HKEY key = nullptr;
        return static_cast<DWORD>(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Any", 0, KEY_READ, &key));
    });
    EXPECT_EQ(pipe.ResultWithin(std::chrono::seconds(10)), ERROR_CANT_ACCESS_FILE);
    std::filesystem::remove(m_registryFile);
    // /dev/zero is reached through a symlink that carries the registry file's name.
    std::filesystem::create_symlink("/dev/zero", m_registryFile);
    ForkedChild zero([] {
        HKEY key = nullptr;
        return static_cast<DWORD>(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Any", 0, KEY_READ, &key));
    });
    EXPECT_EQ(zero.ResultWithin(std::chrono::seconds(10)), ERROR_CANT_ACCESS_FILE);
}

TEST_F(RegistryTest, WriterCreatesTheRegistryFolder)
{
    // None of the folders on this path exist yet, so SaveRegistry has to create them.
    std::string nested = HostOf("var/lib/velk/registry.reg").string();
    // This variable overrides the fixture's until the end of the test.
    ScopedEnv env("VELK_REGISTRY_FILE", nested.c_str());
    RegistryDocument document;
    document.SetString(L"HKLM\\SOFTWARE\\WOW6432Node\\New", L"", L"made");
    ASSERT_EQ(win32::registry::SaveRegistry(document), ERROR_SUCCESS);
    std::wstring text;
    // A null name reads the @ value saved through the empty name. The 32-bit path is found with no
    // view flag, as in the tests above.
    ASSERT_EQ(ReadString(HKEY_LOCAL_MACHINE, L"SOFTWARE\\New", KEY_READ, nullptr, text), ERROR_SUCCESS);
    EXPECT_EQ(text, std::wstring(L"made") + L'\0');
}

} // namespace
