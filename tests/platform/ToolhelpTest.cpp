// Toolhelp snapshots: the running processes by executable name, and a
// process's module path in the form GetModuleFileNameW gives.
#include "platform/win32/win32.h"
#include "tests/common/ForkedChild.h"
#include "tests/common/Poison.h"
#include "tests/common/TempFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <unistd.h> // only to drop root in a child process

namespace {

using velk::test::kPoisonError;

// The temp folder fixture gives these tests PathOf and MakeFile, and the copied program and its
// "go" file are made there.
class ToolhelpTest : public velk::test::TempFolderTest {};

std::wstring ModulePath()
{
    // The buffer is zero-filled, so a failed call returns an empty string, and a path longer than
    // MAX_PATH comes back cut.
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

// The processes of a fresh snapshot: id and executable name.
std::vector<std::pair<DWORD, std::wstring>> Processes()
{
    std::vector<std::pair<DWORD, std::wstring>> processes;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    EXPECT_NE(snapshot, INVALID_HANDLE_VALUE);
    PROCESSENTRY32W entry{};
    // dwSize must be set before the first call; a size four bytes short makes Process32FirstW fail
    // with ERROR_BAD_LENGTH, as the last test shows.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
        processes.emplace_back(entry.th32ProcessID, entry.szExeFile);
    // The loop ends only when a call fails, so the last error tells a clean end of the list from a
    // failed read.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(CloseHandle(snapshot));
    return processes;
}

// The first module's path of process `id`, or the error.
std::wstring ModulePathOf(DWORD id, DWORD* error = nullptr)
{
    // An id of 0 takes the modules of the calling process.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, id);
    if (snapshot == INVALID_HANDLE_VALUE) {
        if (error)
            *error = GetLastError();
        return L"<failed>";
    }
    MODULEENTRY32W entry{};
    entry.dwSize = sizeof entry;
    std::wstring path = Module32FirstW(snapshot, &entry) ? entry.szExePath : L"<none>";
    // If Module32FirstW fails and leaves the entry untouched, its id is 0 and this check fails;
    // for id 0 the entry must carry the current id.
    EXPECT_EQ(entry.th32ProcessID, id == 0 ? GetCurrentProcessId() : id);
    CloseHandle(snapshot);
    return path;
}

std::optional<DWORD> FindByName(const wchar_t* name)
{
    // The compare ignores case and the first match in snapshot order wins; nullopt comes back when
    // no name matches.
    for (const auto& [id, exe] : Processes()) {
        if (lstrcmpiW(exe.c_str(), name) == 0)
            return id;
    }
    return std::nullopt;
}

TEST_F(ToolhelpTest, FindsThisProcessByItsExecutableName)
{
    std::wstring module = ModulePath();
    // With no backslash, find_last_of gives npos and npos + 1 wraps to 0, so the whole path is
    // taken.
    std::wstring name = module.substr(module.find_last_of(L'\\') + 1);
    bool found = false;
    for (const auto& [id, exe] : Processes()) {
        if (id == GetCurrentProcessId()) {
            EXPECT_EQ(exe, name);
            found = true;
        }
    }
    EXPECT_TRUE(found);
    // Its module path is the one GetModuleFileNameW gives, for its id and for 0.
    EXPECT_EQ(ModulePathOf(GetCurrentProcessId()), module);
    EXPECT_EQ(ModulePathOf(0), module);
}

TEST_F(ToolhelpTest, FindsAStartedProgramByTheNameOfItsFile)
{
    // A copy of the shell named as the product, waiting for "go".
    ASSERT_TRUE(CopyFileW(L"/bin/sh", PathOf(L"Velk.exe").c_str(), FALSE));
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // Keeps info.hProcess open so the test can wait on the child and then close it.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpFile = L"Velk.exe";
    // The shell polls for a file named "go" every 0.02 s, so it stays alive until MakeFile creates
    // that file below.
    info.lpParameters = L"-c \"while [ ! -e go ]; do sleep 0.02; done\"";
    ASSERT_TRUE(ShellExecuteExW(&info));

    // The upper-case name still finds the child because FindByName ignores case.
    std::optional<DWORD> id = FindByName(L"VELK.EXE");
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(lstrcmpiW(ModulePathOf(*id).c_str(), PathOf(L"Velk.exe").c_str()), 0);

    MakeFile(L"go", "");
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 10000), WAIT_OBJECT_0);
    CloseHandle(info.hProcess);
    // Once the child has exited and its handle is closed, its name is gone from a fresh snapshot.
    EXPECT_FALSE(FindByName(L"Velk.exe").has_value());
}

TEST_F(ToolhelpTest, ProcessesThatCannotBeReadAreLeftOut)
{
    // Changing user needs root, so any other user skips the test.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to become another user";
    const DWORD self = GetCurrentProcessId();
    // The lambda runs in a forked child, so dropping privileges leaves the test process as it was;
    // the DWORD it returns comes back through Result.
    velk::test::ForkedChild child([self] {
        if (setgid(65534) != 0 || setuid(65534) != 0)
            return DWORD{0xBAD};
        bool sawSelf = false;
        bool sawRoot = false;
        for (const auto& [id, exe] : Processes()) {
            sawSelf = sawSelf || id == GetCurrentProcessId();
            sawRoot = sawRoot || id == self;
        }
        DWORD error = 0;
        ModulePathOf(self, &error);
        // A result of 1 means the child missed itself and 2 means it saw root's process; otherwise
        // it returns the module snapshot's error, expected to be ERROR_ACCESS_DENIED.
        if (!sawSelf)
            return DWORD{1};
        if (sawRoot)
            return DWORD{2};
        return error; // the module of root's process
    });
    EXPECT_EQ(child.Result(), ERROR_ACCESS_DENIED);
}

TEST_F(ToolhelpTest, SnapshotCallsKeepTheWindowsErrors)
{
    DWORD error = 0;
    // The poison value shows that the error read below was set by the failing call and was not
    // left over.
    SetLastError(kPoisonError);
    // An id with no process behind it gives no snapshot.
    EXPECT_EQ(ModulePathOf(0x7FFFFFF0, &error), L"<failed>");
    EXPECT_EQ(error, ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CreateToolhelp32Snapshot(0x4, 0), INVALID_HANDLE_VALUE);

    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    ASSERT_NE(snapshot, INVALID_HANDLE_VALUE);
    PROCESSENTRY32W entry{};
    // Four bytes short of the real size.
    entry.dwSize = sizeof entry - 4;
    EXPECT_FALSE(Process32FirstW(snapshot, &entry));
    EXPECT_EQ(GetLastError(), ERROR_BAD_LENGTH);
    MODULEENTRY32W module{};
    module.dwSize = sizeof module;
    EXPECT_FALSE(Module32FirstW(snapshot, &module)); // a process snapshot has no modules
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_TRUE(CloseHandle(snapshot));
    // The full size is restored, so the failure below comes from the closed handle alone.
    entry.dwSize = sizeof entry;
    EXPECT_FALSE(Process32FirstW(snapshot, &entry));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

} // namespace
