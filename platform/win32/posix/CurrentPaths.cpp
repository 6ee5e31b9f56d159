// The current folder, the running executable's path, and full paths.
//
// POSIX calls live only in platform/win32/posix; everything above sees Win32
// names.
#include "platform/win32/PathForm.h"
#include "platform/win32/WinError.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinResource.h"
#include "platform/win32/posix/CallFailure.h"
#include "platform/win32/posix/Syscalls.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace win32::detail;

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

// The running executable's host path; empty with errno set on failure.
std::string ExecutableHostPath()
{
    // readlink neither terminates nor reports a cut, so a result that fills the buffer may be cut:
    // the buffer doubles and the read repeats. For a 600-byte path, 512 bytes come back from a
    // 512-byte buffer, the buffer grows to 1024, and 600 < 1024 ends the loop.
    std::vector<char> buffer(512);
    for (;;) {
        ssize_t length = Sys().readlink("/proc/self/exe", buffer.data(), buffer.size());
        // Returns empty with readlink's errno; the callers take an empty result as the failure.
        if (length < 0)
            return {};
        if (static_cast<std::size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

// Copies `text` and its terminator into `buffer`.
void CopyOut(const std::wstring& text, LPWSTR buffer)
{
    // The caller must have checked that `buffer` holds text.size() + 1 characters.
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = L'\0';
}

} // namespace

// ---------------------------------------------------------------------------
// GetCurrentDirectoryW, SetCurrentDirectoryW
// ---------------------------------------------------------------------------
DWORD GetCurrentDirectoryW(DWORD size, LPWSTR buffer)
{
    std::wstring folder = CurrentFolder();
    if (folder.empty())
        return FailCall(errno, std::string_view("."), DWORD{0}, "getcwd");
    // A null or short buffer is not a failure here: the size needed, terminator included, comes
    // back with no last error set. For "C:\x" (4 characters) a size of 4 returns 5, and a size of
    // 5 copies the text and returns 4.
    if (buffer == nullptr || folder.size() + 1 > size)
        return static_cast<DWORD>(folder.size() + 1);
    CopyOut(folder, buffer);
    return static_cast<DWORD>(folder.size());
}

BOOL SetCurrentDirectoryW(LPCWSTR pathName)
{
    HostPath path = ResolveHostPath(pathName);
    if (path.error != 0)
        return FailWith(path.error, path, FALSE, "chdir");
    struct stat info {};
    // stat follows links and finds a non-folder before chdir, so a file gives ERROR_DIRECTORY
    // rather than chdir's errno.
    if (Sys().stat(path.host.c_str(), &info) != 0)
        return FailCall(errno, path, FALSE, "stat");
    if (!S_ISDIR(info.st_mode))
        return FailWith(ERROR_DIRECTORY, path, FALSE, "chdir");
    if (Sys().chdir(path.host.c_str()) != 0)
        return FailCall(errno, path, FALSE, "chdir");
    return TRUE;
}

// ---------------------------------------------------------------------------
// GetModuleFileNameW
// ---------------------------------------------------------------------------
DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size)
{
    // The program is the only module: null or its own handle.
    if (module != nullptr && module != GetModuleHandleW(nullptr))
        return FailWith(ERROR_MOD_NOT_FOUND, DWORD{0});
    std::string host = ExecutableHostPath();
    if (host.empty())
        return FailCall(errno, std::string_view("/proc/self/exe"), DWORD{0}, "readlink");
    std::wstring path = WindowsPathOfHost(host);
    // Unlike GetCurrentDirectoryW, a zero size or null buffer fails with 0 rather than returning
    // the size needed.
    if (size == 0 || fileName == nullptr)
        return FailWith(ERROR_INSUFFICIENT_BUFFER, DWORD{0});
    // Needs room for the terminator. A 10-character path fits with size 11; with size 10, 9
    // characters and a terminator are written, and 10 is returned with ERROR_INSUFFICIENT_BUFFER.
    if (path.size() < size) {
        CopyOut(path, fileName);
        return static_cast<DWORD>(path.size());
    }
    // Cut to size - 1 characters and terminated; the result is `size`.
    CopyOut(path.substr(0, size - 1), fileName);
    return FailWith(ERROR_INSUFFICIENT_BUFFER, size);
}

// ---------------------------------------------------------------------------
// GetFullPathNameW
// ---------------------------------------------------------------------------
DWORD GetFullPathNameW(LPCWSTR fileName, DWORD bufferLength, LPWSTR buffer, LPWSTR* filePart)
{
    if (filePart != nullptr)
        *filePart = nullptr;
    if (fileName == nullptr)
        return FailWith(ERROR_INVALID_PARAMETER, DWORD{0});
    if (*fileName == L'\0')
        return FailWith(ERROR_INVALID_NAME, DWORD{0});
    std::wstring current;
    // The current folder is read only when the name depends on it, so a getcwd failure cannot fail
    // an absolute name.
    if (IsRelativeToCurrentFolder(fileName)) {
        current = CurrentFolder();
        if (current.empty())
            return FailCall(errno, std::string_view("."), DWORD{0}, "getcwd");
    }
    WindowsPath full = MakeFullPath(fileName, current);
    std::wstring text = full.Text();
    if (buffer == nullptr || text.size() + 1 > bufferLength)
        return static_cast<DWORD>(text.size() + 1);
    CopyOut(text, buffer);
    // Points inside the caller's buffer at the last name: for "C:\a\b.txt" (10 characters) ending
    // in "b.txt" (5), *filePart is buffer + 5. It stays null when the path has no names.
    if (filePart != nullptr && !full.parts.empty())
        *filePart = buffer + (text.size() - full.parts.back().size());
    return static_cast<DWORD>(text.size());
}
