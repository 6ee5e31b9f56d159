// Starting one program with the rights asked for.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#include "platform/win32/ProgramStart.h"

#include "platform/win32/Utf8.h"
#include "platform/win32/WinError.h"
#include "platform/win32/posix/ElevatedStart.h"
#include "platform/win32/posix/LayerEnvironment.h"
#include "platform/win32/posix/ProcessObject.h"
#include "platform/win32/posix/Spawn.h"
#include "platform/win32/posix/Syscalls.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace win32::detail {

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

// Variables that say how this process got its rights; the desktop user's
// program must not inherit them.
constexpr std::string_view kElevationVariables[] = {
    "PKEXEC_UID", "SUDO_UID", "SUDO_GID", "SUDO_USER", "SUDO_COMMAND", "HOME", "USER", "LOGNAME",
};

struct DesktopUser {
    UserSwitch identity;
    std::string name;
    std::string home;
};

// The user who raised this process to root through pkexec or sudo.
std::optional<DesktopUser> FindDesktopUser()
{
    if (geteuid() != 0)
        return std::nullopt;
    const char* id = std::getenv("PKEXEC_UID");
    if (!id || !*id)
        id = std::getenv("SUDO_UID");
    if (!id || !*id)
        return std::nullopt;
    char* end = nullptr;
    unsigned long uid = std::strtoul(id, &end, 10);
    if (*end != '\0' || uid == 0)
        return std::nullopt;
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (getpwuid_r(static_cast<uid_t>(uid), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return std::nullopt;
    DesktopUser user;
    user.identity.uid = found->pw_uid;
    user.identity.gid = found->pw_gid;
    user.name = found->pw_name;
    user.home = found->pw_dir;
    int count = 32;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    while (getgrouplist(user.name.c_str(), user.identity.gid, groups.data(), &count) < 0)
        groups.resize(static_cast<std::size_t>(count));
    groups.resize(static_cast<std::size_t>(count));
    user.identity.groups = std::move(groups);
    return user;
}

std::vector<std::string> DesktopEnvironment(const DesktopUser& user)
{
    std::vector<std::string> settings = CurrentEnvironment();
    std::erase_if(settings, [](const std::string& setting) {
        std::string_view name = std::string_view(setting).substr(0, setting.find('='));
        return std::find(std::begin(kElevationVariables), std::end(kElevationVariables), name) !=
               std::end(kElevationVariables);
    });
    settings.push_back("HOME=" + user.home);
    settings.push_back("USER=" + user.name);
    settings.push_back("LOGNAME=" + user.name);
    return settings;
}

// On Windows any ".exe" can be started, also one that got its name by a
// rename (the self-update moves "X.tmp" to "X.exe"): such a file without
// execute bits gets them, as the layer gives them to the files it creates
// with that extension (one bit for each read bit).
void MakeRunnable(const std::string& host)
{
    std::string_view name = host;
    name = name.substr(name.find_last_of('/') + 1);
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return;
    std::string extension(name.substr(dot));
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".exe" && extension != ".com")
        return;
    struct stat info {};
    if (Sys().stat(host.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || (info.st_mode & 0111) != 0)
        return;
    Sys().chmod(host.c_str(), (info.st_mode & 07777) | ((info.st_mode & 0444) >> 2));
}

// The command line for this start only: an inherited one is dropped.
void HandOverCommandLine(std::vector<std::string>& environment, const std::wstring& commandLine)
{
    const std::string prefix = std::string(kCommandLineVariable) + "=";
    std::erase_if(environment, [&](const std::string& setting) { return setting.starts_with(prefix); });
    if (!commandLine.empty())
        environment.push_back(prefix + WideToHost(commandLine));
}

} // namespace

// ---------------------------------------------------------------------------
// StartProgram
// ---------------------------------------------------------------------------
DWORD StartProgram(const ProgramStart& start, HANDLE* process)
{
    SpawnRequest request;
    request.program = HostPathOf(start.program);
    request.arguments.push_back(request.program);
    for (const std::wstring& argument : start.arguments)
        request.arguments.push_back(WideToHost(argument));
    request.folder = HostPathOf(start.folder);
    request.environment = CurrentEnvironment();
    HandOverCommandLine(request.environment, start.commandLine);
    MakeRunnable(request.program);

    pid_t pid = 0;
    DWORD error = ERROR_SUCCESS;
    if (start.as == StartAs::Elevated && geteuid() != 0) {
        error = SpawnElevated(request, &pid);
    } else {
        if (start.as == StartAs::DesktopUser) {
            if (auto user = FindDesktopUser()) {
                request.user = user->identity;
                request.environment = DesktopEnvironment(*user);
            }
        }
        error = Spawn(request, &pid);
    }
    if (error != ERROR_SUCCESS)
        return error;
    if (process)
        *process = RegisterHandle(std::make_unique<ProcessObject>(pid));
    else
        ReapWhenEnded(pid);
    return ERROR_SUCCESS;
}

} // namespace win32::detail
