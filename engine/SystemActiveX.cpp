// System ActiveX controls: the configured in-process servers, checked in the
// registry and, when needed, copied into the system folder and registered.
#include "engine/SystemActiveX.h"

#include "config/CVelkUpdateConfig.h"
#include "engine/CSoftwareUpdater.h"
#include "engine/FileVersion.h"
#include "engine/RegistryText.h"
#include "support/PathAndVersion.h"

#include <algorithm>
#include <cwchar>

namespace {

// The server path holds at most 259 characters and its NUL.
constexpr DWORD kServerPathBufferBytes = 520;

// %systemroot% joined with SysWoW64 on 64-bit Windows, System32 on 32-bit
// Windows; false when %systemroot% does not fit MAX_PATH.
bool GetSystemFolder(bool is64BitOs, CString& folder, DWORD& error)
{
    WCHAR root[MAX_PATH] = {};
    const DWORD length = ExpandEnvironmentStringsW(L"%systemroot%", root, MAX_PATH);
    if (length == 0 || length > MAX_PATH) {
        error = length == 0 ? GetLastError() : ERROR_INSUFFICIENT_BUFFER;
        return false;
    }
    folder = CombinePath(root, is64BitOs ? L"SysWoW64" : L"System32");
    return true;
}

// The file that a registered server path names: a REG_EXPAND_SZ value with
// its variables expanded, as COM loads it; a REG_SZ value as it stands.
//     %SystemRoot%\SysWoW64\Ctl.ocx => C:\Windows\SysWoW64\Ctl.ocx
CString RegisteredFile(const CString& serverPath, DWORD valueType)
{
    if (valueType != REG_EXPAND_SZ)
        return serverPath;
    const DWORD needed = ExpandEnvironmentStringsW(serverPath, nullptr, 0);
    if (needed == 0)
        return serverPath;
    CString expanded;
    const DWORD length =
        ExpandEnvironmentStringsW(serverPath, expanded.GetBuffer(static_cast<int>(needed)), needed);
    expanded.ReleaseBuffer(length > 0 && length <= needed ? static_cast<int>(length - 1) : 0);
    return expanded.IsEmpty() ? serverPath : expanded;
}

// regsvr32 takes every blank-separated word for a file: a path with blanks
// is quoted.
CString RegistrationParameters(const CString& target)
{
    if (std::wcspbrk(target, L" \t") != nullptr)
        return L"/s \"" + target + L"\"";
    return L"/s " + target;
}

} // namespace

// ---------------------------------------------------------------------------
// NormalizeReportManVersion
// ---------------------------------------------------------------------------
CString NormalizeReportManVersion(const CString& version)
{
    // Code unit by code unit: "1.0" itself and "1.05" match, "1." does not.
    if (version.GetLength() >= 3 && version.Left(3) == L"1.0")
        return L"2." + version;
    return L"1." + version;
}

// ---------------------------------------------------------------------------
// CSoftwareUpdater
// ---------------------------------------------------------------------------
int CSoftwareUpdater::UpdateSystemActiveXFiles(CMAJWeb& web, bool is64BitOs, bool update)
{
    if (!config)
        return UpdateResult::UpToDate;

    // A control that fails in any way does not stop the walk.
    int r = UpdateResult::UpToDate;
    for (const auto& [fileName, info] : config->SystemActiveX) {
        try {
            r = std::max(r, UpdateActiveX(web, is64BitOs, fileName, info, update));
        } catch (...) {
            const ReportKind kind =
                update ? ReportKind::ActiveXUpdateError : ReportKind::ActiveXCheckError;
            ReportError(static_cast<int>(kind), std::current_exception(), fileName, nullptr);
        }
    }
    return r;
}

int CSoftwareUpdater::UpdateActiveX(CMAJWeb& web, bool is64BitOs, const CString& fileName,
                                    const SystemActiveXInfo& info, bool update)
{
    // Acceptance test.
    CString registered;
    if (GetActiveXServerPath(info.ClsId, registered) && IsActiveXUpToDate(info, registered) &&
        IsRegisteredOutsideApplication(fileName, registered))
        return UpdateResult::UpToDate;

    // Check mode changes nothing.
    if (!update)
        return UpdateResult::Updated;

    CString localPath;
    const int fetched = FetchSetupFile(web, info.Source, fileName, localPath);
    if (fetched != kSetupFileReady)
        return fetched;

    CString systemFolder;
    DWORD folderError = ERROR_SUCCESS;
    if (!GetSystemFolder(is64BitOs, systemFolder, folderError)) {
        ReportStatus(ReportKind::ActiveXCopyError, folderError, L"%systemroot%");
        return UpdateResult::FileUpdateError;
    }
    const CString target = CombinePath(systemFolder, fileName);

    // A read-only copy is overwritten.
    const DWORD attributes = GetFileAttributesW(target);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        SetFileAttributesW(target, attributes & ~FILE_ATTRIBUTE_READONLY);

    if (!CopyFileW(localPath, target, FALSE)) {
        const DWORD error = GetLastError();
        ReportStatus(ReportKind::ActiveXCopyError, error, target);
        return UpdateResult::FileUpdateError;
    }

    if (!PathFileExistsW(target)) {
        const DWORD error = GetLastError();
        ReportStatus(ReportKind::ActiveXNotCopied, error, target);
        return UpdateResult::FileUpdateError;
    }

    // Elevated when the updater is not; regsvr32's exit code is not read.
    ExecuteAndWait(L"runas", CombinePath(systemFolder, L"regsvr32.exe"),
                   RegistrationParameters(target), nullptr, SW_HIDE);

    // The copy must be recent enough, and the file the registry now names
    // (expanded when stored as REG_EXPAND_SZ) must pass the acceptance test:
    // a registration that did not happen (refused elevation, regsvr32
    // failing silently) is a failure.
    CString nowRegistered;
    DWORD valueType = REG_SZ;
    if (IsActiveXUpToDate(info, target) &&
        GetActiveXServerPath(info.ClsId, nowRegistered, &valueType)) {
        const CString registeredFile = RegisteredFile(nowRegistered, valueType);
        if (IsActiveXUpToDate(info, registeredFile) &&
            IsRegisteredOutsideApplication(fileName, registeredFile))
            return UpdateResult::Updated;
    }
    ReportStatus(ReportKind::ActiveXRegisterError, 0, target);
    if (kept)
        kept->keptFiles.insert(target);
    return UpdateResult::RegistryError;
}

bool CSoftwareUpdater::GetActiveXServerPath(const CString& clsid, CString& serverPath,
                                             DWORD* valueType)
{
    serverPath.Empty();

    // Always the 32-bit view.
    const CString key = L"CLSID\\" + clsid + L"\\InprocServer32";
    HKEY handle = nullptr;
    LSTATUS status = RegOpenKeyExW(HKEY_CLASSES_ROOT,            // root
                                   key,                          // the class's server key
                                   0,                            // options
                                   KEY_READ | KEY_WOW64_32KEY,   // 0x20219
                                   &handle);
    if (status == ERROR_FILE_NOT_FOUND)
        return false; // not registered: nothing to report
    if (status != ERROR_SUCCESS) {
        ReportStatus(ReportKind::RegistryOpenError, status, key);
        return false;
    }

    // The default value, unexpanded.
    status = QueryStringValue(handle, nullptr, kServerPathBufferBytes, serverPath, valueType);
    RegCloseKey(handle);
    if (status != ERROR_SUCCESS) {
        ReportStatus(ReportKind::RegistryQueryError, status, key);
        return false;
    }
    return true;
}

bool CSoftwareUpdater::IsActiveXUpToDate(const SystemActiveXInfo& info, const CString& path)
{
    if (!PathFileExistsW(path))
        return false;
    CString version;
    if (!GetFileVersion(path, version))
        return false;
    CString name;
    if (!GetFileName(path, name))
        return false;

    if (lstrcmpiW(name, L"ReportMan.ocx") == 0)
        return CompareVersions(NormalizeReportManVersion(version),
                               NormalizeReportManVersion(info.Version)) >= 0;
    return CompareVersions(version, info.Version) >= 0;
}

bool CSoftwareUpdater::IsRegisteredOutsideApplication(const CString& fileName,
                                                      const CString& registeredPath)
{
    if (registeredPath.IsEmpty())
        return false;

    // The application's own copy.
    if (lstrcmpiW(registeredPath, CombinePath(params->applicationFolder, fileName)) == 0)
        return false;

    CString folder;
    CString file;
    if (!SplitPath(registeredPath, folder, file, false))
        return true;

    // C:\Programs\VELK\a.ocx is a product folder.
    CString folderName;
    if (GetFileName(folder, folderName) && lstrcmpiW(folderName, L"Velk") == 0)
        return false;

    for (const wchar_t* product : {L"Velk.exe", L"VelkV3.exe"}) {
        if (PathFileExistsW(CombinePath(folder, product)))
            return false;
    }

    return true;
}
