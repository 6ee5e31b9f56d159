// A fixture for downloads through CMAJWeb::GetFile against the local update
// server: a per-test folder (Win("App") is the application's), published
// files with their list entries, and checks of what a download leaves.
#pragma once

#include "client/DownloadTemporary.h"
#include "support/FolderBoundary.h"
#include "tests/client/WebFixture.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace velk::test {

// A published file's list entry.
struct DownloadEntry {
    CString md5;
    CString md5gz;
    int compressedSize = 0;
};

std::string Base64(const std::string& bytes);

std::string Ascii(const CString& text);

class DownloadTest : public WebFixtureOver<TempFolderTest> {
protected:
    void SetUp() override
    {
        WebFixtureOver<TempFolderTest>::SetUp();
        std::filesystem::create_directories(HostOf("App"));
        // Downloads go below the test's folder.
        m_boundary = std::make_unique<FolderBoundary>(Win());
        m_web.SetFolderBoundary(m_boundary.get());
    }

    void TearDown() override
    {
        m_boundary.reset();
        WebFixtureOver<TempFolderTest>::TearDown();
    }

    // Publishes the file and answers its list entry, as the server lists it.
    DownloadEntry Publish(const std::string& name, const std::string& content);
    // The gzip body that the server sends for a published content.
    std::string GzipBodyOf(const DownloadEntry& entry) const;

    bool GetFile(const CString& name, const CString& folder, const DownloadEntry& entry)
    {
        std::int64_t received = 0;
        return m_web.GetFile(name, folder, entry.md5, entry.md5gz, &received,
                           entry.compressedSize);
    }
    bool GetFile(const CString& name, const DownloadEntry& entry)
    {
        return GetFile(name, Win("App"), entry);
    }

    // The download temporaries anywhere below the test's folder.
    std::vector<std::filesystem::path> Temporaries() const;

    void ExpectOneReport(ReportKind kind, const CString& data);

    std::unique_ptr<FolderBoundary> m_boundary;
};

} // namespace velk::test
