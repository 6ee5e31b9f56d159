// Files through their handles, attributes, folders, deletion, copy and move,
// read-only refusals, modes of new files, and fopen_s.
#include "platform/win32/win32.h"
#include "tests/common/Poison.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using velk::test::kPoisonError;

namespace fs = std::filesystem;

class FilesTest : public velk::test::TempFolderTest {
protected:
    // Passes no security attributes, normal attributes and no template file, so each test varies
    // only the access, share mode and disposition.
    HANDLE Open(const wchar_t* path, DWORD access, DWORD share, DWORD disposition)
    {
        return CreateFileW(path, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    // Reads the current attributes first so that bits such as archive survive. It then adds the
    // read-only bit and checks that the bit reads back set.
    void MakeReadOnly(const wchar_t* path)
    {
        DWORD attributes = GetFileAttributesW(path);
        ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
        ASSERT_TRUE(SetFileAttributesW(path, attributes | FILE_ATTRIBUTE_READONLY));
        ASSERT_NE(GetFileAttributesW(path) & FILE_ATTRIBUTE_READONLY, 0u);
    }

    // Takes the last-write time from FindFirstFileW's find data, so no handle has to be opened. If
    // nothing matches, the expectation fails and the zero-initialised time is returned.
    FILETIME LastWrite(const wchar_t* path)
    {
        WIN32_FIND_DATAW data{};
        HANDLE find = FindFirstFileW(path, &data);
        EXPECT_NE(find, INVALID_HANDLE_VALUE);
        FindClose(find);
        return data.ftLastWriteTime;
    }
};

// SCOPED_TRACE takes narrow text, so wide paths go through gtest's printer, which quotes them.
std::string Show(const wchar_t* text)
{
    return testing::PrintToString(std::wstring(text));
}

// ---------------------------------------------------------------------------
// CreateFileW and the handle calls
// ---------------------------------------------------------------------------
TEST_F(FilesTest, DispositionsCreateOpenAndTruncateAsWindowsDoes)
{
    // Where a call should leave the last error alone, the expected value is the poison set before
    // the call. This tells "not set" apart from "set to ERROR_SUCCESS".
    constexpr DWORD kUntouched = kPoisonError;
    // Each row gives a disposition, whether f.txt exists beforehand, whether a handle is expected,
    // the last error afterwards and the content afterwards.
    struct Case {
        DWORD disposition;
        bool exists;
        bool opens;
        DWORD error;          // after the call
        const char* content;  // afterwards; null: no file
    } const cases[] = {
        {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {CREATE_NEW, false, true, kUntouched, ""},
        {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {OPEN_EXISTING, true, true, kUntouched, "old"},
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {TRUNCATE_EXISTING, true, true, kUntouched, ""},
        {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {0, true, false, ERROR_INVALID_PARAMETER, "old"},
    };
    // Each case starts from scratch. The delete's failure is ignored when the file is absent, and
    // the file is recreated with "old" only for existing-file rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "disposition " << c.disposition << (c.exists ? " existing" : " new"));
        DeleteFileW(L"f.txt");
        if (c.exists)
            MakeFile(L"f.txt", "old");
        // Poisoning right before the call makes any last error that is left unchanged visible. For
        // example, CREATE_ALWAYS on an existing file succeeds, empties it to "" and still reports
        // ERROR_ALREADY_EXISTS.
        SetLastError(kPoisonError);
        // Read and write access with no sharing, so the truncating dispositions are allowed.
        HANDLE file = Open(L"f.txt", GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
        // A null expected content means the file must not exist afterwards, which shows up as
        // "<missing>".
        EXPECT_EQ(ReadAll(L"f.txt"), c.content == nullptr ? "<missing>" : c.content);
    }
}

TEST_F(FilesTest, HandlesReadWriteSeekAndCut)
{
    // CREATE_NEW fails on any leftover file, so the test always starts from an empty file.
    HANDLE file = Open(L"data.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD count = 0;
    ASSERT_TRUE(WriteFile(file, "hello world", 11, &count, nullptr));
    EXPECT_EQ(count, 11u);

    LARGE_INTEGER position{};
    LARGE_INTEGER distance{};
    // The file holds 11 bytes, so 11 - 5 = 6 from FILE_END lands on the 'w' of "world".
    distance.QuadPart = -5;
    ASSERT_TRUE(SetFilePointerEx(file, distance, &position, FILE_END));
    EXPECT_EQ(position.QuadPart, 6);
    char buffer[32] = {};
    // The read asks for 32 bytes but gets only the 5 that remain.
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &count, nullptr));
    EXPECT_EQ(std::string(buffer, count), "world");
    ASSERT_TRUE(ReadFile(file, buffer, sizeof buffer, &count, nullptr));
    EXPECT_EQ(count, 0u); // the end: TRUE with nothing read

    // Moving the pointer to offset 5 and setting the end cuts "hello world" to "hello". The
    // pointer stays at 5.
    distance.QuadPart = 5;
    ASSERT_TRUE(SetFilePointerEx(file, distance, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file));
    LARGE_INTEGER size{};
    ASSERT_TRUE(GetFileSizeEx(file, &size));
    EXPECT_EQ(size.QuadPart, 5);

    // From the current position 5, a move of -6 would reach -1, so it is refused as a negative
    // seek. Move method 7 is none of FILE_BEGIN, FILE_CURRENT or FILE_END, so it is refused as an
    // invalid parameter.
    distance.QuadPart = -6;
    SetLastError(kPoisonError);
    EXPECT_FALSE(SetFilePointerEx(file, distance, nullptr, FILE_CURRENT));
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_FALSE(SetFilePointerEx(file, distance, nullptr, 7));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    BY_HANDLE_FILE_INFORMATION info{};
    ASSERT_TRUE(GetFileInformationByHandle(file, &info));
    EXPECT_EQ(info.nFileSizeLow, 5u);
    // A freshly created file has exactly one link and no directory bit.
    EXPECT_EQ(info.nNumberOfLinks, 1u);
    EXPECT_EQ(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_TRUE(FlushFileBuffers(file));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(ReadAll(L"data.bin"), "hello");

    // Once the handle is closed, closing it again and reading from it both report
    // ERROR_INVALID_HANDLE.
    SetLastError(kPoisonError);
    EXPECT_FALSE(CloseHandle(file));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ReadFile(file, buffer, 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(FilesTest, HandlesOnlyDoWhatTheyWereOpenedFor)
{
    MakeFile(L"a.txt", "abc");
    HANDLE reader = Open(L"a.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // The count starts non-zero so the test can see that the refused write resets it to 0.
    DWORD count = 7;
    SetLastError(kPoisonError);
    EXPECT_FALSE(WriteFile(reader, "x", 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(count, 0u);
    // Cutting the file needs write access just like writing does.
    EXPECT_FALSE(SetEndOfFile(reader));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(reader);

    // Exclusive sharing works here only because the reader was closed first.
    HANDLE writer = Open(L"a.txt", GENERIC_WRITE, 0, OPEN_EXISTING);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    char byte;
    EXPECT_FALSE(ReadFile(writer, &byte, 1, &count, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(writer);
    // None of the refused calls changed the content.
    EXPECT_EQ(ReadAll(L"a.txt"), "abc");
}

TEST_F(FilesTest, SizesBeyondFourGigabytesUseTheHighPart)
{
    HANDLE file = Open(L"sparse.bin", GENERIC_WRITE, 0, CREATE_NEW);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER distance{};
    // 5 GiB + 7 splits as 4 GiB into the high part (1) and 1 GiB + 7 into the low part. Extending
    // the end grows the file without writing any bytes.
    distance.QuadPart = (5LL << 30) + 7;
    ASSERT_TRUE(SetFilePointerEx(file, distance, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file));
    BY_HANDLE_FILE_INFORMATION info{};
    ASSERT_TRUE(GetFileInformationByHandle(file, &info));
    EXPECT_EQ(info.nFileSizeHigh, 1u);
    EXPECT_EQ(info.nFileSizeLow, (1u << 30) + 7);
    CloseHandle(file);

    // The find data has to split the size the same way the handle information does.
    WIN32_FIND_DATAW data{};
    HANDLE find = FindFirstFileW(L"sparse.bin", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.nFileSizeHigh, 1u);
    EXPECT_EQ(data.nFileSizeLow, (1u << 30) + 7);
    FindClose(find);
}

TEST_F(FilesTest, VolumeAndIndexNameOneFileAndTellFileSystemsApart)
{
    // The volume serial is the host's whole device number: its major and
    // minor numbers fit in 32 bits as the kernel reports them.
    auto identity = [](const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
        // Access 0 opens the file only to query it, not to read or write.
        HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << Show(path.c_str());
        EXPECT_TRUE(GetFileInformationByHandle(file, &info));
        CloseHandle(file);
    };
    // The file is written through its host path and hard-linked with std::filesystem, so both
    // names share one inode.
    std::ofstream(HostOf("a.txt")) << "a";
    fs::create_hard_link(HostOf("a.txt"), HostOf("b.txt"));
    // The file on the second file system is named after the temp folder's own name. The existence
    // check follows, before anything is written there.
    const fs::path other = fs::path("/dev/shm") / HostOf("c.txt").parent_path().filename();
    if (!fs::is_directory("/dev/shm"))
        GTEST_SKIP() << "no second file system at /dev/shm";
    std::ofstream(other) << "c";

    BY_HANDLE_FILE_INFORMATION a{}, b{}, c{};
    identity(Win("a.txt").Str(), a);
    identity(Win("b.txt").Str(), b);
    // The /dev/shm file is opened by its host path in wide form.
    identity(other.wstring(), c);
    // The file is removed before any expectation runs, so failing checks below leave nothing
    // behind.
    fs::remove(other);

    // Two hard links report the same volume and index, and the link count is 2.
    EXPECT_EQ(a.dwVolumeSerialNumber, b.dwVolumeSerialNumber);
    EXPECT_EQ(a.nFileIndexHigh, b.nFileIndexHigh);
    EXPECT_EQ(a.nFileIndexLow, b.nFileIndexLow);
    EXPECT_EQ(a.nNumberOfLinks, 2u);
    struct stat host {};
    ASSERT_EQ(stat(HostOf("a.txt").c_str(), &host), 0);
    // The serial is widened and compared with st_dev whole, so a device number that does not fit
    // 32 bits would fail here.
    EXPECT_EQ(static_cast<std::uint64_t>(a.dwVolumeSerialNumber),
              static_cast<std::uint64_t>(host.st_dev));
    // The high and low index are joined as (high << 32) | low. For example, high 0 and low 1234
    // must equal st_ino 1234.
    EXPECT_EQ((static_cast<std::uint64_t>(a.nFileIndexHigh) << 32) | a.nFileIndexLow,
              static_cast<std::uint64_t>(host.st_ino));
    EXPECT_NE(a.dwVolumeSerialNumber, c.dwVolumeSerialNumber);
}

TEST_F(FilesTest, FoldersCannotBeOpenedAsFiles)
{
    MakeFolder(L"Sub");
    // The folder is made as "Sub" and opened as "sub". Whatever the access asked for, a folder
    // yields no handle and ERROR_ACCESS_DENIED.
    for (DWORD access : {GENERIC_READ, GENERIC_WRITE}) {
        SetLastError(kPoisonError);
        EXPECT_EQ(Open(L"sub", access, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
}

// ---------------------------------------------------------------------------
// Read-only files
// ---------------------------------------------------------------------------
TEST_F(FilesTest, ReadOnlyFilesRefuseEveryChange)
{
    MakeFile(L"ro.txt", "kept");
    MakeFile(L"other.txt", "other");
    MakeReadOnly(L"ro.txt");
    // Captureless lambdas convert to this plain function pointer. A CreateFileW attempt counts as
    // TRUE when a handle comes back, and "create always" uses the upper-case name to show that the
    // read-only file is still matched.
    struct Case {
        const char* what;
        BOOL (*attempt)();
    } const cases[] = {
        {"open for writing",
         [] { return BOOL(CreateFileW(L"ro.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr) != INVALID_HANDLE_VALUE); }},
        {"create always",
         [] { return BOOL(CreateFileW(L"RO.TXT", GENERIC_READ, 0, nullptr, CREATE_ALWAYS, 0, nullptr) != INVALID_HANDLE_VALUE); }},
        {"truncate",
         [] { return BOOL(CreateFileW(L"ro.txt", GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, 0, nullptr) != INVALID_HANDLE_VALUE); }},
        {"delete", [] { return DeleteFileW(L"ro.txt"); }},
        {"copy over", [] { return CopyFileW(L"other.txt", L"ro.txt", FALSE); }},
        {"move over", [] { return MoveFileExW(L"other.txt", L"ro.txt", MOVEFILE_REPLACE_EXISTING); }},
    };
    // Every attempt must fail with access denied and leave both files intact. This includes
    // other.txt, so a refused copy or move does not consume its source.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetLastError(kPoisonError);
        EXPECT_FALSE(c.attempt());
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_EQ(ReadAll(L"ro.txt"), "kept");
        EXPECT_EQ(ReadAll(L"other.txt"), "other");
    }
    // Reading is fine; so is renaming the file itself.
    EXPECT_EQ(ReadAll(L"ro.txt"), "kept");
    // Renaming is allowed despite the read-only bit; on failure the error code is printed.
    ASSERT_TRUE(MoveFileExW(L"ro.txt", L"renamed.txt", 0)) << GetLastError();
    // Without the attribute, the file goes.
    DWORD attributes = GetFileAttributesW(L"renamed.txt");
    // Only the read-only bit is masked off; the other attributes are written back unchanged.
    ASSERT_TRUE(SetFileAttributesW(L"renamed.txt", attributes & ~FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesW(L"renamed.txt") & FILE_ATTRIBUTE_READONLY, 0u);
    EXPECT_TRUE(DeleteFileW(L"renamed.txt")) << GetLastError();
}

TEST_F(FilesTest, AttributesTellFoldersFilesAndReadOnly)
{
    MakeFolder(L"Sub");
    MakeFile(L"a.txt");
    // The exact values show that a folder carries only the directory bit and a plain file only the
    // archive bit.
    EXPECT_EQ(GetFileAttributesW(L"SUB"), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesW(L"a.txt"), FILE_ATTRIBUTE_ARCHIVE);
    MakeReadOnly(L"a.txt");
    // The name is looked up case-insensitively, and the archive bit remains next to the read-only
    // bit.
    EXPECT_EQ(GetFileAttributesW(L"A.txt"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
    // The read-only bit is the owner's write bit.
    EXPECT_EQ(fs::status(HostOf("a.txt")).permissions() & fs::perms::owner_write, fs::perms::none);
    // A folder keeps its mode.
    EXPECT_TRUE(SetFileAttributesW(L"Sub", FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
    // The call reports success, but the folder's owner write bit stays set.
    EXPECT_NE(fs::status(HostOf("Sub")).permissions() & fs::perms::owner_write, fs::perms::none);
    SetLastError(kPoisonError);
    // A missing path gives ERROR_FILE_NOT_FOUND.
    EXPECT_FALSE(SetFileAttributesW(L"missing", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, NewProgramsAndScriptsCanBeStarted)
{
    struct Case {
        const wchar_t* name;
        const char* host;
        bool executable;
    } const cases[] = {
        {L"a.exe", "a.exe", true},         {L"b.BAT", "b.BAT", true},
        {L"c.Cmd", "c.Cmd", true},         {L"d.com", "d.com", true},
        {L"e.txt", "e.txt", false},        {L"exe", "exe", false},
        {L"f.exe.txt", "f.exe.txt", false}, {L"g.exex", "g.exex", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.name));
        MakeFile(c.name);
        fs::perms perms = fs::status(HostOf(c.host)).permissions();
        // Every new file keeps the owner write bit, whether or not it gets the exec bit.
        EXPECT_EQ((perms & fs::perms::owner_exec) != fs::perms::none, c.executable);
        EXPECT_NE(perms & fs::perms::owner_write, fs::perms::none);
    }
}

// ---------------------------------------------------------------------------
// Folders, deletion, links
// ---------------------------------------------------------------------------
TEST_F(FilesTest, CreateDirectoryMakesOneLevel)
{
    MakeFolder(L"sub");
    SetLastError(kPoisonError);
    // The existing "sub" is matched by "SUB". An existing file of the same name gives the same
    // ERROR_ALREADY_EXISTS.
    EXPECT_FALSE(CreateDirectoryW(L"SUB", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Only one level is made, so a missing parent gives ERROR_PATH_NOT_FOUND.
    EXPECT_FALSE(CreateDirectoryW(L"Missing\\New", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    MakeFile(L"file");
    EXPECT_FALSE(CreateDirectoryW(L"FILE", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // A forward slash and a different case still reach the host's "sub" folder.
    EXPECT_TRUE(CreateDirectoryW(L"Sub/Deeper", nullptr));
    EXPECT_TRUE(fs::is_directory(HostOf("sub/Deeper")));
}

TEST_F(FilesTest, RemoveDirectoryRemovesEmptyFoldersOnly)
{
    MakeFolder(L"Full");
    MakeFile(L"Full\\x");
    MakeFolder(L"Empty");
    MakeFile(L"file");
    struct Case {
        const wchar_t* path;
        BOOL result;
        DWORD error;
    } const cases[] = {
        {L"full", FALSE, ERROR_DIR_NOT_EMPTY},
        {L"file", FALSE, ERROR_DIRECTORY},
        {L"missing", FALSE, ERROR_FILE_NOT_FOUND},
        {L"missing\\x", FALSE, ERROR_PATH_NOT_FOUND},
        {L"EMPTY", TRUE, kPoisonError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.path));
        SetLastError(kPoisonError);
        EXPECT_EQ(RemoveDirectoryW(c.path), c.result);
        EXPECT_EQ(GetLastError(), c.error);
    }
    // Only the empty folder went; the full folder's content is still there.
    EXPECT_FALSE(fs::exists(HostOf("Empty")));
    EXPECT_TRUE(fs::exists(HostOf("Full/x")));
}

TEST_F(FilesTest, DeleteFileRefusesFoldersAndMissingFiles)
{
    MakeFolder(L"Sub");
    struct Case {
        const wchar_t* path;
        DWORD error;
    } const cases[] = {
        {L"Sub", ERROR_ACCESS_DENIED},
        {L"missing", ERROR_FILE_NOT_FOUND},
        {L"missing\\x", ERROR_PATH_NOT_FOUND},
        {L"D:\\x", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Show(c.path));
        SetLastError(kPoisonError);
        EXPECT_FALSE(DeleteFileW(c.path));
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_TRUE(fs::is_directory(HostOf("Sub")));
}

TEST_F(FilesTest, LinksAreRemovedThemselvesNeverWhatTheyPointTo)
{
    MakeFolder(L"Outside");
    MakeFile(L"Outside\\precious.txt", "precious");
    MakeFile(L"target.txt", "target");
    MakeLinksTo("Outside");
    // The target is read-only, which shows that deleting a link to it is not blocked by the
    // target's attribute.
    MakeReadOnly(L"target.txt");

    // Links to a file and dangling links go with DeleteFileW, and a link to a folder goes with
    // RemoveDirectoryW.
    EXPECT_TRUE(DeleteFileW(L"tofile")) << GetLastError();
    EXPECT_TRUE(DeleteFileW(L"Dangling")) << GetLastError();
    EXPECT_TRUE(RemoveDirectoryW(L"ToFolder")) << GetLastError();
    // symlink_status inspects each link itself rather than what it points to.
    for (const char* link : {"ToFile", "Dangling", "ToFolder"})
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(HostOf(link)))) << link;
    EXPECT_EQ(ReadAll(L"target.txt"), "target");
    EXPECT_EQ(ReadAll(L"Outside\\precious.txt"), "precious");

    // RemoveDirectoryW on a link to a file is refused like on a file.
    fs::create_symlink(HostOf("target.txt"), HostOf("ToFile"));
    SetLastError(kPoisonError);
    // A link to a file counts as a file, so RemoveDirectoryW gives ERROR_DIRECTORY and DeleteFileW
    // then removes the link.
    EXPECT_FALSE(RemoveDirectoryW(L"ToFile"));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    EXPECT_TRUE(DeleteFileW(L"ToFile"));
}

// ---------------------------------------------------------------------------
// CopyFileW, MoveFileExW
// ---------------------------------------------------------------------------
TEST_F(FilesTest, CopyTakesContentReadOnlyAndLastWriteTime)
{
    MakeFile(L"source.txt", "content");
    // The source is backdated two days, so a copy stamped with the current time would not match
    // it.
    fs::last_write_time(HostOf("source.txt"), fs::file_time_type::clock::now() - std::chrono::hours(48));
    MakeReadOnly(L"source.txt");
    // failIfExists is TRUE here, which passes only because Copy.txt does not exist yet. The source
    // is named in upper case.
    ASSERT_TRUE(CopyFileW(L"SOURCE.TXT", L"Copy.txt", TRUE)) << GetLastError();
    EXPECT_EQ(ReadAll(L"copy.txt"), "content");
    // The attributes, including read-only, carry over to the copy.
    EXPECT_EQ(GetFileAttributesW(L"copy.txt"), GetFileAttributesW(L"source.txt"));
    FILETIME source = LastWrite(L"source.txt");
    FILETIME copy = LastWrite(L"Copy.txt");
    // Both halves of the FILETIME must match.
    EXPECT_EQ(copy.dwHighDateTime, source.dwHighDateTime);
    EXPECT_EQ(copy.dwLowDateTime, source.dwLowDateTime);
    EXPECT_TRUE(fs::exists(HostOf("Copy.txt"))); // created with the case given
}

TEST_F(FilesTest, CopyOverwritesOnlyWhenAllowed)
{
    MakeFile(L"source.txt", "new");
    MakeFile(L"target.txt", "old, and longer");
    MakeFolder(L"Folder");
    struct Case {
        const wchar_t* from;
        const wchar_t* to;
        BOOL failIfExists;
        DWORD error;
    } const cases[] = {
        {L"source.txt", L"target.txt", TRUE, ERROR_FILE_EXISTS},
        {L"source.txt", L"source.txt", FALSE, ERROR_SHARING_VIOLATION},
        {L"source.txt", L"Folder", FALSE, ERROR_ACCESS_DENIED},
        {L"Folder", L"x.txt", FALSE, ERROR_ACCESS_DENIED},
        {L"missing.txt", L"x.txt", FALSE, ERROR_FILE_NOT_FOUND},
        {L"source.txt", L"Missing\\x.txt", FALSE, ERROR_PATH_NOT_FOUND},
        {L"source.txt", L"D:\\x.txt", FALSE, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << Show(c.from) << " -> " << Show(c.to));
        SetLastError(kPoisonError);
        EXPECT_FALSE(CopyFileW(c.from, c.to, c.failIfExists));
        EXPECT_EQ(GetLastError(), c.error);
    }
    // No refused copy touched either file, the same-file copy included.
    EXPECT_EQ(ReadAll(L"target.txt"), "old, and longer");
    EXPECT_EQ(ReadAll(L"source.txt"), "new");
    EXPECT_FALSE(PathFileExistsW(L"x.txt"));
    // An allowed overwrite replaces the longer old content entirely, leaving no tail.
    EXPECT_TRUE(CopyFileW(L"source.txt", L"TARGET.txt", FALSE)) << GetLastError();
    EXPECT_EQ(ReadAll(L"target.txt"), "new");
}

TEST_F(FilesTest, MoveRenamesReplacesOnRequestAndChangesCase)
{
    MakeFile(L"a.txt", "a");
    MakeFile(L"b.txt", "b");
    MakeFolder(L"Folder");
    SetLastError(kPoisonError);
    // "B.TXT" matches the existing b.txt, so without the replace flag the move is refused.
    EXPECT_FALSE(MoveFileExW(L"a.txt", L"B.TXT", 0));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // The replace flag does not allow a file to replace a folder.
    EXPECT_FALSE(MoveFileExW(L"a.txt", L"Folder", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(MoveFileExW(L"missing.txt", L"c.txt", 0));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(MoveFileExW(L"a.txt", L"Missing\\c.txt", 0));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    // After the replacing move, b.txt holds "a" and a.txt is gone. The host name stays b.txt until
    // the next move.
    ASSERT_TRUE(MoveFileExW(L"a.txt", L"B.TXT", MOVEFILE_REPLACE_EXISTING)) << GetLastError();
    EXPECT_EQ(ReadAll(L"b.txt"), "a");
    EXPECT_FALSE(PathFileExistsW(L"a.txt"));
    // Only the letter case changes.
    ASSERT_TRUE(MoveFileExW(L"b.txt", L"B.TXT", 0)) << GetLastError();
    EXPECT_TRUE(fs::exists(HostOf("B.TXT")));
    EXPECT_FALSE(fs::exists(HostOf("b.txt")));
    // Folders move too.
    ASSERT_TRUE(MoveFileExW(L"FOLDER", L"Moved", 0)) << GetLastError();
    EXPECT_TRUE(fs::is_directory(HostOf("Moved")));
    ASSERT_TRUE(MoveFileExW(L"B.TXT", L"moved\\b.txt", 0)) << GetLastError();
    EXPECT_EQ(ReadAll(L"Moved\\B.txt"), "a");
}

// ---------------------------------------------------------------------------
// fopen_s
// ---------------------------------------------------------------------------
TEST_F(FilesTest, FopenTakesAnAnsiPathAndGivesErrnoValues)
{
    // A non-null starting value shows that fopen_s overwrites the pointer.
    std::FILE* file = reinterpret_cast<std::FILE*>(0x1);
    // "caf\xE9" is "café" in Windows-1252.
    ASSERT_EQ(fopen_s(&file, "caf\xE9.txt", "wb"), 0);
    ASSERT_NE(file, nullptr);
    std::fputs("abc", file);
    // Streams of the runtime are not shared.
    SetLastError(kPoisonError);
    // The upper-case wide form names the same file. While the runtime stream holds it, CreateFileW
    // is refused with a sharing violation.
    EXPECT_EQ(CreateFileW(L"CAF\u00C9.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    std::fclose(file);
    // The host stores the name in its converted, non-ANSI form.
    EXPECT_TRUE(fs::exists(HostOf("caf\xC3\xA9.txt")));

    // The upper-case ANSI name reaches the same file, and append mode adds "def" after "abc".
    ASSERT_EQ(fopen_s(&file, "CAF\xC9.TXT", "ab"), 0);
    std::fputs("def", file);
    std::fclose(file);
    // An absolute form, built from C:, the host folder path and a backslash name, reaches the same
    // file.
    ASSERT_EQ(fopen_s(&file, (std::string("C:") + HostOf("caf\xE9.txt").parent_path().string() + "\\CAF\xE9.txt").c_str(), "rb"), 0);
    char buffer[16] = {};
    // The buffer is zeroed and larger than the 6 bytes read, so the string ends after "abcdef".
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, file), 6u);
    EXPECT_EQ(std::string(buffer), "abcdef");
    std::fclose(file);

    struct Case {
        const char* path;
        const char* mode;
        int error;
    } const cases[] = {
        {"missing.txt", "rb", ENOENT},
        {"Missing\\x.txt", "wb", ENOENT},
        {"caf\xE9.txt", "wx", EEXIST},
        {"caf\xE9.txt", "q", EINVAL},
        {"caf\xE9.txt", "rbz", EINVAL},
        {"D:\\x.txt", "rb", ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path << " " << c.mode);
        // The pointer is reset to non-null in each round so the test sees every failure set it to
        // nullptr.
        file = reinterpret_cast<std::FILE*>(0x1);
        EXPECT_EQ(fopen_s(&file, c.path, c.mode), c.error);
        EXPECT_EQ(file, nullptr);
    }
    // Once the file is read-only, write and update modes give EACCES while plain reading still
    // works.
    MakeReadOnly(L"caf\u00E9.txt");
    EXPECT_EQ(fopen_s(&file, "caf\xE9.txt", "wb"), EACCES);
    EXPECT_EQ(fopen_s(&file, "caf\xE9.txt", "r+b"), EACCES);
    EXPECT_EQ(fopen_s(&file, "caf\xE9.txt", "rb"), 0);
    std::fclose(file);
    // A null out-pointer is refused with EINVAL.
    EXPECT_EQ(fopen_s(nullptr, "caf\xE9.txt", "rb"), EINVAL);
}

} // namespace

namespace {

TEST_F(FilesTest, WideFopenReachesNamesTheAnsiCodePageCannotHold)
{
    // "Обновление" has no Windows-1252 form: only the wide path names it.
    const std::wstring kFolder = L"\u041E\u0431\u043D\u043E\u0432\u043B\u0435\u043D\u0438\u0435";
    MakeFolder(kFolder);
    const std::wstring name = kFolder + L"\\version.xml";
    std::FILE* file = nullptr;
    // The wide call creates the file inside a folder whose name has no ANSI form.
    ASSERT_EQ(_wfopen_s(&file, name.c_str(), L"wb"), 0);
    ASSERT_NE(file, nullptr);
    std::fputs("<VUZ/>", file);
    std::fclose(file);

    // The absolute wide path from PathOf with an upper-case file name reaches the same file.
    ASSERT_EQ(_wfopen_s(&file, (PathOf(kFolder) + L"\\VERSION.XML").c_str(), L"rb"), 0);
    char buffer[16] = {};
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, file), 6u);
    EXPECT_EQ(std::string(buffer), "<VUZ/>");
    // Not shared, like every stream of the runtime.
    std::FILE* second = reinterpret_cast<std::FILE*>(0x1);
    // Opening the file a second time while it is already open is refused. The runtime reports this
    // as EACCES and leaves the out-pointer null.
    EXPECT_EQ(_wfopen_s(&second, name.c_str(), L"rb"), EACCES);
    EXPECT_EQ(second, nullptr);
    std::fclose(file);

    // Its ANSI form ("??????????") names another file.
    std::string ansi(static_cast<std::size_t>(kFolder.size()), '?');
    // The placeholder name holds one '?' for each wide character. It does not reach the folder, so
    // fopen_s gives ENOENT.
    EXPECT_EQ(fopen_s(&file, (ansi + "\\version.xml").c_str(), "rb"), ENOENT);

    // A mode with a non-ASCII character is refused, and so is a null path, a null mode or a null
    // out-pointer, each with EINVAL.
    EXPECT_EQ(_wfopen_s(&file, name.c_str(), L"r\u00E9"), EINVAL);
    EXPECT_EQ(_wfopen_s(&file, nullptr, L"rb"), EINVAL);
    EXPECT_EQ(_wfopen_s(&file, name.c_str(), nullptr), EINVAL);
    EXPECT_EQ(_wfopen_s(nullptr, name.c_str(), L"rb"), EINVAL);
}

} // namespace
