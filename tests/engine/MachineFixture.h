// An update run's fixture on a test machine: a Windows folder whose system
// folder holds stand-ins of msiexec and regsvr32, a registry file, and the
// shell folders of the shortcuts, all in a folder beside the application
// folder (the clean-up never sees them).
//
// The stand-ins are shell scripts that record each start (RecordingLines)
// and change the registry file as the real programs would: msiexec by
// appending the .reg text it was made with, regsvr32 by registering its
// "/s" argument as the server of one class in the 32-bit view.
#pragma once

#include "platform/afx/afx.h"
#include "tests/common/ScopedEnv.h"
#include "tests/common/StandIns.h"
#include "tests/common/WindowsPaths.h"
#include "tests/engine/UpdateRunFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace velk::test {

inline constexpr const char* kRegistryHeader = "Windows Registry Editor Version 5.00\r\n\r\n";

// The .reg section that gives driver `name` (its product key
// "Microsoft <name>", 32-bit view) the "Version" value `version`.
inline std::string DriverVersionSection(const std::string& name, const std::string& version)
{
    return "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\Microsoft\\Microsoft " + name +
           "\\CurrentVersion]\r\n\"Version\"=\"" + version + "\"\r\n";
}

// The .reg section that registers `server` (backslashes as written) for
// class `clsid` in the 32-bit view.
inline std::string ServerSection(const std::string& clsid, const std::string& server)
{
    std::string escaped;
    for (char c : server)
        escaped += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return "[HKEY_CLASSES_ROOT\\WOW6432Node\\CLSID\\" + clsid + "\\InprocServer32]\r\n@=\"" +
           escaped + "\"\r\n";
}

// The start of a stand-in: its own search path (the fixture's finds no
// host program), then its record of this start.
inline std::string RecordingPrologue()
{
    return "#!/bin/sh\nPATH=/usr/bin:/bin\nexport PATH\n" + RecordingLines();
}

// msiexec: appends `regText` (may be empty) to the registry file, then
// exits with `exitCode`.
inline std::string MsiexecScript(const std::string& regText, int exitCode = 0)
{
    return RecordingPrologue() + "cat >> \"$VELK_REGISTRY_FILE\" <<'REG'\n\r\n" + regText +
           "REG\nexit " + std::to_string(exitCode) + "\n";
}

// regsvr32: "/s FILE" registers FILE as the server of `clsid` in the 32-bit
// view; with `registers` false it registers nothing (a silent failure).
inline std::string Regsvr32Script(const std::string& clsid, bool registers = true)
{
    std::string script = RecordingPrologue() + "[ \"$1\" = /s ] || exit 3\n";
    if (!registers)
        return script + "exit 5\n";
    return script + "server=$(printf '%s' \"$2\" | sed 's/\\\\/\\\\\\\\/g')\n"
                    "printf '\\r\\n[HKEY_CLASSES_ROOT\\\\WOW6432Node\\\\CLSID\\\\%s\\\\InprocServer32]"
                    "\\r\\n@=\"%s\"\\r\\n' '" +
                    clsid + "' \"$server\" >> \"$VELK_REGISTRY_FILE\"\nexit 0\n";
}

// A shortcut at `link` pointing at `target`, written with the platform's
// shell link object; COM is balanced again on return.
inline void WriteShortcut(const std::filesystem::path& link, const CString& target)
{
    std::filesystem::create_directories(link.parent_path());
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    void* created = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_ALL, IID_IShellLinkW, &created), S_OK);
    auto* shellLink = static_cast<IShellLinkW*>(created);
    void* persist = nullptr;
    EXPECT_EQ(shellLink->QueryInterface(IID_IPersistFile, &persist), S_OK);
    auto* file = static_cast<IPersistFile*>(persist);
    EXPECT_EQ(shellLink->SetPath(target), S_OK);
    EXPECT_EQ(shellLink->SetIconLocation(nullptr, 0), S_OK);
    EXPECT_EQ(file->Save(WindowsPath(link), TRUE), S_OK);
    file->Release();
    shellLink->Release();
    CoUninitialize();
}

// A shortcut's stored target and icon index ("" and -1 when it cannot be
// read).
struct ShortcutState {
    CString target;
    int iconIndex = -1;
};

inline ShortcutState ReadShortcut(const std::filesystem::path& link)
{
    ShortcutState state;
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    void* created = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_ALL, IID_IShellLinkW, &created), S_OK);
    auto* shellLink = static_cast<IShellLinkW*>(created);
    void* persist = nullptr;
    EXPECT_EQ(shellLink->QueryInterface(IID_IPersistFile, &persist), S_OK);
    auto* file = static_cast<IPersistFile*>(persist);
    if (file->Load(WindowsPath(link), STGM_READ) == S_OK) {
        wchar_t path[MAX_PATH] = {};
        shellLink->GetPath(path, MAX_PATH, nullptr, SLGP_RAWPATH);
        state.target = path;
        wchar_t icon[MAX_PATH] = {};
        shellLink->GetIconLocation(icon, MAX_PATH, &state.iconIndex);
    }
    file->Release();
    shellLink->Release();
    CoUninitialize();
    return state;
}

class MachineFixture : public UpdateRunFixture {
protected:
    void SetUp() override
    {
        UpdateRunFixture::SetUp();
        m_machine = m_appDir.parent_path() / (m_appDir.filename().string() + "-machine");
        std::filesystem::remove_all(m_machine);
        m_windows = m_machine / "Windows";
        m_systemFolder = m_windows / "SysWOW64";
        m_registryFile = m_machine / "registry.reg";
        m_publicDesktop = m_machine / "Public" / "Desktop";
        m_userDesktop = m_machine / "User" / "Desktop";
        m_commonPrograms = m_machine / "ProgramData" / "Microsoft" / "Windows" / "Start Menu" / "Programs";
        m_roaming = m_machine / "User" / "AppData" / "Roaming";
        m_programs = m_roaming / "Microsoft" / "Windows" / "Start Menu" / "Programs";
        m_quickLaunch = m_roaming / "Microsoft" / "Internet Explorer" / "Quick Launch";
        m_hostPrograms = m_machine / "bin";
        for (const auto& folder :
             {m_systemFolder, m_windows / "System32", m_publicDesktop, m_userDesktop,
              m_commonPrograms, m_programs, m_quickLaunch, m_hostPrograms})
            std::filesystem::create_directories(folder);
        WriteRegistry("");

        const std::string windowsText = m_windows.string();
        const std::string registryText = m_registryFile.string();
        const std::string publicText = (m_machine / "Public").string();
        const std::string userText = (m_machine / "User").string();
        const std::string programDataText = (m_machine / "ProgramData").string();
        const std::string roamingText = m_roaming.string();
        const std::string pathText = m_hostPrograms.string();
        // Programs are found in the system folder only, never on the host
        // (where Wine may put an msiexec and a regsvr32).
        m_env = std::make_unique<ScopedEnv>(std::initializer_list<ScopedEnv::Setting>{
            {"SystemRoot", windowsText.c_str()},
            {"PATH", pathText.c_str()},
            {"VELK_REGISTRY_FILE", registryText.c_str()},
            {"PUBLIC", publicText.c_str()},
            {"USERPROFILE", userText.c_str()},
            {"ProgramData", programDataText.c_str()},
            {"APPDATA", roamingText.c_str()}});
    }

    void TearDown() override
    {
        m_env.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_machine, ignored);
        UpdateRunFixture::TearDown();
    }

    // The registry becomes the header and `sections`.
    void WriteRegistry(const std::string& sections)
    {
        WriteBytes(m_registryFile, kRegistryHeader + sections);
    }

    void AppendRegistry(const std::string& sections)
    {
        WriteRegistry(ReadBytes(m_registryFile).substr(std::string(kRegistryHeader).size()) +
                      "\r\n" + sections);
    }

    // A stand-in program in the system folder.
    std::filesystem::path InstallStandIn(const std::string& name, const std::string& script)
    {
        std::filesystem::path path = m_systemFolder / name;
        WriteBytes(path, script);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all |
                                               std::filesystem::perms::group_read |
                                               std::filesystem::perms::group_exec);
        return path;
    }

    std::filesystem::path m_machine;
    std::filesystem::path m_windows;
    std::filesystem::path m_systemFolder;
    std::filesystem::path m_registryFile;
    std::filesystem::path m_publicDesktop;
    std::filesystem::path m_userDesktop;
    std::filesystem::path m_commonPrograms;
    std::filesystem::path m_roaming;
    std::filesystem::path m_programs;
    std::filesystem::path m_quickLaunch;
    std::filesystem::path m_hostPrograms;   // the search path: an empty folder
    std::unique_ptr<ScopedEnv> m_env;
};

} // namespace velk::test
