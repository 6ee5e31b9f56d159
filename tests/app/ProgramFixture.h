// A fixture for the built updater run as a whole: English texts, the local
// update server with the environment that points the program at it, and a
// fresh application folder, made current, into which SetUp copies the
// updater (m_exe).
#pragma once

#include "tests/app/AppTestSupport.h"
#include "tests/common/LocalUpdateServer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace velk::test {

class ProgramFixture : public ::testing::Test {
protected:
    void SetUp() override { InstallUpdater(m_folder.Path()); }

    // Copies the built updater into `appFolder` as "VelkUpdate.exe" (m_exe).
    void InstallUpdater(const std::filesystem::path& appFolder)
    {
        m_exe = appFolder / "VelkUpdate.exe";
        std::filesystem::copy_file(VELK_APP_EXE, m_exe);
    }

    // The contents requests (by MD5) the server saw since its last ClearLog.
    std::vector<std::string> Downloads() const { return m_server.RequestValues("md5"); }

    EnglishUser m_english;
    LocalUpdateServer m_server;
    ScopedServerEnvironment m_serverEnvironment{m_server};
    AppFolder m_folder;
    std::filesystem::path m_exe;
};

} // namespace velk::test
