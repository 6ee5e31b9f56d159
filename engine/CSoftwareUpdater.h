// The update engine: one object per update, run once on the update thread.
#pragma once

#include "config/ConfigValueRecords.h"
#include "engine/FileEntry.h"
#include "engine/KeptPaths.h"
#include "engine/RunReports.h"
#include "engine/UpdateResult.h"
#include "platform/afx/afx.h"
#include "support/IReportLinksUpdateError.h"
#include "support/IReportProgress.h"
#include "support/LaunchParameters.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

class CMAJWeb;
class CVelkUpdateConfig;
class FolderBoundary;

// Created by the dialog with its launch parameters and its report receiver
// (both must outlive the engine), run once by StartUpdate, destroyed by the
// dialog after the end of the run was handled. Everything runs on the thread
// that runs the update; nothing here is locked.
class CSoftwareUpdater : private IReportLinksUpdateError {
public:
    CSoftwareUpdater(LaunchParameters* params, Solmere::Utilities::IReportProgress* report);
    ~CSoftwareUpdater();
    CSoftwareUpdater(const CSoftwareUpdater&) = delete;
    CSoftwareUpdater& operator=(const CSoftwareUpdater&) = delete;

    // Runs the update and reports its end through UpdateFinished, its last
    // use of the engine.
    void StartUpdate();
    // The sequence of one update; returns its UpdateResult.
    int RunUpdate();

    // One UpdateStep record whose tag is the step's text.
    void ReportStep(const wchar_t* text, UINT statusId);
    // One record of that kind, exception, data and tag.
    void ReportError(int kind, std::exception_ptr error, const CString& data,
                     const wchar_t* tag) override;

    // File lists.
    // The most entries a list may hold: ten times a large product's 5,000
    // files. A list beyond it (the version list with the standard files
    // added to it, the local list, the list of one file) is refused whole.
    static constexpr std::size_t kLargestFileList = 50000;
    // The most markup a configuration may hold: four tags an item ("<File>",
    // "</File>" and room for two more) for as many items as a list may hold
    // entries, and 64 around them. One beyond it is refused before it is
    // parsed, as one larger than an answer is: a configuration of 32 MB of
    // items would cost some 700 MB, and a request, a setup or a
    // registration each.
    static constexpr std::size_t kLargestConfigMarkup = kLargestFileList * 4 + 64;
    // Parses a list's text, character references to NUL read as "?", and
    // appends its entries to `list` as ReadFileList does. False, the list
    // unchanged, when the text is no file list, or when `list` would hold
    // more than kLargestFileList entries: that is reported (FileReadError,
    // ERROR_FILE_TOO_LARGE, listName), before the text is parsed when its
    // markup alone passes what that many entries take.
    bool ParseFileList(const std::string& text, std::vector<FileEntry>& list,
                       const wchar_t* nameOverride, const CString& listName);
    bool ReadFileList(const tinyxml2::XMLDocument& document, std::vector<FileEntry>& list,
                      const wchar_t* nameOverride);
    FileEntry ReadFileEntry(const tinyxml2::XMLElement* fichier, bool utf8,
                            const wchar_t* nameOverride);

    // Replacing changed files.
    int MettreAJour(CMAJWeb& web, const std::string& serverListText,
                    std::vector<FileEntry>& installed, std::vector<FileEntry>& wanted);
    bool VerifyFileMD5Buffered(const CString& path, const CString& expectedMd5,
                               std::string& content);
    bool VerifyFileMD5(const CString& path, const CString& expectedMd5);

    // Standard files.
    bool AddStandardFiles(CMAJWeb& client, std::vector<FileEntry>& files);

    // Self-update.
    int CheckSelfUpdate(CMAJWeb& web);
    // True when "update.bat" was written and handed to the receiver.
    bool CreateRestartBatch(const CString files[3], bool swapExe, bool elevated);
    bool WriteRestartBatch(const CString& path, const CString files[3], bool swapExe,
                           bool elevated);

    // Setup files and external programs.
    // The application folder's "Setups" folder, the cache of setup files.
    CString GetSetupsFolder();
    // FetchSetupFile's answer when the file is in the Setups folder with the
    // listed content.
    static constexpr int kSetupFileReady = 1;
    // Brings the server's file `remoteName` into the Setups folder as
    // `localName`, unless a copy with the listed MD5 is there:
    // kSetupFileReady with its path in localPath; 6 when the server lists no
    // such file or localName is not a plain file name; 7 when the answer is
    // no file list or the download failed; 8 when the request failed.
    // localPath is empty but on kSetupFileReady.
    int FetchSetupFile(CMAJWeb& web, const CString& remoteName, const CString& localName,
                       CString& localPath);
    // Starts the program through the shell and blocks until it ends, with
    // no time limit; its exit code is not read. A program that cannot be
    // started is reported (ExternalSetupError, its error, the file).
    void ExecuteAndWait(const wchar_t* verb, const wchar_t* file, const wchar_t* parameters,
                        const wchar_t* directory, int showCommand);

    // Database driver setups.
    // Runs the setup of every configured driver that is missing or too old;
    // the largest result of the setups, 0 when none ran. is64BitOs is not used.
    int UpdateSqlDrivers(CMAJWeb& web, bool is64BitOs);
    // The driver's "Version" in the registry is at least record.Version.
    bool IsSqlDriverInstalled(const OdbcDriverRecord& record);
    // HKLM\SOFTWARE\Microsoft\<productName>\CurrentVersion, "Version"; a
    // key or value that cannot be read is reported and gives false.
    bool GetMicrosoftProductVersion(const CString& productName, CString& version);
    // Fetches the driver's package and runs msiexec on it: 1 when the driver
    // is installed afterwards, 2 when it is not, else the fetch's result.
    int RunSetup(CMAJWeb& web, const CString& setupName, const OdbcDriverRecord& record);

    // System ActiveX controls.
    // Walks the configured controls: check mode (update false) tells whether
    // work is needed (1), update mode copies and registers the controls that
    // need it. The largest result of the controls.
    int UpdateSystemActiveXFiles(CMAJWeb& web, bool is64BitOs, bool update);
    // One control: 0 when its registered copy is acceptable; check mode 1
    // otherwise. Update mode: 1 when copied into the system folder and
    // registered, 3 when the copy is too old or its registration does not
    // pass the acceptance test afterwards, 5 when the copy failed, else the
    // fetch's result.
    int UpdateActiveX(CMAJWeb& web, bool is64BitOs, const CString& fileName,
                      const SystemActiveXInfo& info, bool update);
    // The InprocServer32 default value of the class in the 32-bit view,
    // unexpanded; *valueType, when given, tells REG_SZ from REG_EXPAND_SZ. A
    // class that is not registered gives false silently; other registry
    // failures are reported.
    bool GetActiveXServerPath(const CString& clsid, CString& serverPath,
                              DWORD* valueType = nullptr);
    // The file at path exists and its version is at least info.Version
    // (for "ReportMan.ocx", compared as NormalizeReportManVersion makes them).
    static bool IsActiveXUpToDate(const SystemActiveXInfo& info, const CString& path);
    // The registered path is not the application's own copy and lies in no
    // product installation folder.
    bool IsRegisteredOutsideApplication(const CString& fileName, const CString& registeredPath);

    // Shortcut step.
    bool ShouldUpdateLinks();
    // The configured main file relative to the application folder, with its
    // sub-folder ("Bin\New.exe"), when it names an existing file of the
    // folder; else empty.
    CString GetMainFileInFolder();
    // Re-points the product's shortcuts to the configured main file when it
    // differs from the executable: 1 when one was re-pointed, else 0. Sets
    // restartExecutable (the main file; nothing when it names no file of the
    // application folder, which is reported). Throws only when COM cannot be
    // initialised.
    int UpdateExecutableLocation();

    // Clean-up.
    void DeleteObsoleteFiles(const std::vector<FileEntry>& installed,
                             const std::vector<FileEntry>& server);
    void DeleteUnlistedFiles(const std::vector<FileEntry>& server);
    void DeleteStaleInstalledFiles(const std::vector<FileEntry>& installed);
    bool IsPermanentDirectory(const CString& folder);
    bool IsInPermanentDirectory(const CString& path, bool isFolder);
    bool GetRelativePath(const CString& path, bool isFolder, CString& relative);

    // Replaces the configuration that a run loads at its step
    // "make_unique<CVelkUpdateConfig>", so that a configured step can be run
    // on its own.
    void SetConfig(std::unique_ptr<CVelkUpdateConfig> loaded);

    const CString& GetRestartExecutable() const { return restartExecutable; }
    const KeptPaths* GetKeptPaths() const { return kept.get(); }

private:
    // The application folder held open: opened afresh at the start of each
    // run (or at the first use by a step run on its own). Every file that
    // the engine writes, deletes or reads by a name of its choosing is
    // reached below it.
    const FolderBoundary& Boundary();
    // Downloads the configuration file of the server's list into its place
    // and reads it back whole into `text`, checked against the listed MD5; a
    // failure is reported and gives false.
    bool GetConfigFileText(CMAJWeb& web, const FileEntry& entry, std::string& text);
    // Whether the rest of the run needs rights that this process lacks: it
    // is not elevated, and the shortcuts are to be re-pointed or a system
    // ActiveX control needs work. Reported when true.
    bool IsElevationNeeded(CMAJWeb& web);
    // The local copy of the last server list: "version.xml" in the
    // application folder.
    CString GetLocalFileListPath() const;
    // The installed list: the local copy of the last server list.
    void ReadLocalFileList(std::vector<FileEntry>& installed);
    // The server's list becomes the local one, byte for byte; a path outside
    // the application folder or a failed write is reported (FileCreateError)
    // and gives false, the old list then staying as it was.
    bool WriteLocalFileList(const std::string& serverListText);
    // Asks the server for the list of the one file `remoteName` and reads it
    // into `list`: 0 when it was read, ConnectionError when the request
    // failed, DownloadError when the answer is not a file list.
    int GetFileListOf(CMAJWeb& web, const CString& remoteName, std::vector<FileEntry>& list);
    // Whether a file of the server may be written as folder\name: a plain
    // name that is no download's temporary, inside the application folder,
    // reached through no symbolic link.
    // A refused target is reported (FileCreateError with the path as listed
    // and the Windows code of the reason).
    bool CheckWriteTarget(const CString& folder, const CString& name);
    // Sets upToDate on the wanted entries whose files on disk are current,
    // and on the installed entries that the wanted list still names. With
    // more than one worker thread the files checked are read ahead on them;
    // the reports come from this thread, in the order of the checks. A
    // refused entry (same index) is not current and its file is not read.
    void JudgeWantedFiles(std::vector<FileEntry>& installed, std::vector<FileEntry>& wanted,
                          const std::vector<bool>& refused);
    // The MD5 check of a file, its bytes appended to *content when given.
    bool VerifyFileMD5Into(const CString& path, const CString& expectedMd5, std::string* content);
    // One record of that kind with a Windows error or registry status.
    void ReportStatus(ReportKind kind, DWORD lastError, const CString& data);

    CString restartExecutable;
    LaunchParameters* params;
    Solmere::Utilities::IReportProgress* report;
    std::unique_ptr<CVelkUpdateConfig> config;
    std::unique_ptr<KeptPaths> kept;
    bool comInitialized = false;
    bool keepSetupsFolder = true;
    // Every record goes to `report` through here; StartUpdate limits how many
    // of a run's records are logged.
    RunReports runReports{report};
    std::unique_ptr<FolderBoundary> m_boundary;
};
