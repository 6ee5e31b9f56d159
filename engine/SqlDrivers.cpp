// Database driver setups: the configured ODBC drivers, checked in the
// registry and installed with msiexec when missing or too old.
#include "engine/CSoftwareUpdater.h"

#include "config/CVelkUpdateConfig.h"
#include "engine/RegistryText.h"
#include "support/PathAndVersion.h"

#include <algorithm>

namespace {

// "Version" holds at most 19 characters and its NUL.
constexpr DWORD kVersionBufferBytes = 40;

} // namespace

int CSoftwareUpdater::UpdateSqlDrivers(CMAJWeb& web, bool /*is64BitOs*/)
{
    if (!config)
        return UpdateResult::UpToDate;

    // One failure is not hidden by a later success.
    int r = UpdateResult::UpToDate;
    for (const auto& [setupName, record] : config->ODBCDrivers) {
        if (!IsSqlDriverInstalled(record))
            r = std::max(r, RunSetup(web, setupName, record));
    }
    return r;
}

bool CSoftwareUpdater::IsSqlDriverInstalled(const OdbcDriverRecord& record)
{
    CString version;
    if (!GetMicrosoftProductVersion(L"Microsoft " + record.Name, version))
        return false;
    // 11.0 against 11.0.0: the shorter ranks lower, not installed.
    return CompareVersions(version, record.Version) >= 0;
}

bool CSoftwareUpdater::GetMicrosoftProductVersion(const CString& productName, CString& version)
{
    version.Empty();
    CString key;
    key.Format(L"SOFTWARE\\Microsoft\\%s\\CurrentVersion", productName);

    // The process's own view: the 32-bit one on 64-bit Windows.
    HKEY handle = nullptr;
    LSTATUS status = RegOpenKeyExW(HKEY_LOCAL_MACHINE, // root
                                   key,                // the driver's key
                                   0,                  // options
                                   KEY_READ,           // no view flag
                                   &handle);
    if (status != ERROR_SUCCESS) {
        ReportStatus(ReportKind::RegistryOpenError, status, key);
        return false;
    }

    CString text;
    status = QueryStringValue(handle, L"Version", kVersionBufferBytes, text);
    RegCloseKey(handle);
    if (status != ERROR_SUCCESS) {
        ReportStatus(ReportKind::RegistryQueryError, status, key + L"\\Version");
        return false;
    }
    version = text;
    return true;
}

int CSoftwareUpdater::RunSetup(CMAJWeb& web, const CString& setupName,
                               const OdbcDriverRecord& record)
{
    CString setupPath;
    const int fetched = FetchSetupFile(web, record.Source, setupName, setupPath);
    if (fetched != kSetupFileReady)
        return fetched;

    // The package, the application's GUID, the configured arguments:
    //     /i "C:\App\Setups\D.msi" APPGUID={...} arguments
    CString parameters = L"/i \"" + setupPath + L"\"";
    if (config && !IsEqualGUID(config->AppId, GUID_NULL)) {
        WCHAR guid[39] = {};
        if (StringFromGUID2(config->AppId, guid, 39) != 0) {
            parameters += L" APPGUID=";
            parameters += guid;
        }
    }
    if (!record.Arguments.IsEmpty()) {
        parameters += L" ";
        parameters += record.Arguments;
    }

    // The package's own dialogs show; the update waits for msiexec.
    ExecuteAndWait(L"open", L"msiexec", parameters, params->applicationFolder, SW_SHOW);

    // msiexec is judged by its effect.
    return IsSqlDriverInstalled(record) ? UpdateResult::Updated
                                        : UpdateResult::ExternalSetupFailed;
}
