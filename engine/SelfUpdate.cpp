// Self-update: the updater's own executable, and the batch file that swaps
// it and starts it again.
#include "engine/CSoftwareUpdater.h"

#include "client/CMAJWeb.h"
#include "client/WholeFileWriter.h"
#include "config/CVelkUpdateConfig.h"
#include "engine/RelaunchLine.h"
#include "support/BatchWords.h"
#include "support/CodePageText.h"
#include "support/FolderBoundary.h"
#include "support/PathAndVersion.h"
#include "support/ProcessElevation.h"
#include "support/ProductNames.h"
#include "support/RelaunchMark.h"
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
    const bool restart = exeDiffers || needElevation;
    const CString local = CombinePath(params->applicationFolder, exe);
    const bool current = VerifyFileMD5(local, entry->md5);
    if (current && !restart)
        return UpdateResult::UpToDate;

    // In the run that "update.bat" started, an updater that still differs
    // means that the batch file's swap did not happen. Said once and given
    // up; the next run that a user starts tries afresh.
    if (!current && params->relaunched) {
        ReportError(static_cast<int>(ReportKind::FileCreateError), nullptr, local, nullptr);
        if (CheckWriteTarget(params->applicationFolder, tmp))
            Boundary().DeleteFile(CombinePath(params->applicationFolder, tmp));
        return UpdateResult::FileUpdateError;
    }

    // The restarted updater must receive this run's values, or be asked
    // for the credentials in its window; otherwise nothing is handed over.
    const RelaunchLine relaunch = MakeRelaunchLine(*params, g_strProductCode);
    for (const RelaunchProblem& problem : relaunch.problems)
        ReportStatus(ReportKind::ValueNotPassedOn, static_cast<DWORD>(problem.fault), problem.label);
    if (!relaunch.possible)
        return UpdateResult::NotCompleted;
    if (relaunch.withoutCredentials)
        ReportStep(L"Relance sans nom d'utilisateur ni mot de passe", 0);

    if (!current) {
        if (!CheckWriteTarget(params->applicationFolder, tmp))
            return UpdateResult::DownloadError;
        report->Progress(0, entry->compressedSize);
        std::int64_t received = 0;
        web.SetFolderBoundary(&Boundary());
        if (!web.GetFile(tmp, params->applicationFolder, entry->md5, entry->md5gz, &received,
                         entry->compressedSize))
            return UpdateResult::DownloadError;
    }
    return CreateRestartBatch(files, !current, needElevation) ? UpdateResult::Updated
                                                               : UpdateResult::FileUpdateError;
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

    const RelaunchLine relaunch = MakeRelaunchLine(*params, g_strProductCode);
    if (!relaunch.possible) {
        for (const RelaunchProblem& problem : relaunch.problems)
            ReportStatus(ReportKind::ValueNotPassedOn, static_cast<DWORD>(problem.fault),
                         problem.label);
        return false;
    }

    // Every line but the relaunch's values holds names and the folder.
    CString text;
    CString names;
    if (elevated) {
        CString folder;
        CString name;
        if (!SplitPath(path, folder, name, false))
            return false;
        text.AppendFormat(L"cd /d \"%s\"\r\n", folder);
        names += folder;
    }
    if (swapExe && PathFileExistsW(exe))
        text.AppendFormat(L"MOVE %s %s\r\n", BatchName(exe), BatchName(bak));
    if (swapExe)
        text.AppendFormat(L"MOVE %s %s\r\n", BatchName(tmp), BatchName(exe));
    // The mark tells the updater that this batch file started it.
    text.AppendFormat(L"set %s=%s\r\n", kRelaunchMarkVariable, kRelaunchMarkValue);
    text.AppendFormat(L"%s %s\r\n", BatchName(exe), relaunch.arguments);
    text += L"EXIT";
    names += bak + exe + tmp;
    if (const ValueFault fault = CheckBatchText(names); fault != ValueFault::None) {
        ReportStatus(ReportKind::FileCreateError,
                     fault == ValueFault::ControlCharacter ? ERROR_INVALID_NAME
                                                           : ERROR_NO_UNICODE_TRANSLATION,
                     path);
        return false;
    }

    // Windows' interpreter reads each line in the console's code page: one
    // that holds more than ASCII is read in the ANSI code page it is
    // written in.
    CString head = L"echo off\r\n";
    if (std::any_of(text.GetString(), text.GetString() + text.GetLength(),
                    [](wchar_t c) { return static_cast<unsigned long>(c) >= 0x80; }))
        head.AppendFormat(L"chcp %u >NUL\r\n", GetACP());
    head += L"PING 127.0.0.1 -n 1 -w 2000 >NUL\r\n";
    text = head + text;
    text.Replace(L"%", L"%%");

    // The batch file is in the ANSI code page, without BOM or terminator.
    const std::string bytes = ToCodePage(text, CP_THREAD_ACP);

    if (const DWORD fault = Boundary().Check(path); fault != 0) {
        ReportStatus(ReportKind::FileCreateError, fault, path);
        return false;
    }
    try {
        // Written whole beside it and put in its place: never through a link.
        WriteWholeFile(Boundary(), path, bytes);
    } catch (...) {
        ReportError(static_cast<int>(ReportKind::FileCreateError), std::current_exception(), path,
                    nullptr);
        return false;
    }
    return true;
}
