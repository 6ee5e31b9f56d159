// The shortcut step: the product's shortcuts re-pointed from the executable
// the updater was started for to the configured main file.
#include "engine/CSoftwareUpdater.h"

#include "config/CVelkUpdateConfig.h"
#include "support/FolderBoundary.h"
#include "support/LinkUpdateContext.h"
#include "support/PathAndVersion.h"
#include "support/ProgramInFolder.h"
#include "support/ProductNames.h"

namespace {

// A program named relative to the application folder, as the restart (run
// from that folder) names it: Bin/New.exe => Bin\New.exe, \Bin\New.exe =>
// Bin\New.exe (below the folder, not at the drive's root).
CString RelativeToFolder(const CString& program)
{
    const CString relative = NormalizeSlashes(program);
    int start = 0;
    while (start < relative.GetLength() && relative[start] == L'\\')
        ++start;
    return relative.Mid(start);
}

} // namespace

CString CSoftwareUpdater::GetMainFileInFolder()
{
    if (ProgramPathInFolder(Boundary(), config->MainFile).IsEmpty())
        return CString();
    return RelativeToFolder(config->MainFile);
}

bool CSoftwareUpdater::ShouldUpdateLinks()
{
    if (!config)
        return false;
    if (params->software != g_strProductCode)       // "Velk" is not "VELK"
        return false;
    if (config->MainFile.IsEmpty())
        return false;
    if (params->executable.IsEmpty())
        return false;
    return lstrcmpiW(params->executable, config->MainFile) != 0;
}

int CSoftwareUpdater::UpdateExecutableLocation()
{
    // The dialog starts the executable again only when it is a file of the
    // application folder.
    if (!ShouldUpdateLinks()) {
        restartExecutable = params->executable;
        return UpdateResult::UpToDate;
    }

    // A main file that names no file of the application folder is neither
    // pointed at by the shortcuts nor started.
    const CString mainFile = GetMainFileInFolder();
    if (mainFile.IsEmpty()) {
        ReportStatus(ReportKind::ProgramNotInFolder, 0, config->MainFile);
        restartExecutable.Empty();
        return UpdateResult::UpToDate;
    }

    // From the executable the updater was started for to the main file.
    ReportStep(L"ShouldUpdateLinks --> TRUE", 0);
    const CString oldPath = CombinePath(params->applicationFolder, params->executable);
    const CString newPath = CombinePath(params->applicationFolder, mainFile);

    // COM once per run, on this thread; StartUpdate uninitialises it.
    if (!comInitialized) {
        ReportStep(L"UpdateExecutableLocation — CoInitializeEx", 0);
        const HRESULT initialized = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (FAILED(initialized))
            AfxThrowOleException(initialized);
        comInitialized = true;
    }

    LinkUpdateContext context;
    context.reporter = this;
    context.productCode = &g_strProductCode;
    context.oldTargetPath = &oldPath;
    context.newTargetPath = &newPath;
    context.iconIndex = config->Icon;
    context.errorSeen = false;
    int result = UpdateResult::UpToDate;

    // The public and the user's desktop; both calls are always made.
    ReportStep(L"UpdateExecutableLocation — UpdateDesktopLinks", 0);
    const bool publicDesktop = context.UpdateOrCheckLinks(FOLDERID_PublicDesktop, CString(), false);
    const bool desktop = context.UpdateOrCheckLinks(FOLDERID_Desktop, CString(), false);
    if (publicDesktop || desktop) {
        ReportStep(L"UpdateExecutableLocation — Desktop links updated", 0);
        result = UpdateResult::Updated;
    }

    // The common and the user's start menu, with their sub-folders.
    ReportStep(L"UpdateExecutableLocation — UpdateMenu", 0);
    const bool commonMenu = context.UpdateOrCheckLinks(FOLDERID_CommonPrograms, CString(), true);
    const bool menu = context.UpdateOrCheckLinks(FOLDERID_Programs, CString(), true);
    if (commonMenu || menu) {
        ReportStep(L"UpdateExecutableLocation — Menu updated", 0);
        result = UpdateResult::Updated;
    }

    // The shortcuts pinned to the task bar.
    ReportStep(L"UpdateExecutableLocation — UpdateTaskBar", 0);
    if (context.UpdateOrCheckLinks(FOLDERID_QuickLaunch, L"User Pinned\\TaskBar", false)) {
        ReportStep(L"UpdateExecutableLocation — Task bar updated", 0);
        result = UpdateResult::Updated;
    }

    // The restart name is the main file relative to the application folder.
    ReportStep(L"UpdateExecutableLocation — updating restart EXE file name", 0);
    restartExecutable = mainFile;

    if (context.errorSeen)
        ReportStep(L"UpdateExecutableLocation — errors were found", 0);
    return result;
}
