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
    explicit FileHandle(HANDLE handle) : m_handle(handle) {}
    ~FileHandle()
    {
        if (IsOpen())
            CloseHandle(m_handle);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool IsOpen() const { return m_handle != INVALID_HANDLE_VALUE; }
    HANDLE Get() const { return m_handle; }
    // Closes now, so that a failing close can be reported.
    bool Close()
    {
        HANDLE handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        return CloseHandle(handle) != FALSE;
    }

private:
    HANDLE m_handle;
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

// Written where it stands, so that the shortcut keeps its owner and mode,
// but never through a link into another file: a symbolic link is not
// followed, and a file with another name too (a hard link) is left as it is.
// The file is cut only once its handle is known to be the shortcut's own.
HRESULT WriteWholeFile(LPCOLESTR fileName, const Bytes& content)
{
    FileHandle file(CreateFileW(fileName,          // the link
                                GENERIC_WRITE,     // write only
                                0,                 // exclusive while written
                                nullptr,           // default security
                                OPEN_ALWAYS,       // created, cut below
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                nullptr));         // no template
    if (!file.IsOpen())
        return LastErrorResult();
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.Get(), &info))
        return LastErrorResult();
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return HRESULT_FROM_WIN32(ERROR_STOPPED_ON_SYMLINK);
    if (info.nNumberOfLinks != 1)
        return HRESULT_FROM_WIN32(ERROR_TOO_MANY_LINKS);
    if (!SetEndOfFile(file.Get()))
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
    ULONG AddRef() override { return ++m_references; }
    ULONG Release() override;

    // IShellLinkW
    HRESULT GetPath(LPWSTR file, int cch, WIN32_FIND_DATAW* findData, DWORD flags) override;
    HRESULT GetDescription(LPWSTR name, int cch) override { return CopyOut(m_link.name, name, cch); }
    HRESULT SetDescription(LPCWSTR name) override { return TakeText(name, m_link.name); }
    HRESULT GetWorkingDirectory(LPWSTR dir, int cch) override
    {
        return CopyOut(m_link.workingDir, dir, cch);
    }
    HRESULT SetWorkingDirectory(LPCWSTR dir) override { return TakeText(dir, m_link.workingDir); }
    HRESULT GetArguments(LPWSTR args, int cch) override { return CopyOut(m_link.arguments, args, cch); }
    HRESULT SetArguments(LPCWSTR args) override { return TakeText(args, m_link.arguments); }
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

    std::atomic<ULONG> m_references{1};
    ShellLinkData m_link;
    std::wstring m_currentFile;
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
    const ULONG left = --m_references;
    if (left == 0)
        delete this;   // the object's own end, as every COM object's
    return left;
}

std::wstring ShellLinkObject::RecordedTargetPath() const
{
    if (!(m_link.flags & kForceNoLinkInfo) && !m_link.linkInfoPath.empty())
        return m_link.linkInfoPath;
    if (!m_link.idListPath.empty())
        return m_link.idListPath;
    return StoredTargetPath(m_link);
}

HRESULT ShellLinkObject::GetPath(LPWSTR file, int cch, WIN32_FIND_DATAW* findData, DWORD flags)
{
    if (file == nullptr || cch < 1)
        return E_INVALIDARG;
    const std::wstring path = (flags & SLGP_RAWPATH) ? StoredTargetPath(m_link) : RecordedTargetPath();
    if (findData != nullptr) {
        *findData = WIN32_FIND_DATAW{};
        findData->dwFileAttributes = m_link.fileAttributes;
        SetFileTime(findData->ftCreationTime, m_link.creationTime);
        SetFileTime(findData->ftLastAccessTime, m_link.accessTime);
        SetFileTime(findData->ftLastWriteTime, m_link.writeTime);
        findData->nFileSizeLow = m_link.fileSize;
        CopyOut(LastComponent(path), findData->cFileName, MAX_PATH);
    }
    CopyOut(path, file, cch);
    return path.empty() ? S_FALSE : S_OK;
}

HRESULT ShellLinkObject::GetIconLocation(LPWSTR iconPath, int cch, int* icon)
{
    if (icon == nullptr)
        return E_INVALIDARG;
    const HRESULT result = CopyOut(m_link.iconLocation, iconPath, cch);
    if (SUCCEEDED(result))
        *icon = m_link.iconIndex;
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
    m_link.iconLocation = std::move(location);
    m_link.iconIndex = icon;
    // It held the former icon path with its variables.
    RemoveExtraBlock(m_link, kIconEnvironmentBlock);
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
    m_link.idList.clear();
    m_link.idListPath.clear();
    m_link.linkInfo.clear();
    m_link.linkInfoPath.clear();
    m_link.relativePath.clear();
    m_link.flags &= ~kForceNoLinkInfo;
    m_link.fileAttributes = 0;
    m_link.creationTime = m_link.accessTime = m_link.writeTime = 0;
    m_link.fileSize = 0;
    for (DWORD signature : kTargetBlocks)
        RemoveExtraBlock(m_link, signature);

    if (withVariables)
        m_link.extraBlocks.push_back(MakeEnvironmentBlock(kEnvironmentBlock, given));
    if (!localPath.empty()) {
        m_link.linkInfo = MakeLinkInfo(localPath);
        m_link.linkInfoPath = localPath;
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
    switch (ReadShellLink(content, m_link)) {
    case LinkFileCheck::Valid:
        m_currentFile = fileName;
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
    const std::wstring target = fileName != nullptr ? std::wstring(fileName) : m_currentFile;
    if (target.empty())
        return E_INVALIDARG;
    const HRESULT result = WriteWholeFile(target.c_str(), WriteShellLink(m_link));
    if (SUCCEEDED(result) && (remember || fileName == nullptr))
        m_currentFile = target;
    return result;
}

} // namespace

IUnknown* NewShellLinkObject()
{
    // The object frees itself at its last Release.
    return static_cast<IShellLinkW*>(new (std::nothrow) ShellLinkObject());
}

} // namespace win32::detail
