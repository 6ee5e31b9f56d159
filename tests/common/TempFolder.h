// A fixture giving each test its own temporary folder, which is also the
// current folder while the test runs. TearDown puts the current folder back
// and fails the test when the folder cannot be removed.
#pragma once

#include "platform/afx/afx.h"
#include "tests/common/CStringPrinter.h"
#include "tests/common/FileBytes.h"
#include "tests/common/WindowsPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velk::test {

class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The folder on the host, and a name inside it, for what only the host
    // can make or check (modes, links, whole files).
    const std::filesystem::path& Host() const { return m_host; }
    std::filesystem::path HostOf(const std::filesystem::path& relative) const
    {
        return m_host / relative;
    }

    // The folder in the Windows form, as the platform gives it:
    // "C:\tmp\velk-Suite-Test-1a2b3c".
    const std::wstring& Folder() const { return m_folder; }
    // Folder() + "\" + relative, as written.
    std::wstring PathOf(std::wstring_view relative) const;
    // A name inside the folder in the Windows form, made from the host path:
    //     Win("Sub/a.txt") => "C:\tmp\velk-Suite-Test-1a2b3c\Sub\a.txt"
    // Win() is the folder itself.
    CString Win(const std::filesystem::path& relative = {}) const;

    // Through the Win32 calls: makes a file with `content`, reads a whole
    // file ("<missing>" when it cannot be opened), makes a folder.
    void MakeFile(std::wstring_view relative, std::string_view content = "data");
    std::string ReadAll(std::wstring_view relative) const;
    void MakeFolder(std::wstring_view relative);

    // Three links beside `folder` and "target.txt" (made by the caller):
    // "ToFolder" to the folder, "ToFile" to the file, "Dangling" to nothing.
    void MakeLinksTo(const std::filesystem::path& folder) const;

    // The names that a listing of `mask` gives (FindFirstFileW), in its
    // order, without "." and "..".
    static std::vector<std::wstring> ListNames(const std::wstring& mask);

    // Waits up to 10 s for a file that another process writes.
    bool AppearsSoon(std::wstring_view relative) const;

private:
    std::filesystem::path m_host;
    std::wstring m_folder;
    std::wstring m_savedCurrent;
};

} // namespace velk::test
