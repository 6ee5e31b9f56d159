// The current folder as the updater takes it, also once it is gone.
#include "support/PathAndVersion.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class RemovedCurrentFolderTest : public velk::test::TempFolderTest {};

TEST_F(RemovedCurrentFolderTest, GivesTheEmptyTextAndAnError)
{
    MakeFolder(L"Gone");
    ASSERT_TRUE(SetCurrentDirectoryW(PathOf(L"Gone").c_str()));
    EXPECT_EQ(GetCurrentFolder(), CString(PathOf(L"Gone").c_str()));

    std::filesystem::remove(HostOf("Gone"));
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(GetCurrentFolder(), CString());
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // A name relative to it cannot be used either.
    HANDLE file = CreateFileW(L"VelkUpdate.log", GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
    EXPECT_EQ(file, INVALID_HANDLE_VALUE);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    ASSERT_TRUE(SetCurrentDirectoryW(Folder().c_str()));
}

} // namespace
