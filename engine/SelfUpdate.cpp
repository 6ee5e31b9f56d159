// Self-update: the updater's own executable, and the batch file that swaps
// it and starts it again.
#include "engine/CSoftwareUpdater.h"

#include "client/CMAJWeb.h"
#include "config/CVelkUpdateConfig.h"
#include "support/BatchWords.h"
#include "support/CodePageText.h"
#include "support/FolderBoundary.h"
#include "support/PathAndVersion.h"
#include "support/ProcessElevation.h"
#include "support/SystemInfo.h"

#include <algorithm>
#include <cwchar>

namespace {

// The name with its extension removed, as PathRemoveExtensionW does it.
CString WithoutExtension(const CString& name)
{
    CString base = name;
    int capacity = std::max(base.GetLength() + 1, MAX_PATH);
    PathRemoveExtensionW(base.GetBuffer(capacity));
    base.ReleaseBuffer();
    return base;
}

} // namespace

int CSoftwareUpdater::CheckSelfUpdate(CMAJWeb& web)
{
    // The updater's base name.
    CString base;
    if (config) {
        const CString& updaterFile = config->UpdaterFile;
        if (updaterFile.IsEmpty() || std::wcspbrk(updaterFile, L"/\\") != nullptr)
            return UpdateResult::InvalidConfiguration;
        base = WithoutExtension(updaterFile);
    } else {
        base = L"SolmereVUZ";
    }

    // Its three names, always bare: the old copy, the program, the new copy.
    const CString files[3] = {base + L".bak", base + L".exe", base + L".tmp"};
    const CString& exe = files[1];
    const CString& tmp = files[2];

    // Is the running program the configured updater?
    bool exeDiffers = false;
    CString moduleName;
    if (GetFileName(GetModulePath(), moduleName) &&
        lstrcmpiW(WithoutExtension(moduleName), base) != 0) {
        exeDiffers = true;
        ReportStep(L"Changement d'exécutable de mise à jour", 0);
    }

    const bool needElevation = IsElevationNeeded(web);

    // The server's entry for the updater.
    std::vector<FileEntry> list;
    if (const int failure = GetFileListOf(web, exe, list); failure != 0)
        return failure;

    // Only an entry of exactly that name counts.
    auto entry = std::find_if(list.begin(), list.end(), [&](const FileEntry& e) {
        return std::wcscmp(e.name, exe) == 0;
    });
    if (entry == list.end())
        return UpdateResult::UpToDate;

    // A copy that differs from the server's is fetched as the ".tmp" and
    // swapped in by "update.bat"; a current one is restarted by it when it
    // runs under another name or needs elevation.
    bool restart = exeDiffers || needElevation;
    CString local = CombinePath(params->applicationFolder, exe);
    if (!VerifyFileMD5(local, entry->md5)) {
        if (!CheckWriteTarget(params->applicationFolder, tmp))
            return UpdateResult::DownloadError;
        // The server's updater still waits as the ".tmp": the swap that the
        // last "update.bat" was to make did not happen (an executable that
        // cannot be replaced). Said once and given up, so that this run
        // does not start the same batch again; the next run tries afresh.
        CString waiting = CombinePath(params->applicationFolder, tmp);
        if (PathFileExistsW(waiting) && VerifyFileMD5(waiting, entry->md5)) {
            ReportError(static_cast<int>(ReportKind::FileCreateError), nullptr, local, nullptr);
            DeleteFileW(waiting);
            return UpdateResult::FileUpdateError;
        }
        report->Progress(0, entry->compressedSize);
        std::int64_t received = 0;
        if (!web.GetFile(tmp, params->applicationFolder, entry->md5, entry->md5gz, &received,
                         entry->compressedSize))
            return UpdateResult::DownloadError;
        return CreateRestartBatch(files, true, needElevation) ? UpdateResult::Updated
                                                               : UpdateResult::FileUpdateError;
    }
    if (restart) {
        return CreateRestartBatch(files, false, needElevation) ? UpdateResult::Updated
                                                                : UpdateResult::FileUpdateError;
    }
    return UpdateResult::UpToDate;
}

bool CSoftwareUpdater::IsElevationNeeded(CMAJWeb& web)
{
    if (IsProcessElevated())
        return false;
    // The shortcuts, or a system ActiveX control (checked, not changed).
    const bool needed =
        ShouldUpdateLinks() || UpdateSystemActiveXFiles(web, Is64BitOs(), false) != 0;
    if (needed)
        ReportStep(L"Élévation requise", 0);
    return needed;
}

bool CSoftwareUpdater::CreateRestartBatch(const CString files[3], bool swapExe, bool elevated)
{
    CString path = params->applicationFolder + L"\\" + L"update.bat";
    // A batch file that could not be written is not handed over: an older
    // "update.bat" may still lie there.
    if (!WriteRestartBatch(path, files, swapExe, elevated))
        return false;
    report->RunBatchFile(path, elevated);
    return true;
}

bool CSoftwareUpdater::WriteRestartBatch(const CString& path, const CString files[3],
                                         bool swapExe, bool elevated)
{
    const CString& bak = files[0];
    const CString& exe = files[1];
    const CString& tmp = files[2];

    CString text = L"echo off\r\n";
    text += L"PING 127.0.0.1 -n 1 -w 2000 >NUL\r\n";
    if (elevated) {
        CString folder;
        CString name;
        if (!SplitPath(path, folder, name, false))
            return false;
        text.AppendFormat(L"cd /d \"%s\"\r\n", folder);
    }
    if (swapExe && PathFileExistsW(exe))
        text.AppendFormat(L"MOVE %s %s\r\n", BatchName(exe), BatchName(bak));
    if (swapExe)
        text.AppendFormat(L"MOVE %s %s\r\n", BatchName(tmp), BatchName(exe));
    text.AppendFormat(L"%s %s %s %s %s %s\r\n", BatchName(exe), BatchWord(params->userName),
                      BatchWord(params->password), BatchWord(params->software),
                      BatchWord(params->executable), BatchWord(params->options));
    text += L"EXIT";
    text.Replace(L"%", L"%%");

    // The batch file is in the ANSI code page, without BOM or terminator.
    const std::string bytes = ToCodePage(text, CP_THREAD_ACP);

    if (const DWORD fault = CheckPathInFolder(path, params->applicationFolder); fault != 0) {
        ReportStatus(ReportKind::FileCreateError, fault, path);
        return false;
    }
    try {
        CFile file(path, CFile::modeCreate | CFile::modeWrite);
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        file.Close();
    } catch (...) {
        ReportError(static_cast<int>(ReportKind::FileCreateError), std::current_exception(), path,
                    nullptr);
        return false;
    }
    return true;
}
