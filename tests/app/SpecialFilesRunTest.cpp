// The program meets names in its folder that lead to no regular file of its
// own: a FIFO, a socket, a device, a link to a device, a hard link to a file
// elsewhere. Each run ends in time, says which file and why, ends with the
// status that fits, and leaves the entry and everything outside the folder
// as they were.
#include "tests/app/ProgramFixture.h"
#include "tests/common/ProgramRun.h"
#include "tests/common/SpecialEntries.h"
#include "tests/common/TreeListing.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace velk::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// The layer's reasons, as the log and standard error give them.
const CString kNotAFile =
    L"The file cannot be accessed: it is a pipe, a socket or a device, not a file.";
const CString kSymbolicLink = L"The path passes through a symbolic link.";
const CString kHardLink =
    L"The file has more than one name (a hard link) and is not changed where it stands.";

// A run that would wait for ever is ended well before the suite's limit.
constexpr int kRunLimitSeconds = 60;

class SpecialFilesRunTest : public ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        m_outside = m_folder.Path().string() + "-outside";
        fs::create_directories(m_outside);
        // A file outside, last written two days ago: an emptied log would cut it.
        WriteBytes(m_outside / "kept.txt", "kept outside");
        fs::last_write_time(m_outside / "kept.txt",
                            fs::file_time_type::clock::now() - std::chrono::hours(48));
    }

    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_outside, ignored);
    }

    ProgramRun RunSilently()
    {
        ProgramOptions options;
        options.timeoutSeconds = kRunLimitSeconds;
        return RunProgram(m_folder.Path(), m_exe, "tester secret VELK Velk.exe /silent", options);
    }

    void PublishProduct()
    {
        m_server.Publish("Velk.exe", "the product");
        m_server.Publish("Bin/velkcore.dll", "the core");
        m_server.Publish("Thumbs.db", "thumbnails");
    }

    // Puts `make`'s entry in the place of `relative`; false when the host
    // cannot make it here.
    bool Replace(const fs::path& relative, const std::function<bool(const fs::path&)>& make)
    {
        fs::remove(m_folder.Path() / relative);
        return make(m_folder.Path() / relative);
    }

    // The messages of the log entries added since `before` entries.
    std::vector<CString> NewMessages(std::size_t before) const
    {
        std::vector<CString> messages = LogMessages(m_folder.Log());
        messages.erase(messages.begin(), messages.begin() + static_cast<std::ptrdiff_t>(
                                                                std::min(before, messages.size())));
        return messages;
    }

    fs::path m_outside;
};

// What makes each kind of entry.
bool Pipe(const fs::path& p)
{
    return MakeFifo(p);
}
bool Socket(const fs::path& p)
{
    return MakeSocket(p);
}
bool Device(const fs::path& p)
{
    return MakeNullDevice(p);
}
// The kind of an entry, never opened: a FIFO would hold the test.
std::string Describe(const fs::path& path)
{
    TreeListing listing = ListTree(path);
    return listing["."];
}

bool LinkToZero(const fs::path& p)
{
    fs::create_symlink("/dev/zero", p);
    return true;
}

// ---------------------------------------------------------------------------
// The log
// ---------------------------------------------------------------------------
TEST_F(SpecialFilesRunTest, ALogThatIsNotTheFolderOwnFileStopsTheStartAndSaysWhy)
{
    PublishProduct();
    const fs::path outside = m_outside;
    struct Case {
        const char* what;
        std::function<bool(const fs::path&)> make;
        CString reason;
    } const cases[] = {
        {"a pipe", Pipe, kNotAFile},
        {"a socket", Socket, kNotAFile},
        {"a device", Device, kNotAFile},
        {"a hard link to a file outside",
         [&](const fs::path& p) {
             fs::create_hard_link(outside / "kept.txt", p);
             return true;
         },
         kHardLink},
        {"a symbolic link to a file outside",
         [&](const fs::path& p) {
             fs::create_symlink(outside / "kept.txt", p);
             return true;
         },
         kSymbolicLink},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const fs::directory_entry& entry : fs::directory_iterator(m_folder.Path())) {
            if (entry.path() != m_exe)
                fs::remove_all(entry.path());
        }
        if (!Replace("VelkUpdate.log", c.make)) {
            std::printf("[   INFO   ] the host cannot make %s here\n", c.what);
            continue;
        }
        const TreeListing before = ListTree(m_outside);
        m_server.ClearLog();
        const ProgramRun run = RunSilently();
        EXPECT_EQ(run.exitCode, 4);
        // One line on standard error: the log's path and the reason.
        const CString error = Wide(run.error).c_str();
        EXPECT_EQ(error.Find(L"\n"), error.GetLength() - 1) << run.error;
        EXPECT_NE(
            error.Find(L"Access to " + WindowsPath(m_folder.Log()) + L" was denied. " + c.reason),
            -1)
            << run.error;
        EXPECT_TRUE(m_server.Requests().empty()); // no run started
        EXPECT_EQ(ListTree(m_outside), before);
        EXPECT_FALSE(fs::exists(m_folder.Path() / "Velk.exe"));
    }
    EXPECT_EQ(ReadBytes(m_outside / "kept.txt"), "kept outside");
}

TEST_F(SpecialFilesRunTest, TheReasonComesInTheUsersLanguage)
{
    ASSERT_TRUE(Replace("VelkUpdate.log", Pipe));
    ScopedEnv french("LC_ALL", "fr_FR.UTF-8");
    const ProgramRun run = RunSilently();
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_THAT(run.error,
                HasSubstr(CStringToUtf8(L"L'accès à " + WindowsPath(m_folder.Log()) +
                                        L" a été refusé. Le fichier n'est pas accessible : "
                                        L"c'est un tube, un socket ou un périphérique, "
                                        L"pas un fichier.")));
}

// ---------------------------------------------------------------------------
// Files read by name
// ---------------------------------------------------------------------------
TEST_F(SpecialFilesRunTest, FilesReadByNameAreRefusedWithTheirPathAndWhy)
{
    PublishProduct();
    m_server.Publish("VelkUpdate.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VelkUpdate>"
                                       "<UpdaterFile>VelkUpdate.exe</UpdaterFile></VelkUpdate>\n");
    // The report's first line ("%s" the entry's path), the reason on the next.
    const wchar_t* const read = L"The following file could not be read: %s.";
    const wchar_t* const created = L"The following file could not be created: %s.";
    const wchar_t* const fetched = L"General error while doing update.";
    struct Case {
        const char* what;
        fs::path relative;
        bool (*make)(const fs::path&);
        const wchar_t* report;
        int status; // the run's exit status
    } const cases[] = {
        {"the local list, a pipe", "version.xml", Pipe, read, 5},
        {"the local list, a socket", "version.xml", Socket, read, 5},
        {"a listed file, a pipe", "Bin/velkcore.dll", Pipe, read, 7},
        {"a listed file, a socket", "Bin/velkcore.dll", Socket, read, 7},
        {"a listed file, a device", "Bin/velkcore.dll", Device, read, 7},
        {"the configuration, a pipe", "VelkUpdate.xml", Pipe, fetched, 7},
        {"Thumbs.db, a pipe", "Thumbs.db", Pipe, read, 0},
        // A link below the folder is refused as one before it is read.
        {"Thumbs.db, a link to /dev/zero", "Thumbs.db", LinkToZero, created, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Installed as the server lists it, then the entry takes the name's place.
        fs::remove(m_folder.Path() / "version.xml");
        ASSERT_EQ(RunSilently().exitCode, 0);
        ASSERT_TRUE(fs::is_regular_file(m_folder.Path() / "version.xml"));
        if (!Replace(c.relative, c.make)) {
            std::printf("[   INFO   ] the host cannot make %s here\n", c.what);
            continue;
        }
        const std::string entry = Describe(m_folder.Path() / c.relative);
        const TreeListing outside = ListTree(m_outside);
        const std::size_t before = LogMessages(m_folder.Log()).size();

        const ProgramRun run = RunSilently();
        EXPECT_EQ(run.exitCode, c.status);
        const CString path = WindowsPath(m_folder.Path() / c.relative);
        CString firstLine;
        firstLine.Format(c.report, path.GetString());
        bool reported = false;
        for (const CString& message : NewMessages(before)) {
            if (message.Find(firstLine + L"\r\n") != 0 || message.Find(path) == -1)
                continue;
            reported = true;
            // Why: not a regular file, or a link where none may be.
            EXPECT_TRUE(message.Find(kNotAFile) != -1 || message.Find(kSymbolicLink) != -1)
                << CStringToUtf8(message);
        }
        EXPECT_TRUE(reported) << "no report " << CStringToUtf8(firstLine);
        // The entry is left as it was, and so is everything outside.
        EXPECT_EQ(Describe(m_folder.Path() / c.relative), entry);
        EXPECT_EQ(ListTree(m_outside), outside);
        fs::remove(m_folder.Path() / c.relative);
    }
}

} // namespace
} // namespace velk::test
