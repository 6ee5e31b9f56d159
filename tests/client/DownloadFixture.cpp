// A fixture for downloads through CMAJWeb::GetFile.
#include "tests/client/DownloadFixture.h"

#include "tests/common/FileBytes.h"

namespace velk::test {

std::string Base64(const std::string& bytes)
{
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                     static_cast<unsigned char>(bytes[i + 1]) << 8 |
                     static_cast<unsigned char>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6)
            out += kDigits[(v >> shift) & 63];
    }
    if (i < bytes.size()) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += kDigits[(v >> 18) & 63];
        out += kDigits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? kDigits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string Ascii(const CString& text)
{
    return std::string(text.Str().begin(), text.Str().end());
}

DownloadEntry DownloadTest::Publish(const std::string& name, const std::string& content)
{
    m_server.Publish(name, content);
    std::string list;
    RecordingReport quiet;
    EXPECT_TRUE(CMAJWeb(L"tester", L"secret", L"VELK", &quiet)
                    .GetXMLFile(CString(name.c_str()), list));
    // Answers the text between the first <tag> and the first </tag> of the list, so "md5gz" is
    // found by its full opening tag and not matched by "md5".
    auto Field = [&](const std::string& tag) {
        std::size_t start = list.find("<" + tag + ">") + tag.size() + 2;
        return list.substr(start, list.find("</" + tag + ">") - start);
    };
    // The log is cleared after the list request, so a test's checks of the server log see only the
    // requests made by its own download.
    m_server.ClearLog();
    return {CString(Field("md5").c_str()), CString(Field("md5gz").c_str()),
            std::stoi(Field("taillegz"))};
}

std::string DownloadTest::GzipBodyOf(const DownloadEntry& entry) const
{
    // The server keeps each published gzip body under its state folder, named by the content's
    // plain md5 in ASCII with ".gz" added.
    return ReadBytes(m_server.StateDir() / "gzip" / (Ascii(entry.md5) + ".gz"));
}

std::vector<std::filesystem::path> DownloadTest::Temporaries() const
{
    std::vector<std::filesystem::path> found;
    for (const auto& item : std::filesystem::recursive_directory_iterator(Host())) {
        // The name's bytes, each as a character: what tells a temporary is
        // ASCII, whatever else the name holds.
        const std::string name = item.path().filename().string();
        if (IsDownloadTemporaryName(CString(std::wstring(name.begin(), name.end()).c_str())))
            found.push_back(item.path());
    }
    return found;
}

void DownloadTest::ExpectOneReport(ReportKind kind, const CString& data)
{
    // ASSERT stops the check here when the count differs, before records[0] is read.
    ASSERT_EQ(1u, m_report.records.size());
    EXPECT_EQ(kind, m_report.records[0].kind);
    EXPECT_EQ(data, m_report.records[0].data);
    EXPECT_FALSE(m_report.records[0].hasTag);
    EXPECT_EQ(0u, m_report.records[0].lastError);
}

} // namespace velk::test
