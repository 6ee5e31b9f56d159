// Toolhelp snapshots, read from /proc.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#include "platform/win32/WinToolhelp.h"

#include "platform/win32/Handles.h"
#include "platform/win32/WinError.h"
#include "platform/win32/posix/CallFailure.h"
#include "platform/win32/posix/HostPath.h"
#include "platform/win32/posix/Syscalls.h"
#include "platform/win32/posix/UniqueFd.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace win32::detail;

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

struct ProcessImage {
    DWORD processId;
    std::string executable; // host path
};

class Snapshot : public HandleObject {
public:
    Snapshot(DWORD flags, std::vector<ProcessImage> images) : m_flags(flags), m_images(std::move(images)) {}

    bool Lists(DWORD flag) const { return (m_flags & flag) != 0; }
    // The entry at `index`, or null past the end.
    const ProcessImage* At(std::size_t index) const { return index < m_images.size() ? &m_images[index] : nullptr; }
    // The next entry of a walk, which `first` starts again; null past the end.
    const ProcessImage* Next(bool first)
    {
        if (first)
            m_next = 0;
        const ProcessImage* image = At(m_next);
        if (image)
            ++m_next;
        return image;
    }

private:
    DWORD m_flags;
    std::vector<ProcessImage> m_images;
    std::size_t m_next = 0;
};

// The executable of process `processId`; nothing with errno set when it
// cannot be read.
std::optional<std::string> ExecutableOf(DWORD processId)
{
    std::string link = "/proc/" + std::to_string(processId) + "/exe";
    std::vector<char> buffer(512);
    for (;;) {
        ssize_t length = Sys().readlink(link.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return std::nullopt;
        if (static_cast<std::size_t>(length) < buffer.size()) {
            std::string path(buffer.data(), static_cast<std::size_t>(length));
            // A file replaced or removed while it runs keeps its name.
            constexpr std::string_view kDeleted = " (deleted)";
            if (path.ends_with(kDeleted))
                path.resize(path.size() - kDeleted.size());
            return path;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::optional<DWORD> ProcessIdOf(const char* name)
{
    if (!*name)
        return std::nullopt;
    DWORD id = 0;
    for (const char* c = name; *c; ++c) {
        if (*c < '0' || *c > '9')
            return std::nullopt;
        id = id * 10 + static_cast<DWORD>(*c - '0');
    }
    return id;
}

std::vector<ProcessImage> RunningProcesses()
{
    std::vector<ProcessImage> images;
    UniqueDir proc(Sys().opendir("/proc"));
    if (!proc)
        return images;
    while (const dirent* entry = Sys().readdir(proc.get())) {
        auto id = ProcessIdOf(entry->d_name);
        if (!id)
            continue;
        if (auto executable = ExecutableOf(*id))
            images.push_back({*id, std::move(*executable)});
    }
    proc.reset();
    std::sort(images.begin(), images.end(),
              [](const ProcessImage& a, const ProcessImage& b) { return a.processId < b.processId; });
    return images;
}

// Copies `text` cut to `capacity` - 1 characters, with its terminator.
void CopyText(const std::wstring& text, WCHAR* target, std::size_t capacity)
{
    std::size_t count = std::min(text.size(), capacity - 1);
    std::copy_n(text.begin(), count, target);
    target[count] = L'\0';
}

std::wstring FileNameOf(const std::string& host)
{
    std::size_t slash = host.find_last_of('/');
    return WindowsNameOfHost(slash == std::string::npos ? host : host.substr(slash + 1));
}

// The image that a list call reports, chosen by `choose` from the snapshot
// of `handle`, with `entry` cleared but for its size and given the image's
// process id; null with the failure to report.
template <typename Entry, typename Choose>
const ProcessImage* ReportedImage(HANDLE handle, Entry* entry, DWORD flag, Choose choose)
{
    Snapshot* snapshot = HandleAs<Snapshot>(handle);
    if (!snapshot || !snapshot->Lists(flag))
        return FailWith(ERROR_INVALID_HANDLE, nullptr);
    if (!entry || entry->dwSize < sizeof(Entry))
        return FailWith(ERROR_BAD_LENGTH, nullptr);
    const ProcessImage* image = choose(*snapshot);
    if (!image)
        return FailWith(ERROR_NO_MORE_FILES, nullptr);
    DWORD size = entry->dwSize;
    std::memset(entry, 0, sizeof *entry);
    entry->dwSize = size;
    entry->th32ProcessID = image->processId;
    return image;
}

BOOL NextProcess(HANDLE handle, LPPROCESSENTRY32W entry, bool first)
{
    const ProcessImage* image = ReportedImage(handle, entry, TH32CS_SNAPPROCESS,
                                              [&](Snapshot& snapshot) { return snapshot.Next(first); });
    if (!image)
        return FALSE;
    CopyText(FileNameOf(image->executable), entry->szExeFile, MAX_PATH);
    return TRUE;
}

} // namespace

// ---------------------------------------------------------------------------
// CreateToolhelp32Snapshot
// ---------------------------------------------------------------------------
HANDLE CreateToolhelp32Snapshot(DWORD flags, DWORD processId)
{
    if (flags == TH32CS_SNAPPROCESS)
        return RegisterHandle(std::make_unique<Snapshot>(flags, RunningProcesses()));
    if (flags != TH32CS_SNAPMODULE && flags != TH32CS_SNAPMODULE32 &&
        flags != (TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32))
        return FailWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    if (processId == 0)
        processId = static_cast<DWORD>(getpid());
    auto executable = ExecutableOf(processId);
    if (!executable) {
        // No such process, or one this caller may not read.
        return FailWith(errno == ENOENT ? ERROR_INVALID_PARAMETER : ErrorFromErrno(errno),
                        INVALID_HANDLE_VALUE);
    }
    std::vector<ProcessImage> module{{processId, std::move(*executable)}};
    return RegisterHandle(std::make_unique<Snapshot>(TH32CS_SNAPMODULE, std::move(module)));
}

// ---------------------------------------------------------------------------
// Process32FirstW, Process32NextW, Module32FirstW
// ---------------------------------------------------------------------------
BOOL Process32FirstW(HANDLE snapshot, LPPROCESSENTRY32W entry)
{
    return NextProcess(snapshot, entry, true);
}

BOOL Process32NextW(HANDLE snapshot, LPPROCESSENTRY32W entry)
{
    return NextProcess(snapshot, entry, false);
}

BOOL Module32FirstW(HANDLE handle, LPMODULEENTRY32W entry)
{
    const ProcessImage* image = ReportedImage(handle, entry, TH32CS_SNAPMODULE,
                                              [](Snapshot& snapshot) { return snapshot.At(0); });
    if (!image)
        return FALSE;
    CopyText(FileNameOf(image->executable), entry->szModule, MAX_MODULE_NAME32 + 1);
    CopyText(WindowsPathOfHost(image->executable), entry->szExePath, MAX_PATH);
    return TRUE;
}
