// The case-insensitive lookup in large folders: a kept folder answers as a
// fresh read of the folder would after every change, made through the layer,
// by this process outside it, or by another process, swaps included.
#include "platform/win32/posix/FolderNames.h"
#include "platform/win32/posix/Syscalls.h"
#include "platform/win32/win32.h"
#include "tests/common/ForkedChild.h"
#include "tests/common/TempFolder.h"
#include "tests/platform/FolderNamesTesting.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using velk::test::ForkedChild;
using win32::detail::FindNameIgnoringCase;
using win32::detail::KeptFolderCount;
using win32::detail::kFolderNameLimits;

// More names than a folder needs to be kept.
constexpr int kLargeFolderSize = 300;

bool SameIgnoringAsciiCase(const std::string& a, const std::string& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) ==
               std::toupper(static_cast<unsigned char>(y));
    });
}

// What a fresh read of the folder answers for each of `names`.
std::map<std::string, std::optional<std::string>> ReadAnswers(const fs::path& folder,
                                                              const std::vector<std::string>& names)
{
    std::map<std::string, std::optional<std::string>> answers;
    for (const std::string& name : names)
        answers[name];
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        std::string candidate = entry.path().filename().string();
        for (auto& [name, found] : answers) {
            if (SameIgnoringAsciiCase(candidate, name) && (!found || candidate < *found))
                found = candidate;
        }
    }
    return answers;
}

void MakeHostFile(const fs::path& path, const std::string& content = "x")
{
    std::ofstream(path) << content;
}

std::string HostContent(const fs::path& path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Exchanges the entries `a` and `b` (files or folders) in one step, as
// `mv --exchange` does.
bool Swap(const fs::path& a, const fs::path& b)
{
    return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
}

class FolderNamesTest : public velk::test::TempFolderTest {
protected:
    // A folder of kLargeFolderSize files "f0.dat" ... as its host path.
    fs::path MakeLargeFolder(const std::wstring& name)
    {
        MakeFolder(name);
        fs::path folder = HostOf(fs::path(name));
        for (int i = 0; i < kLargeFolderSize; ++i)
            MakeHostFile(folder / ("f" + std::to_string(i) + ".dat"));
        return folder;
    }

    // Looks a name up in `folder` until the lookup keeps it (a folder is
    // kept at its second lookup).
    static void Keep(const fs::path& folder)
    {
        const std::size_t before = KeptFolderCount();
        for (int lookup = 0; lookup < 2; ++lookup) {
            ASSERT_EQ(FindNameIgnoringCase(folder.string(), "NO SUCH NAME"), std::nullopt);
            ASSERT_EQ(KeptFolderCount(), before + lookup) << "kept at lookup " << lookup + 1;
        }
    }
};

TEST_F(FolderNamesTest, AKeptFolderAnswersAsAFreshReadAfterEveryChange)
{
    const fs::path folder = MakeLargeFolder(L"Big");
    Keep(folder);
    ASSERT_EQ(FindNameIgnoringCase(folder.string(), "F7.DAT"),
              std::optional<std::string>("f7.dat"));

    // Names that collide without regard to case, and changes of every kind.
    const std::vector<std::string> names = {"alpha",  "Alpha",  "ALPHA", "beta", "BETA",
                                            "f5.dat", "F5.DAT", "Sub",   "SUB",  "gamma.txt"};
    std::mt19937 random(20261212);
    auto pick = [&] { return names[random() % names.size()]; };
    for (int step = 0; step < 400; ++step) {
        const std::string name = pick();
        const fs::path path = folder / name;
        const CString windowsPath = Win(fs::path(L"Big") / name);
        std::string change;
        std::error_code ignored;
        // Another process's change now and then: a fork costs more than the rest.
        switch (step % 50 == 49 ? 7 : random() % 7) {
        case 0:
            change = "create " + name;
            MakeHostFile(path);
            break;
        case 1:
            change = "remove " + name;
            fs::remove_all(path, ignored);
            break;
        case 2: {
            const std::string to = pick();
            change = "rename " + name + " to " + to;
            fs::rename(path, folder / to, ignored);
            break;
        }
        case 3:
            change = "make folder " + name;
            fs::create_directory(path, ignored);
            break;
        case 4: {
            change = "layer create " + name;
            HANDLE file =
                CreateFileW(windowsPath, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            if (file != INVALID_HANDLE_VALUE)
                CloseHandle(file);
            break;
        }
        case 5:
            change = "layer delete " + name;
            DeleteFileW(windowsPath);
            break;
        case 6: {
            const std::string with = pick();
            change = "swap " + name + " with " + with;
            Swap(path, folder / with);
            break;
        }
        default: {
            change = "other process creates or removes " + name;
            const bool create = random() % 2 == 0;
            ForkedChild child([&](ForkedChild&) {
                if (create)
                    MakeHostFile(path);
                else
                    fs::remove_all(path, ignored);
                return 0;
            });
            ASSERT_EQ(child.Wait(), 0);
            break;
        }
        }
        for (const auto& [wanted, answer] : ReadAnswers(folder, names)) {
            ASSERT_EQ(FindNameIgnoringCase(folder.string(), wanted), answer)
                << "after step " << step << ": " << change << "; looking for " << wanted;
        }
    }

    // The answers come from the kept table: the folder is not read again.
    win32::detail::ScopedSyscallFault unreadable("opendir", EACCES);
    EXPECT_EQ(FindNameIgnoringCase(folder.string(), "F9.DAT"),
              std::optional<std::string>("f9.dat"));
    EXPECT_FALSE(unreadable.Fired());
}

TEST_F(FolderNamesTest, AnotherFolderUnderTheSamePathIsReadAnew)
{
    const fs::path folder = MakeLargeFolder(L"Big");
    Keep(folder);
    ASSERT_EQ(FindNameIgnoringCase(folder.string(), "F1.DAT"),
              std::optional<std::string>("f1.dat"));

    fs::rename(folder, HostOf("Old"));
    MakeFolder(L"Big");
    MakeHostFile(folder / "Other.txt");
    EXPECT_EQ(FindNameIgnoringCase(folder.string(), "F1.DAT"), std::nullopt);
    EXPECT_EQ(FindNameIgnoringCase(folder.string(), "OTHER.TXT"),
              std::optional<std::string>("Other.txt"));
    EXPECT_EQ(FindNameIgnoringCase(HostOf("Old").string(), "F1.DAT"),
              std::optional<std::string>("f1.dat"));

    // Through the layer: a name in another case finds the file.
    EXPECT_NE(GetFileAttributesW(Win("Old/F2.DAT")), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetFileAttributesW(Win("Big/F2.DAT")), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FolderNamesTest, AForkedCopyLeavesTheReportsToTheProcessThatKeepsTheFolder)
{
    const fs::path folder = MakeLargeFolder(L"Big");
    Keep(folder);
    ASSERT_EQ(FindNameIgnoringCase(folder.string(), "F1.DAT"),
              std::optional<std::string>("f1.dat"));

    // A change reported but not yet taken, then a lookup in a forked copy.
    MakeHostFile(folder / "New.txt");
    ForkedChild child([&](ForkedChild&) {
        return FindNameIgnoringCase(folder.string(), "NEW.TXT") ==
                       std::optional<std::string>("New.txt")
                   ? 0
                   : 1;
    });
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(FindNameIgnoringCase(folder.string(), "new.TXT"),
              std::optional<std::string>("New.txt"));
}

TEST_F(FolderNamesTest, ASmallFolderIsReadForEachLookup)
{
    MakeFolder(L"Small");
    MakeFile(L"Small\\Name.txt");
    const std::string folder = HostOf("Small").string();
    EXPECT_EQ(FindNameIgnoringCase(folder, "NAME.TXT"), std::optional<std::string>("Name.txt"));
    win32::detail::ScopedSyscallFault unreadable("opendir", EACCES);
    EXPECT_EQ(FindNameIgnoringCase(folder, "NAME.TXT"), std::nullopt);
    EXPECT_TRUE(unreadable.Fired());
}

TEST_F(FolderNamesTest, AfterASwapBothNamesAreFoundAndAnotherCaseOpensTheSwappedEntry)
{
    struct Case {
        const char* what;
        fs::path first;
        fs::path second;
        bool secondIsFolder;
    } const cases[] = {
        {"two files of one folder", "Big/Alpha.txt", "Big/Beta.txt", false},
        {"a file and a folder", "Big/Alpha.txt", "Big/Beta.txt", true},
        {"files of two folders", "Big/Alpha.txt", "Other/Beta.txt", false},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path base = "case" + std::to_string(number++);
        for (const char* name : {"Big", "Other"}) {
            velk::test::MakeHostFiles(HostOf(base / name), kLargeFolderSize);
            Keep(HostOf(base / name));
        }
        MakeHostFile(HostOf(base / c.first), "first");
        if (c.secondIsFolder)
            fs::create_directory(HostOf(base / c.second));
        else
            MakeHostFile(HostOf(base / c.second), "second");
        ASSERT_TRUE(Swap(HostOf(base / c.first), HostOf(base / c.second)));

        for (const fs::path& entry : {c.first, c.second}) {
            const fs::path folder = HostOf(base / entry.parent_path());
            std::string upper = entry.filename().string();
            std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
            EXPECT_EQ(FindNameIgnoringCase(folder.string(), upper),
                      std::optional<std::string>(entry.filename().string()));

            // Through the layer, in another case: the swapped entry, never a new one.
            const CString windowsPath = Win(base / entry.parent_path() / upper);
            const bool isFolder = fs::is_directory(HostOf(base / entry));
            if (isFolder) {
                EXPECT_NE(GetFileAttributesW(windowsPath) & FILE_ATTRIBUTE_DIRECTORY, 0u);
                continue;
            }
            HANDLE file =
                CreateFileW(windowsPath, GENERIC_READ, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
            ASSERT_NE(file, INVALID_HANDLE_VALUE);
            EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
            CloseHandle(file);
            EXPECT_FALSE(fs::exists(folder / upper)) << "a second file " << upper;
            EXPECT_EQ(HostContent(HostOf(base / entry)), entry == c.first ? "second" : "first");
        }
    }
}

TEST_F(FolderNamesTest, AFolderIsKeptUpToTheBoundAndReadEachTimeOncePastIt)
{
    const fs::path folder = HostOf("Huge");
    velk::test::MakeHostFiles(folder, static_cast<int>(kFolderNameLimits.nameMaximum) - 1);
    MakeHostFile(folder / "Last.txt");
    Keep(folder);
    EXPECT_EQ(FindNameIgnoringCase(folder.string(), "LAST.TXT"),
              std::optional<std::string>("Last.txt"));

    // One name more: dropped at once, and read at each lookup.
    MakeHostFile(folder / "One more.txt");
    velk::test::ScopedLookupStandIns standIns;
    EXPECT_EQ(KeptFolderCount(), 0u);
    for (int lookup = 0; lookup < 3; ++lookup) {
        EXPECT_EQ(FindNameIgnoringCase(folder.string(), "ONE MORE.TXT"),
                  std::optional<std::string>("One more.txt"));
        EXPECT_EQ(KeptFolderCount(), 0u);
    }
    EXPECT_EQ(velk::test::LookupStandIns::folderReads, 3);
}

} // namespace
