// A fixture for update runs against the local update server, on a real
// application folder: a fresh temporary folder per test, made the current
// folder (the updater runs in the application folder), with the launch
// parameters of a user "tester" of the software "VELK".
#pragma once

#include "engine/CSoftwareUpdater.h"
#include "support/PathAndVersion.h"
#include "tests/common/CStringPrinter.h"
#include "tests/common/FileBytes.h"
#include "tests/common/LocalUpdateServer.h"
#include "tests/common/Md5Text.h"
#include "tests/common/RecordingReport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

namespace velk::test {

// Takes every write bit away: the platform then refuses to write or delete it.
inline void MakeReadOnly(const std::filesystem::path& path)
{
    using std::filesystem::perms;
    std::filesystem::permissions(path, perms::owner_write | perms::group_write | perms::others_write,
                                 std::filesystem::perm_options::remove);
}

class UpdateRunFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::atomic<int> counter{0};
        m_appDir = std::filesystem::temp_directory_path() /
                 ("velk-run-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "-" + std::to_string(counter++) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_appDir);
        std::filesystem::create_directories(m_appDir);
        m_previousDir = std::filesystem::current_path();
        std::filesystem::current_path(m_appDir);

        m_params.userName = L"tester";
        m_params.password = L"secret";
        m_params.software = L"VELK";
        m_params.executable = L"Velk.exe";
        m_params.applicationFolder = GetCurrentFolder();
    }

    void TearDown() override
    {
        std::filesystem::current_path(m_previousDir);
        std::error_code ignored;
        std::filesystem::permissions(m_appDir, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_appDir, ignored);
    }

    // One whole run through StartUpdate; its result as UpdateFinished got it.
    int Run(RecordingReport& report)
    {
        CSoftwareUpdater engine(&m_params, &report);
        engine.StartUpdate();
        EXPECT_EQ(report.finishedResults.size(), 1u);
        return report.finishedResults.empty() ? -1 : report.finishedResults.back();
    }

    // The run's last steps were `step` and its failure ("Erreur de <step>").
    static void ExpectFailedAt(const RecordingReport& report, const CString& step)
    {
        const std::vector<CString> steps = report.Steps();
        ASSERT_GE(steps.size(), 2u);
        EXPECT_EQ(steps[steps.size() - 2], step);
        EXPECT_EQ(steps.back(), L"Erreur de " + step);
    }

    // The contents requests (by MD5) the server saw since the last ClearLog.
    std::vector<std::string> Downloads() const { return RequestValues("md5"); }

    // The "?name" lookups the server saw since the last ClearLog.
    std::vector<std::string> NameLookups() const { return RequestValues("name"); }

    std::vector<std::string> RequestValues(const std::string& kind) const
    {
        std::vector<std::string> values;
        for (const LoggedRequest& r : m_server.Requests()) {
            if (r.kind == kind)
                values.push_back(r.value);
        }
        return values;
    }

    // The version list as the server sent it.
    std::string ServerList() const
    {
        for (const LoggedRequest& r : m_server.Requests()) {
            if (r.kind == "version")
                return r.answer.value_or(std::string());
        }
        return {};
    }

    LocalUpdateServer m_server;
    ScopedServerEnvironment m_environment{m_server};
    std::filesystem::path m_appDir;
    std::filesystem::path m_previousDir;
    LaunchParameters m_params;
};

} // namespace velk::test
