// A normal user for the tests that run as root.
#include "tests/common/NormalUser.h"

#include "tests/common/ForkedChild.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace velk::test {

namespace fs = std::filesystem;

const NormalUserIds& NormalUser()
{
    static const NormalUserIds ids = [] {
        // Above the ranges that Debian gives to accounts and system users.
        for (unsigned id = 61000; id < 65000; ++id) {
            if (!getpwuid(id) && !getgrgid(id))
                return NormalUserIds{id, id};
        }
        return NormalUserIds{65000, 65000};
    }();
    return ids;
}

void GiveToNormalUser(const fs::path& path)
{
    const NormalUserIds& user = NormalUser();
    auto give = [&user](const fs::path& entry) {
        if (lchown(entry.c_str(), user.uid, user.gid) != 0)
            ADD_FAILURE() << "cannot give " << entry << " to the normal user";
    };
    give(path);
    if (!fs::is_directory(fs::symlink_status(path)))
        return;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path))
        give(entry.path());
}

SharedFolder::SharedFolder()
{
    std::string pattern = (fs::temp_directory_path() / "velk-shared-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        ADD_FAILURE() << "cannot make a shared folder";
    m_path = pattern;
    fs::permissions(m_path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
}

SharedFolder::~SharedFolder()
{
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

fs::path SharedFolder::Share(const fs::path& file)
{
    const fs::path copy = m_path / file.filename();
    fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
    const bool runnable = (fs::status(file).permissions() & fs::perms::owner_exec) != fs::perms::none;
    fs::permissions(copy, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::others_read |
                              (runnable ? fs::perms::owner_exec | fs::perms::group_exec |
                                              fs::perms::others_exec
                                        : fs::perms::none));
    return copy;
}

NormalUserAccess::NormalUserAccess(const fs::path& ca, const fs::path& commandInterpreter)
    : m_ca(m_shared.Share(ca)),
      m_cmd(m_shared.Share(commandInterpreter)),
      m_environment({{"ComSpec", m_cmd.c_str()},
                    {"CURL_CA_BUNDLE", m_ca.c_str()},
                    {"SSL_CERT_FILE", m_ca.c_str()}})
{
}

bool BecomeNormalUser()
{
    const NormalUserIds& user = NormalUser();
    return setgroups(0, nullptr) == 0 && setresgid(user.gid, user.gid, user.gid) == 0 &&
           setresuid(user.uid, user.uid, user.uid) == 0 && geteuid() == user.uid;
}

bool PassesAsNormalUser(const std::function<void()>& body)
{
    ForkedChild child([&body](ForkedChild&) {
        if (!BecomeNormalUser()) {
            std::fputs("the child could not become the normal user\n", stderr);
            return 2;
        }
        body();
        std::fflush(stdout);
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    return child.Wait() == 0;
}

} // namespace velk::test
