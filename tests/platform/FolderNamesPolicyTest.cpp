// What the folder-name lookup keeps, with small limits: a folder at its
// second lookup, within the bound on names, and never at a cost above that
// of reading the folder at each lookup (counted in whole reads of folders).
#include "platform/win32/posix/FolderNames.h"
#include "tests/common/TempFolder.h"
#include "tests/platform/FolderNamesTesting.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using velk::test::LookupStandIns;
using velk::test::MakeHostFiles;
using velk::test::ScopedLookupStandIns;
using win32::detail::FolderNameLimits;
using win32::detail::FolderNameLookup;

// Folders of 8 names or more are kept, 1,000 names in all.
constexpr FolderNameLimits kLimits = {8, 1000, 64};

ino_t InodeOf(const fs::path& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

class FolderNamesPolicyTest : public velk::test::TempFolderTest {
protected:
    fs::path MakeFolder(const std::string& name, int names)
    {
        const fs::path folder = HostOf(name);
        MakeHostFiles(folder, names);
        return folder;
    }

    // One lookup of a name in another case than the folder's "f1.dat".
    static void LookUp(FolderNameLookup& lookup, const fs::path& folder)
    {
        ASSERT_EQ(lookup.Find(folder.string(), "F1.DAT"), std::optional<std::string>("f1.dat"))
            << folder;
    }
};

TEST_F(FolderNamesPolicyTest, AFolderIsKeptAtItsSecondLookupWhenItsSizeIsWithinTheBounds)
{
    struct Case {
        int names;
        bool kept;
    } const cases[] = {
        {7, false}, // too small: a read costs less than keeping it
        {8, true},
        {1000, true},
        {1001, false}, // more than all kept folders may hold
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.names << " names");
        const fs::path folder = MakeFolder("f" + std::to_string(c.names), c.names);
        FolderNameLookup lookup(kLimits);
        ScopedLookupStandIns standIns;
        LookUp(lookup, folder);
        EXPECT_EQ(lookup.KeptFolders(), 0u) << "kept at its first lookup";
        for (int i = 0; i < 4; ++i)
            LookUp(lookup, folder);
        EXPECT_EQ(lookup.KeptFolders(), c.kept ? 1u : 0u);
        EXPECT_EQ(lookup.KeptNames(), c.kept ? static_cast<std::size_t>(c.names) : 0u);
        EXPECT_EQ(LookupStandIns::folderReads, c.kept ? 2 : 5);
    }
}

TEST_F(FolderNamesPolicyTest, AKeptFolderThatGrowsPastTheBoundIsDroppedAndTheOthersStay)
{
    const fs::path small = MakeFolder("Small", 300);
    const fs::path large = MakeFolder("Large", 600);
    FolderNameLookup lookup(kLimits);
    for (int i = 0; i < 2; ++i) {
        LookUp(lookup, small);
        LookUp(lookup, large);
    }
    ASSERT_EQ(lookup.KeptNames(), 900u);

    // 1,000 names in all: still kept. One more: the folder that grew is dropped.
    MakeHostFiles(small, 100, "more");
    EXPECT_EQ(lookup.KeptNames(), 1000u);
    std::ofstream(small / "Last.txt") << "x";
    EXPECT_EQ(lookup.KeptFolders(), 1u);
    EXPECT_EQ(lookup.KeptNames(), 600u);
    EXPECT_EQ(lookup.Find(small.string(), "LAST.TXT"), std::optional<std::string>("Last.txt"));
    EXPECT_EQ(lookup.Find(small.string(), "MORE99.DAT"), std::optional<std::string>("more99.dat"));

    ScopedLookupStandIns standIns;
    LookUp(lookup, large);
    EXPECT_EQ(LookupStandIns::folderReads, 0) << "the folder that stayed was read";
    LookUp(lookup, small);
    EXPECT_EQ(LookupStandIns::folderReads, 1) << "the folder that grew was not read";
}

TEST_F(FolderNamesPolicyTest, AFolderThatGrewPastTheRoomLeftSinceItsLastReadIsNotKept)
{
    struct Case {
        const char* what;
        int othersKept; // names of a folder kept before
        int names;      // at the first lookup
        int added;      // before the second
    } const cases[] = {
        {"past the bound", 0, 900, 200},
        {"past the room another leaves", 600, 300, 200},
        {"within the room", 600, 300, 100},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string base = "case" + std::to_string(number++);
        FolderNameLookup lookup(kLimits);
        if (c.othersKept > 0) {
            const fs::path other = MakeFolder(base + "-other", c.othersKept);
            LookUp(lookup, other);
            LookUp(lookup, other);
        }
        const fs::path folder = MakeFolder(base, c.names);
        LookUp(lookup, folder);
        MakeHostFiles(folder, c.added, "added");
        LookUp(lookup, folder);
        const bool fits = c.othersKept + c.names + c.added <= 1000;
        EXPECT_EQ(lookup.KeptNames(),
                  static_cast<std::size_t>(c.othersKept + (fits ? c.names + c.added : 0)));
        EXPECT_EQ(lookup.Find(folder.string(), "ADDED7.DAT"),
                  std::optional<std::string>("added7.dat"));
    }
}

TEST_F(FolderNamesPolicyTest, FoldersThatDoNotFitTogetherCostFewerReadsThanReadingEachTime)
{
    // Three folders of 600 names, or two, where only one fits at a time,
    // looked up in turn or two by two, as the three folders of
    // 60,000 names under a bound of 100,000 were.
    struct Case {
        const char* what;
        std::vector<int> order; // indexes of the folders, repeated
    } const cases[] = {
        {"three in turn", {0, 1, 2}},
        {"two in turn", {0, 1}},
        {"two, two lookups each", {0, 0, 1, 1}},
        {"three, two lookups each", {0, 0, 1, 1, 2, 2}},
        {"one often, two seldom", {0, 1, 0, 2, 0, 1, 0, 2}},
    };
    constexpr int kLookups = 120;
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string base = "case" + std::to_string(number++);
        std::vector<fs::path> folders;
        for (int i = 0; i < 3; ++i)
            folders.push_back(MakeFolder(base + "-" + std::to_string(i), 600));
        FolderNameLookup lookup(kLimits);
        ScopedLookupStandIns standIns;
        for (int i = 0; i < kLookups; ++i)
            LookUp(lookup, folders[c.order[i % c.order.size()]]);
        // Reading at each lookup would read 120 times; thrashing (drop one,
        // fill another at each lookup) would read as often, and fill a table
        // besides.
        EXPECT_LE(LookupStandIns::folderReads, kLookups * 3 / 4);
    }
}

TEST_F(FolderNamesPolicyTest, AFolderInUseTakesThePlaceOfOneThatIsNoLongerUsed)
{
    // Each folder in turn is looked up 20 times, as an update goes through
    // its folders one by one.
    std::vector<fs::path> folders;
    for (int i = 0; i < 3; ++i)
        folders.push_back(MakeFolder("Folder" + std::to_string(i), 600));
    FolderNameLookup lookup(kLimits);
    ScopedLookupStandIns standIns;
    for (int round = 0; round < 2; ++round) {
        for (const fs::path& folder : folders) {
            SCOPED_TRACE(testing::Message() << folder << " in round " << round);
            const int before = LookupStandIns::folderReads;
            for (int i = 0; i < 20; ++i)
                LookUp(lookup, folder);
            // Read, then kept; while another is kept: read twice, then kept in
            // its place.
            const bool first = round == 0 && folder == folders.front();
            EXPECT_EQ(LookupStandIns::folderReads - before, first ? 2 : 3);
            EXPECT_EQ(lookup.KeptFolders(), 1u);
        }
    }
}

TEST_F(FolderNamesPolicyTest, NoFolderIsDroppedToMakeRoomBeforeItHasSparedAReadOfItself)
{
    const fs::path first = MakeFolder("First", 600);
    const fs::path second = MakeFolder("Second", 600);
    FolderNameLookup lookup(kLimits);
    LookUp(lookup, first);
    LookUp(lookup, first);
    ASSERT_EQ(lookup.KeptFolders(), 1u);

    // The first has answered nothing from its table yet: the second is read
    // each time, however often.
    ScopedLookupStandIns standIns;
    for (int i = 0; i < 5; ++i)
        LookUp(lookup, second);
    EXPECT_EQ(LookupStandIns::folderReads, 5);
    LookUp(lookup, first);
    EXPECT_EQ(LookupStandIns::folderReads, 5) << "the first was dropped";

    // That answer spared a read of it: the second takes its place at its
    // third lookup since.
    LookUp(lookup, second);
    LookUp(lookup, second);
    EXPECT_EQ(LookupStandIns::folderReads, 7);
    LookUp(lookup, second);
    LookUp(lookup, second);
    EXPECT_EQ(LookupStandIns::folderReads, 8);
    EXPECT_EQ(lookup.KeptNames(), 600u);
    LookUp(lookup, first);
    EXPECT_EQ(LookupStandIns::folderReads, 9) << "the first is still kept";
}

TEST_F(FolderNamesPolicyTest, AFolderThatIsRemovedOrBecomesSmallIsDroppedAndItsDescriptorClosed)
{
    auto openDescriptors = [] {
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    };
    const fs::path removed = MakeFolder("Removed", 600);
    const fs::path shrunk = MakeFolder("Shrunk", 20);
    FolderNameLookup lookup(kLimits);
    const auto before = openDescriptors();
    for (int i = 0; i < 2; ++i) {
        LookUp(lookup, removed);
        LookUp(lookup, shrunk);
    }
    ASSERT_EQ(lookup.KeptFolders(), 2u);

    fs::remove_all(removed);
    for (int i = 0; i < 13; ++i)
        fs::remove(shrunk / ("f" + std::to_string(i + 2) + ".dat"));
    EXPECT_EQ(lookup.KeptFolders(), 0u);
    EXPECT_EQ(lookup.KeptNames(), 0u);
    EXPECT_EQ(openDescriptors(), before + 1) << "besides the change queue";
    EXPECT_EQ(lookup.Find(removed.string(), "F1.DAT"), std::nullopt);
    LookUp(lookup, shrunk);
}

TEST_F(FolderNamesPolicyTest, AFolderRemovedWithoutBeingEmptiedMakesRoomAtOnce)
{
    // As a whole file system tree is removed at once: no entry's removal is
    // reported, and the folder is left with no link.
    const fs::path first = MakeFolder("First", 600);
    const fs::path second = MakeFolder("Second", 600);
    FolderNameLookup lookup(kLimits);
    LookUp(lookup, first);
    LookUp(lookup, first);
    ASSERT_EQ(lookup.KeptFolders(), 1u);

    ScopedLookupStandIns standIns;
    LookupStandIns::removedFolder = InodeOf(first);
    for (int i = 0; i < 3; ++i)
        LookUp(lookup, second);
    EXPECT_EQ(LookupStandIns::folderReads, 2) << "the second was not kept at its second lookup";
    EXPECT_EQ(lookup.KeptNames(), 600u);
    LookUp(lookup, first);
    EXPECT_EQ(LookupStandIns::folderReads, 3);
}

} // namespace
