// ShellExecuteW and ShellExecuteExW: finding the file and choosing how it
// runs. The host side is StartProgram (ProgramStart.h).
#include "platform/win32/WinShellExecute.h"

#include "platform/win32/CommandLine.h"
#include "platform/win32/NameMatch.h"
#include "platform/win32/PathForm.h"
#include "platform/win32/ProgramStart.h"
#include "platform/win32/SplitText.h"
#include "platform/win32/WinEnvironment.h"
#include "platform/win32/WinError.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WindowsLocations.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace win32::detail;

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

// Any value above 32 reads as success.
const HINSTANCE kStarted = reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(42));

std::wstring_view LeafOf(std::wstring_view path)
{
    std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring_view::npos ? path : path.substr(separator + 1);
}

// ".exe" of "C:\a.b\x.exe"; empty when the file name has no dot.
std::wstring_view ExtensionOf(std::wstring_view path)
{
    std::wstring_view leaf = LeafOf(path);
    std::size_t dot = leaf.rfind(L'.');
    return dot == std::wstring_view::npos ? std::wstring_view() : leaf.substr(dot);
}

bool IsFile(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool IsFolder(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool HasExtension(std::wstring_view path, std::wstring_view extension)
{
    return SameNameIgnoringCase(ExtensionOf(path), extension);
}

bool IsPathExtension(std::wstring_view extension)
{
    for (const std::wstring& listed : SplitNonEmpty(PathExtensions(), L';')) {
        if (SameNameIgnoringCase(listed, extension))
            return true;
    }
    return false;
}

// The file that `path` names: as given when it has an extension, then with
// each extension of PATHEXT, then as given when it has none.
std::optional<std::wstring> FindFile(const std::wstring& path)
{
    bool hasExtension = !ExtensionOf(path).empty();
    if (hasExtension && IsFile(path))
        return path;
    for (const std::wstring& extension : SplitNonEmpty(PathExtensions(), L';')) {
        if (IsFile(path + extension))
            return path + extension;
    }
    if (!hasExtension && IsFile(path))
        return path;
    return std::nullopt;
}

std::wstring FullPathOf(LPCWSTR path)
{
    std::vector<wchar_t> buffer(GetFullPathNameW(path, 0, nullptr, nullptr));
    if (buffer.empty() ||
        GetFullPathNameW(path, static_cast<DWORD>(buffer.size()), buffer.data(), nullptr) == 0)
        return {};
    return buffer.data();
}

// The folders searched for a bare name.
std::vector<std::wstring> SearchFolders(const std::wstring& folder)
{
    std::vector<std::wstring> folders = {folder, SystemFolder(), SystemRootFolder()};
    std::vector<wchar_t> path(GetEnvironmentVariableW(L"PATH", nullptr, 0));
    if (!path.empty() && GetEnvironmentVariableW(L"PATH", path.data(), static_cast<DWORD>(path.size())) > 0) {
        for (const std::wstring& entry : SplitNonEmpty(path.data(), L':')) {
            if (!IsRelativeToCurrentFolder(entry))
                folders.push_back(MakeFullPath(entry, L"C:\\").Text());
        }
    }
    return folders;
}

// `file` found against `folder`; *isFolder when it names a folder.
DWORD Locate(const std::wstring& file, const std::wstring& folder, std::wstring& found, bool& isFolder)
{
    isFolder = false;
    bool bare = file.find_first_of(L"\\/") == std::wstring::npos &&
                !(file.size() >= 2 && IsDriveLetter(file[0]) && file[1] == L':');
    if (!bare) {
        std::wstring path = MakeFullPath(file, folder).Text();
        if (IsFolder(path)) {
            isFolder = true;
            found = path;
            return ERROR_SUCCESS;
        }
        if (auto match = FindFile(path)) {
            found = *match;
            return ERROR_SUCCESS;
        }
        return ERROR_FILE_NOT_FOUND;
    }
    for (const std::wstring& searched : SearchFolders(folder)) {
        if (auto match = FindFile(searched + L"\\" + file)) {
            found = MakeFullPath(*match, L"C:\\").Text();
            return ERROR_SUCCESS;
        }
    }
    return ERROR_FILE_NOT_FOUND;
}

DWORD Execute(LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, HANDLE* process)
{
    if (process)
        *process = nullptr;
    StartAs as = StartAs::Caller;
    if (verb && *verb && !SameNameIgnoringCase(verb, L"open")) {
        if (!SameNameIgnoringCase(verb, L"runas"))
            return ERROR_NO_ASSOCIATION;
        as = StartAs::Elevated;
    }
    if (!file || !*file)
        return ERROR_FILE_NOT_FOUND;

    std::wstring folder = FullPathOf(directory && *directory ? directory : L".");
    if (!IsFolder(folder))
        return ERROR_DIRECTORY;

    std::vector<std::wstring> arguments = SplitArguments(parameters ? parameters : L"");
    std::wstring target = file;
    std::wstring_view leaf = LeafOf(target);
    if (SameNameIgnoringCase(leaf, L"explorer.exe") || SameNameIgnoringCase(leaf, L"explorer")) {
        // explorer.exe FILE: FILE opened as the desktop user.
        if (arguments.empty())
            return ERROR_SUCCESS;
        target = arguments.front();
        arguments.clear();
        as = StartAs::DesktopUser;
    }

    std::wstring found;
    bool isFolder = false;
    if (DWORD error = Locate(target, folder, found, isFolder))
        return error;
    if (isFolder)
        return ERROR_SUCCESS; // a folder window: nothing to run here

    ProgramStart start;
    start.folder = folder;
    start.as = as;
    if (HasExtension(found, L".bat") || HasExtension(found, L".cmd")) {
        start.program = CommandInterpreter();
        arguments.insert(arguments.begin(), {L"/c", found});
    } else if (ExtensionOf(found).empty() || IsPathExtension(ExtensionOf(found))) {
        start.program = found;
        if (as != StartAs::DesktopUser && parameters)
            start.commandLine = parameters;
    } else {
        return ERROR_NO_ASSOCIATION;
    }
    start.arguments = std::move(arguments);
    return StartProgram(start, process);
}

INT_PTR ShellResultOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_ACCESS_DENIED:
    case ERROR_NOT_ENOUGH_MEMORY:
        return static_cast<INT_PTR>(error);
    case ERROR_NO_ASSOCIATION:
        return SE_ERR_NOASSOC;
    default:
        return SE_ERR_ACCESSDENIED;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// ShellExecuteExW, ShellExecuteW
// ---------------------------------------------------------------------------
BOOL ShellExecuteExW(SHELLEXECUTEINFOW* info)
{
    if (!info || info->cbSize != sizeof(SHELLEXECUTEINFOW)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const bool wantProcess = (info->fMask & SEE_MASK_NOCLOSEPROCESS) != 0;
    HANDLE process = nullptr;
    DWORD error = Execute(info->lpVerb, info->lpFile, info->lpParameters, info->lpDirectory,
                          wantProcess ? &process : nullptr);
    if (wantProcess)
        info->hProcess = process;
    if (error != ERROR_SUCCESS) {
        info->hInstApp = reinterpret_cast<HINSTANCE>(ShellResultOf(error));
        SetLastError(error);
        return FALSE;
    }
    info->hInstApp = kStarted;
    return TRUE;
}

HINSTANCE ShellExecuteW(HWND /*hwnd*/, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                        int /*show*/)
{
    DWORD error = Execute(verb, file, parameters, directory, nullptr);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return reinterpret_cast<HINSTANCE>(ShellResultOf(error));
    }
    return kStarted;
}
