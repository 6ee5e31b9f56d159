// The registry file on disk: read whole, replaced at once.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#include "platform/win32/RegistryDocument.h"
#include "platform/win32/WinError.h"
#include "platform/win32/WindowsLocations.h"
#include "platform/win32/posix/ErrnoMap.h"
#include "platform/win32/posix/HostPath.h"
#include "platform/win32/posix/OpenedEntry.h"
#include "platform/win32/posix/Syscalls.h"
#include "platform/win32/posix/UniqueFd.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace win32::registry {

using namespace win32::detail;

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

// Creates the folders of `folder` that are missing.
void MakeFolders(const std::string& folder)
{
    for (std::size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1)) {
        std::string part = folder.substr(0, slash);
        Sys().mkdir(part.c_str(), 0755);
        if (slash == std::string::npos)
            break;
    }
}

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t written = RetryOnInterrupt([&] { return Sys().write(fd, bytes.data() + done, bytes.size() - done); });
        if (written <= 0)
            return false;
        done += static_cast<std::size_t>(written);
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// LoadRegistry, SaveRegistry
// ---------------------------------------------------------------------------
DWORD LoadRegistry(RegistryDocument& document)
{
    document.Parse({});
    HostPath path = ResolveHostPath(RegistryFile().c_str());
    if (path.error != 0)
        return path.error == ERROR_PATH_NOT_FOUND ? ERROR_SUCCESS : path.error;
    UniqueFd fd(RobustOpen(path.host.c_str(), O_RDONLY | kOpenNeverBlocks));
    if (!fd.Valid())
        return errno == ENOENT || errno == ENOTDIR ? ERROR_SUCCESS : ErrorFromErrno(errno);
    struct stat info {};
    if (Sys().fstat(fd.Get(), &info) != 0)
        return ErrorFromErrno(errno);
    if (DWORD refused = AcceptOpenedEntry(fd.Get(), info))
        return refused;
    std::string bytes;
    char buffer[16384];
    for (;;) {
        ssize_t count = RetryOnInterrupt([&] { return Sys().read(fd.Get(), buffer, sizeof buffer); });
        if (count < 0)
            return ErrorFromErrno(errno);
        if (count == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return document.Parse(bytes);
}

DWORD SaveRegistry(const RegistryDocument& document)
{
    HostPath path = ResolveHostPath(RegistryFile().c_str());
    if (path.error != 0)
        return path.error;
    MakeFolders(path.parent);
    // Written beside the file, then renamed over it: readers see the old
    // text or the new one.
    std::string temporary = path.host + ".new-" + std::to_string(getpid());
    UniqueFd fd(RobustOpen(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
    if (!fd.Valid())
        return ErrorFromErrno(errno);
    if (!WriteAll(fd.Get(), document.Serialize()) || Sys().fsync(fd.Get()) != 0) {
        DWORD code = ErrorFromErrno(errno);
        Sys().unlink(temporary.c_str());
        return code;
    }
    fd.Reset();
    if (Sys().rename(temporary.c_str(), path.host.c_str()) != 0) {
        DWORD code = ErrorFromErrno(errno);
        Sys().unlink(temporary.c_str());
        return code;
    }
    return ERROR_SUCCESS;
}

} // namespace win32::registry
