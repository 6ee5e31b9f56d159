// The log file is written only as a file of its own: a symbolic link, a
// hard link, a pipe, a socket or a device in its place is refused at once,
// and what it leads to stays as it was.
#include "support/CLogFile.h"

#include "tests/common/ForkedChild.h"
#include "tests/common/SpecialEntries.h"
#include "tests/common/TempFolder.h"
#include "tests/common/TreeListing.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

namespace fs = std::filesystem;
using velk::test::ForkedChild;
using velk::test::ReadBytes;
using velk::test::WriteBytes;

class CLogFileLinkTest : public velk::test::TempFolderTest {};

TEST_F(CLogFileLinkTest, ALinkInPlaceOfTheLogIsNeitherWrittenNorEmptied)
{
    fs::create_directories(HostOf("app"));
    WriteBytes(HostOf("outside.txt"), "outside");
    fs::last_write_time(HostOf("outside.txt"), fs::file_time_type::clock::now() - std::chrono::hours(48));
    fs::create_symlink(HostOf("outside.txt"), HostOf("app/VelkUpdate.log"));
    const CString log = Win("app/VelkUpdate.log");

    CLogFile file(log);
    const std::function<void()> writers[] = {
        [&] { file.Write(L"entry", L"Tag"); },
        [&] { EmptyLogFileIfStale(log); },
    };
    for (const auto& write : writers) {
        try {
            write();
            ADD_FAILURE() << "the link was written through";
        } catch (CFileException* e) {
            EXPECT_EQ(e->m_cause, CFileException::accessDenied);
            EXPECT_EQ(e->m_lOsError, static_cast<LONG>(ERROR_STOPPED_ON_SYMLINK));
            EXPECT_EQ(e->m_strFileName, log);
            e->Delete();
        }
    }
    EXPECT_EQ(ReadBytes(HostOf("outside.txt")), "outside");
    EXPECT_TRUE(fs::is_symlink(HostOf("app/VelkUpdate.log")));
}

TEST_F(CLogFileLinkTest, OnlyARegularFileWithOneNameIsWrittenOrEmptied)
{
    // Outside the folder, a file last written two days ago: the emptying
    // would cut it.
    fs::create_directories(HostOf("app"));
    WriteBytes(HostOf("outside/kept.txt"), "outside");
    fs::last_write_time(HostOf("outside/kept.txt"),
                        fs::file_time_type::clock::now() - std::chrono::hours(48));
    const fs::path log = HostOf("app/VelkUpdate.log");
    const CString path = Win("app/VelkUpdate.log");

    struct Case {
        const char* what;
        bool (*make)(const fs::path& log, const fs::path& outside);
        DWORD reason;
    } const cases[] = {
        {"a hard link to a file outside",
         [](const fs::path& l, const fs::path& o) {
             fs::create_hard_link(o / "kept.txt", l);
             return true;
         },
         ERROR_TOO_MANY_LINKS},
        {"a pipe", [](const fs::path& l, const fs::path&) { return velk::test::MakeFifo(l); },
         ERROR_CANT_ACCESS_FILE},
        {"a socket", [](const fs::path& l, const fs::path&) { return velk::test::MakeSocket(l); },
         ERROR_CANT_ACCESS_FILE},
        {"a device",
         [](const fs::path& l, const fs::path&) { return velk::test::MakeNullDevice(l); },
         ERROR_CANT_ACCESS_FILE},
    };
    const std::function<void()> writers[] = {
        [&] { CLogFile(path).Write(L"entry", L"Tag"); },
        [&] { EmptyLogFileIfStale(path); },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(log);
        if (!c.make(log, HostOf("outside"))) {
            std::printf("[   INFO   ] the host cannot make %s here\n", c.what);
            continue;
        }
        const velk::test::TreeListing before = velk::test::ListTree(Host());
        for (const auto& write : writers) {
            // The cause and the code of the refusal; 0 when it was written.
            ForkedChild child([&]() -> DWORD {
                try {
                    write();
                    return 0;
                } catch (CFileException* e) {
                    const DWORD code = e->m_cause == CFileException::accessDenied
                                           ? static_cast<DWORD>(e->m_lOsError)
                                           : 0x80000000u | static_cast<DWORD>(e->m_cause);
                    const bool named = e->m_strFileName == path;
                    e->Delete();
                    return named ? code : 0x40000000u;
                }
            });
            EXPECT_EQ(child.ResultWithin(std::chrono::seconds(10)), c.reason);
        }
        EXPECT_EQ(velk::test::ListTree(Host()), before);
    }
    EXPECT_EQ(ReadBytes(HostOf("outside/kept.txt")), "outside");
}

} // namespace
