// The updater as a desktop user runs it, while the tests run as root: a user
// and group that no account uses (so no administrators' group either), and
// a child process that becomes that user for good before it runs the code
// under test.
//
//   GiveToNormalUser(folder.Path());           // it may write there
//   EXPECT_TRUE(PassesAsNormalUser([&] {       // EXPECTs inside count
//       EXPECT_FALSE(IsProcessElevated()); ... }));
#pragma once

#include "tests/common/ScopedEnv.h"

#include <sys/types.h>

#include <filesystem>
#include <functional>

namespace velk::test {

struct NormalUserIds {
    uid_t uid;
    gid_t gid;
};

// An unused user id and group id (neither is in the account or group
// database), the same for the whole test program.
const NormalUserIds& NormalUser();

// The folder tree becomes the normal user's (owner and group, links left
// as they are), so that a process of that user writes there.
void GiveToNormalUser(const std::filesystem::path& path);
// A folder under the temporary folder that every user may read, for copies
// of what the normal user needs but cannot reach (the server's CA lies in a
// private folder, the build tree may lie in root's home); removed with the
// object.
class SharedFolder {
public:
    SharedFolder();
    ~SharedFolder();
    SharedFolder(const SharedFolder&) = delete;
    SharedFolder& operator=(const SharedFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    // A copy of `file` in the folder, readable by everyone and runnable
    // when the file was.
    std::filesystem::path Share(const std::filesystem::path& file);

private:
    std::filesystem::path m_path;
};

// What the normal user's processes need of the tests' world, for the
// object's life: the local server's CA and the command interpreter, copied
// into a shared folder, with CURL_CA_BUNDLE, SSL_CERT_FILE and ComSpec
// naming the copies.
class NormalUserAccess {
public:
    NormalUserAccess(const std::filesystem::path& ca,
                     const std::filesystem::path& commandInterpreter);

    const std::filesystem::path& CommandInterpreter() const { return m_cmd; }

private:
    SharedFolder m_shared;
    std::filesystem::path m_ca;
    std::filesystem::path m_cmd;
    ScopedEnv m_environment;
};

// Child side: gives up root for good (no supplementary groups, the normal
// user's group and user, real and effective); false when that fails.
bool BecomeNormalUser();

// Runs `body` in a forked child that became the normal user first; its
// assertions report as this test's, and the answer is whether the child
// passed (false also when it could not become the user or crashed).
bool PassesAsNormalUser(const std::function<void()>& body);

} // namespace velk::test
