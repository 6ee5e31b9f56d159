// The shell link object: creation through COM, ".lnk" files read and written
// in the Shell Link binary format, checked against an independent parser
// (lnkinfo, package liblnk-utils).
#include "platform/win32/win32.h"
#include "tests/common/ForkedChild.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/SpecialEntries.h"
#include "tests/common/TempFolder.h"
#include "tests/common/TreeListing.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using velk::test::ScopedEnv;
using Bytes = std::vector<unsigned char>;

// The result Load gives when a field doesn't fit its structure, as opposed to STG_E_INVALIDHEADER
// for a bad header.
constexpr HRESULT kInvalidData = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
// IDispatch, which the shell link object does not have.
constexpr IID kOtherInterface = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// ---------------------------------------------------------------------------
// A link laid out as Windows writes it, built byte by byte
// ---------------------------------------------------------------------------
void Put16(Bytes& out, unsigned value)
{
    // Little-endian, low byte first; only the low 16 bits of value are kept.
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

void Put32(Bytes& out, unsigned value)
{
    // Low half first, so 0x12345678 is written as 78 56 34 12.
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

void PutAnsi(Bytes& out, const std::string& text)
{
    // The bytes of text as they are, then one NUL; there is no code-page conversion.
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

void PutUtf16(Bytes& out, const std::wstring& text, bool terminated = true)
{
    // Each wchar_t becomes one 16-bit unit; StringData passes terminated=false because it is
    // counted, not terminated.
    for (wchar_t c : text)
        Put16(out, static_cast<unsigned>(c));
    if (terminated)
        Put16(out, 0);
}

void Patch32(Bytes& out, std::size_t at, unsigned value)
{
    // Overwrites four bytes at at, little-endian, for the sizes and offsets known only after later
    // fields are appended; the bytes must already exist.
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// A file entry item: short name, then a version 9 extension block holding
// the long name.
Bytes FileEntryItem(bool folder, const std::string& shortName, const std::wstring& longName)
{
    Bytes item;
    Put16(item, 0);                       // size, patched below
    item.push_back(folder ? 0x31 : 0x32);
    item.push_back(0);
    Put32(item, folder ? 0 : 48640);      // file size
    Put32(item, 0x5A3C4B21);              // modified, FAT date and time
    Put16(item, folder ? 0x10 : 0x20);    // attributes
    PutAnsi(item, shortName);
    // Pads the short name to an even length, so the extension block starts at an even offset.
    if (item.size() % 2)
        item.push_back(0);
    // The block's start is needed twice: for its own size field and for the offset word that ends
    // the item.
    const std::size_t extension = item.size();
    Put16(item, 0);                       // extension size, patched below
    Put16(item, 9);                       // version
    Put32(item, 0xBEEF0004);
    Put32(item, 0x5A3C4B21);              // created
    Put32(item, 0x5A3C4B21);              // accessed
    Put16(item, 0x2E);                    // identifier
    Put16(item, 0);
    Put32(item, 0x0001F0A2);              // NTFS file reference
    Put32(item, 0x00020000);
    Put32(item, 0);                       // unknown
    Put32(item, 0);
    Put16(item, 0);                       // long string size: no localized name
    Put32(item, 0);                       // version 9
    Put32(item, 0);                       // version 8
    PutUtf16(item, longName);
    // The item's last word is the offset of the extension block from the item's start.
    Put16(item, static_cast<unsigned>(extension));
    // Patched after the long name is in: the extension size runs from its start to the item's end,
    // including that final offset word.
    item[extension] = static_cast<unsigned char>(item.size() - extension);
    item[extension + 1] = static_cast<unsigned char>((item.size() - extension) >> 8);
    // The item size comes last, once every field is in.
    item[0] = static_cast<unsigned char>(item.size());
    item[1] = static_cast<unsigned char>(item.size() >> 8);
    return item;
}

// My Computer, drive C:, "Program Files", "Velk Ωmega", "Velk.exe".
Bytes ItemIdList()
{
    Bytes list;
    const Bytes root = {0x14, 0x00, 0x1F, 0x50, 0xE0, 0x4F, 0xD0, 0x20, 0xEA, 0x3A,
                        0x69, 0x10, 0xA2, 0xD8, 0x08, 0x00, 0x2B, 0x30, 0x30, 0x9D};
    list.insert(list.end(), root.begin(), root.end());
    // resize pads the drive item with zeros up to the 0x19 bytes its size word claims.
    Bytes volume = {0x19, 0x00, 0x2F, 'C', ':', '\\'};
    volume.resize(0x19, 0);
    list.insert(list.end(), volume.begin(), volume.end());
    for (const Bytes& item : {FileEntryItem(true, "PROGRA~1", L"Program Files"),
                              FileEntryItem(true, "VELKME~1", L"Velk \u03A9mega"),
                              FileEntryItem(false, "Velk.exe", L"Velk.exe")})
        list.insert(list.end(), item.begin(), item.end());
    // A zero size word ends the list.
    Put16(list, 0);
    return list;
}

// The full target that the item list and LinkInfo describe; its non-Latin character makes the ANSI
// and Unicode forms of the path differ.
const std::wstring kFixtureTarget = L"C:\\Program Files\\Velk \u03A9mega\\Velk.exe";

// LinkInfo: VolumeID with a label, the local base path in ANSI ("?" for
// what 1252 lacks) and, with the optional fields, in Unicode; empty
// suffixes.
Bytes LinkInfo(bool unicode = true)
{
    // 0x24 with the two Unicode offset fields and 0x1C without; since info holds only the header
    // at first, this size is also where the VolumeID begins.
    const unsigned headerSize = unicode ? 0x24 : 0x1C;
    Bytes info(headerSize, 0);
    Patch32(info, 4, headerSize);
    Patch32(info, 8, 1);                  // VolumeIDAndLocalBasePath
    // The VolumeID offset is the current size, i.e. just past the header.
    Patch32(info, 12, static_cast<unsigned>(info.size()));
    Put32(info, 0x18);                    // VolumeID: size, fixed disk, serial, label
    Put32(info, 3);
    Put32(info, 0x1234ABCD);
    Put32(info, 0x10);
    PutAnsi(info, "Windows");
    // The local base path offset, patched once the VolumeID has been appended.
    Patch32(info, 16, static_cast<unsigned>(info.size()));
    PutAnsi(info, "C:\\Program Files\\Velk ?mega\\Velk.exe");
    // The offset of the common path suffix, which is empty here.
    Patch32(info, 24, static_cast<unsigned>(info.size()));
    PutAnsi(info, "");
    if (unicode) {
        Patch32(info, 28, static_cast<unsigned>(info.size()));
        PutUtf16(info, kFixtureTarget);
        Patch32(info, 32, static_cast<unsigned>(info.size()));
        PutUtf16(info, L"");
    }
    // The total size goes in at offset 0 last, once every part is appended.
    Patch32(info, 0, static_cast<unsigned>(info.size()));
    return info;
}

// EnvironmentVariableDataBlock: 260 ANSI bytes, 260 UTF-16 units.
Bytes EnvironmentBlock(const std::wstring& text)
{
    Bytes block;
    // 0x314 is the whole block: 8 header bytes + 260 + 520 = 788 = 0x314.
    Put32(block, 0x314);
    Put32(block, 0xA0000001);
    Bytes ansi(260, 0);
    // The ANSI copy keeps only the low byte of each character.
    for (std::size_t i = 0; i < text.size(); ++i)
        ansi[i] = static_cast<unsigned char>(text[i]);
    block.insert(block.end(), ansi.begin(), ansi.end());
    Bytes unicode;
    PutUtf16(unicode, text);
    // 260 UTF-16 units are 520 bytes, zero-filled after the terminator.
    unicode.resize(520, 0);
    block.insert(block.end(), unicode.begin(), unicode.end());
    return block;
}

// TrackerDataBlock: machine "velk-pc" and two pairs of object ids.
Bytes TrackerBlock()
{
    Bytes block;
    // 0x60 = 96 bytes: 8 of size and signature, 4 of length, 4 of version, 16 of machine name and
    // 64 of ids; the 0x58 that follows is 96 - 8.
    Put32(block, 0x60);
    Put32(block, 0xA0000003);
    Put32(block, 0x58);
    Put32(block, 0);
    Bytes machine(16, 0);
    const std::string kName = "velk-pc";
    std::copy(kName.begin(), kName.end(), machine.begin());
    block.insert(block.end(), machine.begin(), machine.end());
    // Fills the two pairs of 16-byte ids with distinct byte values.
    for (int i = 0; i < 64; ++i)
        block.push_back(static_cast<unsigned char>(0x40 + i));
    return block;
}

const std::wstring kRelativePath = L"..\\..\\Program Files\\Velk \u03A9mega\\Velk.exe";
const std::wstring kWorkingDir = L"C:\\Program Files\\Velk \u03A9mega";

// The defaults give the fullest file; the tests' brace initialisers set the fields in declaration
// order.
struct Layout {
    bool idList = true;
    bool linkInfo = true;
    std::wstring environmentTarget;   // empty: none
    bool unicodeLinkInfo = true;
};

Bytes WindowsLayoutLink(const Layout& layout)
{
    Bytes link;
    // Header size; the resize below pads the header out to these 0x4C bytes.
    Put32(link, 0x4C);
    const Bytes classId = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                           0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
    link.insert(link.end(), classId.begin(), classId.end());
    unsigned flags = 0x08 | 0x10 | 0x80 | 0x80000;   // relative path, working dir, Unicode
    if (layout.idList)
        flags |= 0x01;
    if (layout.linkInfo)
        flags |= 0x02;
    if (!layout.environmentTarget.empty())
        flags |= 0x200;                               // HasExpString
    Put32(link, flags);
    Put32(link, 0x20);                                // archive
    // Creation, access and write times, all with the same value.
    for (int time = 0; time < 3; ++time) {
        Put32(link, 0xD53E8000);
        Put32(link, 0x01D9A1B2);
    }
    // The target's size, matched by the file entry item for the program and read back through
    // WIN32_FIND_DATAW.
    Put32(link, 48640);
    Put32(link, 0);                                   // icon index
    Put32(link, 1);                                   // SW_SHOWNORMAL
    Put16(link, 0);
    // Zero-fills the remaining reserved header fields up to 0x4C.
    link.resize(0x4C, 0);
    if (layout.idList) {
        const Bytes list = ItemIdList();
        // The list is preceded by its byte size, which includes its terminating zero word.
        Put16(link, static_cast<unsigned>(list.size()));
        link.insert(link.end(), list.begin(), list.end());
    }
    if (layout.linkInfo) {
        const Bytes info = LinkInfo(layout.unicodeLinkInfo);
        link.insert(link.end(), info.begin(), info.end());
    }
    // Each StringData is a count of UTF-16 units and then the text without a NUL: the relative
    // path first, then the working directory.
    for (const std::wstring& text : {kRelativePath, kWorkingDir}) {
        Put16(link, static_cast<unsigned>(text.size()));
        PutUtf16(link, text, false);
    }
    if (!layout.environmentTarget.empty()) {
        const Bytes block = EnvironmentBlock(layout.environmentTarget);
        link.insert(link.end(), block.begin(), block.end());
    }
    const Bytes tracker = TrackerBlock();
    link.insert(link.end(), tracker.begin(), tracker.end());
    // A zero size ends the extra data.
    Put32(link, 0);                                   // terminal block
    return link;
}

// ---------------------------------------------------------------------------
// The fixture
// ---------------------------------------------------------------------------

// One shell link object through both its interfaces.
struct LinkObject {
    IShellLinkW* link = nullptr;
    IPersistFile* file = nullptr;

    // Each step's failure is reported, and the pointer for that step is left null.
    LinkObject()
    {
        void* created = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_ALL, IID_IShellLinkW, &created),
                  S_OK);
        link = static_cast<IShellLinkW*>(created);
        void* persist = nullptr;
        if (link) {
            EXPECT_EQ(link->QueryInterface(IID_IPersistFile, &persist), S_OK);
        }
        file = static_cast<IPersistFile*>(persist);
    }
    ~LinkObject()
    {
        // Released in the reverse order of acquisition: file first, then link.
        if (file)
            file->Release();
        if (link)
            link->Release();
    }
    LinkObject(const LinkObject&) = delete;
    LinkObject& operator=(const LinkObject&) = delete;

    // GetPath's text and result.
    std::pair<HRESULT, std::wstring> Path(DWORD flags = SLGP_RAWPATH) const
    {
        // Filled with 0xFFFF, so the find below stops at the NUL GetPath wrote rather than at
        // leftover zeros; with no NUL at all, the whole buffer comes back.
        std::wstring buffer(MAX_PATH, L'\xFFFF');
        HRESULT result = link->GetPath(buffer.data(), MAX_PATH, nullptr, flags);
        return {result, buffer.substr(0, buffer.find(L'\0'))};
    }
};

class ShellLinkTest : public velk::test::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // Each test's thread joins the multithreaded apartment, and TearDown leaves it again.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    }
    void TearDown() override
    {
        CoUninitialize();
        TempFolderTest::TearDown();
    }

    void WriteBytes(std::wstring_view name, const Bytes& bytes)
    {
        MakeFile(name, std::string(bytes.begin(), bytes.end()));
    }

    // What lnkinfo prints for a file of the folder.
    std::string LnkInfo(std::string_view name)
    {
        const std::string out = HostOf("lnkinfo.txt").string();
        // Single quotes keep paths with spaces in one argument, and 2>&1 puts lnkinfo's errors
        // into the captured text too.
        const std::string command = "lnkinfo '" + HostOf(name).string() + "' > '" + out + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << "lnkinfo failed (liblnk-utils installed?)";
        std::ifstream stream(out);
        return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
    }

    // The value of a "Name  : value" line of lnkinfo's output, or "<none>".
    static std::string LnkInfoField(const std::string& output, const std::string& name)
    {
        // Names are matched with a tab on each side, so a name can't match inside a longer one;
        // the value starts after the next ": " and runs to the end of that line.
        std::size_t at = output.find("\t" + name + "\t");
        if (at == std::string::npos)
            return "<none>";
        std::size_t colon = output.find(": ", at);
        std::size_t end = output.find('\n', colon);
        return output.substr(colon + 2, end - colon - 2);
    }
};

// ---------------------------------------------------------------------------
// Creation and interfaces
// ---------------------------------------------------------------------------
TEST_F(ShellLinkTest, CreatesOnlyTheShellLinkClassOnAnInitialisedThread)
{
    // Non-null garbage to begin with, so the later checks show the out pointer really was written.
    void* object = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_ALL, IID_IUnknown, &object), S_OK);
    ASSERT_NE(object, nullptr);
    auto* unknown = static_cast<IUnknown*>(object);

    // One object behind every interface, counted.
    void* link = nullptr;
    void* file = nullptr;
    EXPECT_EQ(unknown->QueryInterface(IID_IShellLinkW, &link), S_OK);
    EXPECT_EQ(unknown->QueryInterface(IID_IPersistFile, &file), S_OK);
    void* again = nullptr;
    EXPECT_EQ(static_cast<IPersistFile*>(file)->QueryInterface(IID_IUnknown, &again), S_OK);
    EXPECT_EQ(again, object);
    void* none = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(unknown->QueryInterface(kOtherInterface, &none), E_NOINTERFACE);
    // On E_NOINTERFACE the out pointer is reset to null.
    EXPECT_EQ(none, nullptr);
    // Four references are held (object, link, file, again), so AddRef gives 5 and the Release
    // after it gives 4.
    EXPECT_EQ(unknown->AddRef(), 5u);
    EXPECT_EQ(unknown->Release(), 4u);
    static_cast<IUnknown*>(again)->Release();
    static_cast<IPersistFile*>(file)->Release();
    static_cast<IShellLinkW*>(link)->Release();
    // After the three other releases, this last one reaches 0.
    EXPECT_EQ(unknown->Release(), 0u);

    object = reinterpret_cast<void*>(0x1);
    // An interface id in place of a class id names no registered class.
    EXPECT_EQ(CoCreateInstance(IID_IShellLinkW, nullptr, CLSCTX_ALL, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
    object = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_ALL, kOtherInterface, &object),
              E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);

    // Not on a thread without COM.
    HRESULT elsewhere = S_OK;
    void* other = reinterpret_cast<void*>(0x1);
    // A new thread that never called CoInitializeEx, unlike the test thread in SetUp.
    std::thread([&] {
        elsewhere = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_ALL, IID_IShellLinkW, &other);
    }).join();
    EXPECT_EQ(elsewhere, CO_E_NOTINITIALIZED);
    EXPECT_EQ(other, nullptr);
}

// ---------------------------------------------------------------------------
// Writing and reading back
// ---------------------------------------------------------------------------
TEST_F(ShellLinkTest, RoundTripKeepsWhatWasSet)
{
    {
        // The inner scope destroys made, releasing the object, before the file is read back.
        LinkObject made;
        // Forward slashes, doubled separators and "." are normalised when the path is set.
        ASSERT_EQ(made.link->SetPath(L"C:/Program Files//Velk/./Velk.exe"), S_OK);
        // A null icon file with index 3 comes back as an empty path and 3.
        ASSERT_EQ(made.link->SetIconLocation(nullptr, 3), S_OK);
        ASSERT_EQ(made.link->SetDescription(L"Velk Solm\u00E8re \u03A9"), S_OK);
        ASSERT_EQ(made.link->SetArguments(L"/silent \"a b\""), S_OK);
        ASSERT_EQ(made.link->SetWorkingDirectory(L"C:\\Program Files\\Velk"), S_OK);
        ASSERT_EQ(made.file->Save(PathOf(L"Velk.lnk").c_str(), TRUE), S_OK);
    }
    LinkObject read;
    // Found whatever the letter case of the name.
    ASSERT_EQ(read.file->Load(PathOf(L"velk.LNK").c_str(), STGM_READ), S_OK);
    const std::pair<HRESULT, std::wstring> expected{S_OK, L"C:\\Program Files\\Velk\\Velk.exe"};
    EXPECT_EQ(read.Path(SLGP_RAWPATH), expected);
    // Flag 0 gives the same path as the raw form, since the path holds no variables.
    EXPECT_EQ(read.Path(0), expected);

    wchar_t text[MAX_PATH];
    int icon = -1;
    EXPECT_EQ(read.link->GetIconLocation(text, MAX_PATH, &icon), S_OK);
    EXPECT_EQ(std::wstring(text), L"");
    EXPECT_EQ(icon, 3);
    EXPECT_EQ(read.link->GetDescription(text, MAX_PATH), S_OK);
    EXPECT_EQ(std::wstring(text), L"Velk Solm\u00E8re \u03A9");
    EXPECT_EQ(read.link->GetArguments(text, MAX_PATH), S_OK);
    EXPECT_EQ(std::wstring(text), L"/silent \"a b\"");
    EXPECT_EQ(read.link->GetWorkingDirectory(text, MAX_PATH), S_OK);
    EXPECT_EQ(std::wstring(text), L"C:\\Program Files\\Velk");

    // A short buffer: cut and terminated.
    std::wstring small(8, L'\xFFFF');
    // Still S_OK although cut: a buffer of 8 holds 7 characters and the NUL.
    EXPECT_EQ(read.link->GetPath(small.data(), 8, nullptr, SLGP_RAWPATH), S_OK);
    EXPECT_EQ(small, std::wstring(L"C:\\Prog") + L'\0');
    // A buffer size of 0 is rejected.
    EXPECT_EQ(read.link->GetPath(small.data(), 0, nullptr, SLGP_RAWPATH), E_INVALIDARG);
}

TEST_F(ShellLinkTest, SetPathRecordsTheFullWindowsForm)
{
    const struct {
        std::wstring given;
        std::wstring stored;
    } cases[] = {
        {L"C:\\Velk\\Velk.exe", L"C:\\Velk\\Velk.exe"},
        {L"c:/Velk//sub/../Velk.exe", L"C:\\Velk\\Velk.exe"},
        {L"/opt/velk/Velk.exe", L"C:\\opt\\velk\\Velk.exe"},
        {L"bin\\Velk.exe", Folder() + L"\\bin\\Velk.exe"},
    };
    // The drive letter is upper-cased, "/" becomes "\" and ".." is resolved; a rooted Unix path
    // gets C:, and a relative one is made absolute against Folder(). The same form survives Save
    // and Load.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.given));
        LinkObject link;
        ASSERT_EQ(link.link->SetPath(c.given.c_str()), S_OK);
        EXPECT_EQ(link.Path(), std::make_pair(S_OK, c.stored));
        ASSERT_EQ(link.file->Save(PathOf(L"a.lnk").c_str(), TRUE), S_OK);
        LinkObject read;
        ASSERT_EQ(read.file->Load(PathOf(L"a.lnk").c_str(), STGM_READ), S_OK);
        EXPECT_EQ(read.Path(), std::make_pair(S_OK, c.stored));
    }
}

TEST_F(ShellLinkTest, RawPathKeepsEnvironmentVariables)
{
    // The variable holds a Unix path, which the link records as C:\opt\velk, as it does for rooted
    // paths.
    ScopedEnv env("VELK_LINK_HOME", "/opt/velk");
    {
        LinkObject made;
        ASSERT_EQ(made.link->SetPath(L"%VELK_LINK_HOME%\\Velk.exe"), S_OK);
        ASSERT_EQ(made.file->Save(PathOf(L"env.lnk").c_str(), TRUE), S_OK);
    }
    LinkObject read;
    ASSERT_EQ(read.file->Load(PathOf(L"env.lnk").c_str(), STGM_READ), S_OK);
    EXPECT_EQ(read.Path(SLGP_RAWPATH), std::make_pair(S_OK, std::wstring(L"%VELK_LINK_HOME%\\Velk.exe")));
    // Without the flag: the path recorded when the link was made.
    EXPECT_EQ(read.Path(0), std::make_pair(S_OK, std::wstring(L"C:\\opt\\velk\\Velk.exe")));

    // lnkinfo sees both forms: the variable form in the environment block and the expanded local
    // path.
    const std::string info = LnkInfo("env.lnk");
    EXPECT_EQ(LnkInfoField(info, "Environment variables location"), "%VELK_LINK_HOME%\\Velk.exe") << info;
    EXPECT_EQ(LnkInfoField(info, "Local path"), "C:\\opt\\velk\\Velk.exe") << info;
}

TEST_F(ShellLinkTest, APercentThatNamesNoVariableIsAnOrdinaryLocalPath)
{
    ScopedEnv env("VELK_LINK_HOME", "/opt/velk");
    // Only a %NAME% that names a set variable gets an environment block; a lone % or an unset name
    // stays literal in the local path.
    const struct {
        std::wstring given;
        std::string localPath;
        std::string environment;
    } cases[] = {
        {L"C:\\Apps\\100% sure\\New.exe", "C:\\Apps\\100% sure\\New.exe", "<none>"},
        {L"C:\\Apps\\%NO_SUCH_VELK_NAME%\\New.exe", "C:\\Apps\\%NO_SUCH_VELK_NAME%\\New.exe", "<none>"},
        {L"%VELK_LINK_HOME%\\New.exe", "C:\\opt\\velk\\New.exe", "%VELK_LINK_HOME%\\New.exe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.given));
        {
            LinkObject made;
            ASSERT_EQ(made.link->SetPath(c.given.c_str()), S_OK);
            ASSERT_EQ(made.file->Save(PathOf(L"percent.lnk").c_str(), TRUE), S_OK);
        }
        LinkObject read;
        ASSERT_EQ(read.file->Load(PathOf(L"percent.lnk").c_str(), STGM_READ), S_OK);
        // The raw path gives back the text as given in every case.
        EXPECT_EQ(read.Path(SLGP_RAWPATH), std::make_pair(S_OK, c.given));
        const std::string info = LnkInfo("percent.lnk");
        EXPECT_EQ(LnkInfoField(info, "Local path"), c.localPath) << info;
        EXPECT_EQ(LnkInfoField(info, "Environment variables location"), c.environment) << info;
    }
}

TEST_F(ShellLinkTest, LnkinfoReadsWhatWeWrite)
{
    LinkObject made;
    ASSERT_EQ(made.link->SetPath(kFixtureTarget.c_str()), S_OK);
    ASSERT_EQ(made.link->SetIconLocation(L"C:\\Velk\\icons.dll", 2), S_OK);
    ASSERT_EQ(made.link->SetDescription(L"Velk"), S_OK);
    ASSERT_EQ(made.link->SetWorkingDirectory(L"C:\\Program Files"), S_OK);
    ASSERT_EQ(made.file->Save(PathOf(L"ours.lnk").c_str(), TRUE), S_OK);

    const std::string info = LnkInfo("ours.lnk");
    EXPECT_EQ(LnkInfoField(info, "Local path"), "C:\\Program Files\\Velk \xCE\xA9mega\\Velk.exe") << info;
    EXPECT_EQ(LnkInfoField(info, "Description"), "Velk") << info;
    EXPECT_EQ(LnkInfoField(info, "Working directory"), "C:\\Program Files") << info;
    EXPECT_EQ(LnkInfoField(info, "Icon location"), "C:\\Velk\\icons.dll") << info;
    EXPECT_EQ(LnkInfoField(info, "Drive type"), "Fixed (3)") << info;
}

// ---------------------------------------------------------------------------
// Links laid out as Windows writes them
// ---------------------------------------------------------------------------
TEST_F(ShellLinkTest, WindowsLayoutsLoadWithTheirStoredPath)
{
    const std::wstring kVariables = L"%ProgramFiles%\\Velk \u03A9mega\\Velk.exe";
    const std::wstring kAnsiTarget = L"C:\\Program Files\\Velk ?mega\\Velk.exe";
    // raw is what SLGP_RAWPATH gives and recorded is what flag 0 gives; with an environment block
    // the raw form is the variable text, and with ANSI-only LinkInfo the '?' path comes back as it
    // is.
    const struct {
        const char* name;
        Layout layout;
        std::wstring raw;
        std::wstring recorded;
    } cases[] = {
        {"item ID list and LinkInfo", {}, kFixtureTarget, kFixtureTarget},
        {"LinkInfo only", {false, true, L""}, kFixtureTarget, kFixtureTarget},
        {"LinkInfo in ANSI only", {false, true, L"", false}, kAnsiTarget, kAnsiTarget},
        {"item ID list only", {true, false, L""}, kFixtureTarget, kFixtureTarget},
        {"environment variables", {true, true, kVariables}, kVariables, kFixtureTarget},
        {"no target", {false, false, L""}, L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(L"windows.lnk", WindowsLayoutLink(c.layout));
        LinkObject link;
        ASSERT_EQ(link.file->Load(PathOf(L"windows.lnk").c_str(), STGM_READ), S_OK);
        // A link with no target still loads, but GetPath then gives S_FALSE and an empty string.
        const HRESULT found = c.raw.empty() ? S_FALSE : S_OK;
        EXPECT_EQ(link.Path(SLGP_RAWPATH), std::make_pair(found, c.raw));
        EXPECT_EQ(link.Path(0), std::make_pair(found, c.recorded));

        WIN32_FIND_DATAW data;
        wchar_t path[MAX_PATH];
        EXPECT_EQ(link.link->GetPath(path, MAX_PATH, &data, SLGP_RAWPATH), found);
        // The attributes and size must match the values written in the header.
        EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
        EXPECT_EQ(data.nFileSizeLow, 48640u);
        EXPECT_EQ(std::wstring(data.cFileName), c.raw.empty() ? L"" : L"Velk.exe");
        wchar_t folder[MAX_PATH];
        EXPECT_EQ(link.link->GetWorkingDirectory(folder, MAX_PATH), S_OK);
        // Every layout carries the same working-directory string.
        EXPECT_EQ(std::wstring(folder), kWorkingDir);
    }

    // The hand-made file is what an independent parser reads too.
    WriteBytes(L"windows.lnk", WindowsLayoutLink({}));
    const std::string info = LnkInfo("windows.lnk");
    EXPECT_EQ(LnkInfoField(info, "Local path"), "C:\\Program Files\\Velk \xCE\xA9mega\\Velk.exe") << info;
    // "Windows" is the label written into the VolumeID.
    EXPECT_EQ(LnkInfoField(info, "Volume label"), "Windows") << info;
}

TEST_F(ShellLinkTest, RepointingDropsWhatDescribedTheFormerTarget)
{
    const Layout withVariables{true, true, L"%ProgramFiles%\\Velk \u03A9mega\\Velk.exe"};
    WriteBytes(L"windows.lnk", WindowsLayoutLink(withVariables));
    {
        LinkObject link;
        ASSERT_EQ(link.file->Load(PathOf(L"windows.lnk").c_str(), STGM_READ), S_OK);
        // SetPath on a link loaded from a full layout.
        ASSERT_EQ(link.link->SetPath(L"C:\\Velk\\VelkNew.exe"), S_OK);
        ASSERT_EQ(link.link->SetIconLocation(nullptr, 1), S_OK);
        ASSERT_EQ(link.file->Save(PathOf(L"windows.lnk").c_str(), TRUE), S_OK);
    }
    LinkObject read;
    ASSERT_EQ(read.file->Load(PathOf(L"windows.lnk").c_str(), STGM_READ), S_OK);
    EXPECT_EQ(read.Path(SLGP_RAWPATH), std::make_pair(S_OK, std::wstring(L"C:\\Velk\\VelkNew.exe")));
    wchar_t folder[MAX_PATH];
    EXPECT_EQ(read.link->GetWorkingDirectory(folder, MAX_PATH), S_OK);
    EXPECT_EQ(std::wstring(folder), kWorkingDir);

    const std::string info = LnkInfo("windows.lnk");
    EXPECT_EQ(LnkInfoField(info, "Local path"), "C:\\Velk\\VelkNew.exe") << info;
    // The relative path, the environment block and the tracker data all described the old target,
    // so none of them survive the save, while the separate working directory stays.
    EXPECT_EQ(LnkInfoField(info, "Relative path"), "<none>") << info;
    EXPECT_EQ(LnkInfoField(info, "Environment variables location"), "<none>") << info;
    EXPECT_EQ(info.find("velk-pc"), std::string::npos) << info;   // tracking data gone

    // The empty path leaves no target at all.
    ASSERT_EQ(read.link->SetPath(L""), S_OK);
    // With an empty path, GetPath gives S_FALSE and an empty string.
    EXPECT_EQ(read.Path(), std::make_pair(S_FALSE, std::wstring()));
}

// ---------------------------------------------------------------------------
// Failures
// ---------------------------------------------------------------------------
TEST_F(ShellLinkTest, CorruptOrTruncatedFilesFailAndLeaveTheObjectAsItWas)
{
    LinkObject link;
    ASSERT_EQ(link.link->SetPath(L"C:\\Keep\\a.exe"), S_OK);
    const auto kept = std::make_pair(S_OK, std::wstring(L"C:\\Keep\\a.exe"));

    // Every cut of a good file fails, and never reads past the end.
    const Bytes whole = WindowsLayoutLink({true, true, L"%ProgramFiles%\\a.exe"});
    // Every prefix from 0 bytes to one short of the whole; below 0x4C bytes even the header is
    // incomplete.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        WriteBytes(L"cut.lnk", Bytes(whole.begin(), whole.begin() + size));
        EXPECT_EQ(link.file->Load(PathOf(L"cut.lnk").c_str(), STGM_READ),
                  size < 0x4C ? STG_E_INVALIDHEADER : kInvalidData);
        // ASSERT stops at the first cut that changed the loaded path.
        ASSERT_EQ(link.Path(), kept);
    }

    // Fields that point or run outside their structure.
    const std::size_t idList = 0x4C + 2;
    // Positions follow the builders: the first item sits after the header and the 2-byte list
    // size, LinkInfo after the list, the strings after LinkInfo, and the extra blocks after two
    // counted strings of 2 + 2 × length bytes each.
    const std::size_t linkInfo = idList + ItemIdList().size();
    const std::size_t strings = linkInfo + LinkInfo().size();
    const std::size_t extra = strings + 2 + 2 * kRelativePath.size() + 2 + 2 * kWorkingDir.size();
    // Each mutation writes value little-endian over `bytes` bytes at `at`, leaving everything else
    // as in `whole`.
    const struct {
        const char* name;
        std::size_t at;
        unsigned value;
        int bytes;
        HRESULT expected;
    } mutations[] = {
        {"header size", 0, 0x4D, 4, STG_E_INVALIDHEADER},
        {"class id", 4, 0x02, 1, STG_E_INVALIDHEADER},
        {"item ID list size", 0x4C, 0xFFFF, 2, kInvalidData},
        {"item size past the list", idList, 0x7FFF, 2, kInvalidData},
        {"item size below 2", idList, 1, 2, kInvalidData},
        {"LinkInfo size past the file", linkInfo, 0x7FFFFFFF, 4, kInvalidData},
        {"LinkInfo header past its size", linkInfo + 4, 0x400, 4, kInvalidData},
        {"VolumeID offset past LinkInfo", linkInfo + 12, 0x400, 4, kInvalidData},
        {"VolumeID inside the header", linkInfo + 12, 0x8, 4, kInvalidData},
        {"local base path past LinkInfo", linkInfo + 16, 0xFFFFFF, 4, kInvalidData},
        {"Unicode path without its NUL", linkInfo + 28, static_cast<unsigned>(LinkInfo().size() - 1), 4,
         kInvalidData},
        {"string longer than the file", strings, 0xFFFF, 2, kInvalidData},
        {"block too small to be one", extra, 5, 4, kInvalidData},
        {"block past the file", extra, 0x7FFFFFF0, 4, kInvalidData},
    };
    for (const auto& m : mutations) {
        SCOPED_TRACE(m.name);
        // A fresh copy each time, so exactly one field is wrong.
        Bytes bytes = whole;
        for (int i = 0; i < m.bytes; ++i)
            bytes[m.at + i] = static_cast<unsigned char>(m.value >> (8 * i));
        WriteBytes(L"bad.lnk", bytes);
        EXPECT_EQ(link.file->Load(PathOf(L"bad.lnk").c_str(), STGM_READ), m.expected);
        ASSERT_EQ(link.Path(), kept);
    }
}

TEST_F(ShellLinkTest, DamagedFilesGiveALinkOrAFailureNeverACrash)
{
    const Bytes whole = WindowsLayoutLink({true, true, L"%ProgramFiles%\\a.exe"});
    // A fixed seed makes every run try the same 500 damaged files, so a failing round can be
    // repeated.
    std::mt19937 random(20240611);
    for (int round = 0; round < 500; ++round) {
        Bytes bytes = whole;
        // Between 1 and 4 bytes change in each round.
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < changes; ++i)
            bytes[random() % bytes.size()] = static_cast<unsigned char>(random());
        SCOPED_TRACE(round);
        WriteBytes(L"damaged.lnk", bytes);
        LinkObject link;
        const HRESULT result = link.file->Load(PathOf(L"damaged.lnk").c_str(), STGM_READ);
        // Any of the three results is accepted; what the test demands is that Load returns.
        EXPECT_TRUE(result == S_OK || result == STG_E_INVALIDHEADER || result == kInvalidData)
            << std::hex << result;
        const HRESULT path = link.Path().first;
        // GetPath still answers after any load, successful or not.
        EXPECT_TRUE(path == S_OK || path == S_FALSE);
    }
}

TEST_F(ShellLinkTest, MissingFilesFailWithTheirWin32Error)
{
    LinkObject link;
    EXPECT_EQ(link.file->Load(PathOf(L"none.lnk").c_str(), STGM_READ),
              HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    // A missing folder gives ERROR_PATH_NOT_FOUND rather than ERROR_FILE_NOT_FOUND, for Save as
    // well as Load.
    EXPECT_EQ(link.file->Load(PathOf(L"none\\a.lnk").c_str(), STGM_READ),
              HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
    EXPECT_EQ(link.file->Save(PathOf(L"none\\a.lnk").c_str(), TRUE),
              HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
}

TEST_F(ShellLinkTest, SaveOverAReadOnlyFileIsDenied)
{
    LinkObject link;
    ASSERT_EQ(link.link->SetPath(L"C:\\Velk\\Old.exe"), S_OK);
    ASSERT_EQ(link.file->Save(PathOf(L"ro.lnk").c_str(), TRUE), S_OK);
    const std::string before = ReadAll(L"ro.lnk");
    ASSERT_TRUE(SetFileAttributesW(PathOf(L"ro.lnk").c_str(), FILE_ATTRIBUTE_READONLY));

    ASSERT_EQ(link.link->SetPath(L"C:\\Velk\\New.exe"), S_OK);
    // The read-only attribute makes Save refuse with E_ACCESSDENIED and leaves the bytes as they
    // were.
    EXPECT_EQ(link.file->Save(PathOf(L"ro.lnk").c_str(), TRUE), E_ACCESSDENIED);
    EXPECT_EQ(link.file->Save(nullptr, FALSE), E_ACCESSDENIED);   // the remembered file
    EXPECT_EQ(ReadAll(L"ro.lnk"), before);
    SetFileAttributesW(PathOf(L"ro.lnk").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// ---------------------------------------------------------------------------
// Saving where the shortcut stands
// ---------------------------------------------------------------------------
TEST_F(ShellLinkTest, SaveWritesOverTheShortcutItselfKeepingItsOwnerAndMode)
{
    LinkObject link;
    ASSERT_EQ(link.link->SetPath(L"C:\\Velk\\Old.exe"), S_OK);
    ASSERT_EQ(link.file->Save(PathOf(L"fresh.lnk").c_str(), TRUE), S_OK);
    const std::string fresh = ReadAll(L"fresh.lnk");

    // A longer file of another user, readable by the group only.
    MakeFile(L"user.lnk", fresh + std::string(4096, 'x'));
    // Owner 1234:5678 and mode 0640 are checked after Save, so the overwritten file must keep
    // them.
    ASSERT_EQ(chown(HostOf("user.lnk").c_str(), 1234, 5678), 0);
    ASSERT_EQ(chmod(HostOf("user.lnk").c_str(), 0640), 0);
    ASSERT_EQ(link.file->Save(PathOf(L"user.lnk").c_str(), TRUE), S_OK);
    EXPECT_EQ(ReadAll(L"user.lnk"), fresh); // cut to what was written
    struct stat info {};
    ASSERT_EQ(stat(HostOf("user.lnk").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 1234u);
    EXPECT_EQ(info.st_gid, 5678u);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(ShellLinkTest, SaveNeverWritesThroughALinkOrIntoWhatIsNoFile)
{
    LinkObject link;
    ASSERT_EQ(link.link->SetPath(L"C:\\Velk\\Old.exe"), S_OK);
    std::filesystem::create_directories(HostOf("outside"));
    ASSERT_EQ(link.file->Save(Win("outside/shared.lnk"), TRUE), S_OK);
    // hard.lnk shares its inode with outside/shared.lnk, soft.lnk points at it and pipe.lnk is a
    // FIFO.
    std::filesystem::create_hard_link(HostOf("outside/shared.lnk"), HostOf("hard.lnk"));
    std::filesystem::create_symlink(HostOf("outside/shared.lnk"), HostOf("soft.lnk"));
    ASSERT_TRUE(velk::test::MakeFifo(HostOf("pipe.lnk")));
    // A snapshot of outside, compared after the saves to show nothing in it changed.
    const velk::test::TreeListing outside = velk::test::ListTree(HostOf("outside"));

    ASSERT_EQ(link.link->SetPath(L"C:\\Velk\\New.exe"), S_OK);
    struct Case {
        const wchar_t* name;
        HRESULT result;
    } const cases[] = {
        {L"hard.lnk", HRESULT_FROM_WIN32(ERROR_TOO_MANY_LINKS)},
        {L"soft.lnk", HRESULT_FROM_WIN32(ERROR_STOPPED_ON_SYMLINK)},
        {L"pipe.lnk", HRESULT_FROM_WIN32(ERROR_CANT_ACCESS_FILE)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.name));
        const std::wstring path = PathOf(c.name);
        // Opening a FIFO for writing blocks until a reader appears, so each Save runs in a forked
        // child whose result, the HRESULT as a DWORD, is awaited for at most 10 seconds.
        velk::test::ForkedChild child(
            [&] { return static_cast<DWORD>(link.file->Save(path.c_str(), TRUE)); });
        EXPECT_EQ(child.ResultWithin(std::chrono::seconds(10)), static_cast<DWORD>(c.result));
    }
    // outside is unchanged, and soft.lnk and pipe.lnk keep their kinds.
    EXPECT_EQ(velk::test::ListTree(HostOf("outside")), outside);
    EXPECT_TRUE(std::filesystem::is_symlink(HostOf("soft.lnk")));
    EXPECT_TRUE(std::filesystem::is_fifo(HostOf("pipe.lnk")));
}

} // namespace
