// The framework's internet classes over HTTPS, against the local update
// server through its proxy: the headers sent, the body as it arrives, and the
// connections that a session keeps for its own requests.
#include "platform/afx/afxinet.h"
#include "platform/afx/curl/ConnectionCache.h"
#include "platform/afx/curl/HttpTransfer.h"

#include "support/Md5.h"
#include "tests/client/DownloadFixture.h"
#include "tests/client/ZlibData.h"
#include "tests/common/LocalUpdateServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

namespace velk::test {
namespace {

// The sockets open in this process (connections, and the wake-up pairs of
// libcurl's handles).
std::size_t OpenSockets()
{
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        if (std::filesystem::read_symlink(entry.path(), error).string().rfind("socket:", 0) == 0)
            ++count;
    }
    return count;
}

class InternetClassesTest : public ::testing::Test {
protected:
    // One request to the server root of the default host.
    std::unique_ptr<CHttpFile> Open(LPCWSTR version = nullptr)
    {
        m_connection.reset(m_session.GetHttpConnection(m_host,
                                                   INTERNET_FLAG_SECURE, 443));
        return std::unique_ptr<CHttpFile>(
            m_connection->OpenRequest(L"POST", L"", nullptr, 1, nullptr, version, 0x84C00200));
    }

    // A version-list request of the session, sent; its answer unread.
    static std::unique_ptr<CHttpFile> SendVersionRequest(CInternetSession& session,
                                                         const CString& host)
    {
        std::unique_ptr<CHttpConnection> connection(
            session.GetHttpConnection(host, INTERNET_FLAG_SECURE, 443));
        std::unique_ptr<CHttpFile> file(
            connection->OpenRequest(L"POST", L"", nullptr, 1, nullptr, nullptr, 0x84C00200));
        std::string body = kLoginForm + "&fichier=version.xml";
        file->SendRequest(nullptr, 0, body.data(), static_cast<DWORD>(body.size()));
        return file;
    }

    static std::string ReadAll(CHttpFile& file)
    {
        std::string answer;
        char buffer[1024];
        while (UINT n = file.Read(buffer, sizeof buffer))
            answer.append(buffer, n);
        return answer;
    }

    // The tunnel that each logged request came through, in order.
    std::vector<int> RequestConnections() const
    {
        std::vector<int> connections;
        for (const LoggedRequest& r : m_server.Requests())
            connections.push_back(r.connection);
        return connections;
    }

    LocalUpdateServer m_server;
    ScopedServerEnvironment m_environment{m_server};
    CString m_host{CString(m_server.Host().c_str())};
    CInternetSession m_session;
    std::unique_ptr<CHttpConnection> m_connection;
};

TEST_F(InternetClassesTest, OnlyTheGivenHeadersAreSent)
{
    std::unique_ptr<CHttpFile> file = Open(L"HTTP/1.1");
    std::string body = kLoginForm + "&fichier=version.xml" + std::string(2000, 'x');
    ASSERT_TRUE(file->SendRequest(L"X-Test: one\r\n\r\n", static_cast<DWORD>(-1), body.data(),
                                  static_cast<DWORD>(body.size())));
    DWORD status = 0;
    ASSERT_TRUE(file->QueryInfoStatusCode(status));

    std::vector<LoggedRequest> requests = m_server.Requests();
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("HTTP/1.1", requests[0].version);
    EXPECT_EQ(body, requests[0].body);
    NameValueList expected = {
        {"Host", m_server.Host()},
        {"X-Test", "one"},
        {"Content-Length", std::to_string(body.size())},
    };
    EXPECT_EQ(expected, requests[0].headers);
}

TEST_F(InternetClassesTest, ASessionsRequestsShareItsKeptConnectionAndNoOtherSessions)
{
    m_server.Publish("a.dll", "alpha");
    const std::string list = ReadAll(*SendVersionRequest(m_session, m_host));
    EXPECT_NE(std::string::npos, list.find("<nom>a.dll</nom>"));
    EXPECT_EQ(list, ReadAll(*SendVersionRequest(m_session, m_host)));
    {
        CInternetSession other;
        EXPECT_EQ(list, ReadAll(*SendVersionRequest(other, m_host)));
        EXPECT_EQ(list, ReadAll(*SendVersionRequest(other, m_host)));
        EXPECT_EQ(list, ReadAll(*SendVersionRequest(m_session, m_host)));
    }
    // A session made after the other ended does not get its connection.
    CInternetSession later;
    EXPECT_EQ(list, ReadAll(*SendVersionRequest(later, m_host)));
    EXPECT_EQ((std::vector<int>{1, 1, 2, 2, 1, 3}), RequestConnections());
}

TEST_F(InternetClassesTest, RequestsOpenAtTheSameTimeHaveConnectionsOfTheirOwn)
{
    m_server.Publish("a.dll", "alpha");
    std::unique_ptr<CHttpFile> first = SendVersionRequest(m_session, m_host);
    std::unique_ptr<CHttpFile> second = SendVersionRequest(m_session, m_host);
    const std::string list = ReadAll(*second);
    EXPECT_NE(std::string::npos, list.find("<nom>a.dll</nom>"));
    EXPECT_EQ(list, ReadAll(*first));
    first.reset();
    second.reset();
    // Both are kept for what comes next.
    std::unique_ptr<CHttpFile> third = SendVersionRequest(m_session, m_host);
    std::unique_ptr<CHttpFile> fourth = SendVersionRequest(m_session, m_host);
    EXPECT_EQ(list, ReadAll(*third));
    EXPECT_EQ(list, ReadAll(*fourth));

    std::vector<int> connections = RequestConnections();
    ASSERT_EQ(4u, connections.size());
    EXPECT_NE(connections[0], connections[1]);
    EXPECT_EQ(2u, m_server.Connects().size());
}

TEST_F(InternetClassesTest, AnEndedSessionClosesItsKeptConnections)
{
    const std::size_t before = OpenSockets();
    {
        CInternetSession session;
        ReadAll(*SendVersionRequest(session, m_host));
        EXPECT_LT(before, OpenSockets());
    }
    EXPECT_EQ(before, OpenSockets());

    ReadAll(*SendVersionRequest(m_session, m_host));
    std::unique_ptr<CHttpFile> open = SendVersionRequest(m_session, m_host);
    m_session.Close();
    EXPECT_LT(before, OpenSockets());
    // The request already open still reads its answer, and then its
    // connection is closed too.
    EXPECT_FALSE(ReadAll(*open).empty());
    open.reset();
    EXPECT_EQ(before, OpenSockets());
    DWORD error = 0;
    try {
        m_session.GetHttpConnection(m_host, INTERNET_FLAG_SECURE, 443);
    } catch (CInternetException* exception) {
        error = exception->m_dwError;
        exception->Delete();
    }
    EXPECT_NE(0u, error);
}

TEST_F(InternetClassesTest, ReadHandsOutTheBodyAsItArrivesThenTheAbort)
{
    const std::string content = SampleText(6 << 20);
    m_server.Publish("big.txt", content);
    m_server.SetRules(R"([{"on": "md5", "action": "truncate", "bytes": 1000000}])");

    std::unique_ptr<CHttpFile> file = Open();
    DWORD status = 0;
    EXPECT_FALSE(file->QueryInfoStatusCode(status));   // nothing sent yet
    std::string body = kLoginForm + "&fichier=";
    const std::wstring md5 = ComputeMD5Hex(content).Str();
    body += std::string(md5.begin(), md5.end());
    ASSERT_TRUE(file->SendRequest(nullptr, 0, body.data(), static_cast<DWORD>(body.size())));
    ASSERT_TRUE(file->QueryInfoStatusCode(status));
    EXPECT_EQ(200u, status);

    char buffer[1000];
    std::size_t total = 0;
    DWORD error = 0;
    try {
        while (UINT n = file->Read(buffer, sizeof buffer)) {
            ASSERT_LE(n, sizeof buffer);
            total += n;
        }
    } catch (CInternetException* exception) {
        error = exception->m_dwError;
        EXPECT_EQ(1u, exception->m_dwContext);
        exception->Delete();
    }
    // Every byte that came before the connection closed, then the error
    EXPECT_EQ(1000000u, total);
    EXPECT_EQ(ERROR_INTERNET_CONNECTION_ABORTED, error);
}

TEST_F(InternetClassesTest, ReadingBeforeSendingThrows)
{
    std::unique_ptr<CHttpFile> file = Open();
    char buffer[16];
    DWORD error = 0;
    try {
        file->Read(buffer, sizeof buffer);
    } catch (CInternetException* exception) {
        error = exception->m_dwError;
        exception->Delete();
    }
    EXPECT_NE(0u, error);
}

// The slowest pace a transfer may keep (1 KB a second of waiting time),
// over a window shortened to 4 s: a body that comes a quarter faster goes
// through, one a quarter slower ends as a time-out when its first window
// ends. (The internet classes keep the window at a minute: see the download
// that crawls.)
TEST_F(InternetClassesTest, ThePaceFloorCutsATransferJustBelowItAndNotOneJustAbove)
{
    std::string content;
    for (unsigned state = 99; content.size() < 12000;) {   // about as large gzipped
        state = state * 1103515245u + 12345u;
        content += static_cast<char>(state >> 16);
    }
    m_server.Publish("pace.bin", content);
    const std::string md5 = Ascii(ComputeMD5Hex(content));
    struct Case {
        const char* name;
        const char* rule;   // 128 bytes every 0.1 s, 96 every 0.125 s
        DWORD error;
    };
    const Case cases[] = {
        {"1.25 KB a second",
         R"([{"on": "md5", "action": "drip", "interval": 0.1, "bytes": 128}])", 0},
        {"0.75 KB a second",
         R"([{"on": "md5", "action": "drip", "interval": 0.125, "bytes": 96}])",
         ERROR_INTERNET_TIMEOUT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.SetRules(c.rule);
        afx::HttpRequest request;
        request.url = "https://" + m_server.Host() + ":443/";
        request.verb = "POST";
        request.body = kLoginForm + "&fichier=" + md5;
        request.connectTimeout = request.sendTimeout = request.receiveTimeout = 10000;
        request.slowWindow = std::chrono::seconds(4);
        afx::HttpTransfer transfer(request, std::make_shared<afx::ConnectionCache>());
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(0u, transfer.Start());
        EXPECT_EQ(200, transfer.StatusCode());
        std::string body;
        DWORD error = 0;
        char buffer[1024];
        for (std::size_t read = 1; error == 0 && read > 0;) {
            error = transfer.Read(buffer, sizeof buffer, &read);
            body.append(buffer, read);
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(c.error, error);
        if (c.error == 0) {
            EXPECT_EQ(content, ZlibInflate(body));
            EXPECT_GT(seconds, 8.0);   // two windows and more
        } else {
            EXPECT_GT(seconds, 3.5);
            EXPECT_LT(seconds, 8.0);   // at the end of the first window
        }
    }
}

} // namespace
} // namespace velk::test
