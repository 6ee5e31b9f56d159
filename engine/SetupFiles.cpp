// Setup files and external programs: the Setups cache folder, one setup
// file fetched into it, and a program started and waited for.
#include "engine/CSoftwareUpdater.h"

#include "client/CMAJWeb.h"
#include "support/FolderBoundary.h"
#include "support/PathAndVersion.h"

CString CSoftwareUpdater::GetSetupsFolder()
{
    return CombinePath(params->applicationFolder, L"Setups");
}

int CSoftwareUpdater::FetchSetupFile(CMAJWeb& web, const CString& remoteName,
                                     const CString& localName, CString& localPath)
{
    localPath.Empty();

    // The server's list entry of the file, asked on every call.
    std::vector<FileEntry> list;
    if (const int failure = GetFileListOf(web, remoteName, list); failure != 0)
        return failure;

    if (list.empty())
        return UpdateResult::InvalidConfiguration;

    // Only the first entry counts; its "nom" and "dossier" are not used.
    const FileEntry& entry = list.front();

    // The local name comes from the configuration: one that would lead
    // out of the Setups folder is refused, and so is a Setups folder that
    // leads elsewhere through a link.
    const CString setups = GetSetupsFolder();
    if (!IsPlainFileName(localName)) {
        ReportStatus(ReportKind::FileCreateError, ERROR_INVALID_NAME, localName);
        return UpdateResult::InvalidConfiguration;
    }
    if (!CheckWriteTarget(setups, localName))
        return UpdateResult::DownloadError;
    localPath = CombinePath(setups, localName);

    // A cached copy with the right content is used as it is.
    if (Boundary().GetFileAttributes(localPath) != INVALID_FILE_ATTRIBUTES &&
        VerifyFileMD5(localPath, entry.md5))
        return kSetupFileReady;

    // Otherwise it is downloaded.
    report->Progress(0, entry.compressedSize);
    std::int64_t received = 0;
    web.SetFolderBoundary(&Boundary());
    if (!web.GetFile(localName, setups, entry.md5, entry.md5gz, &received, entry.compressedSize)) {
        localPath.Empty();
        return UpdateResult::DownloadError;
    }
    return kSetupFileReady;
}

void CSoftwareUpdater::ExecuteAndWait(const wchar_t* verb, const wchar_t* file,
                                      const wchar_t* parameters, const wchar_t* directory,
                                      int showCommand)
{
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS; // a process handle to wait for
    info.hwnd = nullptr;
    info.lpVerb = verb;
    info.lpFile = file;
    info.lpParameters = parameters;
    info.lpDirectory = directory;
    info.nShow = showCommand;

    // The exit code is not read: the callers judge by the effect.
    if (ShellExecuteExW(&info)) {
        if (info.hProcess != nullptr) {
            WaitForSingleObject(info.hProcess, INFINITE);
            CloseHandle(info.hProcess);
        }
        return;
    }

    // A program that cannot be started is reported; the update goes on as
    // if it had run.
    const DWORD error = GetLastError();
    ReportStatus(ReportKind::ExternalSetupError, error, CString(file));
}
