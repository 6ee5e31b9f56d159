// The folder-name lookup when its calls fail or mislead it: no change queue,
// no watch, change reports lost or unreadable, a file system whose changes
// may go unreported, changes that are not reported. Each answer is still
// the one a fresh read of the folder gives, and a folder that cannot be kept
// current is read at each lookup.
#include "platform/win32/posix/FolderNames.h"
#include "platform/win32/posix/Syscalls.h"
#include "tests/common/TempFolder.h"
#include "tests/platform/FolderNamesTesting.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace {

namespace fs = std::filesystem;
using velk::test::LookupStandIns;
using velk::test::MakeHostFiles;
using velk::test::QueueReads;
using velk::test::ScopedLookupStandIns;
using win32::detail::FolderNameLookup;
using win32::detail::kFolderNameLimits;
using win32::detail::ScopedSyscallFault;

constexpr int kLargeFolderSize = 300;

std::optional<std::string> Found(const char* name)
{
    return std::optional<std::string>(name);
}

class FolderNamesFaultTest : public velk::test::TempFolderTest {
protected:
    // A large folder "<name>" with "Alpha.txt" besides its numbered files.
    fs::path MakeLargeFolder(const std::string& name)
    {
        const fs::path folder = HostOf(name);
        MakeHostFiles(folder, kLargeFolderSize);
        std::ofstream(folder / "Alpha.txt") << "alpha";
        return folder;
    }

    // Two lookups: the second keeps the folder.
    static void Keep(FolderNameLookup& lookup, const fs::path& folder)
    {
        const std::size_t before = lookup.KeptFolders();
        for (int i = 0; i < 2; ++i)
            ASSERT_EQ(lookup.Find(folder.string(), "ALPHA.TXT"), Found("Alpha.txt"));
        ASSERT_EQ(lookup.KeptFolders(), before + 1);
    }
};

TEST_F(FolderNamesFaultTest, WithoutAQueueOrAWatchTheFolderIsReadAtEachLookup)
{
    struct Case {
        const char* call;
        int error;
    } const cases[] = {
        {"inotify_init1", EMFILE},     // the per-user limit of queues
        {"inotify_init1", ENFILE},     // the system's limit of open files
        {"inotify_add_watch", ENOSPC}, // max_user_watches reached
        {"inotify_add_watch", ENOMEM},
        {"fstatfs", EIO}, // the file system cannot be told
        {"open", EMFILE}, // the folder cannot be held open
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.call << " failing with errno " << c.error);
        const fs::path folder = MakeLargeFolder("case" + std::to_string(number++));
        FolderNameLookup lookup(kFolderNameLimits);
        ScopedLookupStandIns standIns;
        ASSERT_EQ(lookup.Find(folder.string(), "ALPHA.TXT"), Found("Alpha.txt"));
        {
            ScopedSyscallFault fault(c.call, c.error);
            EXPECT_EQ(lookup.Find(folder.string(), "alpha.TXT"), Found("Alpha.txt"));
            EXPECT_TRUE(fault.Fired());
        }
        EXPECT_EQ(lookup.KeptFolders(), 0u);
        EXPECT_EQ(LookupStandIns::folderReads, 2);

        // A change is seen, kept or not.
        std::ofstream(folder / "New.txt") << "new";
        fs::remove(folder / "Alpha.txt");
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(lookup.Find(folder.string(), "NEW.TXT"), Found("New.txt"));
            EXPECT_EQ(lookup.Find(folder.string(), "ALPHA.TXT"), std::nullopt);
        }
    }
}

TEST_F(FolderNamesFaultTest, LostOrUnreadableReportsDropEveryKeptFolder)
{
    struct Case {
        const char* what;
        bool overflow; // else the read of the reports fails
    } const cases[] = {
        {"the queue overflowed", true},
        {"the queue cannot be read", false},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string base = "case" + std::to_string(number++);
        const fs::path first = MakeLargeFolder(base + "a");
        const fs::path second = MakeLargeFolder(base + "b");
        FolderNameLookup lookup(kFolderNameLimits);
        Keep(lookup, first);
        Keep(lookup, second);

        // Changes to both, whose reports are lost.
        std::ofstream(first / "New.txt") << "new";
        fs::remove(second / "f1.dat");
        ScopedLookupStandIns standIns;
        std::optional<ScopedSyscallFault> unreadable;
        if (c.overflow)
            LookupStandIns::queueReads = QueueReads::Overflow;
        else
            unreadable.emplace("read", EIO);
        EXPECT_EQ(lookup.Find(first.string(), "NEW.TXT"), Found("New.txt"));
        EXPECT_TRUE(!unreadable || unreadable->Fired());
        unreadable.reset();
        EXPECT_EQ(LookupStandIns::queueReads, QueueReads::Host);
        EXPECT_EQ(lookup.KeptFolders(), 0u);
        EXPECT_EQ(lookup.Find(second.string(), "F1.DAT"), std::nullopt);
        EXPECT_EQ(lookup.Find(second.string(), "F2.DAT"), Found("f2.dat"));
    }
}

TEST_F(FolderNamesFaultTest, OnlyFoldersOfLocalFileSystemsAreKept)
{
    struct Case {
        const char* what;
        unsigned long type;
        bool kept;
    } const cases[] = {
        {"NFS", 0x6969, false},      {"SMB", 0x517B, false},
        {"CIFS", 0xFF534D42, false}, {"SMB2", 0xFE534D42, false},
        {"FUSE", 0x65735546, false}, {"9P", 0x01021997, false},
        {"Ceph", 0x00C36400, false}, {"overlayfs", 0x794C7630, false},
        {"GFS2", 0x01161970, false}, {"an unknown type", 0x12345678, false},
        {"ext4", 0xEF53, true},      {"xfs", 0x58465342, true},
        {"btrfs", 0x9123683E, true}, {"tmpfs", 0x01021994, true},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = MakeLargeFolder("case" + std::to_string(number++));
        FolderNameLookup lookup(kFolderNameLimits);
        ScopedLookupStandIns standIns;
        LookupStandIns::fileSystemType = c.type;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(lookup.Find(folder.string(), "ALPHA.TXT"), Found("Alpha.txt"));
        EXPECT_EQ(lookup.KeptFolders(), c.kept ? 1u : 0u);
        // Kept: read at the first two lookups only (the second fills the table).
        EXPECT_EQ(LookupStandIns::folderReads, c.kept ? 2 : 4);
    }
}

TEST_F(FolderNamesFaultTest, ANameFromTheTableIsCheckedAgainstTheFolder)
{
    struct Case {
        const char* what;
        const char* renamedTo; // nullptr: removed
        std::optional<std::string> expected;
    } const cases[] = {
        {"renamed in another case", "ALPHA.txt", Found("ALPHA.txt")},
        {"renamed in another case that sorts after", "alpha.txt", Found("alpha.txt")},
        {"removed", nullptr, std::nullopt},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = MakeLargeFolder("case" + std::to_string(number++));
        FolderNameLookup lookup(kFolderNameLimits);
        Keep(lookup, folder);

        // A change that is not reported: the table still holds the old name.
        ScopedLookupStandIns standIns;
        LookupStandIns::queueReads = QueueReads::Nothing;
        if (c.renamedTo != nullptr)
            fs::rename(folder / "Alpha.txt", folder / c.renamedTo);
        else
            fs::remove(folder / "Alpha.txt");
        EXPECT_EQ(lookup.Find(folder.string(), "Alpha.TXT"), c.expected);
        EXPECT_EQ(lookup.KeptFolders(), 0u);
    }
}

} // namespace
