// Starting an update from the dialog, without a display: the automatic
// start, the folder check, the guard against a second start, and the wait
// for a running product.
#include "res/resource.h"
#include "tests/app/DialogFixture.h"

#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <unistd.h>
#include <sys/wait.h>
#include <filesystem>
#include <string>

extern char** environ;

namespace velk::test {
namespace {

class DialogStartTest : public DialogFixture {};

TEST_F(DialogStartTest, WaitsWithoutAllCredentials)
{
    for (const wchar_t* commandLine : {L"", L"tester", L"/install tester"}) {
        SCOPED_TRACE(testing::Message() << '[' << commandLine << ']');
        Open(commandLine);
        EXPECT_EQ(PumpMessages(), 0);
        EXPECT_FALSE(Ended());
        EXPECT_TRUE(ItemVisible(IDOK));
        EXPECT_FALSE(ItemVisible(IDC_PROGRESS));
        EXPECT_EQ(ItemText(IDOK), L"   &Install");
        Close();
    }
    Open(L"tester secret");
    EXPECT_EQ(ItemText(IDOK), L"   &Update");
    Open(L"tester secret VELK Velk.exe /install");
    EXPECT_EQ(ItemText(IDOK), L"   &Install");
}

TEST_F(DialogStartTest, ControlTextsAtInitialisation)
{
    Open(L"tester secret");
    CString title;
    m_dialog->GetWindowText(title);
    EXPECT_EQ(title, L"VELK Updater");
    EXPECT_EQ(ItemText(IDC_USERNAME_LABEL), L"&Enterprise install code:");
    EXPECT_EQ(ItemText(IDC_PASSWORD_LABEL), L"Installation &key:");
    EXPECT_EQ(ItemText(IDCANCEL), L"Cancel");
    EXPECT_EQ(ItemText(IDC_STATUS), L"Download in progress...");
    EXPECT_EQ(ItemText(IDC_VERSION), L"Version 3.0.1.5 ");
    EXPECT_FALSE(ItemVisible(IDC_STATUS));
    EXPECT_FALSE(ItemVisible(IDC_PROGRESS_TEXT));
    // The edit boxes take at most 50 characters.
    EXPECT_EQ(::SendMessageW(::GetDlgItem(m_dialog->m_hWnd, IDC_PASSWORD), EM_GETLIMITTEXT, 0, 0),
              50);
    Close();

    ScopedEnv french("LANG", "fr_FR.UTF-8");
    Open(L"tester secret");
    m_dialog->GetWindowText(title);
    EXPECT_EQ(title, L"VELK Mise \x00e0 jour");
    EXPECT_EQ(ItemText(IDOK), L"   &Mettre \x00e0 jour");
    EXPECT_EQ(ItemText(IDC_VERSION), L"Version 3.0.1.5"); // no blank in French
}

TEST_F(DialogStartTest, StartFromAnotherFolderEndsTheDialog)
{
    // The test program lives in the build folder, not in this one. With all
    // credentials the start comes by itself once messages are handled; the
    // message is a box, not a log line.
    Open(L"tester secret");
    EXPECT_FALSE(Ended());
    Pump();
    INT_PTR result = 0;
    EXPECT_TRUE(Ended(&result));
    EXPECT_EQ(result, IDCANCEL);
    std::vector<CString> messages = LogMessages(m_folder.Log());
    ASSERT_EQ(messages.size(), 1u); // the command line only
    Close();

    // Under "/silent" the message is logged, and the dialog ends at once.
    std::filesystem::remove(m_folder.Log());
    Open(L"tester secret VELK Velk.exe /silent");
    EXPECT_TRUE(Ended(&result));
    EXPECT_EQ(result, IDCANCEL);
    messages = LogMessages(m_folder.Log());
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], Text(IDS_WRONG_START_FOLDER));
    EXPECT_EQ(messages[1],
              L"VelkUpdate must be run from the folder containing the VelkUpdate.exe file!");
}

TEST_F(DialogStartTest, LogThatCannotBeOpenedEndsTheDialogBeforeAnyStart)
{
    // A folder where the log should be: the log cannot be opened, so no
    // callback exists and no update may start; the dialog ends at once.
    std::filesystem::create_directory(m_folder.Log());
    ::testing::internal::CaptureStderr();
    Open(L"tester secret VELK Velk.exe");
    const std::string error = ::testing::internal::GetCapturedStderr();
    INT_PTR result = 0;
    EXPECT_TRUE(Ended(&result));
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(m_dialog->GetProgressCallback(), nullptr);
    EXPECT_NE(error.find("VelkUpdate.log"), std::string::npos) << error;
    // The start that all credentials would have posted never comes.
    EXPECT_EQ(PumpMessages(), 0);
}

TEST_F(DialogStartTest, NoSecondStartWhileARunIsUnderWay)
{
    // As while a worker runs: the Enter key on the hidden default button, or
    // the posted start, must not replace the engine.
    Open(L"tester secret");
    g_updateRunning.exchange(true);
    Pump();
    g_updateRunning.exchange(false);
    EXPECT_FALSE(Ended());
    EXPECT_EQ(LogMessages(m_folder.Log()).size(), 1u);
    EXPECT_TRUE(ItemVisible(IDOK));
}

TEST_F(DialogStartTest, RunningProductIsFoundByNameAndFolder)
{
    // The product runs from the application folder: a copy of sleep under a
    // name of this test's own (other tests may run a "Velk.exe" meanwhile).
    const std::string name = "Probe" + std::to_string(getpid()) + ".exe";
    const std::filesystem::path product = m_folder.Path() / name;
    std::filesystem::copy_file("/bin/sleep", product);
    const std::string path = product.string();
    char* const argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("30"), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ), 0);

    const CString wideName(name.c_str());
    Open((L"u p VELK " + std::wstring(wideName.GetString())).c_str());
    const auto processId = static_cast<DWORD>(pid);
    EXPECT_TRUE(ProcessHasModulePath(processId, WindowsPath(product)));
    EXPECT_TRUE(ProcessHasModulePath(processId, WindowsPath(product).MakeUpper()));
    EXPECT_FALSE(ProcessHasModulePath(processId, WindowsPath(m_folder.Path() / "V.exe")));
    // The tests run as root: elevated, any process of the name counts, in
    // any letter case; the executable given is watched.
    EXPECT_TRUE(m_dialog->IsProcessRunning(CString(wideName).MakeUpper()));
    EXPECT_FALSE(m_dialog->IsProcessRunning(L"Probe.exe"));
    EXPECT_TRUE(m_dialog->IsApplicationRunning());

    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_FALSE(m_dialog->IsProcessRunning(wideName));
    EXPECT_FALSE(ProcessHasModulePath(processId, WindowsPath(product)));
}

} // namespace
} // namespace velk::test
