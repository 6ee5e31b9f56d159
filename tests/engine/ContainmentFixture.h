// Whole runs against a hostile update server and a hostile folder: the
// application folder is "app" inside a sandbox that also holds files outside
// it, and a listing of everything outside the folder, taken before and after,
// shows whether a run changed any of it.
#pragma once

#include "client/CMAJWeb.h"
#include "tests/common/Base64.h"
#include "tests/common/WindowsPaths.h"
#include "tests/engine/UpdateRunFixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace velk::test {

inline void Replace(std::string& text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

class ContainmentFixture : public UpdateRunFixture {
protected:
    void SetUp() override
    {
        UpdateRunFixture::SetUp();
        m_sandbox = m_appDir;
        MoveAppFolderTo("app");

        WriteBytes(m_sandbox / "outside" / "victim.txt", "victim");
        WriteBytes(m_sandbox / "x.txt", "x");
        WriteBytes(m_sandbox / "a.txt", "a");
        m_server.Publish("good.txt", "good content");
        m_server.Publish("payload.txt", "payload from the server");
    }

    void TearDown() override
    {
        m_appDir = m_sandbox;
        UpdateRunFixture::TearDown();
    }

    // Makes `relative` (below the sandbox) the application folder and the
    // current folder.
    void MoveAppFolderTo(const std::filesystem::path& relative)
    {
        m_appDir = m_sandbox / relative;
        std::filesystem::create_directories(m_appDir);
        std::filesystem::current_path(m_appDir);
        m_params.applicationFolder = GetCurrentFolder();
    }

    // Every entry of the sandbox outside the application folder: its type,
    // owner and mode, and a file's size and digest or a link's target.
    // Links are not followed.
    std::map<std::string, std::string> Outside() const
    {
        namespace fs = std::filesystem;
        std::map<std::string, std::string> entries;
        for (auto it = fs::recursive_directory_iterator(m_sandbox);
             it != fs::recursive_directory_iterator(); ++it) {
            const fs::path& path = it->path();
            if (path == m_appDir) {
                it.disable_recursion_pending();
                continue;
            }
            struct stat info {};
            ::lstat(path.c_str(), &info);
            std::string what = std::to_string(info.st_uid) + ":" + std::to_string(info.st_gid) +
                               " " + std::to_string(info.st_mode) + " ";
            if (it->is_symlink())
                what += "link " + fs::read_symlink(path).string();
            else if (it->is_directory())
                what += "folder";
            else
                what += "file " + std::to_string(info.st_size) + " " + Md5(ReadBytes(path));
            entries[fs::relative(path, m_sandbox).string()] = what;
        }
        return entries;
    }

    // Empties the application folder, which stays the current folder.
    void EmptyAppFolder()
    {
        for (const auto& entry : std::filesystem::directory_iterator(m_appDir))
            std::filesystem::remove_all(entry.path());
    }

    // The server's version list with the entry of payload.txt renamed.
    std::string ListNaming(const std::string& nom, const std::string& dossier)
    {
        m_server.ClearRules();
        RecordingReport quiet;
        CMAJWeb web(L"tester", L"secret", L"VELK", &quiet);
        std::string list;
        EXPECT_TRUE(web.GetVersionXML(list));
        Replace(list, "<nom>payload.txt</nom><dossier></dossier>",
                "<nom>" + nom + "</nom><dossier>" + dossier + "</dossier>");
        return list;
    }

    void ServeList(const std::string& list)
    {
        m_server.SetRules(R"([{"on": "version", "action": "body", "base64": ")" +
                          EncodeBase64(list) + R"("}])");
    }

    // The records of files that could not be created.
    static std::vector<ReceivedRecord> Refused(const RecordingReport& report)
    {
        return OfKind(report, ReportKind::FileCreateError);
    }

    static std::vector<ReceivedRecord> OfKind(const RecordingReport& report, ReportKind kind)
    {
        std::vector<ReceivedRecord> found;
        for (const ReceivedRecord& r : report.Problems()) {
            if (r.kind == kind)
                found.push_back(r);
        }
        return found;
    }

    std::filesystem::path m_sandbox;
};

} // namespace velk::test
