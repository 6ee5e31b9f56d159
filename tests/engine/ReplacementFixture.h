// A fixture for calling MettreAJour with lists made by hand: the update run
// fixture with an engine and a server client, the server's list read into
// entries, and a receiver that records every report and checks that each
// arrives on the engine's thread.
#pragma once

#include "client/CMAJWeb.h"
#include "tests/engine/UpdateRunFixture.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace velk::test {

// Hands every call on to a RecordingReport, counting the calls made on
// another thread than the one that built it; onProgress, when set, is called
// before each progress post is handed on.
class SameThreadReport final : public Solmere::Utilities::IReportProgress {
public:
    explicit SameThreadReport(RecordingReport& recorded) : m_recorded(recorded) {}

    void RunBatchFile(const CString& path, bool elevate) override
    {
        Note();
        m_recorded.RunBatchFile(path, elevate);
    }
    void Report(const ReportRecord& record) override
    {
        Note();
        m_recorded.Report(record);
    }
    void UpdateFinished(int result, const CString& restartExecutable) override
    {
        Note();
        m_recorded.UpdateFinished(result, restartExecutable);
    }
    void Progress(std::int64_t done, std::int64_t total) override
    {
        Note();
        if (onProgress)
            onProgress();
        m_recorded.Progress(done, total);
    }

    std::atomic<int> callsFromOtherThreads{0};
    std::function<void()> onProgress;

private:
    void Note()
    {
        if (std::this_thread::get_id() != m_owner)
            ++callsFromOtherThreads;
    }

    RecordingReport& m_recorded;
    const std::thread::id m_owner = std::this_thread::get_id();
};

class ReplacementFixture : public UpdateRunFixture {
protected:
    void SetUp() override
    {
        UpdateRunFixture::SetUp();
        m_engine = std::make_unique<CSoftwareUpdater>(&m_params, &m_receiver);
        m_web = std::make_unique<CMAJWeb>(m_params.userName, m_params.password, m_params.software,
                                        &m_receiver);
    }

    void TearDown() override
    {
        EXPECT_EQ(m_receiver.callsFromOtherThreads, 0) << "reports from another thread";
        UpdateRunFixture::TearDown();
    }

    // The server's list as it is now: its text (m_listText) and its entries.
    std::vector<FileEntry> Listed()
    {
        m_listText.clear();
        EXPECT_TRUE(m_web->GetVersionXML(m_listText));
        tinyxml2::XMLDocument document;
        EXPECT_EQ(document.Parse(m_listText.c_str()), tinyxml2::XML_SUCCESS);
        std::vector<FileEntry> list;
        EXPECT_TRUE(m_engine->ReadFileList(document, list, nullptr));
        return list;
    }

    // The file's path in the application folder.
    CString PathOf(const std::string& name) const
    {
        return CombinePath(m_params.applicationFolder, CString(name.c_str()));
    }

    RecordingReport m_report;
    SameThreadReport m_receiver{m_report};
    std::unique_ptr<CSoftwareUpdater> m_engine;
    std::unique_ptr<CMAJWeb> m_web;
    std::string m_listText;
};

} // namespace velk::test
