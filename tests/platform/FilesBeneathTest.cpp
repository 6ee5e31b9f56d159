// Files and folders below an open folder handle: where a relative path
// leads, what stops it (a way out, a bad name, a symbolic link), and that
// each call acts on the folder the handle holds at the moment it runs.
#include "platform/win32/posix/Syscalls.h"
#include "platform/win32/win32.h"
#include "tests/common/Poison.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;
using velk::test::kPoisonError;
using velk::test::ReadBytes;
using velk::test::WriteBytes;

// The tree: app/ (the root) with Sub/Deeper/, Sub/file.txt, a folder whose
// host name holds "\", and links out of it; outside/ beside it, which no
// call may change.
class FilesBeneathTest : public velk::test::TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        fs::create_directories(HostOf("app/Sub/Deeper"));
        WriteBytes(HostOf("app/Sub/file.txt"), "sub");
        fs::create_directories(HostOf("app/a\\b"));
        fs::create_directories(HostOf("outside"));
        WriteBytes(HostOf("outside/victim.txt"), "victim");
        fs::create_directory_symlink(HostOf("outside"), HostOf("app/Linked"));
        fs::create_symlink(HostOf("outside/victim.txt"), HostOf("app/Sub/ToFile"));
        fs::create_symlink(HostOf("outside/created.txt"), HostOf("app/dangling"));
        m_root = OpenRoot(Win("app"));
        ASSERT_NE(m_root, INVALID_HANDLE_VALUE) << GetLastError();
        m_outside = Outside();
    }

    void TearDown() override
    {
        CloseHandle(m_root);
        EXPECT_EQ(Outside(), m_outside);
        TempFolderTest::TearDown();
    }

    static HANDLE OpenRoot(const CString& folder)
    {
        return CreateFileW(folder, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    }

    // Every entry below outside/: a file's content, a folder, nothing followed.
    std::map<std::string, std::string> Outside() const
    {
        std::map<std::string, std::string> entries;
        for (const auto& entry : fs::recursive_directory_iterator(HostOf("outside"))) {
            std::string what = entry.is_symlink()     ? "link"
                               : entry.is_directory() ? "folder"
                                                      : "file " + ReadBytes(entry.path());
            entries[fs::relative(entry.path(), Host()).string()] = what;
        }
        return entries;
    }

    // Creates (or opens) path below the root for writing; 0 or the code.
    DWORD Create(const std::wstring& path, DWORD disposition = CREATE_ALWAYS)
    {
        SetLastError(kPoisonError);
        HANDLE file = CreateFileBeneathW(m_root, path.c_str(), GENERIC_WRITE, 0, disposition);
        if (file == INVALID_HANDLE_VALUE)
            return GetLastError();
        CloseHandle(file);
        return 0;
    }

    HANDLE m_root = INVALID_HANDLE_VALUE;
    std::map<std::string, std::string> m_outside;
};

TEST_F(FilesBeneathTest, APathLeadsBelowTheRootOrIsRefusedWithItsReason)
{
    struct Case {
        std::wstring path;
        DWORD error;       // 0: created at `lands`
        const char* lands; // below app/
    } const cases[] = {
        // Separators, ".", ".." on the text
        {L"new.txt", 0, "new.txt"},
        {L"\\new.txt", 0, "new.txt"},
        {L"/Sub/new.txt", 0, "Sub/new.txt"},
        {L".\\Sub\\\\Deeper//new.txt", 0, "Sub/Deeper/new.txt"},
        {L"Sub\\..\\new.txt", 0, "new.txt"},
        {L"Sub\\Deeper\\..\\..\\Sub\\new.txt", 0, "Sub/new.txt"},
        {L"Nothing\\..\\new.txt", 0, "new.txt"},
        {L"Linked\\..\\new.txt", 0, "new.txt"},
        // Names found without regard to case; new ones made as given
        {L"SUB\\deeper\\New.TXT", 0, "Sub/Deeper/New.TXT"},
        // Host names holding "\"
        {L"a\uF05Cb\\new.txt", 0, "a\\b/new.txt"},
        // Out of the root
        {L"..\\x.txt", ERROR_BAD_PATHNAME, nullptr},
        {L"Sub\\..\\..\\x.txt", ERROR_BAD_PATHNAME, nullptr},
        {L"..\\app\\x.txt", ERROR_BAD_PATHNAME, nullptr},
        {L"..\\APP\\x.txt", ERROR_BAD_PATHNAME, nullptr},
        {L"", ERROR_BAD_PATHNAME, nullptr},
        {L".", ERROR_BAD_PATHNAME, nullptr},
        {L"\\", ERROR_BAD_PATHNAME, nullptr},
        {L"Sub\\..", ERROR_BAD_PATHNAME, nullptr},
        // Drives, shares, devices and names Windows does not allow
        {L"C:\\x.txt", ERROR_INVALID_NAME, nullptr},
        {L"c:x.txt", ERROR_INVALID_NAME, nullptr},
        {L"\\\\server\\share\\x.txt", ERROR_INVALID_NAME, nullptr},
        {L"//server/share/x.txt", ERROR_INVALID_NAME, nullptr},
        {L"\\\\?\\C:\\x.txt", ERROR_INVALID_NAME, nullptr},
        {L"\\\\.\\x", ERROR_INVALID_NAME, nullptr},
        {L"a:b.txt", ERROR_INVALID_NAME, nullptr},
        {L"Sub:x\\new.txt", ERROR_INVALID_NAME, nullptr},
        {L"Sub\\*.txt", ERROR_INVALID_NAME, nullptr},
        {L"a?b", ERROR_INVALID_NAME, nullptr},
        {L"a\"b<c>|", ERROR_INVALID_NAME, nullptr},
        {L"tab\there", ERROR_INVALID_NAME, nullptr},
        // Symbolic links below the root, the last name included
        {L"Linked\\victim.txt", ERROR_STOPPED_ON_SYMLINK, nullptr},
        {L"Linked\\new.txt", ERROR_STOPPED_ON_SYMLINK, nullptr},
        {L"LINKED\\New\\x.txt", ERROR_STOPPED_ON_SYMLINK, nullptr},
        {L"Linked", ERROR_STOPPED_ON_SYMLINK, nullptr},
        {L"Sub\\ToFile", ERROR_STOPPED_ON_SYMLINK, nullptr},
        {L"sub\\tofile", ERROR_STOPPED_ON_SYMLINK, nullptr},
        {L"dangling", ERROR_STOPPED_ON_SYMLINK, nullptr},
        // Folders missing on the way, or files in their place
        {L"Missing\\new.txt", ERROR_PATH_NOT_FOUND, nullptr},
        {L"Sub\\file.txt\\new.txt", ERROR_PATH_NOT_FOUND, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.path));
        const auto before = fs::recursive_directory_iterator(HostOf("app"));
        std::size_t entriesBefore = std::distance(before, fs::recursive_directory_iterator());
        EXPECT_EQ(Create(c.path), c.error);
        if (c.lands != nullptr) {
            EXPECT_TRUE(fs::is_regular_file(HostOf("app") / c.lands));
            // The attributes name the same file, with no link on the way.
            EXPECT_EQ(GetFileAttributesBeneathW(m_root, c.path.c_str()), FILE_ATTRIBUTE_ARCHIVE);
            fs::remove(HostOf("app") / c.lands);
        } else {
            // Nothing was made anywhere below the root either.
            auto after = fs::recursive_directory_iterator(HostOf("app"));
            EXPECT_EQ(std::distance(after, fs::recursive_directory_iterator()), entriesBefore);
        }
    }
}

TEST_F(FilesBeneathTest, AnExistingFileIsOpenedInWhateverCaseItIsNamed)
{
    SetLastError(kPoisonError);
    HANDLE file =
        CreateFileBeneathW(m_root, L"sub\\FILE.TXT", GENERIC_READ | GENERIC_WRITE, 0, OPEN_ALWAYS);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    char buffer[8] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), "sub");
    CloseHandle(file);
    EXPECT_FALSE(fs::exists(HostOf("app/Sub/FILE.TXT")));
    EXPECT_EQ(Create(L"SUB\\File.Txt", CREATE_NEW), ERROR_FILE_EXISTS);
}

TEST_F(FilesBeneathTest, TheWalkOneNameAtATimeGivesWhatTheSingleCallGives)
{
    // The single call (openat2) refused: every folder opened on its own.
    struct Case {
        std::wstring path;
        DWORD error;
    } const cases[] = {
        {L"Sub\\Deeper\\new.txt", 0},
        {L"Linked\\new.txt", ERROR_STOPPED_ON_SYMLINK},
        {L"Sub\\ToFile\\new.txt", ERROR_STOPPED_ON_SYMLINK},
        {L"Missing\\new.txt", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.path));
        win32::detail::ScopedSyscallFault refused("openat2", EXDEV);
        EXPECT_EQ(Create(c.path), c.error);
        EXPECT_TRUE(refused.Fired());
    }
    EXPECT_TRUE(fs::is_regular_file(HostOf("app/Sub/Deeper/new.txt")));
}

TEST_F(FilesBeneathTest, TheRootIsTheFolderOpenedWhateverItsPathNamesLater)
{
    // The folder is moved away and its path made a link out of it.
    fs::rename(HostOf("app"), HostOf("moved"));
    fs::create_directory_symlink(HostOf("outside"), HostOf("app"));
    EXPECT_EQ(Create(L"new.txt"), 0u);
    EXPECT_TRUE(fs::exists(HostOf("moved/new.txt")));
    EXPECT_TRUE(CreateDirectoryBeneathW(m_root, L"Made"));
    EXPECT_TRUE(fs::is_directory(HostOf("moved/Made")));
    // A folder below it swapped for a link is no longer passed.
    fs::rename(HostOf("moved/Sub"), HostOf("moved/SubOld"));
    fs::create_directory_symlink(HostOf("outside"), HostOf("moved/Sub"));
    EXPECT_EQ(Create(L"Sub\\victim.txt"), ERROR_STOPPED_ON_SYMLINK);
    EXPECT_FALSE(DeleteFileBeneathW(m_root, L"Sub\\victim.txt"));
    EXPECT_EQ(GetLastError(), ERROR_STOPPED_ON_SYMLINK);
    fs::remove(HostOf("app"));
    fs::rename(HostOf("moved"), HostOf("app"));
}

TEST_F(FilesBeneathTest, TheRootMustBeAFolderHandle)
{
    SetLastError(kPoisonError);
    EXPECT_EQ(GetFileAttributesBeneathW(reinterpret_cast<HANDLE>(0x1234), L"x"),
              INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    // A file opened with the same flag is a file handle, not a root.
    HANDLE file = CreateFileW(Win("app/Sub/file.txt"), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    char buffer[4] = {};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), "sub");
    SetLastError(kPoisonError);
    EXPECT_FALSE(DeleteFileBeneathW(file, L"x"));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
    CloseHandle(file);
    // Without the flag a folder is still refused.
    SetLastError(kPoisonError);
    EXPECT_EQ(CreateFileW(Win("app"), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // The root itself may be reached through a link.
    fs::create_directory_symlink(HostOf("app"), HostOf("appLink"));
    HANDLE viaLink = OpenRoot(Win("appLink"));
    ASSERT_NE(viaLink, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileAttributesBeneathW(viaLink, L"Sub\\file.txt"), FILE_ATTRIBUTE_ARCHIVE);
    CloseHandle(viaLink);
}

TEST_F(FilesBeneathTest, AttributesDescribeTheEntryItselfAndNeverFollowALinkOnTheWay)
{
    struct Case {
        std::wstring path;
        DWORD attributes;
        DWORD error;
    } const cases[] = {
        {L"Sub", FILE_ATTRIBUTE_DIRECTORY, 0},
        {L"Sub\\file.txt", FILE_ATTRIBUTE_ARCHIVE, 0},
        {L"Linked", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY, 0},
        {L"Sub\\ToFile", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE, 0},
        {L"dangling", FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_ARCHIVE, 0},
        {L"Linked\\victim.txt", INVALID_FILE_ATTRIBUTES, ERROR_STOPPED_ON_SYMLINK},
        {L"Sub\\none.txt", INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
        {L"None\\none.txt", INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
        {L"..\\outside", INVALID_FILE_ATTRIBUTES, ERROR_BAD_PATHNAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.path));
        SetLastError(kPoisonError);
        EXPECT_EQ(GetFileAttributesBeneathW(m_root, c.path.c_str()), c.attributes);
        if (c.error != 0) {
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
}

TEST_F(FilesBeneathTest, DeletesRemoveTheEntryItselfAndNothingItPointsTo)
{
    fs::create_directories(HostOf("app/Full/x"));
    WriteBytes(HostOf("app/ro.txt"), "ro");
    fs::permissions(HostOf("app/ro.txt"), fs::perms::owner_write, fs::perm_options::remove);
    struct Case {
        std::wstring path;
        bool folder; // RemoveDirectoryBeneathW, else DeleteFileBeneathW
        DWORD error;
        const char* gone; // below app/, when removed
    } const cases[] = {
        {L"sub\\FILE.txt", false, 0, "Sub/file.txt"},
        {L"Sub\\ToFile", false, 0, "Sub/ToFile"},
        {L"dangling", false, 0, "dangling"},
        {L"Linked", true, 0, "Linked"},
        {L"Sub\\Deeper", true, 0, "Sub/Deeper"},
        {L"Full", true, ERROR_DIR_NOT_EMPTY, nullptr},
        {L"Full", false, ERROR_ACCESS_DENIED, nullptr},
        {L"ro.txt", false, ERROR_ACCESS_DENIED, nullptr},
        {L"ro.txt", true, ERROR_DIRECTORY, nullptr},
        {L"none.txt", false, ERROR_FILE_NOT_FOUND, nullptr},
        {L"..\\outside\\victim.txt", false, ERROR_BAD_PATHNAME, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.path));
        SetLastError(kPoisonError);
        BOOL done = c.folder ? RemoveDirectoryBeneathW(m_root, c.path.c_str())
                             : DeleteFileBeneathW(m_root, c.path.c_str());
        EXPECT_EQ(done != FALSE, c.error == 0);
        if (c.error != 0) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        if (c.gone != nullptr) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(HostOf("app") / c.gone)));
        }
    }
    // Through a linked folder (made again: removed above) nothing goes.
    fs::create_directory_symlink(HostOf("outside"), HostOf("app/Linked"));
    EXPECT_FALSE(DeleteFileBeneathW(m_root, L"Linked\\victim.txt"));
    EXPECT_EQ(GetLastError(), ERROR_STOPPED_ON_SYMLINK);
    EXPECT_FALSE(RemoveDirectoryBeneathW(m_root, L"Linked\\..\\Linked\\x"));
    EXPECT_EQ(GetLastError(), ERROR_STOPPED_ON_SYMLINK);
    EXPECT_FALSE(CreateDirectoryBeneathW(m_root, L"Linked\\Made"));
    EXPECT_EQ(GetLastError(), ERROR_STOPPED_ON_SYMLINK);
}

TEST_F(FilesBeneathTest, FoldersAreMadeOneLevelAtATime)
{
    struct Case {
        std::wstring path;
        DWORD error;
    } const cases[] = {
        {L"New", 0},
        {L"new", ERROR_ALREADY_EXISTS},
        {L"SUB\\Other", 0},
        {L"Sub\\ToFile", ERROR_ALREADY_EXISTS},
        {L"Two\\Levels", ERROR_PATH_NOT_FOUND},
        {L"..\\Beside", ERROR_BAD_PATHNAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.path));
        SetLastError(kPoisonError);
        EXPECT_EQ(CreateDirectoryBeneathW(m_root, c.path.c_str()) != FALSE, c.error == 0);
        if (c.error != 0) {
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
    EXPECT_TRUE(fs::is_directory(HostOf("app/New")));
    EXPECT_TRUE(fs::is_directory(HostOf("app/Sub/Other")));
    EXPECT_FALSE(fs::exists(HostOf("Beside")));
}

TEST_F(FilesBeneathTest, MovesStayBelowTheRootAndNeverPassALink)
{
    WriteBytes(HostOf("app/a.txt"), "a");
    WriteBytes(HostOf("app/b.txt"), "b");
    struct Case {
        std::wstring from;
        std::wstring to;
        DWORD flags;
        DWORD error;
    } const cases[] = {
        {L"a.txt", L"b.txt", 0, ERROR_ALREADY_EXISTS},
        {L"a.txt", L"Sub\\ToFile", MOVEFILE_REPLACE_EXISTING, ERROR_STOPPED_ON_SYMLINK},
        {L"a.txt", L"Linked\\a.txt", 0, ERROR_STOPPED_ON_SYMLINK},
        {L"Sub\\ToFile", L"moved", 0, ERROR_STOPPED_ON_SYMLINK},
        {L"a.txt", L"..\\a.txt", 0, ERROR_BAD_PATHNAME},
        {L"none.txt", L"x.txt", 0, ERROR_FILE_NOT_FOUND},
        {L"a.txt", L"Sub", MOVEFILE_REPLACE_EXISTING, ERROR_ACCESS_DENIED},
        {L"A.TXT", L"Sub\\Deeper\\c.txt", 0, 0},
        {L"sub\\deeper\\C.TXT", L"B.txt", MOVEFILE_REPLACE_EXISTING, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.from + L" -> " + c.to));
        SetLastError(kPoisonError);
        EXPECT_EQ(MoveFileBeneathW(m_root, c.from.c_str(), c.to.c_str(), c.flags) != FALSE,
                  c.error == 0);
        if (c.error != 0) {
            EXPECT_EQ(GetLastError(), c.error);
        }
    }
    // a.txt went to Sub\Deeper\c.txt, then over b.txt (its name kept).
    EXPECT_EQ(ReadBytes(HostOf("app/b.txt")), "a");
    EXPECT_FALSE(fs::exists(HostOf("app/a.txt")));
    EXPECT_FALSE(fs::exists(HostOf("app/Sub/Deeper/c.txt")));
    // Only the letter case changes.
    EXPECT_TRUE(MoveFileBeneathW(m_root, L"b.txt", L"B.TXT", 0));
    EXPECT_TRUE(fs::exists(HostOf("app/B.TXT")));
    EXPECT_FALSE(fs::exists(HostOf("app/b.txt")));
}

TEST_F(FilesBeneathTest, AMoveToAFreeNameWorksWhereTheFileSystemCannotRefuseAReplacement)
{
    // As NFS and SMB answer a rename that must not replace: EINVAL.
    win32::detail::ScopedSyscallStandIns standIns;
    standIns.Table().renameat2 = [](int fromDir, const char* from, int toDir, const char* to,
                                    unsigned int flags) {
        if (flags & RENAME_NOREPLACE) {
            errno = EINVAL;
            return -1;
        }
        return win32::detail::ScopedSyscallStandIns::Host().renameat2(fromDir, from, toDir, to,
                                                                      flags);
    };
    WriteBytes(HostOf("app/a.txt"), "a");
    WriteBytes(HostOf("app/b.txt"), "b");
    EXPECT_TRUE(MoveFileBeneathW(m_root, L"a.txt", L"Sub\\moved.txt", 0)) << GetLastError();
    EXPECT_EQ(ReadBytes(HostOf("app/Sub/moved.txt")), "a");
    SetLastError(kPoisonError);
    EXPECT_FALSE(MoveFileBeneathW(m_root, L"b.txt", L"Sub\\moved.txt", 0));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(ReadBytes(HostOf("app/Sub/moved.txt")), "a");
}

TEST_F(FilesBeneathTest, AReplacedFileKeepsItsOwnerAndPermissionBits)
{
    WriteBytes(HostOf("app/old.txt"), "old");
    WriteBytes(HostOf("app/new.tmp"), "new");
    ASSERT_EQ(::chown(HostOf("app/old.txt").c_str(), 65534, 65534), 0) << "tests run as root";
    ASSERT_EQ(::chmod(HostOf("app/old.txt").c_str(), 0640), 0);
    ASSERT_EQ(::chmod(HostOf("app/new.tmp").c_str(), 0755), 0);

    EXPECT_TRUE(ReplaceFileBeneathW(m_root, L"OLD.txt", L"new.tmp")) << GetLastError();
    EXPECT_EQ(ReadBytes(HostOf("app/old.txt")), "new");
    EXPECT_FALSE(fs::exists(HostOf("app/new.tmp")));
    EXPECT_FALSE(fs::exists(HostOf("app/OLD.txt")));
    struct stat info {};
    ASSERT_EQ(::stat(HostOf("app/old.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(FilesBeneathTest, AReplacementNeedsAPlainFileToReplace)
{
    WriteBytes(HostOf("app/new.tmp"), "new");
    WriteBytes(HostOf("app/ro.txt"), "ro");
    fs::permissions(HostOf("app/ro.txt"), fs::perms::owner_write, fs::perm_options::remove);
    struct Case {
        std::wstring replaced;
        std::wstring replacement;
        DWORD error;
    } const cases[] = {
        {L"none.txt", L"new.tmp", ERROR_FILE_NOT_FOUND},
        {L"Sub\\ToFile", L"new.tmp", ERROR_STOPPED_ON_SYMLINK},
        {L"Linked\\victim.txt", L"new.tmp", ERROR_STOPPED_ON_SYMLINK},
        {L"ro.txt", L"new.tmp", ERROR_ACCESS_DENIED},
        {L"Sub", L"new.tmp", ERROR_ACCESS_DENIED},
        {L"Sub\\file.txt", L"Sub\\ToFile", ERROR_STOPPED_ON_SYMLINK},
        {L"Sub\\file.txt", L"none.tmp", ERROR_FILE_NOT_FOUND},
        {L"..\\outside\\victim.txt", L"new.tmp", ERROR_BAD_PATHNAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.replaced + L" <- " + c.replacement));
        SetLastError(kPoisonError);
        EXPECT_FALSE(ReplaceFileBeneathW(m_root, c.replaced.c_str(), c.replacement.c_str()));
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_EQ(ReadBytes(HostOf("app/new.tmp")), "new");
    EXPECT_EQ(ReadBytes(HostOf("app/Sub/file.txt")), "sub");
}

TEST_F(FilesBeneathTest, TheReadOnlyBitOfAFileSharedWithAnotherNameIsLeftAlone)
{
    WriteBytes(HostOf("outside/shared.txt"), "shared");
    fs::permissions(HostOf("outside/shared.txt"), fs::perms::owner_write, fs::perm_options::remove);
    fs::create_hard_link(HostOf("outside/shared.txt"), HostOf("app/shared.txt"));
    m_outside = Outside();
    WriteBytes(HostOf("app/ro.txt"), "ro");
    fs::permissions(HostOf("app/ro.txt"), fs::perms::owner_write, fs::perm_options::remove);

    SetLastError(kPoisonError);
    EXPECT_FALSE(SetFileAttributesBeneathW(m_root, L"shared.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(fs::status(HostOf("outside/shared.txt")).permissions() & fs::perms::owner_write,
              fs::perms::none);
    // A file of its own loses the bit; through a link nothing changes.
    EXPECT_TRUE(SetFileAttributesBeneathW(m_root, L"RO.TXT", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesBeneathW(m_root, L"ro.txt"), FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_FALSE(SetFileAttributesBeneathW(m_root, L"Sub\\ToFile", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetLastError(), ERROR_STOPPED_ON_SYMLINK);
}

TEST_F(FilesBeneathTest, PipesSocketsAndDevicesAreRefusedWithoutWaiting)
{
    ASSERT_EQ(::mkfifo(HostOf("app/fifo").c_str(), 0666), 0);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = HostOf("app/socket").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::mknod(HostOf("app/zero").c_str(), S_IFCHR | 0666, ::makedev(1, 5)), 0);

    for (const wchar_t* name : {L"fifo", L"socket", L"zero"}) {
        for (DWORD access : {GENERIC_READ, GENERIC_WRITE}) {
            SCOPED_TRACE(::testing::PrintToString(std::wstring(name)) + " " +
                         (access == GENERIC_READ ? "read" : "write"));
            auto open = std::async(std::launch::async, [&] {
                SetLastError(kPoisonError);
                HANDLE file = CreateFileBeneathW(m_root, name, access, 0, OPEN_EXISTING);
                DWORD error = GetLastError();
                if (file != INVALID_HANDLE_VALUE)
                    CloseHandle(file);
                return file == INVALID_HANDLE_VALUE ? error : 0;
            });
            if (open.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
                ADD_FAILURE() << "the open waits";
                // Let a waiting open of the pipe go.
                ::close(::open(HostOf("app/fifo").c_str(), O_RDWR));
            }
            EXPECT_EQ(open.get(), ERROR_CANT_ACCESS_FILE);
        }
    }
    ::close(listener);
}

} // namespace
