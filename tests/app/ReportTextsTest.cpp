// The progress callback: the text of every kind of report, of exceptions and
// of results, the log entries it writes, and the messages it posts.
#include "app/AppMessages.h"
#include "app/CReportProgressCallback.h"
#include "app/ProgressMessage.h"
#include "config/CVelkUpdateConfigException.h"
#include "res/resource.h"
#include "support/SystemInfo.h"
#include "platform/win32/WindowHost.h"
#include "tests/app/AppTestSupport.h"
#include "tests/common/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <thread>

namespace velk::test {
namespace {

ReportRecord Record(int kind, const CString& data, DWORD lastError = 0)
{
    ReportRecord record;
    record.kind = static_cast<ReportKind>(kind);
    record.data = data;
    record.lastError = lastError;
    return record;
}

class ReportTextsTest : public ::testing::Test {
protected:
    EnglishUser m_english;
};

TEST_F(ReportTextsTest, EveryKindHasItsText)
{
    const CString kData = L"C:\\App\\Sub\\a.dll";
    struct Case {
        int kind;
        CString text;
    };
    const Case cases[] = {
        {1, L"General error while doing update."},
        {2, L"Update step"},
        {3, L"File ignored: C:\\App\\Sub\\a.dll."},
        {4, L"File updated: C:\\App\\Sub\\a.dll."},
        {5, L"Download failed: C:\\App\\Sub\\a.dll."},
        {6, L"File up to date: C:\\App\\Sub\\a.dll."},
        {7, L"An error occured while checking Active/X controls! Data: C:\\App\\Sub\\a.dll."},
        {8, L"Active/X was not properly copied! Data: C:\\App\\Sub\\a.dll."},
        {9, L"An error occured while updating Active/X controls! Data: C:\\App\\Sub\\a.dll."},
        {10, L"The server could not process the request. Status code: C:\\App\\Sub\\a.dll."},
        {11, L"Validation sum error on file C:\\App\\Sub\\a.dll."},
        {12, L"The Active/X file could not be copied to C:\\App\\Sub\\a.dll."},
        {13, L"The following file could not be created: C:\\App\\Sub\\a.dll."},
        {14, L"The following file could not be removed: C:\\App\\Sub\\a.dll."},
        {15, L"The following file could not be read: C:\\App\\Sub\\a.dll."},
        {16, L"The Active/X server could not be registered! File: C:\\App\\Sub\\a.dll."},
        {17, L"Open registry error: 0, key: C:\\App\\Sub\\a.dll"},
        {18, L"Query registry error: 0, key: C:\\App\\Sub\\a.dll"},
        {19, L"Error running external setup: C:\\App\\Sub\\a.dll."},
        {20, L"An error occured while checking links! Data: C:\\App\\Sub\\a.dll."},
        {21, L"An error occured while updating links! Data: C:\\App\\Sub\\a.dll."},
        {23, L"C:\\App\\Sub\\a.dll more reports of this update were not logged."},
        {24, L"The running updater cannot be replaced by the file list: C:\\App\\Sub\\a.dll."},
        {25, L"The main file C:\\App\\Sub\\a.dll is no file of the application folder: no "
             L"shortcut is pointed at it, and it is not started."},
        // Outside the table: a fixed text of the program.
        {0, L"Error 0; data: C:\\App\\Sub\\a.dll"},
        {22, L"Error 22; data: C:\\App\\Sub\\a.dll"},
        {26, L"Error 26; data: C:\\App\\Sub\\a.dll"},
        {-1, L"Error 4294967295; data: C:\\App\\Sub\\a.dll"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(MakeReportText(Record(c.kind, kData)), c.text);
    }
}

TEST_F(ReportTextsTest, AValueNotPassedOnSaysWhy)
{
    // Kind 22 names the value; its lastError says what is wrong with it.
    struct Case {
        DWORD fault;
        CString text;
    };
    const Case cases[] = {
        {1, L"The value Password holds a control character: the restarted updater could not "
            L"receive it as it is."},
        {2, L"The value Password holds a character that the code page of the batch file cannot "
            L"hold: the restarted updater could not receive it as it is."},
        {3, L"The value Password is empty: the restarted updater could not receive it in its "
            L"place."},
        {4, L"The value Password holds a blank, or begins or ends with one: the restarted "
            L"updater would split it."},
        {5, L"The value Password reads as a switch of the command line: the restarted updater "
            L"would take it for one."},
        {6, L"The value Password can only reach the restarted updater after a user name and a "
            L"password."},
        // No known fault: the generic text.
        {0, L"Error 22; data: Password"},
        {7, L"Error 22; data: Password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        EXPECT_EQ(MakeReportText(Record(22, L"Password", c.fault)), c.text);
    }
}

TEST_F(ReportTextsTest, LastErrorLineOnlyForFileAndActiveXKinds)
{
    const CString accessDenied = GetSystemErrorMessage(5);
    ASSERT_FALSE(accessDenied.IsEmpty());
    // The system's text is inserted unchanged: its line break puts the
    // closing period on a line of its own.
    EXPECT_EQ(MakeReportText(Record(13, L"C:\\App\\a.dll", 5)),
              L"The following file could not be created: C:\\App\\a.dll.\r\nLast error: 5 \x2014 " +
                  accessDenied + L".");
    EXPECT_TRUE(accessDenied.Right(2) == L"\r\n");

    for (int kind = 3; kind <= 16; ++kind) {
        SCOPED_TRACE(kind);
        const CString plain = MakeReportText(Record(kind, L"x"));
        EXPECT_EQ(plain.Find(L"\r\n"), -1);
        EXPECT_EQ(MakeReportText(Record(kind, L"x", 32)),
                  plain + L"\r\n" + Text(IDS_LAST_ERROR, 32u, GetSystemErrorMessage(32)));
    }
    // The registry kinds put the number into their own text.
    EXPECT_EQ(MakeReportText(Record(17, L"HKLM\\Key", 2)), L"Open registry error: 2, key: HKLM\\Key");
    for (int kind : {1, 2, 19, 20, 21, 22}) {
        SCOPED_TRACE(kind);
        EXPECT_EQ(MakeReportText(Record(kind, L"x", 5)).Find(L"Last error"), -1);
    }
}

// A framework exception that says when it is deleted.
class ProbeException : public CException {
public:
    ProbeException(CString message, bool* deleted) : m_message(std::move(message)), m_deleted(deleted)
    {
    }
    ~ProbeException() override { *m_deleted = true; }

protected:
    CString GetMessageText() const override { return m_message; }

private:
    CString m_message;
    bool* m_deleted;
};

std::exception_ptr Caught(const std::function<void()>& thrower)
{
    try {
        thrower();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

TEST_F(ReportTextsTest, ExceptionTextByItsKind)
{
    bool deleted = false;
    EXPECT_EQ(GetExceptionText(Caught([&] { throw new ProbeException(L"Disk on fire.", &deleted); })),
              L"Disk on fire.");
    EXPECT_TRUE(deleted);

    // Without a message: the class name.
    EXPECT_EQ(GetExceptionText(Caught([] { throw new CUserException; })),
              L"A CUserException exception occurred during the update!");
    deleted = false;
    EXPECT_EQ(GetExceptionText(Caught([&] { throw new ProbeException(L"", &deleted); })),
              L"A CException exception occurred during the update!");
    EXPECT_TRUE(deleted);

    // A file exception names its file.
    CString fileText =
        GetExceptionText(Caught([] { CFileException::ThrowOsError(5, L"C:\\App\\a.dll"); }));
    EXPECT_NE(fileText.Find(L"C:\\App\\a.dll"), -1) << fileText.GetString();

    EXPECT_EQ(GetExceptionText(Caught([] {
                  throw CVelkUpdateConfigException(CVelkUpdateConfigException::MissingElement,
                                                   L"UpdaterFile");
              })),
              L"Invalid configuration file. Error code: 3. Data: UpdaterFile.");
    EXPECT_EQ(GetExceptionText(Caught([] { throw std::runtime_error("caf\xe9 failed"); })),
              L"caf\x00e9 failed"); // the ANSI code page
    EXPECT_EQ(GetExceptionText(Caught([] { throw 42; })),
              L"An unknown error has occurred during the update!");
    EXPECT_EQ(GetExceptionText(nullptr), L"");
}

TEST_F(ReportTextsTest, AConfigurationsDataIsCutAsAFrameworkMessageIs)
{
    // A duplicated key may be as long as the file: its text stays a line of
    // the log, not megabytes of it.
    struct Case {
        int length;
        int shown; // characters of the data in the text
        bool cut;
    };
    const Case cases[] = {{4095, 4095, false}, {4096, 4096, false}, {4097, 4096, true},
                          {8 << 20, 4096, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const CString key(L'k', c.length);
        const CString text = GetExceptionText(Caught([&] {
            throw CVelkUpdateConfigException(CVelkUpdateConfigException::DuplicateEntry, key);
        }));
        EXPECT_EQ(text, L"Invalid configuration file. Error code: 1. Data: " +
                            key.Left(c.shown) + (c.cut ? L"\u2026" : L"") + L".");
    }
}

TEST_F(ReportTextsTest, ExceptionTextFollowsTheLastErrorLine)
{
    ReportRecord record = Record(14, L"C:\\App\\old.txt", 32);
    record.error = Caught([] { throw std::runtime_error("boom"); });
    EXPECT_EQ(MakeReportText(record), L"The following file could not be removed: C:\\App\\old.txt.\r\n" +
                                          Text(IDS_LAST_ERROR, 32u, GetSystemErrorMessage(32)) +
                                          L"\r\nboom");
    // Any kind takes the exception.
    ReportRecord general;
    general.error = Caught([] { throw 1; });
    EXPECT_EQ(MakeReportText(general), L"General error while doing update.\r\n"
                                       L"An unknown error has occurred during the update!");
}

TEST_F(ReportTextsTest, ResultTexts)
{
    struct Case {
        int result;
        CString text;
    };
    const Case cases[] = {
        {0, L"Software is up to date"},
        {1, L"Software update required"},
        {2, L"An external setup was not successful!"},
        {3, L"Registry update error."},
        {4, L"Software update was not completed!"},
        {5, L"File update error."},
        {6, L"Configuration data is invalide!"},
        {7, L"Download error"},
        {8, L"Connection error: server unavailable or unauthorized access."},
        {9, L"Status code: 9"},
        {404, L"Status code: 404"},
        {-1, L"Status code: 4294967295"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        EXPECT_EQ(GetUpdateResultText(c.result), c.text);
    }
}

TEST_F(ReportTextsTest, FrenchTextsComeFromTheFrenchTable)
{
    ScopedEnv french("LANG", "fr_FR.UTF-8");
    EXPECT_EQ(MakeReportText(Record(14, L"a.txt")), L"Impossible de supprimer le fichier a.txt.");
    EXPECT_EQ(GetUpdateResultText(404), L"Code d'\x00e9tat : 404");
}

TEST(ReportProgressCallbackTest, ReportWritesOneEntryWithTheTagAsCategory)
{
    EnglishUser english;
    AppFolder folder;
    CLogFile log(WindowsPath(folder.Log()));
    CReportProgressCallback callback(nullptr, &log);

    ReportRecord step = Record(2, L"");
    step.tag = L"ParseXMLMAJ";
    callback.Report(step);
    callback.Report(Record(2, L"")); // no tag: no category
    callback.Report(Record(13, L"C:\\App\\a.dll", 5));

    std::vector<LogEntry> entries = ReadLog(folder.Log());
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].tag, L"ParseXMLMAJ");
    EXPECT_EQ(entries[0].message, L"Update step");
    EXPECT_EQ(entries[1].tag, L"");
    EXPECT_EQ(entries[1].message, L"Update step");
    EXPECT_EQ(entries[2].message, MakeReportText(Record(13, L"C:\\App\\a.dll", 5)));

    // Without a log nothing is written, and nothing fails.
    CReportProgressCallback silent(nullptr, nullptr);
    silent.Report(Record(1, L""));
    EXPECT_EQ(ReadLog(folder.Log()).size(), 3u);
}

TEST(ReportProgressCallbackTest, EventsArePostedToTheDialogWithTheirTexts)
{
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_VELKUPDATE_DIALOG));
    CReportProgressCallback callback(dialog.m_hWnd, nullptr);
    auto next = [&dialog](MSG& message) {
        return PeekMessageW(&message, dialog.m_hWnd, WM_APP, WM_APP + 3, PM_REMOVE) != FALSE;
    };

    callback.Progress(0, 2048);
    callback.Progress(-1, -1);
    callback.RunBatchFile(L"C:\\App\\update.bat", true);
    callback.UpdateFinished(-5, L"Velk.exe");

    MSG message;
    ASSERT_TRUE(next(message));
    EXPECT_EQ(message.message, WM_UPDATE_PROGRESS);
    EXPECT_EQ(message.wParam, 0u);
    EXPECT_EQ(message.lParam, 2048);
    ASSERT_TRUE(next(message));
    EXPECT_EQ(message.message, WM_UPDATE_PROGRESS);
    EXPECT_EQ(message.wParam, ~WPARAM{0}); // all ones
    EXPECT_EQ(message.lParam, -1);
    ASSERT_TRUE(next(message));
    EXPECT_EQ(message.message, WM_RUN_BATCH_FILE);
    EXPECT_EQ(message.wParam, 0u);
    ASSERT_TRUE(next(message));
    EXPECT_EQ(message.message, WM_UPDATE_FINISHED);
    EXPECT_EQ(static_cast<int>(message.wParam), -5);
    EXPECT_FALSE(next(message));

    CString path;
    bool elevate = false;
    callback.GetBatchFile(path, elevate);
    EXPECT_EQ(path, L"C:\\App\\update.bat");
    EXPECT_TRUE(elevate);
    EXPECT_EQ(callback.GetRestartExecutable(), L"Velk.exe");
    dialog.DestroyWindow();
}

TEST(ReportProgressCallbackTest, OneByteCountAtATimeAndTheLastOneAlwaysGoes)
{
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_VELKUPDATE_DIALOG));
    CReportProgressCallback callback(dialog.m_hWnd, nullptr);
    struct Posted {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        bool operator==(const Posted&) const = default;
    };
    auto taken = [&dialog] {
        std::vector<Posted> posted;
        MSG message;
        while (PeekMessageW(&message, dialog.m_hWnd, WM_APP, WM_APP + 3, PM_REMOVE))
            posted.push_back({message.message, message.wParam, message.lParam});
        return posted;
    };
    auto count = [](int done, int total) {
        return Posted{WM_UPDATE_PROGRESS, static_cast<WPARAM>(done), static_cast<LPARAM>(total)};
    };

    // A 10 MB download read in 1 KB blocks while the dialog shows nothing:
    // the start of the phase goes, the counts wait, the last one goes before
    // the next phase.
    const int kTotal = 10 * 1024 * 1024;
    callback.Progress(0, kTotal);
    for (int done = 1024; done < kTotal; done += 1024)
        callback.Progress(done, kTotal);
    callback.Progress(0, 3000);
    EXPECT_EQ(taken(), (std::vector<Posted>{count(0, kTotal), count(kTotal - 1024, kTotal),
                                            count(0, 3000)}));

    // Each count the dialog shows lets the latest waiting one go.
    callback.ProgressShown();
    callback.ProgressShown();
    callback.ProgressShown();
    callback.Progress(1000, 3000); // nothing on its way: goes
    callback.Progress(1500, 3000); // waits
    callback.Progress(2000, 3000); // waits instead
    EXPECT_EQ(taken(), (std::vector<Posted>{count(1000, 3000)}));
    callback.ProgressShown();
    EXPECT_EQ(taken(), (std::vector<Posted>{count(2000, 3000)}));
    callback.ProgressShown(); // nothing waits
    EXPECT_TRUE(taken().empty());

    // The count that reaches the total and the marquee always go.
    callback.Progress(2500, 3000);
    callback.Progress(2600, 3000);
    callback.Progress(3000, 3000);
    callback.Progress(-1, -1);
    EXPECT_EQ(taken(), (std::vector<Posted>{count(2500, 3000), count(2600, 3000),
                                            count(3000, 3000), count(-1, -1)}));

    // The dialog shows them: nothing waits.
    for (int i = 0; i < 4; ++i)
        callback.ProgressShown();
    EXPECT_TRUE(taken().empty());

    // The batch file and the end of the run come after the waiting count.
    callback.Progress(0, 500);
    callback.Progress(100, 500);
    callback.RunBatchFile(L"C:\\App\\update.bat", false);
    callback.Progress(200, 500);
    callback.UpdateFinished(1, L"");
    EXPECT_EQ(taken(), (std::vector<Posted>{count(0, 500), count(100, 500),
                                            {WM_RUN_BATCH_FILE, 0, 0}, count(200, 500),
                                            {WM_UPDATE_FINISHED, 1, 0}}));
    dialog.DestroyWindow();
}

// The end of the run is the worker's last use of the callback: the dialog
// deletes the callback once it has the message, so when the message is
// posted the worker holds nothing of it any more (here: the dialog's side can
// take the progress lock at that very moment).
TEST(ReportProgressCallbackTest, TheEndOfTheRunIsPostedOnceTheCallbackIsLetGo)
{
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_VELKUPDATE_DIALOG));
    CReportProgressCallback callback(dialog.m_hWnd, nullptr);

    // Runs on the worker as the message reaches the dialog's queue: the
    // dialog's side, on a thread of its own, must get the lock at once.
    int posts = 0;
    bool lockFree = false;
    std::thread dialogSide;
    win32::host::SetMessageWaker([&] {
        ++posts;
        auto shown = std::make_shared<std::atomic<bool>>(false);
        dialogSide = std::thread([&callback, shown] {
            callback.ProgressShown();
            *shown = true;
        });
        lockFree = WaitFor([&] { return shown->load(); }, std::chrono::seconds(2));
    });
    std::thread worker([&] { callback.UpdateFinished(1, L"Velk.exe"); });
    worker.join();
    dialogSide.join();
    win32::host::SetMessageWaker({});

    EXPECT_EQ(posts, 1);
    EXPECT_TRUE(lockFree);
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, dialog.m_hWnd, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, WM_UPDATE_FINISHED);
    EXPECT_EQ(callback.GetRestartExecutable(), L"Velk.exe");
    dialog.DestroyWindow();
}

// While nothing shows the counts (the dialog's thread runs the update under
// /silent), the posted queue stays small whatever the run receives: phases
// go only while few counts are on their way, then they wait like the rest,
// and the end of the run still finds room, after the latest count.
TEST(ReportProgressCallbackTest, ThePostedQueueStaysSmallWhenNothingShowsTheCounts)
{
    CDialog dialog;
    ASSERT_TRUE(dialog.Create(IDD_VELKUPDATE_DIALOG));
    CReportProgressCallback callback(dialog.m_hWnd, nullptr);

    // 20,000 files of 1 MB, each its own phase, then counts past 4 GB.
    const std::int64_t kFile = 1 << 20;
    for (int file = 0; file < 20000; ++file) {
        callback.Progress(0, kFile);
        for (std::int64_t done = 1024; done < kFile; done += 256 * 1024)
            callback.Progress(done, kFile);
        callback.Progress(-1, -1);
    }
    const std::int64_t kTotal = std::int64_t{12} << 30;
    callback.Progress(0, kTotal);
    for (std::int64_t done = 1024; done < kTotal; done += 1024 * 1024)
        callback.Progress(done, kTotal);
    callback.UpdateFinished(1, L"");

    std::vector<MSG> posted;
    MSG message;
    while (PeekMessageW(&message, dialog.m_hWnd, 0, 0, PM_REMOVE))
        posted.push_back(message);
    ASSERT_FALSE(posted.empty());
    EXPECT_LE(posted.size(), static_cast<std::size_t>(CReportProgressCallback::kMostOnTheirWay + 2));
    EXPECT_EQ(posted.back().message, WM_UPDATE_FINISHED);
    ASSERT_GE(posted.size(), 2u);
    const MSG& last = posted[posted.size() - 2];
    EXPECT_EQ(last.message, WM_UPDATE_PROGRESS);
    std::int64_t done = 0;
    std::int64_t total = 0;
    UnpackProgress(last.wParam, last.lParam, done, total);
    EXPECT_EQ(total, kTotal);
    EXPECT_GT(done, kTotal - 2 * 1024 * 1024);
    dialog.DestroyWindow();
}

} // namespace
} // namespace velk::test
