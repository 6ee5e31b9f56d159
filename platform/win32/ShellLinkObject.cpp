// The shell link object: IShellLinkW and IPersistFile over one ".lnk"
// file's parts.
#include "platform/win32/ShellLinkObject.h"

#include "platform/win32/ShellLinkFormat.h"
#include "platform/win32/WinError.h"
#include "platform/win32/WinFile.h"
#include "platform/win32/WinPath.h"
#include "platform/win32/WinEnvironment.h"
#include "platform/win32/WinShell.h"

#include <algorithm>
#include <atomic>
#include <new>

namespace win32::detail {

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

// Links are small; a larger file is not one.
constexpr ULONGLONG kLargestLinkFile = 1 << 20;
// StringData counts its characters in 16 bits.
constexpr std::size_t kLongestString = 0xFFFF;

// The blocks that describe the target: a new target makes them wrong.
constexpr DWORD kTargetBlocks[] = {kEnvironmentBlock,   kTrackerBlock,      kSpecialFolderBlock,
                                   kDarwinBlock,        kPropertyStoreBlock, kKnownFolderBlock,
                                   kVistaAndAboveIDListBlock};

HRESULT LastErrorResult()
{
    const DWORD error = GetLastError();
    return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle()
    {
        if (IsOpen())
            CloseHandle(handle_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return handle_; }
    // Closes now, so that a failing close can be reported.
    bool Close()
    {
        HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return CloseHandle(handle) != FALSE;
    }

private:
    HANDLE handle_;
};

HRESULT ReadWholeFile(LPCOLESTR fileName, Bytes& content)
{
    FileHandle file(CreateFileW(fileName,          // the link
                                GENERIC_READ,      // read only
                                FILE_SHARE_READ,   // others may read meanwhile
                                nullptr,           // default security
                                OPEN_EXISTING,     // never create
                                FILE_ATTRIBUTE_NORMAL,
                                nullptr));         // no template
    if (!file.IsOpen())
        return LastErrorResult();
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size))
        return LastErrorResult();
    if (static_cast<ULONGLONG>(size.QuadPart) > kLargestLinkFile)
        return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    content.resize(static_cast<std::size_t>(size.QuadPart));
    std::size_t done = 0;
    while (done < content.size()) {
        DWORD read = 0;
        if (!ReadFile(file.Get(), content.data() + done, static_cast<DWORD>(content.size() - done),
                      &read, nullptr))
            return LastErrorResult();
        if (read == 0)
            break;
        done += read;
    }
    content.resize(done);
    return S_OK;
}

HRESULT WriteWholeFile(LPCOLESTR fileName, const Bytes& content)
{
    FileHandle file(CreateFileW(fileName,          // the link
                                GENERIC_WRITE,     // write only
                                0,                 // exclusive while written
                                nullptr,           // default security
                                CREATE_ALWAYS,     // create or overwrite
                                FILE_ATTRIBUTE_NORMAL,
                                nullptr));         // no template
    if (!file.IsOpen())
        return LastErrorResult();
    DWORD written = 0;
    if (!WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr))
        return LastErrorResult();
    if (!file.Close())
        return LastErrorResult();
    return S_OK;
}

HRESULT CopyOut(const std::wstring& text, LPWSTR buffer, int cch)
{
    if (buffer == nullptr || cch < 1)
        return E_INVALIDARG;
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(cch - 1));
    std::copy_n(text.begin(), length, buffer);
    buffer[length] = L'\0';
    return S_OK;
}

HRESULT TakeText(LPCWSTR text, std::wstring& field)
{
    if (text == nullptr)
        return E_INVALIDARG;
    std::wstring taken = text;
    if (Utf16Length(taken) > kLongestString)
        return E_INVALIDARG;
    field = std::move(taken);
    return S_OK;
}

// The absolute Windows form, or empty.
std::wstring FullPath(const std::wstring& path)
{
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0)
        return {};
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (length == 0 || length >= needed)
        return {};
    full.resize(length);
    return full;
}

// "%ProgramFiles%\App\a.exe" with its variables expanded; an unknown name
// stays as written. Empty when the expansion fails.
std::wstring Expanded(const std::wstring& text)
{
    const DWORD needed = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    if (needed == 0)
        return {};
    std::wstring expanded(needed, L'\0');
    const DWORD length = ExpandEnvironmentStringsW(text.c_str(), expanded.data(), needed);
    if (length == 0 || length > needed)
        return {};
    expanded.resize(length - 1);
    return expanded;
}

void SetFileTime(FILETIME& time, ULONGLONG value)
{
    time.dwLowDateTime = static_cast<DWORD>(value);
    time.dwHighDateTime = static_cast<DWORD>(value >> 32);
}

// The text after the last "\" or "/".
std::wstring LastComponent(const std::wstring& path)
{
    const std::size_t separator = path.find_last_of(L"\\/");
    return separator == std::wstring::npos ? path : path.substr(separator + 1);
}

// ---------------------------------------------------------------------------
// ShellLinkObject
// ---------------------------------------------------------------------------
class ShellLinkObject final : public IShellLinkW, public IPersistFile {
public:
    // IUnknown
    HRESULT QueryInterface(REFIID riid, void** object) override;
    ULONG AddRef() override { return ++references_; }
    ULONG Release() override;

    // IShellLinkW
    HRESULT GetPath(LPWSTR file, int cch, WIN32_FIND_DATAW* findData, DWORD flags) override;
    HRESULT GetDescription(LPWSTR name, int cch) override { return CopyOut(link_.name, name, cch); }
    HRESULT SetDescription(LPCWSTR name) override { return TakeText(name, link_.name); }
    HRESULT GetWorkingDirectory(LPWSTR dir, int cch) override
    {
        return CopyOut(link_.workingDir, dir, cch);
    }
    HRESULT SetWorkingDirectory(LPCWSTR dir) override { return TakeText(dir, link_.workingDir); }
    HRESULT GetArguments(LPWSTR args, int cch) override { return CopyOut(link_.arguments, args, cch); }
    HRESULT SetArguments(LPCWSTR args) override { return TakeText(args, link_.arguments); }
    HRESULT GetIconLocation(LPWSTR iconPath, int cch, int* icon) override;
    HRESULT SetIconLocation(LPCWSTR iconPath, int icon) override;
    HRESULT SetPath(LPCWSTR file) override;

    // IPersistFile
    HRESULT Load(LPCOLESTR fileName, DWORD mode) override;
    HRESULT Save(LPCOLESTR fileName, BOOL remember) override;

private:
    ~ShellLinkObject() = default;

    // Where the link leads as recorded when it was made: the local or
    // network path, else the item ID list's, else the stored text.
    std::wstring RecordedTargetPath() const;

    std::atomic<ULONG> references_{1};
    ShellLinkData link_;
    std::wstring currentFile_;
};

HRESULT ShellLinkObject::QueryInterface(REFIID riid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IShellLinkW) {
        *object = static_cast<IShellLinkW*>(this);
    } else if (riid == IID_IPersistFile) {
        *object = static_cast<IPersistFile*>(this);
    } else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG ShellLinkObject::Release()
{
    const ULONG left = --references_;
    if (left == 0)
        delete this;   // the object's own end, as every COM object's
    return left;
}

std::wstring ShellLinkObject::RecordedTargetPath() const
{
    if (!(link_.flags & kForceNoLinkInfo) && !link_.linkInfoPath.empty())
        return link_.linkInfoPath;
    if (!link_.idListPath.empty())
        return link_.idListPath;
    return StoredTargetPath(link_);
}

HRESULT ShellLinkObject::GetPath(LPWSTR file, int cch, WIN32_FIND_DATAW* findData, DWORD flags)
{
    if (file == nullptr || cch < 1)
        return E_INVALIDARG;
    const std::wstring path = (flags & SLGP_RAWPATH) ? StoredTargetPath(link_) : RecordedTargetPath();
    if (findData != nullptr) {
        *findData = WIN32_FIND_DATAW{};
        findData->dwFileAttributes = link_.fileAttributes;
        SetFileTime(findData->ftCreationTime, link_.creationTime);
        SetFileTime(findData->ftLastAccessTime, link_.accessTime);
        SetFileTime(findData->ftLastWriteTime, link_.writeTime);
        findData->nFileSizeLow = link_.fileSize;
        CopyOut(LastComponent(path), findData->cFileName, MAX_PATH);
    }
    CopyOut(path, file, cch);
    return path.empty() ? S_FALSE : S_OK;
}

HRESULT ShellLinkObject::GetIconLocation(LPWSTR iconPath, int cch, int* icon)
{
    if (icon == nullptr)
        return E_INVALIDARG;
    const HRESULT result = CopyOut(link_.iconLocation, iconPath, cch);
    if (SUCCEEDED(result))
        *icon = link_.iconIndex;
    return result;
}

HRESULT ShellLinkObject::SetIconLocation(LPCWSTR iconPath, int icon)
{
    std::wstring location;
    if (iconPath != nullptr) {
        const HRESULT result = TakeText(iconPath, location);
        if (FAILED(result))
            return result;
    }
    link_.iconLocation = std::move(location);
    link_.iconIndex = icon;
    // It held the former icon path with its variables.
    RemoveExtraBlock(link_, kIconEnvironmentBlock);
    return S_OK;
}

HRESULT ShellLinkObject::SetPath(LPCWSTR file)
{
    if (file == nullptr)
        return E_INVALIDARG;
    const std::wstring given = file;
    // A path that names variables differs from its expansion; one whose "%"
    // names none ("C:\Apps\100% sure\a.exe") is an ordinary local path.
    const std::wstring expanded =
        given.find(L'%') != std::wstring::npos ? Expanded(given) : given;
    const bool withVariables = expanded != given;
    // The environment block holds 259 units and a NUL.
    if (withVariables && Utf16Length(given) >= kEnvironmentTextUnits)
        return E_INVALIDARG;
    std::wstring localPath;
    if (!given.empty()) {
        // A variable left unknown leaves no local path to record.
        if (!expanded.empty() && !(withVariables && expanded.find(L'%') != std::wstring::npos))
            localPath = FullPath(expanded);
        if (localPath.empty() && !withVariables)
            return E_INVALIDARG;
    }

    // Nothing recorded about the former target stays.
    link_.idList.clear();
    link_.idListPath.clear();
    link_.linkInfo.clear();
    link_.linkInfoPath.clear();
    link_.relativePath.clear();
    link_.flags &= ~kForceNoLinkInfo;
    link_.fileAttributes = 0;
    link_.creationTime = link_.accessTime = link_.writeTime = 0;
    link_.fileSize = 0;
    for (DWORD signature : kTargetBlocks)
        RemoveExtraBlock(link_, signature);

    if (withVariables)
        link_.extraBlocks.push_back(MakeEnvironmentBlock(kEnvironmentBlock, given));
    if (!localPath.empty()) {
        link_.linkInfo = MakeLinkInfo(localPath);
        link_.linkInfoPath = localPath;
    }
    return S_OK;
}

HRESULT ShellLinkObject::Load(LPCOLESTR fileName, DWORD)
{
    if (fileName == nullptr)
        return E_INVALIDARG;
    Bytes content;
    const HRESULT result = ReadWholeFile(fileName, content);
    if (FAILED(result))
        return result;
    switch (ReadShellLink(content, link_)) {
    case LinkFileCheck::Valid:
        currentFile_ = fileName;
        return S_OK;
    case LinkFileCheck::NotALink:
        return STG_E_INVALIDHEADER;
    case LinkFileCheck::Malformed:
        break;
    }
    return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
}

HRESULT ShellLinkObject::Save(LPCOLESTR fileName, BOOL remember)
{
    const std::wstring target = fileName != nullptr ? std::wstring(fileName) : currentFile_;
    if (target.empty())
        return E_INVALIDARG;
    const HRESULT result = WriteWholeFile(target.c_str(), WriteShellLink(link_));
    if (SUCCEEDED(result) && (remember || fileName == nullptr))
        currentFile_ = target;
    return result;
}

} // namespace

IUnknown* NewShellLinkObject()
{
    // The object frees itself at its last Release.
    return static_cast<IShellLinkW*>(new (std::nothrow) ShellLinkObject());
}

} // namespace win32::detail
