// A fixture for the built updater run as a whole: English texts, the local
// update server with the environment that points the program at it, and a
// fresh application folder, made current, into which SetUp copies the
// updater (exe).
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
    void SetUp() override { InstallUpdater(folder.Path()); }

    // Copies the built updater into `appFolder` as "VelkUpdate.exe" (exe).
    void InstallUpdater(const std::filesystem::path& appFolder)
    {
        exe = appFolder / "VelkUpdate.exe";
        std::filesystem::copy_file(VELK_APP_EXE, exe);
    }

    // The contents requests (by MD5) the server saw since its last ClearLog.
    std::vector<std::string> Downloads() const { return server.RequestValues("md5"); }

    EnglishUser english;
    LocalUpdateServer server;
    ScopedServerEnvironment serverEnvironment{server};
    AppFolder folder;
    std::filesystem::path exe;
};

} // namespace velk::test
