// Names that lead to no regular file: a FIFO, a socket, a device (also
// through a symbolic link), a folder. Every way of opening a file refuses
// them at once, without waiting for a writer or reading without end, and
// leaves them as they were; folders open only where the caller asks for one,
// and links are not followed where the caller forbids it.
#include "platform/afx/afx.h"
#include "platform/win32/posix/Syscalls.h"
#include "tests/common/ForkedChild.h"
#include "tests/common/Poison.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/SpecialEntries.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using velk::test::ForkedChild;
using velk::test::kPoisonError;
using velk::test::MakeFifo;
using velk::test::MakeNullDevice;
using velk::test::MakeSocket;

namespace fs = std::filesystem;

// A refusal takes milliseconds; a regression that blocks is ended after this.
constexpr std::chrono::seconds kTimeLimit{10};

// 0 when the handle opened (it is closed at once), else the last error.
DWORD OpenError(const std::wstring& path, DWORD access, DWORD disposition, DWORD flags = 0)
{
    // Poisoning first means a failure that sets no error returns kPoisonError rather than a code
    // left over from an earlier call.
    SetLastError(kPoisonError);
    // FILE_ATTRIBUTE_NORMAL is always passed, and the caller's flags are added to it.
    HANDLE file = CreateFileW(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition,
                              FILE_ATTRIBUTE_NORMAL | flags, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    CloseHandle(file);
    return 0;
}

// 0 when the file opened, else the Windows code its exception carries.
DWORD CFileError(const std::wstring& path, UINT flags)
{
    try {
        CFile file(path.c_str(), flags);
        return 0;
    } catch (CFileException* e) {
        // The code is read before Delete, since Delete frees the heap-allocated exception and e
        // must not be used after it.
        const auto code = static_cast<DWORD>(e->m_lOsError);
        e->Delete();
        return code;
    }
}

// 0 when the stream opened, else the errno value.
DWORD StreamError(const std::wstring& path, const wchar_t* mode)
{
    std::FILE* file = nullptr;
    // _wfopen_s returns an errno value and leaves file null on failure, so the stream is closed
    // only when one was opened.
    const int error = _wfopen_s(&file, path.c_str(), mode);
    if (file != nullptr)
        std::fclose(file);
    return static_cast<DWORD>(error);
}

DWORD AnsiStreamError(const std::wstring& path, const char* mode)
{
    std::string narrow(path.begin(), path.end()); // the test folder's name is ASCII
    std::FILE* file = nullptr;
    const int error = fopen_s(&file, narrow.c_str(), mode);
    if (file != nullptr)
        std::fclose(file);
    return static_cast<DWORD>(error);
}

// GetLastError is read only when the call reported failure; a success returns 0 whatever the last
// error holds.
DWORD CallError(BOOL ok)
{
    return ok ? 0 : GetLastError();
}

// The kind and, for a link, the target: what must stay as it was.
std::string Describe(const fs::path& path)
{
    // lstat does not follow a link, so a link is described by its own type and target rather than
    // by what it points to. The text pairs the file-type bits with st_rdev, so a changed device
    // number also counts as a change.
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
        return "missing";
    std::string text = std::to_string(info.st_mode & S_IFMT) + " " + std::to_string(info.st_rdev);
    if (S_ISLNK(info.st_mode))
        text += " -> " + fs::read_symlink(path).string();
    return text;
}

class SpecialFilesTest : public velk::test::TempFolderTest {
protected:
    // The entries this machine can make, each with the code a refusal gives.
    struct Entry {
        std::string name;
        DWORD refusal;
    };

    // The FIFO and a link to it are always made, with EXPECT_TRUE recording a FIFO that could not
    // be made. The socket, the device links and the device node are added only when the host
    // allows them. The folder is last, and its refusal is ERROR_ACCESS_DENIED instead of
    // ERROR_CANT_ACCESS_FILE.
    std::vector<Entry> MakeEntries()
    {
        std::vector<Entry> entries;
        EXPECT_TRUE(MakeFifo(HostOf("pipe")));
        entries.push_back({"pipe", ERROR_CANT_ACCESS_FILE});
        fs::create_symlink(HostOf("pipe"), HostOf("linked-pipe"));
        entries.push_back({"linked-pipe", ERROR_CANT_ACCESS_FILE});
        if (MakeSocket(HostOf("socket")))
            entries.push_back({"socket", ERROR_CANT_ACCESS_FILE});
        // A device missing on this host is skipped; the link to each one found is named "to-" plus
        // its file name, so /dev/zero gives "to-zero".
        for (const char* device : {"/dev/zero", "/dev/null", "/dev/loop0"}) {
            if (!fs::exists(device))
                continue;
            const std::string name = std::string("to-") + fs::path(device).filename().string();
            fs::create_symlink(device, HostOf(name));
            entries.push_back({name, ERROR_CANT_ACCESS_FILE});
        }
        // A device node of its own (the null device), where the host lets us.
        if (MakeNullDevice(HostOf("node")))
            entries.push_back({"node", ERROR_CANT_ACCESS_FILE});
        fs::create_directory(HostOf("folder"));
        entries.push_back({"folder", ERROR_ACCESS_DENIED});
        return entries;
    }
};

// ---------------------------------------------------------------------------
// Refused at once, by every way of opening a file
// ---------------------------------------------------------------------------
TEST_F(SpecialFilesTest, EveryOpenRefusesAtOnceWhatIsNotARegularFile)
{
    MakeFile(L"regular.txt", "regular");
    // What a refusal gives: the entry's Windows code; EACCES from the C
    // runtime's streams; the code of a link that must not be followed.
    enum class Answer { Code, Errno, LinkOrCode };
    // The opens are plain function pointers, which the capture-free lambdas below convert to; the
    // answer decides which code a refusal must give.
    struct Way {
        const char* what;
        DWORD (*open)(const std::wstring& path);
        Answer answer;
    };
    const Way ways[] = {
        {"CreateFileW read",
         [](const std::wstring& p) { return OpenError(p, GENERIC_READ, OPEN_EXISTING); },
         Answer::Code},
        {"CreateFileW write",
         [](const std::wstring& p) { return OpenError(p, GENERIC_WRITE, OPEN_EXISTING); },
         Answer::Code},
        {"CreateFileW open always",
         [](const std::wstring& p) { return OpenError(p, GENERIC_WRITE, OPEN_ALWAYS); },
         Answer::Code},
        {"CreateFileW create always",
         [](const std::wstring& p) { return OpenError(p, GENERIC_WRITE, CREATE_ALWAYS); },
         Answer::Code},
        {"CreateFileW truncate",
         [](const std::wstring& p) { return OpenError(p, GENERIC_WRITE, TRUNCATE_EXISTING); },
         Answer::Code},
        {"CreateFileW attributes",
         [](const std::wstring& p) { return OpenError(p, 0, OPEN_EXISTING); }, Answer::Code},
        {"CreateFileW no link followed",
         [](const std::wstring& p) {
             // With FILE_FLAG_OPEN_REPARSE_POINT a link entry must stop at the link itself, while
             // any other entry still gives its own refusal.
             return OpenError(p, GENERIC_READ, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT);
         },
         Answer::LinkOrCode},
        {"CFile read", [](const std::wstring& p) { return CFileError(p, CFile::modeRead); },
         Answer::Code},
        {"CFile append",
         [](const std::wstring& p) {
             return CFileError(p, CFile::modeWrite | CFile::modeCreate | CFile::modeNoTruncate);
         },
         Answer::Code},
        {"CFile create",
         [](const std::wstring& p) { return CFileError(p, CFile::modeWrite | CFile::modeCreate); },
         Answer::Code},
        {"fopen_s rb", [](const std::wstring& p) { return AnsiStreamError(p, "rb"); },
         Answer::Errno},
        {"_wfopen_s ab", [](const std::wstring& p) { return StreamError(p, L"ab"); },
         Answer::Errno},
        {"_wfopen_s r+b", [](const std::wstring& p) { return StreamError(p, L"r+b"); },
         Answer::Errno},
        {"CopyFileW from",
         [](const std::wstring& p) { return CallError(CopyFileW(p.c_str(), L"copy.txt", FALSE)); },
         Answer::Code},
        {"CopyFileW onto",
         [](const std::wstring& p) {
             // Copies the regular file onto the entry; the last check of the test confirms the
             // source is unchanged after every such attempt.
             return CallError(CopyFileW(L"regular.txt", p.c_str(), FALSE));
         },
         Answer::Code},
    };
    // Every entry is tried with every way. The entry's description is taken once, before any
    // attempt, and is checked again after each one.
    for (const Entry& entry : MakeEntries()) {
        const std::wstring path = PathOf(std::wstring(entry.name.begin(), entry.name.end()));
        const std::string before = Describe(HostOf(entry.name));
        const bool link = fs::is_symlink(HostOf(entry.name));
        for (const Way& way : ways) {
            SCOPED_TRACE(entry.name + ", " + way.what);
            // For example, "folder" with fopen_s gives EACCES, "linked-pipe" with the no-follow
            // open gives ERROR_STOPPED_ON_SYMLINK, and "pipe" with that same open keeps
            // ERROR_CANT_ACCESS_FILE.
            DWORD expected = entry.refusal;
            if (way.answer == Answer::Errno)
                expected = EACCES;
            else if (way.answer == Answer::LinkOrCode && link)
                expected = ERROR_STOPPED_ON_SYMLINK;
            // The open runs in a ForkedChild so that one that blocks on a FIFO or reads a device
            // without end is cut off at kTimeLimit instead of hanging the run.
            ForkedChild child([&] { return way.open(path); });
            EXPECT_EQ(child.ResultWithin(kTimeLimit), expected);
            EXPECT_EQ(Describe(HostOf(entry.name)), before);
            // A refused CopyFileW from an entry must not leave a partial copy; the file is removed
            // anyway, so one failure does not spill into the next way.
            EXPECT_FALSE(fs::exists(HostOf("copy.txt")));
            fs::remove(HostOf("copy.txt"));
        }
    }
    EXPECT_EQ(ReadAll(L"regular.txt"), "regular");
}

TEST_F(SpecialFilesTest, AttributesOfANameThatIsNoFileAreNotRead)
{
    ASSERT_TRUE(MakeFifo(HostOf("pipe")));
    ForkedChild child([&] {
        CFileStatus status;
        // GetStatus returns FALSE for the FIFO, and the last error must then say why; it runs in a
        // child because reading the status could otherwise block.
        return CFile::GetStatus(PathOf(L"pipe").c_str(), status) ? DWORD{0} : GetLastError();
    });
    EXPECT_EQ(child.ResultWithin(kTimeLimit), ERROR_CANT_ACCESS_FILE);
}

TEST_F(SpecialFilesTest, TheRefusalNamesTheFileAndSaysWhy)
{
    ASSERT_TRUE(MakeFifo(HostOf("pipe")));
    const std::wstring path = PathOf(L"pipe");
    // Known not to block, the open is then made here, to read its message.
    ForkedChild child([&] { return CFileError(path, CFile::modeRead); });
    // ASSERT stops the test here if the child did not see a quick refusal, so the opens in the
    // loop below, made in this process, cannot block.
    ASSERT_EQ(child.ResultWithin(kTimeLimit), ERROR_CANT_ACCESS_FILE);
    struct Case {
        const char* locale;
        std::wstring text;
    } const cases[] = {
        {"en_US.UTF-8", L"An unexpected error occurred while accessing " + path +
                            L". The file cannot be accessed: it is a pipe, a socket or a device, "
                            L"not a file."},
        {"fr_FR.UTF-8", L"Une erreur inattendue s'est produite lors de l'accès à " + path +
                            L". Le fichier n'est pas accessible : c'est un tube, un socket ou un "
                            L"périphérique, pas un fichier."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        // LC_ALL is set only for this iteration, and the message must follow it, naming the full
        // path in the chosen language.
        velk::test::ScopedEnv locale({{"LC_ALL", c.locale}});
        try {
            CFile file(path.c_str(), CFile::modeRead);
            ADD_FAILURE() << "the pipe was opened";
        } catch (CFileException* e) {
            // The message is copied into a fixed buffer of 512 characters before the exception is
            // deleted.
            wchar_t text[512];
            e->GetErrorMessage(text, 512);
            e->Delete();
            EXPECT_EQ(std::wstring(text), c.text);
        }
    }
}

// ---------------------------------------------------------------------------
// A folder where one is asked for; a link that must not be followed
// ---------------------------------------------------------------------------
TEST_F(SpecialFilesTest, AFolderOpenStillRefusesWhatIsNoFileNorFolder)
{
    MakeFolder(L"Sub");
    MakeFile(L"file.txt", "file");
    ASSERT_TRUE(MakeFifo(HostOf("pipe")));
    fs::create_symlink("/dev/zero", HostOf("to-zero"));
    struct Case {
        const wchar_t* name;
        DWORD error;    // 0: opens
        bool directory; // what opened
    } const cases[] = {
        {L"sub", 0, true},
        {L"file.txt", 0, false},
        {L"pipe", ERROR_CANT_ACCESS_FILE, false},
        {L"to-zero", ERROR_CANT_ACCESS_FILE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.name));
        // FILE_FLAG_BACKUP_SEMANTICS lets a folder open. The child also checks, through the
        // handle's attributes, that a folder opened as one and a file as a file, so "sub" must
        // reach the folder "Sub" with a differing case.
        ForkedChild child([&]() -> DWORD {
            SetLastError(kPoisonError);
            HANDLE handle = CreateFileW(c.name, GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
            if (handle == INVALID_HANDLE_VALUE)
                return GetLastError();
            BY_HANDLE_FILE_INFORMATION info{};
            const bool directory = GetFileInformationByHandle(handle, &info) &&
                                   (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
            CloseHandle(handle);
            // 0x7FFFFFFF is returned when the opened kind differs from the one expected; no case
            // expects it, so a mismatch fails the check.
            return directory == c.directory ? 0 : 0x7FFFFFFF;
        });
        EXPECT_EQ(child.ResultWithin(kTimeLimit), c.error);
    }
}

TEST_F(SpecialFilesTest, OpenReparsePointRefusesALinkInsteadOfFollowingIt)
{
    fs::create_directory(HostOf("elsewhere"));
    velk::test::WriteBytes(HostOf("elsewhere/target.txt"), "target");
    fs::create_symlink(HostOf("elsewhere/target.txt"), HostOf("link.txt"));
    fs::create_symlink(HostOf("elsewhere/missing.txt"), HostOf("dangling.txt"));
    MakeFile(L"plain.txt", "plain");
    // A link to an existing file and a dangling link must both be refused for every disposition,
    // including those that would create or truncate the target; a plain file and a new name still
    // open.
    struct Case {
        const wchar_t* name;
        DWORD access;
        DWORD disposition;
        DWORD error;
    } const cases[] = {
        {L"link.txt", GENERIC_READ, OPEN_EXISTING, ERROR_STOPPED_ON_SYMLINK},
        {L"LINK.TXT", GENERIC_WRITE, OPEN_ALWAYS, ERROR_STOPPED_ON_SYMLINK},
        {L"link.txt", GENERIC_WRITE, CREATE_ALWAYS, ERROR_STOPPED_ON_SYMLINK},
        {L"link.txt", GENERIC_WRITE, TRUNCATE_EXISTING, ERROR_STOPPED_ON_SYMLINK},
        {L"dangling.txt", GENERIC_WRITE, OPEN_ALWAYS, ERROR_STOPPED_ON_SYMLINK},
        {L"dangling.txt", GENERIC_WRITE, CREATE_ALWAYS, ERROR_STOPPED_ON_SYMLINK},
        {L"plain.txt", GENERIC_WRITE, OPEN_ALWAYS, 0},
        {L"new.txt", GENERIC_WRITE, OPEN_ALWAYS, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::wstring(c.name) << " disposition " << c.disposition);
        SetLastError(kPoisonError);
        const DWORD error =
            OpenError(c.name, c.access, c.disposition, FILE_FLAG_OPEN_REPARSE_POINT);
        EXPECT_EQ(error, c.error);
    }
    // The target keeps its contents, the dangling link's target is not created, the link itself
    // stays in place, and the plain file is not truncated by OPEN_ALWAYS.
    EXPECT_EQ(velk::test::ReadBytes(HostOf("elsewhere/target.txt")), "target");
    EXPECT_FALSE(fs::exists(HostOf("elsewhere/missing.txt")));
    EXPECT_TRUE(fs::is_symlink(HostOf("link.txt")));
    EXPECT_EQ(ReadAll(L"plain.txt"), "plain");
    EXPECT_TRUE(fs::exists(HostOf("new.txt")));

    // Without the flag the link is followed, as before.
    EXPECT_EQ(OpenError(L"link.txt", GENERIC_READ, OPEN_EXISTING), 0u);
}

// ---------------------------------------------------------------------------
// A failure of the check itself takes back what the open made
// ---------------------------------------------------------------------------
TEST_F(SpecialFilesTest, AFailedCheckLeavesNoNewFileBehind)
{
    {
        // The fault makes the fcntl made during the open fail with EIO; the open must then report
        // ERROR_GEN_FAILURE, and Fired proves the fault was reached rather than skipped.
        win32::detail::ScopedSyscallFault fault("fcntl", EIO);
        EXPECT_EQ(OpenError(L"new.txt", GENERIC_WRITE, CREATE_NEW), ERROR_GEN_FAILURE);
        EXPECT_TRUE(fault.Fired());
    }
    // The fault ends with its scope, so this checks that the failed open removed the file that
    // CREATE_NEW had already made.
    EXPECT_FALSE(fs::exists(HostOf("new.txt")));
}

} // namespace
