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
        appDir = std::filesystem::temp_directory_path() /
                 ("velk-run-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                  "-" + std::to_string(counter++) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(appDir);
        std::filesystem::create_directories(appDir);
        previousDir = std::filesystem::current_path();
        std::filesystem::current_path(appDir);

        params.userName = L"tester";
        params.password = L"secret";
        params.software = L"VELK";
        params.executable = L"Velk.exe";
        params.applicationFolder = GetCurrentFolder();
    }

    void TearDown() override
    {
        std::filesystem::current_path(previousDir);
        std::error_code ignored;
        std::filesystem::permissions(appDir, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(appDir, ignored);
    }

    // One whole run through StartUpdate; its result as UpdateFinished got it.
    int Run(RecordingReport& report)
    {
        CSoftwareUpdater engine(&params, &report);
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
        for (const LoggedRequest& r : server.Requests()) {
            if (r.kind == kind)
                values.push_back(r.value);
        }
        return values;
    }

    // The version list as the server sent it.
    std::string ServerList() const
    {
        for (const LoggedRequest& r : server.Requests()) {
            if (r.kind == "version")
                return r.answer.value_or(std::string());
        }
        return {};
    }

    LocalUpdateServer server;
    ScopedServerEnvironment environment{server};
    std::filesystem::path appDir;
    std::filesystem::path previousDir;
    LaunchParameters params;
};

} // namespace velk::test
