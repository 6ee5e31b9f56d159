// The framework's internet classes over HTTPS, against the local update
// server through its proxy.
#include "platform/afx/afxinet.h"

#include "support/Md5.h"
#include "tests/client/ZlibData.h"
#include "tests/common/LocalUpdateServer.h"

#include <gtest/gtest.h>

#include <memory>

namespace velk::test {
namespace {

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

} // namespace
} // namespace velk::test
