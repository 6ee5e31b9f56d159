// The per-test temporary folder.
#include "tests/common/TempFolder.h"

#include "tests/common/WaitFor.h"

#include <cctype>
#include <random>
#include <vector>

namespace velk::test {

void TempFolderTest::SetUp()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("velk-") + info->test_suite_name() + "-" + info->name();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-')
            c = '_';
    }
    std::random_device random;
    std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = base / (name + "-" + std::to_string(random()));
        if (std::filesystem::create_directory(candidate)) {
            m_host = std::filesystem::canonical(candidate);
            break;
        }
    }
    ASSERT_FALSE(m_host.empty()) << "no temporary folder";

    std::vector<wchar_t> current(GetCurrentDirectoryW(0, nullptr));
    ASSERT_GT(GetCurrentDirectoryW(static_cast<DWORD>(current.size()), current.data()), 0u);
    m_savedCurrent = current.data();

    std::wstring posix = Wide(m_host.string());
    std::vector<wchar_t> full(GetFullPathNameW(posix.c_str(), 0, nullptr, nullptr));
    ASSERT_GT(
        GetFullPathNameW(posix.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr), 0u);
    m_folder = full.data();
    ASSERT_TRUE(SetCurrentDirectoryW(m_folder.c_str()));
}

void TempFolderTest::TearDown()
{
    if (!m_savedCurrent.empty()) {
        EXPECT_TRUE(SetCurrentDirectoryW(m_savedCurrent.c_str())) << "current folder not restored";
    }
    if (m_host.empty())
        return;
    std::error_code error;
    std::filesystem::remove_all(m_host, error);
    EXPECT_FALSE(error) << "cannot remove " << m_host << ": " << error.message();
    EXPECT_FALSE(std::filesystem::exists(m_host)) << m_host << " is still there";
}

std::wstring TempFolderTest::PathOf(std::wstring_view relative) const
{
    return m_folder + L"\\" + std::wstring(relative);
}

CString TempFolderTest::Win(const std::filesystem::path& relative) const
{
    return WindowsPath(relative.empty() ? m_host : m_host / relative);
}

void TempFolderTest::MakeFile(std::wstring_view relative, std::string_view content)
{
    std::wstring path = PathOf(relative);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot create, error " << GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(
        WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr));
    EXPECT_EQ(written, content.size());
    EXPECT_TRUE(CloseHandle(file));
}

std::string TempFolderTest::ReadAll(std::wstring_view relative) const
{
    std::wstring path = PathOf(relative);
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    std::string content;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0)
        content.append(buffer, read);
    CloseHandle(file);
    return content;
}

void TempFolderTest::MakeFolder(std::wstring_view relative)
{
    std::wstring path = PathOf(relative);
    ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr)) << "error " << GetLastError();
}

void TempFolderTest::MakeLinksTo(const std::filesystem::path& folder) const
{
    std::filesystem::create_directory_symlink(HostOf(folder), HostOf("ToFolder"));
    std::filesystem::create_symlink(HostOf("target.txt"), HostOf("ToFile"));
    std::filesystem::create_symlink(HostOf("gone"), HostOf("Dangling"));
}

std::vector<std::wstring> TempFolderTest::ListNames(const std::wstring& mask)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(mask.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::wstring name = data.cFileName;
        if (name != L"." && name != L"..")
            names.push_back(name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
}

bool TempFolderTest::AppearsSoon(std::wstring_view relative) const
{
    const std::wstring path = PathOf(relative);
    return WaitFor([&] { return PathFileExistsW(path.c_str()) != FALSE; },
                   std::chrono::seconds(10));
}

} // namespace velk::test
