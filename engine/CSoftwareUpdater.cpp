// The update run: the sequence of steps, its result, and its reports.
#include "engine/CSoftwareUpdater.h"

#include "client/CMAJWeb.h"
#include "config/CVelkUpdateConfig.h"
#include "engine/DownloadTemporaries.h"
#include "engine/UpdateOrder.h"
#include "support/FolderBoundary.h"
#include "support/PathAndVersion.h"
#include "support/ProductNames.h"
#include "support/SystemInfo.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Uninitialises COM on this thread when the scope ends, if the run
// initialised it (the shortcut step does, once per run).
class ComUninitializer {
public:
    explicit ComUninitializer(bool& initialized) : m_initialized(initialized) {}
    ~ComUninitializer()
    {
        if (m_initialized) {
            CoUninitialize();
            m_initialized = false;
        }
    }
    ComUninitializer(const ComUninitializer&) = delete;
    ComUninitializer& operator=(const ComUninitializer&) = delete;

private:
    bool& m_initialized;
};

} // namespace

CSoftwareUpdater::CSoftwareUpdater(LaunchParameters* params,
                                   Solmere::Utilities::IReportProgress* report)
    : params(params), report(report)
{
}

CSoftwareUpdater::~CSoftwareUpdater() = default;

void CSoftwareUpdater::SetConfig(std::unique_ptr<CVelkUpdateConfig> loaded)
{
    config = std::move(loaded);
}

void CSoftwareUpdater::StartUpdate()
{
    try {
        int result = UpdateResult::NotCompleted;
        runReports.Limit();
        {
            // COM goes before the end is reported, however the run ends.
            const ComUninitializer com(comInitialized);
            result = RunUpdate();
        }
        runReports.ReportLeftOut();
        report->UpdateFinished(result, restartExecutable);
    } catch (...) {
        runReports.ReportLeftOut();
        ReportError(static_cast<int>(ReportKind::GeneralError), std::current_exception(), CString(),
                    L"Start update");
        report->UpdateFinished(UpdateResult::NotCompleted, CString());
    }
    // Nothing follows: the dialog may destroy the engine once it has the end.
}

const FolderBoundary& CSoftwareUpdater::Boundary()
{
    if (!m_boundary)
        m_boundary = std::make_unique<FolderBoundary>(params->applicationFolder);
    return *m_boundary;
}

int CSoftwareUpdater::RunUpdate()
{
    m_boundary = std::make_unique<FolderBoundary>(params->applicationFolder);
    RemoveDownloadTemporaries(Boundary());
    ReportStep(L"Construction CMAJWeb", 0);
    CMAJWeb web(params->userName, params->password, params->software, &runReports);
    web.SetFolderBoundary(&Boundary());

    ReportStep(L"GetVersionXML", 0);
    std::string serverListText;
    if (!web.GetVersionXML(serverListText)) {
        ReportStep(L"Erreur de GetVersionXML", 0);
        return UpdateResult::ConnectionError;
    }

    ReportStep(L"ParseXMLMAJ", 0);
    std::vector<FileEntry> serverList;
    if (!ParseFileList(serverListText, serverList, nullptr, L"version.xml")) {
        ReportStep(L"Erreur de ParseXMLMAJ", 0);
        return UpdateResult::DownloadError;
    }

    ReportStep(L"Is64BitOs", 0);
    const bool is64BitOs = Is64BitOs();

    ReportStep(L"IsUsingVelkUpdateXml", 0);
    bool usingConfigFile = false;
    auto configEntry = std::find_if(serverList.begin(), serverList.end(), [&](const FileEntry& e) {
        return lstrcmpiW(e.name, g_strConfigFileName) == 0 &&
               lstrcmpiW(e.folder, params->applicationFolder) == 0;
    });
    if (configEntry != serverList.end()) {
        usingConfigFile = true;

        ReportStep(L"GetVelkUpdateXml", 0);
        std::string configText;
        if (!GetConfigFileText(web, *configEntry, configText)) {
            ReportStep(L"Erreur de GetVelkUpdateXml", 0);
            return UpdateResult::DownloadError;
        }

        ReportStep(L"make_unique<CVelkUpdateConfig>", 0);
        config = std::make_unique<CVelkUpdateConfig>(configText, is64BitOs);
    }

    ReportStep(L"CheckSelfUpdate", 0);
    int r = CheckSelfUpdate(web);
    if (r != 0) {
        ReportStep(L"Erreur de CheckSelfUpdate", 0);
        return r;
    }

    if (config) {
        ReportStep(L"AddStandardFiles", 0);
        if (!AddStandardFiles(web, serverList)) {
            ReportStep(L"Erreur de AddStandardFiles", 0);
            return UpdateResult::DownloadError;
        }
    }

    if (usingConfigFile) {
        ReportStep(L"std::sort", 0);
        std::sort(serverList.begin(), serverList.end(), FileEntryUpdateOrder);
    }

    ReportStep(L"ParseXMLLocal", 0);
    std::vector<FileEntry> installedList;
    ReadLocalFileList(installedList);

    ReportStep(L"MettreAJour", 0);
    kept = std::make_unique<KeptPaths>();
    r = MettreAJour(web, serverListText, installedList, serverList);

    if (r == UpdateResult::UpToDate || r == UpdateResult::Updated) {
        ReportStep(L"Réussite de IsUpdateSuccess", 178);
        report->Progress(-1, -1);

        ReportStep(L"UpdateSystemActiveXFiles", 0);
        r = std::max(r, UpdateSystemActiveXFiles(web, is64BitOs, true));

        ReportStep(L"UpdateSqlDrivers", 0);
        r = std::max(r, UpdateSqlDrivers(web, is64BitOs));

        ReportStep(L"UpdateExecutableLocation", 0);
        r = std::max(r, UpdateExecutableLocation());

        if (r == UpdateResult::UpToDate || r == UpdateResult::Updated || !config) {
            keepSetupsFolder = false;
        } else {
            ReportStep(L"IsPermanentDirectory", 0);
            keepSetupsFolder = !IsPermanentDirectory(GetSetupsFolder());
        }

        ReportStep(L"DeleteObsoleteFiles", 0);
        DeleteObsoleteFiles(installedList, serverList);
    }

    ReportStep(L"Fin de la mise à jour", 0);
    return r;
}

bool CSoftwareUpdater::GetConfigFileText(CMAJWeb& web, const FileEntry& entry, std::string& text)
{
    std::int64_t received = 0;
    if (!CheckWriteTarget(entry.folder, entry.name) ||
        !web.GetFile(entry.name, entry.folder, entry.md5, entry.md5gz, &received,
                     entry.compressedSize))
        return false;
    // Read whole to be parsed: no larger than a whole answer may be.
    const CString path = CombinePath(entry.folder, entry.name);
    HANDLE file = Boundary().CreateFile(path,
                                        0, // a query: takes no lock, meets none
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        OPEN_EXISTING);
    if (file != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER size{};
        const bool tooLarge = GetFileSizeEx(file, &size) &&
                              static_cast<ULONGLONG>(size.QuadPart) > CMAJWeb::kLargestWholeAnswer;
        CloseHandle(file);
        if (tooLarge) {
            ReportStatus(ReportKind::FileReadError, ERROR_FILE_TOO_LARGE, path);
            return false;
        }
    }
    if (!VerifyFileMD5Buffered(path, entry.md5, text))
        return false;
    if (static_cast<std::size_t>(std::count(text.begin(), text.end(), '<')) >
        kLargestConfigMarkup) {
        ReportStatus(ReportKind::FileReadError, ERROR_FILE_TOO_LARGE, path);
        return false;
    }
    return true;
}

CString CSoftwareUpdater::GetLocalFileListPath() const
{
    return CombinePath(params->applicationFolder, L"version.xml");
}

void CSoftwareUpdater::ReadLocalFileList(std::vector<FileEntry>& installed)
{
    const CString path = GetLocalFileListPath();

    // Read below the application folder, whole, up to the largest answer the
    // server may give; a file that cannot be read is no list. A name that
    // leads to no file (a pipe, a socket, a device) is reported with why, as
    // the updater put no such thing there.
    std::string text;
    bool tooLarge = false;
    try {
        CFile file;
        Boundary().Open(file, path, CFile::modeRead);
        std::vector<char> block(64 * 1024);
        for (UINT read; (read = file.Read(block.data(), static_cast<UINT>(block.size()))) != 0;) {
            if (read > CMAJWeb::kLargestWholeAnswer - text.size()) {
                tooLarge = true;
                break;
            }
            text.append(block.data(), read);
        }
        file.Close();
    } catch (CException* exception) {
        if (exception->IsKindOf(RUNTIME_CLASS(CFileException)) &&
            static_cast<CFileException*>(exception)->m_lOsError == ERROR_CANT_ACCESS_FILE)
            ReportStatus(ReportKind::FileReadError, ERROR_CANT_ACCESS_FILE, path);
        exception->Delete();
        return;
    }
    if (tooLarge) {
        ReportStatus(ReportKind::FileReadError, ERROR_FILE_TOO_LARGE, path);
        return;
    }
    ParseFileList(text, installed, nullptr, path);
}

void CSoftwareUpdater::ReportStep(const wchar_t* text, UINT statusId)
{
    ReportRecord record;
    record.kind = ReportKind::UpdateStep;
    record.tag = text;
    record.statusId = statusId;
    runReports.Report(record);
}

void CSoftwareUpdater::ReportError(int kind, std::exception_ptr error, const CString& data,
                                   const wchar_t* tag)
{
    ReportRecord record;
    record.kind = static_cast<ReportKind>(kind);
    record.error = std::move(error);
    record.data = data;
    record.tag = tag;
    runReports.Report(record);
}

void CSoftwareUpdater::ReportStatus(ReportKind kind, DWORD lastError, const CString& data)
{
    ReportRecord record;
    record.kind = kind;
    record.lastError = lastError;
    record.data = data;
    runReports.Report(record);
}
