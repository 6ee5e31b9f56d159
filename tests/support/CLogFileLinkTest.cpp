// The log file is written only as a file of its folder: a symbolic link in
// its place is refused, and what it points at stays as it was.
#include "support/CLogFile.h"

#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace {

namespace fs = std::filesystem;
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

} // namespace
