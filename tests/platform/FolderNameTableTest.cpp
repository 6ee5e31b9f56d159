// The table of one folder's names: the key of a name, and a table that
// answers as a plain map of keys to names after any mix of changes.
#include "platform/win32/posix/FolderNameTable.h"
#include "platform/win32/NameMatch.h"
#include "platform/win32/posix/HostPath.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using win32::detail::FolderNameTable;
using win32::detail::HasKey;
using win32::detail::NameKey;

// Names whose keys the fast path for plain names and the full mapping must
// agree on: every ASCII character, characters Windows cannot hold, letters
// with a case outside ASCII, bytes that are not UTF-8.
std::vector<std::string> KeyCases()
{
    std::vector<std::string> names = {"Foo.TXT",
                                      "foo.txt",
                                      "é.txt",
                                      "É.TXT",
                                      "straße",
                                      "STRASSE",
                                      "\xE9t\xE9",
                                      "\xC9T\xC9",
                                      "Ω.dat",
                                      "ω.DAT",
                                      "a\xEF\x81\x9C"
                                      "b"};
    for (int c = 1; c < 0x80; ++c) {
        if (c != '/')
            names.push_back(std::string("a") + static_cast<char>(c) + "Z");
    }
    return names;
}

TEST(FolderNameTableTest, TheKeyIsTheWindowsNameInUpperCase)
{
    const std::vector<std::string> names = KeyCases();
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::wstring expected =
            win32::detail::UpperName(win32::detail::WindowsNameOfHost(name));
        EXPECT_EQ(NameKey(name), expected);
        for (const std::string& other : names)
            EXPECT_EQ(HasKey(other, expected), NameKey(other) == expected) << other;
    }
}

TEST(FolderNameTableTest, ATableAnswersAsAMapOfKeysToNamesAfterEveryChange)
{
    // Few keys, many names each, so that names collide by key and crowd the
    // slots; the table grows, is sized anew, removes from full runs and packs
    // its names.
    std::vector<std::string> pool;
    for (int i = 0; i < 150; ++i) {
        const std::string base = "name" + std::to_string(i) + (i % 7 == 0 ? ":x" : ".dat");
        pool.push_back(base);
        std::string upper = base;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        pool.push_back(upper);
        pool.push_back("N" + base.substr(1));
    }
    pool.push_back("é");
    pool.push_back("É");

    FolderNameTable table;
    std::map<std::wstring, std::set<std::string>> model;
    std::size_t size = 0;
    std::mt19937 random(20261213);
    for (int step = 0; step < 20000; ++step) {
        const std::string& name = pool[random() % pool.size()];
        const std::wstring key = NameKey(name);
        if (random() % 3 != 0) {
            ASSERT_TRUE(table.Add(name));
            size += model[key].insert(name).second ? 1 : 0;
        } else {
            table.Remove(name);
            size -= model[key].erase(name);
        }
        if (step % 4000 == 3999)
            table.Trim();
        if (step == 10000)
            table.Reserve(5000);
        ASSERT_EQ(table.Size(), size) << "after step " << step;
        if (step % 500 != 0 && step < 19990)
            continue;
        for (const std::string& wanted : pool) {
            const std::set<std::string>& names = model[NameKey(wanted)];
            ASSERT_EQ(table.NamesWithKey(NameKey(wanted)),
                      std::vector<std::string>(names.begin(), names.end()))
                << "after step " << step << ", looking for " << wanted;
        }
    }
}

TEST(FolderNameTableTest, ANameTooLongToHoldIsRefused)
{
    FolderNameTable table;
    EXPECT_FALSE(table.Add(std::string(70000, 'a')));
    EXPECT_FALSE(table.Add(""));
    EXPECT_TRUE(table.Add(std::string(255, 'a')));
    EXPECT_EQ(table.Size(), 1u);
}

} // namespace
