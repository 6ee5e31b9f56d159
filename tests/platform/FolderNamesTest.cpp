// The case-insensitive lookup in large folders: a kept folder answers as a
// fresh read of the folder would after every change, made through the layer,
// by this process outside it, or by another process.
#include "platform/win32/posix/FolderNames.h"
#include "platform/win32/posix/Syscalls.h"
#include "platform/win32/win32.h"
#include "tests/common/ForkedChild.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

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

void MakeHostFile(const fs::path& path)
{
    std::ofstream(path) << "x";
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
};

TEST_F(FolderNamesTest, AKeptFolderAnswersAsAFreshReadAfterEveryChange)
{
    const fs::path folder = MakeLargeFolder(L"Big");
    ASSERT_EQ(FindNameIgnoringCase(folder.string(), "F7.DAT"),
              std::optional<std::string>("f7.dat"));
    ASSERT_GT(KeptFolderCount(), 0u);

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
        switch (step % 50 == 49 ? 6 : random() % 6) {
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

} // namespace
