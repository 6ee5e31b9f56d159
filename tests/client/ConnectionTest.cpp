// The exchanges of a run on the wire: TLS sessions resumed from one request
// to the next without relaxing any check, answers whose status cannot be
// read, and a proxy that never answers.
#include "client/CMAJWeb.h"

#include "tests/client/DownloadFixture.h"
#include "tests/client/WebFixture.h"
#include "tests/common/CStringPrinter.h"
#include "tests/common/ScopedEnv.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace velk::test {
namespace {

class ConnectionTest : public WebFixture {};

TEST_F(ConnectionTest, ARunsLaterRequestsResumeTheTlsSessionOfItsFirst)
{
    m_server.Publish("a.dll", "alpha");
    std::string out;
    ASSERT_TRUE(m_web.GetVersionXML(out));
    ASSERT_TRUE(m_web.GetXMLFile(L"a.dll", out));
    ASSERT_TRUE(m_web.GetVersionXML(out));
    EXPECT_TRUE(m_report.records.empty());

    std::vector<LoggedRequest> requests = m_server.Requests();
    ASSERT_EQ(3u, requests.size());
    EXPECT_FALSE(requests[0].tlsResumed);
    EXPECT_TRUE(requests[1].tlsResumed);
    EXPECT_TRUE(requests[2].tlsResumed);
    // Still one connection per request, with the same bytes as before.
    EXPECT_EQ(3u, m_server.Connects().size());
    for (const LoggedRequest& r : requests) {
        EXPECT_EQ("HTTP/1.0", r.version);
        EXPECT_EQ(5u, r.headers.size());
    }
}

TEST_F(ConnectionTest, AnUntrustedCertificateFailsEveryRequestEvenAfterAGoodSession)
{
    std::string out;
    ASSERT_TRUE(m_web.GetVersionXML(out));   // a session to resume
    m_server.SetRules(R"([{"on": "connect", "action": "cert", "cert": "untrusted"}])");
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        m_report.records.clear();
        EXPECT_FALSE(m_web.GetVersionXML(out));
        ASSERT_EQ(1u, m_report.records.size());
        EXPECT_EQ(ERROR_INTERNET_INVALID_CA, m_report.records[0].internetError);
    }
    // No request got through to be answered.
    EXPECT_EQ(1u, m_server.Requests().size());
}

TEST_F(ConnectionTest, AnAnswerWhoseStatusCannotBeReadIsAServerError)
{
    struct Case {
        const char* name;
        std::string raw;
    };
    const Case cases[] = {
        {"status that is no number", "HTTP/1.1 abc\r\nContent-Length: 6\r\n\r\n<VUZ/>"},
        {"status 0", "HTTP/1.1 000 OK\r\nContent-Length: 6\r\n\r\n<VUZ/>"},
        {"bare body", "<?xml version=\"1.0\"?><VUZ><fichiers/></VUZ>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.SetRules(R"([{"action": "raw", "base64": ")" + Base64(c.raw) + R"("}])");
        m_report.records.clear();
        std::string out = "poison";
        EXPECT_FALSE(m_web.GetVersionXML(out));
        EXPECT_EQ("", out);
        ASSERT_EQ(1u, m_report.records.size());
        const ReceivedRecord& r = m_report.records[0];
        EXPECT_EQ(ReportKind::ServerError, r.kind);
        EXPECT_EQ(CString(L"Unable to read HTTP status code"), r.data);
        EXPECT_FALSE(r.hasTag);
        EXPECT_FALSE(r.hasError);
    }
    // A server that closes without a byte sent no answer at all.
    m_server.SetRules(R"([{"action": "raw", "text": ""}])");
    m_report.records.clear();
    std::string out;
    EXPECT_FALSE(m_web.GetVersionXML(out));
    ASSERT_EQ(1u, m_report.records.size());
    EXPECT_EQ(ReportKind::GeneralError, m_report.records[0].kind);
    EXPECT_EQ(ERROR_INTERNET_CONNECTION_ABORTED, m_report.records[0].internetError);
}

TEST_F(ConnectionTest, AProxyThatNeverAnswersTheTunnelTimesOutAtTheConnectTimeOut)
{
    // A listening socket that nobody serves: the connection is made, the
    // CONNECT request goes out, and no answer ever comes.
    int silent = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address));
    ASSERT_EQ(0, listen(silent, 4));
    socklen_t length = sizeof address;
    ASSERT_EQ(0, getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length));
    std::string proxy = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    ScopedEnv env({{"https_proxy", proxy.c_str()}, {"HTTPS_PROXY", proxy.c_str()}});

    auto start = std::chrono::steady_clock::now();
    std::string out;
    EXPECT_FALSE(m_web.GetVersionXML(out));
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(silent);
    ASSERT_EQ(1u, m_report.records.size());
    EXPECT_EQ(ReportKind::GeneralError, m_report.records[0].kind);
    EXPECT_EQ(L"Get version XML", m_report.records[0].tag);
    EXPECT_EQ(ERROR_INTERNET_TIMEOUT, m_report.records[0].internetError);
    EXPECT_GE(seconds, 9.5);
    EXPECT_LT(seconds, 15.0);
}

} // namespace
} // namespace velk::test
