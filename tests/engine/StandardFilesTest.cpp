// The standard files of the configuration: their lists fetched from the
// local update server, appended under their local names, and flagged from
// the installed copies' versions (real PE files of tests/fixtures/pe).
#include "client/CMAJWeb.h"
#include "config/CVelkUpdateConfig.h"
#include "tests/common/PeFixtures.h"
#include "tests/engine/UpdateRunFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace velk::test {
namespace {

// A list of the server's format with the given "fichier" elements.
std::string List(const std::string& fichiers)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><VUZ><fichiers>" + fichiers +
           "</fichiers></VUZ>";
}

std::string Fichier(const std::string& nom, const std::string& dossier)
{
    return "<fichier><nom>" + nom + "</nom><dossier>" + dossier +
           "</dossier><md5>0123</md5><md5gz>4567</md5gz><taille>10</taille>"
           "<taillegz>8</taillegz></fichier>";
}

// A rule that answers the "?name" request for `name` with `body`.
std::string BodyRule(const std::string& name, const std::string& body)
{
    std::string quoted;
    for (char c : body) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return R"({"on": "name", "value": ")" + name + R"(", "action": "body", "text": ")" + quoted +
           "\"}";
}

// The flags of an entry as one text, for readable comparisons.
std::string Flags(const FileEntry& e)
{
    std::string flags;
    flags += e.standardFile ? "standard" : "-";
    flags += e.alwaysDownload ? " alwaysDownload" : "";
    flags += e.noChecksum ? " noChecksum" : "";
    flags += e.upToDate ? " upToDate" : "";
    return flags;
}

class StandardFilesTest : public UpdateRunFixture {
protected:
    // AddStandardFiles with a configuration of these "StandardFiles" items.
    bool Add(const std::string& items, std::vector<FileEntry>& files)
    {
        CSoftwareUpdater engine(&m_params, &m_report);
        engine.SetConfig(std::make_unique<CVelkUpdateConfig>(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VelkUpdate>"
            "<UpdaterFile>VelkUpdater</UpdaterFile><StandardFiles>" +
                items + "</StandardFiles></VelkUpdate>\n",
            false));
        CMAJWeb client(m_params.userName, m_params.password, m_params.software, &m_report);
        return engine.AddStandardFiles(client, files);
    }

    // The "?name" requests the server saw, as "dossier|name".
    std::vector<std::string> Lookups() const
    {
        std::vector<std::string> lookups;
        for (const LoggedRequest& r : m_server.Requests()) {
            if (r.kind == "name")
                lookups.push_back(r.dossier.value_or("<none>") + "|" + r.value);
        }
        return lookups;
    }

    CString Folder(const wchar_t* dossier) const
    {
        return CombinePath(m_params.applicationFolder, dossier);
    }

    RecordingReport m_report;
};

TEST_F(StandardFilesTest, FlagsFromTheInstalledVersion)
{
    const struct {
        const char* name;      // the standard file, in folder Std
        const char* installed; // the fixture installed under that name; null: none
        const char* version;   // the configured Version
        const char* flags;
    } cases[] = {
        {"a.dll", "version-2.0.0.0.dll", "1.5", "standard noChecksum"},
        {"b.dll", "version-1.4.9.0.ocx", "1.5", "standard alwaysDownload"},
        {"c.dll", "version-1.5.0.0.dll", "1.5.0.0", "standard"},
        // A version with more parts counts as newer.
        {"d.dll", "version-1.5.0.0.dll", "1.5", "standard noChecksum"},
        // No version resource: older than any version.
        {"e.dll", "no-version.dll", "1.0", "standard alwaysDownload"},
        {"f.dll", "garbage.dll", "1.0", "standard alwaysDownload"},
        {"g.dll", "no-version.dll", "", "standard"},
        {"h.dll", "version-1.4.9.0.ocx", "", "standard"},
        // Not installed: no comparison, whatever the version says.
        {"i.dll", nullptr, "1.5", "standard"},
        {"j.dll", "version-10.2.0.117.exe", "10.2.0.117", "standard"},
        {"k.dll", "version-10.2.0.117.exe", "10.10", "standard alwaysDownload"},
    };
    std::string items;
    for (const auto& c : cases) {
        m_server.PublishExtra(std::string("Std/") + c.name, "server copy");
        if (c.installed)
            WriteBytes(m_appDir / "Std" / c.name, PeFixture(c.installed));
        items += std::string("<File Version=\"") + c.version + "\">Std/" + c.name + "</File>";
    }

    std::vector<FileEntry> files(1);
    files[0].name = L"kept.txt";
    ASSERT_TRUE(Add(items, files));

    // Appended after what was there, in key order.
    ASSERT_EQ(files.size(), std::size(cases) + 1);
    EXPECT_EQ(files[0].name, L"kept.txt");
    EXPECT_EQ(Flags(files[0]), "-");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        const FileEntry& e = files[i + 1];
        EXPECT_EQ(e.name, CString(cases[i].name));
        EXPECT_EQ(e.folder, Folder(L"Std"));
        EXPECT_EQ(Flags(e), cases[i].flags);
    }
    EXPECT_TRUE(m_report.Problems().empty());
}

TEST_F(StandardFilesTest, ACopyOutsideTheFolderOrThroughALinkIsNotLookedAt)
{
    // Newer copies lie outside the folder; were they read, the entries would
    // be flagged noChecksum.
    const fs::path outside = m_appDir.parent_path() / (m_appDir.filename().string() + "-outside");
    WriteBytes(outside / "Out.dll", PeFixture("version-2.0.0.0.dll"));
    WriteBytes(outside / "Target.dll", PeFixture("version-2.0.0.0.dll"));
    fs::create_directories(m_appDir / "Std");
    fs::create_symlink(outside / "Target.dll", m_appDir / "Std" / "Linked.dll");
    fs::create_directory_symlink(outside, m_appDir / "Through");
    const std::string leaf = outside.filename().string();
    m_server.SetRules("[" + BodyRule("Out.dll", List(Fichier("Out.dll", "..\\" + leaf))) + ", " +
                      BodyRule("Linked.dll", List(Fichier("Linked.dll", "Std"))) + ", " +
                      BodyRule("Target.dll", List(Fichier("Target.dll", "Through"))) + "]");

    std::vector<FileEntry> files;
    ASSERT_TRUE(Add("<File Version=\"1.5\">Out.dll</File>"
                    "<File Version=\"1.5\">Linked.dll</File>"
                    "<File Version=\"1.5\">Target.dll</File>",
                    files));
    ASSERT_EQ(files.size(), 3u);
    for (const FileEntry& e : files) {
        SCOPED_TRACE(testing::PrintToString(e.name));
        EXPECT_EQ(Flags(e), "standard");
    }
    fs::remove_all(outside);
}

TEST_F(StandardFilesTest, KeyAndSourceNameTheRequestTheListPlacesTheFile)
{
    m_server.PublishExtra("Reports/Viewer.ocx", "viewer");
    m_server.PublishExtra("std/msvcr71.dll", "runtime");
    WriteBytes(m_appDir / "Reports" / "Viewer.ocx", PeFixture("version-1.4.9.0.ocx"));

    std::vector<FileEntry> files;
    ASSERT_TRUE(Add("<File Version=\"1.5\">Reports/Viewer.ocx</File>"
                    "<File Source=\"std/msvcr71.dll\">Bin/msvcr.dll</File>",
                    files));

    // Keys in order without case: Bin\msvcr.dll, then Reports\Viewer.ocx.
    EXPECT_EQ(Lookups(), (std::vector<std::string>{"std|msvcr71.dll", "Reports|Viewer.ocx"}));
    ASSERT_EQ(files.size(), 2u);
    // Named after the key, placed by the list's "dossier": the key's folder
    // plays no part.
    EXPECT_EQ(files[0].name, L"msvcr.dll");
    EXPECT_EQ(files[0].serverName, L"msvcr71.dll");
    EXPECT_EQ(files[0].folder, Folder(L"std"));
    EXPECT_EQ(Flags(files[0]), "standard");
    EXPECT_EQ(files[1].name, L"Viewer.ocx");
    EXPECT_EQ(files[1].serverName, L"Viewer.ocx");
    EXPECT_EQ(files[1].folder, Folder(L"Reports"));
    EXPECT_EQ(files[1].depth, 1);
    EXPECT_EQ(Flags(files[1]), "standard alwaysDownload");
}

TEST_F(StandardFilesTest, OnlyTheLastEntryOfAListIsFlagged)
{
    m_server.SetRules("[" +
                    BodyRule("Pair.dll", List(Fichier("first.dll", "One") +
                                              Fichier("second.dll", "Two"))) +
                    ", " + BodyRule("Empty.dll", List("")) + "]");
    m_server.PublishExtra("Zed.dll", "zed");
    for (const char* folder : {"One", "Two"})
        WriteBytes(m_appDir / folder / "Pair.dll", PeFixture("version-1.4.9.0.ocx"));

    std::vector<FileEntry> files;
    ASSERT_TRUE(Add("<File Version=\"1.5\">Pair.dll</File>"
                    "<File Version=\"1.5\">Empty.dll</File>"
                    "<File>Zed.dll</File>",
                    files));

    // Both entries of the pair under the local name; the empty list adds
    // nothing and the next file follows.
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].name, L"Pair.dll");
    EXPECT_EQ(files[0].serverName, L"first.dll");
    EXPECT_EQ(files[0].folder, Folder(L"One"));
    EXPECT_EQ(Flags(files[0]), "-");
    EXPECT_EQ(files[1].name, L"Pair.dll");
    EXPECT_EQ(files[1].serverName, L"second.dll");
    EXPECT_EQ(files[1].folder, Folder(L"Two"));
    EXPECT_EQ(Flags(files[1]), "standard alwaysDownload");
    EXPECT_EQ(files[2].name, L"Zed.dll");
    EXPECT_EQ(Flags(files[2]), "standard");
}

// A character reference to NUL in a standard file's list reads as "?": it
// ends neither the name nor the folder early.
TEST_F(StandardFilesTest, ANulReferenceInItsListReadsAsAQuestionMark)
{
    m_server.SetRules(
        "[" + BodyRule("Nul.dll", List(Fichier("a&#0;b.dll", "Sub&#x0;Dir"))) + "]");
    std::vector<FileEntry> files;
    ASSERT_TRUE(Add("<File>Nul.dll</File>", files));
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].name, L"Nul.dll");
    EXPECT_EQ(files[0].serverName, L"a?b.dll");
    EXPECT_EQ(files[0].folder, Folder(L"Sub?Dir"));
}

TEST_F(StandardFilesTest, NoStandardFileAsksNothing)
{
    std::vector<FileEntry> files(2);
    ASSERT_TRUE(Add("", files));
    EXPECT_EQ(files.size(), 2u);
    EXPECT_TRUE(m_server.Requests().empty());
}

TEST_F(StandardFilesTest, TheSecondOfThreeFailing)
{
    const struct {
        const char* rule; // for the second file, b.dll
        bool reported;    // the client reported the failure itself
    } cases[] = {
        {R"({"on": "name", "value": "b.dll", "action": "status", "status": 500})", true},
        {R"({"on": "name", "value": "b.dll", "action": "body", "text": "<VUZ><fichiers>"})", false},
        {R"({"on": "name", "value": "b.dll", "action": "body", "text": "<liste><fichiers/></liste>"})",
         false},
        {R"({"on": "name", "value": "b.dll", "action": "body", "text": "<VUZ></VUZ>"})", false},
    };
    for (const char* name : {"a.dll", "b.dll", "c.dll"})
        m_server.PublishExtra(name, name);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        m_server.SetRules(std::string("[") + c.rule + "]");
        m_server.ClearLog();
        m_report.records.clear();

        std::vector<FileEntry> files;
        EXPECT_FALSE(Add("<File>a.dll</File><File>b.dll</File><File>c.dll</File>", files));
        // The first file's entry stays; the third is never asked for.
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].name, L"a.dll");
        EXPECT_EQ(Lookups(), (std::vector<std::string>{"|a.dll", "|b.dll"}));
        EXPECT_EQ(m_report.Problems().size(), c.reported ? 1u : 0u);
    }
}

} // namespace
} // namespace velk::test
