// The exchanges of a run on the wire: one kept connection for the requests of
// a run, replaced without a trace when the server ends it, and judged as a new
// one would be; TLS sessions resumed from one connection to the next without
// relaxing any check; answers whose status cannot be read or whose head is
// too long; answers whose end is not where their head says; and a proxy that
// never answers.
#include "client/CMAJWeb.h"

#include "support/Md5.h"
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
#include <cstdint>
#include <map>
#include <memory>
#include <thread>

namespace velk::test {
namespace {

// The headers of every request of the client, in order.
NameValueList ClientHeaders(const LocalUpdateServer& server, const LoggedRequest& r)
{
    return {
        {"Host", server.Host()},
        {"Content-Type", "application/x-www-form-urlencoded"},
        {"Accept", "application/json"},
        {"User-Agent", "MyUpdater/1.0"},
        {"Connection", "Keep-Alive"},
        {"Content-Length", std::to_string(r.body.size())},
    };
}

// A rule that sends, after the first answer to the requests of that kind,
// what a server that counts its length wrong could send: here, bytes that
// would pass for the answer to the next request.
std::string ExcessRule(const char* on, bool apart, double delay = 0)
{
    const std::string lure = "HTTP/1.1 200 OK\r\nContent-Length: 7\r\nConnection: keep-alive"
                             "\r\n\r\n<VUZ/>\n";
    return std::string(R"([{"on": ")") + on + R"(", "count": 1, "action": "excess", "apart": )" +
           (apart ? "true" : "false") + R"(, "delay": )" + std::to_string(delay) +
           R"(, "base64": ")" + Base64(lure) + R"("}])";
}

// The WinINet code of the one failure report, or 0.
DWORD FailureCode(const RecordingReport& report)
{
    return report.records.size() == 1 ? report.records[0].internetError : 0;
}

class ConnectionTest : public WebFixture {};

TEST_F(ConnectionTest, ARunsRequestsShareOneKeptConnection)
{
    m_server.Publish("a.dll", "alpha");
    m_server.Publish("b.dll", "bravo");
    std::string out;
    ASSERT_TRUE(m_web.GetVersionXML(out));
    ASSERT_TRUE(m_web.GetXMLFile(L"a.dll", out));
    ASSERT_TRUE(m_web.GetXMLFile(L"b.dll", out));
    ASSERT_TRUE(m_web.GetVersionXML(out));
    EXPECT_TRUE(m_report.records.empty());

    std::vector<LoggedRequest> connects = m_server.Connects();
    ASSERT_EQ(1u, connects.size());
    std::vector<LoggedRequest> requests = m_server.Requests();
    ASSERT_EQ(4u, requests.size());
    for (const LoggedRequest& r : requests) {
        SCOPED_TRACE(r.value);
        EXPECT_EQ(connects[0].connection, r.connection);
        EXPECT_EQ(200, r.status);
        EXPECT_EQ("HTTP/1.0", r.version);
        EXPECT_EQ(ClientHeaders(m_server, r), r.headers);
    }
}

TEST_F(ConnectionTest, ARunsLaterRequestsResumeTheTlsSessionOfItsFirst)
{
    m_server.Publish("a.dll", "alpha");
    std::string out;
    ASSERT_TRUE(m_web.GetVersionXML(out));
    m_server.CloseIdleConnections();
    ASSERT_TRUE(m_web.GetXMLFile(L"a.dll", out));
    m_server.CloseIdleConnections();
    ASSERT_TRUE(m_web.GetVersionXML(out));
    EXPECT_TRUE(m_report.records.empty());

    std::vector<LoggedRequest> requests = m_server.Requests();
    ASSERT_EQ(3u, requests.size());
    EXPECT_FALSE(requests[0].tlsResumed);
    EXPECT_TRUE(requests[1].tlsResumed);
    EXPECT_TRUE(requests[2].tlsResumed);
    // The server closed each kept connection: a new one for each request,
    // with the same bytes as before.
    EXPECT_EQ(3u, m_server.Connects().size());
    for (const LoggedRequest& r : requests) {
        EXPECT_EQ("HTTP/1.0", r.version);
        EXPECT_EQ(6u, r.headers.size());
    }
}

TEST_F(ConnectionTest, AKeptConnectionThatTheServerEndsIsReplacedAndEveryRequestAnsweredOnce)
{
    struct Case {
        const char* name;
        const char* rules;
    };
    // The second request of each case meets the kept connection of the first.
    const Case cases[] = {
        {"closed after the first answer", R"([{"count": 1, "action": "close"}])"},
        {"closed on the second request", R"([{"skip": 1, "count": 1, "action": "hangup"}])"},
        {"reset on the second request",
         R"([{"skip": 1, "count": 1, "action": "hangup", "reset": true}])"},
        {"reset on the third request",
         R"([{"skip": 2, "count": 1, "action": "hangup", "reset": true}])"},
    };
    const char* const names[] = {"a.dll", "b.dll", "c.dll", "d.dll"};
    for (const char* name : names)
        m_server.Publish(name, name);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.SetRules(c.rules);
        m_server.ClearLog();
        m_report.records.clear();
        for (const char* name : names) {
            std::string out;
            EXPECT_TRUE(m_web.GetXMLFile(CString(name), out)) << name;
            EXPECT_NE(std::string::npos, out.find(std::string("<nom>") + name + "</nom>"));
        }
        EXPECT_TRUE(m_report.records.empty());

        std::map<std::string, int> answered;
        for (const LoggedRequest& r : m_server.Requests())
            answered[r.value] += r.status == 200 ? 1 : 0;
        for (const char* name : names)
            EXPECT_EQ(1, answered[name]) << name;
        EXPECT_EQ(2u, m_server.Connects().size());
    }
}

TEST_F(ConnectionTest, AKeptConnectionThatFailsAgainFailsAsANewOneWould)
{
    struct Case {
        const char* name;
        const char* rules;
        DWORD error;
    };
    const Case cases[] = {
        {"hung up", R"([{"on": "name", "action": "hangup"}])",
         ERROR_INTERNET_CONNECTION_ABORTED},
        {"reset", R"([{"on": "name", "action": "hangup", "reset": true}])",
         ERROR_INTERNET_CONNECTION_ABORTED},
    };
    m_server.Publish("a.dll", "alpha");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.SetRules(c.rules);
        std::string out;
        ASSERT_TRUE(m_web.GetVersionXML(out));   // a connection to keep
        m_report.records.clear();
        EXPECT_FALSE(m_web.GetXMLFile(L"a.dll", out));
        const DWORD kept = FailureCode(m_report);

        RecordingReport report;
        CMAJWeb fresh(L"tester", L"secret", L"VELK", &report);
        EXPECT_FALSE(fresh.GetXMLFile(L"a.dll", out));
        EXPECT_EQ(FailureCode(report), kept);
        EXPECT_EQ(c.error, kept);
    }

    // A proxy that has gone away since.
    auto gone = std::make_unique<LocalUpdateServer>();
    ScopedServerEnvironment environment(*gone);
    std::string out;
    ASSERT_TRUE(m_web.GetVersionXML(out));
    gone.reset();
    m_report.records.clear();
    EXPECT_FALSE(m_web.GetVersionXML(out));
    RecordingReport report;
    CMAJWeb fresh(L"tester", L"secret", L"VELK", &report);
    EXPECT_FALSE(fresh.GetVersionXML(out));
    EXPECT_EQ(ERROR_INTERNET_CANNOT_CONNECT, FailureCode(report));
    EXPECT_EQ(FailureCode(report), FailureCode(m_report));
}

TEST_F(ConnectionTest, AnAnswerOnAKeptConnectionIsJudgedAsOnANewOne)
{
    struct Case {
        const char* name;
        const char* action;
        ReportKind kind;
        const wchar_t* data;
        DWORD error;
        double seconds; // at least this long, and less than 1.5 times it
    };
    const Case cases[] = {
        {"a redirect is not followed", R"("action": "redirect", "status": 302)",
         ReportKind::ServerError, L"302", 0, 0},
        {"a silent server times out", R"("action": "stall", "seconds": 15)",
         ReportKind::GeneralError, L"", ERROR_INTERNET_TIMEOUT, 9.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the first request, so that the kept connection stays.
        m_server.SetRules(std::string(R"([{"on": "version", "skip": 1, )") + c.action + "}]");
        m_server.ClearLog();
        m_report.records.clear();
        std::string out;
        ASSERT_TRUE(m_web.GetVersionXML(out));
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(m_web.GetVersionXML(out));
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        ASSERT_EQ(1u, m_report.records.size());
        EXPECT_EQ(c.kind, m_report.records[0].kind);
        EXPECT_EQ(CString(c.data), m_report.records[0].data);
        EXPECT_EQ(c.error, m_report.records[0].internetError);
        EXPECT_GE(seconds, c.seconds);
        if (c.seconds > 0) {
            EXPECT_LT(seconds, c.seconds * 1.5);
        }
        // Asked once, on the kept connection.
        std::vector<LoggedRequest> requests = m_server.Requests();
        ASSERT_EQ(2u, requests.size());
        EXPECT_EQ(requests[0].connection, requests[1].connection);
    }
}

TEST_F(ConnectionTest, BytesBeyondAnAnswersLengthNeverBecomeTheNextAnswer)
{
    struct Case {
        const char* name;
        const char* on;
        bool apart;
    };
    const Case cases[] = {
        {"after a list, in the same write", "version", false},
        {"after a list, in a write of their own", "version", true},
        {"after a file's body, in the same write", "md5", false},
    };
    m_server.Publish("a.dll", "alpha");
    std::string list;
    ASSERT_TRUE(m_web.GetVersionXML(list));
    std::string entry;
    ASSERT_TRUE(m_web.GetXMLFile(L"a.dll", entry));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.SetRules(ExcessRule(c.on, c.apart));
        m_server.ClearLog();
        m_report.records.clear();
        std::string out;
        if (std::string(c.on) == "version") {
            EXPECT_TRUE(m_web.GetVersionXML(out));
            EXPECT_EQ(list, out);
        } else {
            std::int64_t received = 0;
            EXPECT_TRUE(m_web.PostRequest(kLoginForm + "&fichier=" + Ascii(ComputeMD5Hex("alpha")),
                                          out, &received, 1));
        }
        // Bytes in a write of their own come while the connection waits.
        if (c.apart)
            std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        // The next request gets its own answer.
        EXPECT_TRUE(m_web.GetXMLFile(L"a.dll", out));
        EXPECT_EQ(entry, out);
        EXPECT_TRUE(m_report.records.empty());
        EXPECT_EQ(2u, m_server.Requests().size());
    }
}

TEST_F(ConnectionTest, EachRequestGoesThroughTheProxyAndTrustOfItsMoment)
{
    LocalUpdateServer other;
    const auto throughOther = [&](std::string& out) {
        ScopedServerEnvironment environment(other);
        return m_web.GetVersionXML(out);
    };
    const auto waitForStrayBytes = [] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    };

    // Bytes beyond the first answer come to its connection a while later.
    m_server.SetRules(ExcessRule("version", true, 0.5));
    std::string list;
    ASSERT_TRUE(m_web.GetVersionXML(list));
    // Another proxy: the kept connection does not fit. A connection is made
    // to it, and only that one is kept.
    std::string out;
    ASSERT_TRUE(throughOther(out));
    EXPECT_EQ(list, out);
    waitForStrayBytes();
    ASSERT_TRUE(m_web.GetVersionXML(out));
    EXPECT_EQ(list, out);
    EXPECT_EQ(1u, other.Requests().size());
    EXPECT_EQ(2u, m_server.Requests().size());

    // The first proxy, but a CA that did not sign the server: no connection
    // made under the other CA serves, and the one kept is still watched.
    other.SetRules(ExcessRule("version", true, 0.5));
    ASSERT_TRUE(throughOther(out));
    {
        const std::string ca = other.CaPath().string();
        ScopedEnv trust({{"CURL_CA_BUNDLE", ca.c_str()}, {"SSL_CERT_FILE", ca.c_str()}});
        m_report.records.clear();
        EXPECT_FALSE(m_web.GetVersionXML(out));
        EXPECT_EQ(ERROR_INTERNET_INVALID_CA, FailureCode(m_report));
    }
    EXPECT_EQ(2u, m_server.Requests().size());
    waitForStrayBytes();
    m_report.records.clear();
    ASSERT_TRUE(throughOther(out));
    EXPECT_EQ(list, out);
    ASSERT_TRUE(m_web.GetVersionXML(out));
    EXPECT_EQ(list, out);
    EXPECT_TRUE(m_report.records.empty());
    EXPECT_EQ(3u, other.Requests().size());
    EXPECT_EQ(3u, m_server.Requests().size());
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

TEST_F(ConnectionTest, AnOverlongHeadIsAnInvalidServerAnswer)
{
    struct Case {
        const char* name;
        int lines;
        std::size_t length; // of each header's value
        DWORD error;        // 0: the answer is read
    };
    const Case cases[] = {
        {"a long line", 1, 90 * 1024, 0},
        {"a line over 100 KB", 1, 150 * 1024, ERROR_HTTP_INVALID_SERVER_RESPONSE},
        {"a line of 1 MB", 1, 1024 * 1024, ERROR_HTTP_INVALID_SERVER_RESPONSE},
        {"long lines, 180 KB in all", 2, 90 * 1024, 0},
        {"long lines over 300 KB in all", 4, 90 * 1024, ERROR_HTTP_INVALID_SERVER_RESPONSE},
        {"long lines, 240 KB in all", 3, 80 * 1024, ERROR_HTTP_INVALID_SERVER_RESPONSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string raw = "HTTP/1.1 200 OK\r\n";
        for (int i = 0; i < c.lines; ++i)
            raw += "X-Long-" + std::to_string(i) + ": " + std::string(c.length, 'x') + "\r\n";
        raw += "Content-Length: 6\r\n\r\n<VUZ/>";
        m_server.SetRules(R"([{"action": "raw", "base64": ")" + Base64(raw) + R"("}])");
        m_report.records.clear();
        std::string out;
        EXPECT_EQ(c.error == 0, m_web.GetVersionXML(out));
        if (c.error == 0) {
            EXPECT_EQ("<VUZ/>", out);
            EXPECT_TRUE(m_report.records.empty());
            continue;
        }
        ASSERT_EQ(1u, m_report.records.size());
        const ReceivedRecord& r = m_report.records[0];
        EXPECT_EQ(ReportKind::GeneralError, r.kind);
        EXPECT_EQ(c.error, r.internetError);
        wchar_t text[1024] = {};
        FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       c.error, 0, text, 1024, nullptr);
        EXPECT_EQ(CString(text), r.message);
    }
}

TEST_F(ConnectionTest, AnAnswerThatEndsOtherwiseThanItsHeadSaysNeverBecomesTheNextAnswer)
{
    // Each answer is sent whole and its tunnel kept open; after the end its
    // head gives come the bytes of a further answer, which the next request
    // must not take for its own.
    const std::string lure = "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\n<VUZ/>\n";
    const std::string list = "<VUZ><fichiers/></VUZ>"; // 0x16 bytes
    const std::string listHead =
        "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(list.size()) + "\r\n\r\n";
    struct Case {
        const char* name;
        std::string raw;
        bool read; // the first request reads `list`, else a server error
    };
    const Case cases[] = {
        {"a 204 with a body", "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\nhello", false},
        {"a 204, then an answer", "HTTP/1.1 204 No Content\r\n\r\n" + lure, false},
        {"a 304 with a body", "HTTP/1.1 304 Not Modified\r\nContent-Length: 7\r\n\r\n" + lure,
         false},
        {"a 100, the answer, then another", "HTTP/1.1 100 Continue\r\n\r\n" + listHead + list + lure,
         true},
        {"a chunked answer, then another",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n16\r\n" + list + "\r\n0\r\n\r\n" + lure,
         true},
    };
    m_server.Publish("a.dll", "alpha");
    std::string entry;
    ASSERT_TRUE(m_web.GetXMLFile(L"a.dll", entry));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.SetRules(R"([{"on": "version", "count": 1, "action": "raw", "keep": true, )"
                          R"("base64": ")" +
                          Base64(c.raw) + R"("}])");
        m_report.records.clear();
        std::string out;
        EXPECT_EQ(c.read, m_web.GetVersionXML(out));
        EXPECT_EQ(c.read ? list : "", out);
        EXPECT_EQ(c.read ? 0u : 1u, m_report.records.size());
        m_report.records.clear();
        EXPECT_TRUE(m_web.GetXMLFile(L"a.dll", out));
        EXPECT_EQ(entry, out);
        EXPECT_TRUE(m_report.records.empty());
    }
}

TEST_F(ConnectionTest, ALengthBeyondWhatALengthCanBeIsAnInvalidAnswer)
{
    // 10^23 bytes announced, 7 sent: not an answer that ends when the server
    // closes. Below the limit, a length that is not reached is a broken
    // connection; an answer without a length ends at the close.
    struct Case {
        const char* name;
        std::string length; // "" for none
        bool keep;          // the tunnel stays open after the bytes
        DWORD error;        // 0: the answer is read
    };
    const Case cases[] = {
        {"beyond 63 bits, closed", "99999999999999999999999", false,
         ERROR_HTTP_INVALID_SERVER_RESPONSE},
        {"beyond 63 bits, kept open", "99999999999999999999999", true,
         ERROR_HTTP_INVALID_SERVER_RESPONSE},
        {"2^64", "18446744073709551616", false, ERROR_HTTP_INVALID_SERVER_RESPONSE},
        {"2^63 - 1, closed", "9223372036854775807", false, ERROR_INTERNET_CONNECTION_ABORTED},
        {"none, closed", "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string raw = "HTTP/1.1 200 OK\r\n" +
                                (c.length.empty() ? "" : "Content-Length: " + c.length + "\r\n") +
                                "\r\n<VUZ/>\n";
        m_server.SetRules(R"([{"on": "version", "count": 1, "action": "raw", "keep": )" +
                          std::string(c.keep ? "true" : "false") + R"(, "base64": ")" + Base64(raw) +
                          R"("}])");
        m_report.records.clear();
        std::string out = "poison";
        auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(c.error == 0, m_web.GetVersionXML(out));
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (c.error == 0) {
            EXPECT_EQ("<VUZ/>\n", out);
            EXPECT_TRUE(m_report.records.empty());
            continue;
        }
        EXPECT_EQ("", out);
        EXPECT_EQ(c.error, FailureCode(m_report));
        // At once, not at the receive time-out.
        EXPECT_LT(seconds, 5.0);
    }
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
