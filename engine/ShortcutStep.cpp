// The shortcut step: the product's shortcuts re-pointed from the executable
// the updater was started for to the configured main file.
#include "engine/CSoftwareUpdater.h"

#include "config/CVelkUpdateConfig.h"
#include "support/FolderBoundary.h"
#include "support/LinkUpdateContext.h"
#include "support/PathAndVersion.h"
#include "support/ProductNames.h"

namespace {

// A program named relative to the application folder, as the restart (run
// from that folder) starts it: Bin/New.exe => Bin\New.exe, where a bare
// New.exe would not exist, and \Bin\New.exe => Bin\New.exe (below the
// folder, not at the drive's root); one that leads out of the folder keeps
// only its name, and one without a usable name gives nothing:
//     ..\..\usr\bin\env => env      C:\elsewhere\x.exe => x.exe    C:.. => ""
CString ProgramInFolder(const CString& program, const CString& applicationFolder)
{
    const CString relative = NormalizeSlashes(program);
    if (CheckPathInFolder(CombinePath(applicationFolder, relative), applicationFolder) == 0) {
        int start = 0;
        while (start < relative.GetLength() && relative[start] == L'\\')
            ++start;
        return relative.Mid(start);
    }
    CString name;
    GetFileName(relative, name);
    return IsPlainFileName(name) ? name : CString();
}

} // namespace

CString CSoftwareUpdater::GetMainFileInFolder()
{
    return ProgramInFolder(config->MainFile, params->applicationFolder);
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
    // A main file that names nothing in the application folder is no
    // reason to touch the shortcuts either.
    if (!ShouldUpdateLinks() || GetMainFileInFolder().IsEmpty()) {
        restartExecutable = params->executable.IsEmpty()
                                ? CString()
                                : ProgramInFolder(params->executable, params->applicationFolder);
        return UpdateResult::UpToDate;
    }

    // From the executable the updater was started for to the main file.
    ReportStep(L"ShouldUpdateLinks --> TRUE", 0);
    const CString oldPath = CombinePath(params->applicationFolder, params->executable);
    const CString mainFile = GetMainFileInFolder();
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
