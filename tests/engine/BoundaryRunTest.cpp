// Whole runs in which the folder decides, at the moment of each operation,
// what lies inside it: names that differ from the folder's own only in
// letter case, folders swapped for links while the run goes on, and the
// owner and mode of the files a run replaces.
#include "config/CVelkUpdateConfig.h"
#include "platform/win32/posix/Syscalls.h"
#include "tests/common/WaitFor.h"
#include "tests/engine/ContainmentFixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <thread>

namespace fs = std::filesystem;

namespace velk::test {
namespace {

using win32::detail::ScopedSyscallStandIns;
using win32::detail::Syscalls;

class BoundaryRunTest : public ContainmentFixture {
protected:
    // The version list with the entry of payload.txt renamed, and more rules.
    void ServeListWith(const std::string& list, const std::string& rules)
    {
        m_server.SetRules(R"([{"on": "version", "action": "body", "base64": ")" +
                          EncodeBase64(list) + R"("}, )" + rules + "]");
    }

    // Puts a link to `target` in the place of the folder `folder` (below the
    // application folder), whose content moves to `folder` + "Moved".
    void SwapForLink(const std::string& folder, const fs::path& target)
    {
        fs::rename(m_appDir / folder, m_appDir / (folder + "Moved"));
        fs::create_directory_symlink(target, m_appDir / folder);
    }
};

TEST_F(BoundaryRunTest, NamesThatDifferFromTheFoldersOnlyInCaseLeadOutOfIt)
{
    // The folder is b/app; b/APP and B/APP beside it, which the host tells
    // apart from it.
    MoveAppFolderTo("b/app");
    WriteBytes(m_sandbox / "b" / "APP" / "payload.txt", "sibling");
    WriteBytes(m_sandbox / "B" / "APP" / "payload.txt", "ancestor");
    fs::create_directory_symlink(m_sandbox / "outside", m_sandbox / "b" / "LINKED");
    struct Case {
        std::string dossier;
    } const cases[] = {
        {"..\\APP"}, {"../APP"}, {"..\\..\\B\\APP"}, {"..\\LINKED"}, {"..\\app"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dossier);
        EmptyAppFolder();
        const std::string hostile = ListNaming("payload.txt", c.dossier);
        ServeList(hostile);
        const auto before = Outside();

        RecordingReport report;
        EXPECT_EQ(Run(report), UpdateResult::DownloadError);
        EXPECT_EQ(Outside(), before);
        const auto refused = Refused(report);
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].lastError, ERROR_BAD_PATHNAME);
        EXPECT_EQ(refused[0].data,
                  m_params.applicationFolder + L"\\" + Wide(c.dossier).c_str() + L"\\payload.txt");
        EXPECT_FALSE(fs::exists(m_appDir / "version.xml"));

        // A last list that named it (as an earlier updater recorded it):
        // the clean-up deletes nothing there, and says so.
        WriteBytes(m_appDir / "version.xml", hostile);
        m_server.ClearRules();
        RecordingReport next;
        EXPECT_EQ(Run(next), UpdateResult::Updated);
        EXPECT_EQ(Outside(), before);
        const auto kept = OfKind(next, ReportKind::FileRemoveError);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].lastError, ERROR_BAD_PATHNAME);
    }
}

TEST_F(BoundaryRunTest, EntriesThatAreNeverWrittenAreCheckedToo)
{
    // "Thumbs.db" is never fetched and the running updater's own file never
    // replaced here; both are still read to be judged, so both are checked.
    const fs::path module = fs::read_symlink("/proc/self/exe");
    const std::string toModule = fs::relative(module.parent_path(), m_appDir).string();
    struct Case {
        const char* what;
        std::string nom;
        std::string dossier;
        std::function<void()> prepare;
        DWORD reason;
    } const cases[] = {
        {"Thumbs.db out of the folder", "Thumbs.db", "..\\outside", [] {}, ERROR_BAD_PATHNAME},
        {"Thumbs.db a link to a device", "Thumbs.db", "",
         [&] { fs::create_symlink("/dev/zero", m_appDir / "Thumbs.db"); },
         ERROR_STOPPED_ON_SYMLINK},
        {"the running updater out of the folder", module.filename().string(), toModule, [] {},
         ERROR_BAD_PATHNAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmptyAppFolder();
        c.prepare();
        const std::string list = ListNaming(c.nom, c.dossier);
        ServeList(list);
        WriteBytes(m_appDir / "version.xml", list); // as installed: judged on disk
        const auto before = Outside();

        RecordingReport report;
        EXPECT_EQ(Run(report), UpdateResult::DownloadError);
        EXPECT_EQ(Outside(), before);
        const auto refused = Refused(report);
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].lastError, c.reason);
        EXPECT_TRUE(OfKind(report, ReportKind::FileReadError).empty());
    }
}

TEST_F(BoundaryRunTest, AReplacedFileKeepsItsOwnerAndModeAndLosesOnlyTheReadOnlyBit)
{
    struct Case {
        mode_t mode;
        mode_t after;
    } const cases[] = {
        {0600, 0600}, {0751, 0751}, {0444, 0644}, // read-only: the attribute is cleared first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EmptyAppFolder();
        WriteBytes(m_appDir / "payload.txt", "old content");
        ASSERT_EQ(::chown((m_appDir / "payload.txt").c_str(), 65534, 65534), 0)
            << "the tests run as root";
        ASSERT_EQ(::chmod((m_appDir / "payload.txt").c_str(), c.mode), 0);

        RecordingReport report;
        EXPECT_EQ(Run(report), UpdateResult::Updated);
        EXPECT_TRUE(report.Problems().empty());
        EXPECT_EQ(ReadBytes(m_appDir / "payload.txt"), "payload from the server");
        struct stat info {};
        ASSERT_EQ(::stat((m_appDir / "payload.txt").c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 65534u);
        EXPECT_EQ(info.st_gid, 65534u);
        EXPECT_EQ(info.st_mode & 07777, c.after);
        // A new file is the run's own.
        ASSERT_EQ(::stat((m_appDir / "good.txt").c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, ::geteuid());
    }
}

TEST_F(BoundaryRunTest, AFolderSwappedForALinkWhileADownloadIsHeldIsNotPassed)
{
    // Sub\a.txt comes one byte at a time; while it comes, Sub becomes a link
    // out of the folder. Neither it nor Sub\b.txt after it goes there.
    m_server.Publish("Sub/a.txt", "the first file below Sub");
    m_server.Publish("Sub/b.txt", "the second file below Sub");
    fs::create_directories(m_appDir / "Sub");
    WriteBytes(m_sandbox / "outside" / "a.txt", "outside a");
    WriteBytes(m_sandbox / "outside" / "b.txt", "outside b");
    const std::string held = Md5("the first file below Sub");
    m_server.SetRules(R"([{"on": "md5", "value": ")" + held +
                      R"(", "action": "drip", "interval": 0.05}])");
    const auto before = Outside();

    RecordingReport report;
    int result = -1;
    std::thread run([&] { result = Run(report); });
    const bool holding = WaitFor([&] {
        const auto fetched = RequestValues("md5");
        return std::find(fetched.begin(), fetched.end(), held) != fetched.end();
    });
    if (holding)
        SwapForLink("Sub", m_sandbox / "outside");
    run.join();
    ASSERT_TRUE(holding);

    EXPECT_EQ(result, UpdateResult::DownloadError);
    EXPECT_EQ(Outside(), before);
    EXPECT_FALSE(fs::exists(m_appDir / "version.xml"));
    EXPECT_EQ(ReadBytes(m_appDir / "payload.txt"), "payload from the server");
}

TEST_F(BoundaryRunTest, AFolderSwappedForALinkWhileTheRunIsHeldLosesNothingToTheCleanUp)
{
    // The last run installed Old\stale.txt and Kept\unlisted.txt; this one
    // no longer lists them. While a download is held, both folders become
    // links out of the folder: the clean-up (without, then with a
    // configuration) deletes nothing there.
    const std::string config = "<VelkUpdate><UpdaterFile>Up.exe</UpdaterFile></VelkUpdate>";
    for (bool configured : {false, true}) {
        SCOPED_TRACE(configured ? "configured" : "no configuration");
        EmptyAppFolder();
        if (configured)
            m_server.Publish("VelkUpdate.xml", config);
        WriteBytes(m_appDir / "version.xml", ListNaming("stale.txt", "Old"));
        WriteBytes(m_appDir / "Old" / "stale.txt", "inside");
        WriteBytes(m_appDir / "Kept" / "unlisted.txt", "inside");
        WriteBytes(m_sandbox / "outside" / "stale.txt", "outside");
        WriteBytes(m_sandbox / "outside" / "unlisted.txt", "outside");
        const std::string held = Md5("payload from the server");
        m_server.SetRules(R"([{"on": "md5", "value": ")" + held +
                          R"(", "action": "drip", "interval": 0.02}])");
        const auto before = Outside();

        RecordingReport report;
        std::thread run([&] { Run(report); });
        const bool holding = WaitFor([&] {
            const auto fetched = RequestValues("md5");
            return std::find(fetched.begin(), fetched.end(), held) != fetched.end();
        });
        if (holding) {
            SwapForLink("Old", m_sandbox / "outside");
            SwapForLink("Kept", m_sandbox / "outside");
        }
        run.join();
        ASSERT_TRUE(holding);
        EXPECT_EQ(Outside(), before);
        m_server.ClearLog();
        m_server.Remove("VelkUpdate.xml");
    }
}

// The swap that a stand-in of the system calls makes once, just before the
// first watched call whose path holds the trigger: the moment between a
// check and the use that follows it.
struct PendingSwap {
    enum Watch { Create = 1, MakeFolder = 2, Rename = 4, Remove = 8 };
    int watch = 0;
    std::string trigger;
    std::function<void()> swap;
    bool done = false;
};

PendingSwap& Pending()
{
    static PendingSwap pending;
    return pending;
}

void SwapIfDue(int watch, const char* path)
{
    PendingSwap& pending = Pending();
    if (pending.done || (pending.watch & watch) == 0 || path == nullptr ||
        std::strstr(path, pending.trigger.c_str()) == nullptr)
        return;
    pending.done = true;
    pending.swap();
}

// Watches the creating, renaming and removing calls of the table, whichever
// form (by path, or relative to a folder) the code under test uses.
class ScopedSwapBeforeCall {
public:
    explicit ScopedSwapBeforeCall(PendingSwap swap)
    {
        Pending() = std::move(swap);
        Syscalls& table = m_standIns.Table();
        table.open = [](const char* path, int flags, mode_t mode) {
            if (flags & O_CREAT)
                SwapIfDue(PendingSwap::Create, path);
            return ScopedSyscallStandIns::Host().open(path, flags, mode);
        };
        table.openat = [](int dir, const char* path, int flags, mode_t mode) {
            if (flags & O_CREAT)
                SwapIfDue(PendingSwap::Create, path);
            return ScopedSyscallStandIns::Host().openat(dir, path, flags, mode);
        };
        table.mkdir = [](const char* path, mode_t mode) {
            SwapIfDue(PendingSwap::MakeFolder, path);
            return ScopedSyscallStandIns::Host().mkdir(path, mode);
        };
        table.mkdirat = [](int dir, const char* path, mode_t mode) {
            SwapIfDue(PendingSwap::MakeFolder, path);
            return ScopedSyscallStandIns::Host().mkdirat(dir, path, mode);
        };
        table.rename = [](const char* from, const char* to) {
            SwapIfDue(PendingSwap::Rename, from);
            SwapIfDue(PendingSwap::Rename, to);
            return ScopedSyscallStandIns::Host().rename(from, to);
        };
        table.renameat2 = [](int fromDir, const char* from, int toDir, const char* to,
                             unsigned int flags) {
            SwapIfDue(PendingSwap::Rename, from);
            SwapIfDue(PendingSwap::Rename, to);
            return ScopedSyscallStandIns::Host().renameat2(fromDir, from, toDir, to, flags);
        };
        table.unlink = [](const char* path) {
            SwapIfDue(PendingSwap::Remove, path);
            return ScopedSyscallStandIns::Host().unlink(path);
        };
        table.unlinkat = [](int dir, const char* path, int flags) {
            SwapIfDue(PendingSwap::Remove, path);
            return ScopedSyscallStandIns::Host().unlinkat(dir, path, flags);
        };
    }
    ~ScopedSwapBeforeCall() { Pending() = PendingSwap(); }
    ScopedSwapBeforeCall(const ScopedSwapBeforeCall&) = delete;
    ScopedSwapBeforeCall& operator=(const ScopedSwapBeforeCall&) = delete;

    bool Done() const { return Pending().done; }

private:
    ScopedSyscallStandIns m_standIns;
};

TEST_F(BoundaryRunTest, AFolderSwappedForALinkJustBeforeAnOperationIsNotPassed)
{
    const std::string config = "<VelkUpdate><UpdaterFile>Up.exe</UpdaterFile></VelkUpdate>";
    const std::string temporary = "~velk-0123456789abcdef.txt";
    // Every other file is current, so that the watched call is the one
    // named; Sub exists.
    auto serveOnly = [&](const std::string& list) {
        WriteBytes(m_appDir / "good.txt", "good content");
        WriteBytes(m_appDir / "version.xml", list);
        ServeList(list);
    };
    struct Case {
        const char* what;
        int watch;
        const char* trigger;
        std::function<void()> prepare;
    } const cases[] = {
        {"the temporary's creation", PendingSwap::Create, "~velk-",
         [&] { serveOnly(ListNaming("payload.txt", "Sub")); }},
        {"a folder's creation", PendingSwap::MakeFolder, "Deeper",
         [&] { serveOnly(ListNaming("payload.txt", "Sub\\Deeper")); }},
        {"the replacement", PendingSwap::Rename, "payload.txt",
         [&] {
             WriteBytes(m_appDir / "Sub" / "payload.txt", "old");
             serveOnly(ListNaming("payload.txt", "Sub"));
         }},
        {"a stale file's removal", PendingSwap::Remove, "stale.txt",
         [&] {
             WriteBytes(m_appDir / "version.xml", ListNaming("stale.txt", "Sub"));
             WriteBytes(m_appDir / "Sub" / "stale.txt", "inside");
             m_server.ClearRules();
         }},
        {"the sweep of temporaries", PendingSwap::Remove, "~velk-",
         [&] {
             WriteBytes(m_appDir / "Sub" / temporary, "left by a run ended by force");
             m_server.ClearRules();
         }},
        {"an unlisted file's removal", PendingSwap::Remove, "unlisted.txt",
         [&] {
             m_server.Publish("VelkUpdate.xml", config);
             WriteBytes(m_appDir / "Sub" / "unlisted.txt", "inside");
             m_server.ClearRules();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmptyAppFolder();
        fs::create_directories(m_appDir / "Sub");
        c.prepare();
        for (const char* name : {"payload.txt", "stale.txt", "unlisted.txt", temporary.c_str()})
            WriteBytes(m_sandbox / "outside" / name, "outside");
        fs::create_directories(m_sandbox / "outside" / "Deeper");
        const auto before = Outside();

        RecordingReport report;
        {
            ScopedSwapBeforeCall swap(
                {c.watch, c.trigger, [&] { SwapForLink("Sub", m_sandbox / "outside"); }});
            Run(report);
            EXPECT_TRUE(swap.Done());
        }
        EXPECT_EQ(Outside(), before);
        m_server.Remove("VelkUpdate.xml");
    }
}

} // namespace
} // namespace velk::test
