// The update server client's requests, against the local update server
// through its proxy.
#include "client/CMAJWeb.h"

#include "tests/client/WebFixture.h"
#include "tests/common/CStringPrinter.h"
#include "tests/common/ScopedEnv.h"

#include <gtest/gtest.h>

#include <string>

namespace velk::test {
namespace {

// The system's text of a WinINet code.
CString SystemText(DWORD code)
{
    wchar_t text[1024] = {};
    // The buffer starts zeroed, so if the system has no text for the code, the result is empty;
    // ExpectGeneralError then fails on its non-empty check.
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                   text, 1024, nullptr);
    return text;
}

// Checks the one report that a failed request made.
void ExpectGeneralError(const RecordingReport& report, const wchar_t* tag, const CString& data,
                        DWORD internetError)
{
    // Exactly one record: a GeneralError from a CInternetException with lastError 0, whose message
    // is the system text of the WinINet code.
    ASSERT_EQ(1u, report.records.size());
    const ReceivedRecord& r = report.records[0];
    EXPECT_EQ(ReportKind::GeneralError, r.kind);
    EXPECT_EQ(std::wstring(tag), r.tag);
    EXPECT_EQ(data, r.data);
    EXPECT_EQ(0u, r.lastError);
    EXPECT_EQ("CInternetException", r.exceptionClass);
    EXPECT_EQ(internetError, r.internetError);
    EXPECT_FALSE(r.message.IsEmpty());
    EXPECT_EQ(SystemText(internetError), r.message);
}

class CMAJWebRequestTest : public WebFixture {};

// ---------------------------------------------------------------------------
// The request on the wire
// ---------------------------------------------------------------------------

TEST_F(CMAJWebRequestTest, VersionListIsOnePostOfTheLoginFormWithTheGivenHeadersOnly)
{
    m_server.Publish("a.txt", "alpha");
    // The "poison" value shows that out is replaced, not appended to.
    std::string out = "poison";
    ASSERT_TRUE(m_web.GetVersionXML(out));
    EXPECT_TRUE(m_report.records.empty());
    EXPECT_TRUE(m_report.progress.empty());   // total 1: nothing is posted

    std::vector<LoggedRequest> requests = m_server.Requests();
    ASSERT_EQ(1u, requests.size());
    const LoggedRequest& r = requests[0];
    ASSERT_TRUE(r.answer);
    // The answer the server logged and the client's result must match byte for byte.
    EXPECT_EQ(*r.answer, out);
    EXPECT_NE(std::string::npos, out.find("<nom>a.txt</nom>"));
    EXPECT_EQ(kLoginForm + "&fichier=version.xml", r.body);
    EXPECT_EQ("POST", r.method);
    EXPECT_EQ("/", r.path);
    EXPECT_EQ("HTTP/1.0", r.version);

    // The whole list is compared in order, so any extra, missing or reordered header fails the
    // test.
    NameValueList expected = {
        {"Host", m_server.Host()},
        {"Content-Type", "application/x-www-form-urlencoded"},
        {"Accept", "application/json"},
        {"User-Agent", "MyUpdater/1.0"},
        {"Connection", "Keep-Alive"},   // for the requests that follow
        {"Content-Length", std::to_string(r.body.size())},
    };
    EXPECT_EQ(expected, r.headers);
    // Its own connection, through the proxy
    EXPECT_EQ(1u, m_server.Connects().size());
}

TEST_F(CMAJWebRequestTest, ListEntryRequestsCarryTheQuestionMarkAndTheFolderAsWritten)
{
    struct Case {
        const wchar_t* path;
        const char* selector;
    };
    // The path is split at its last "/" or "\". The name gets "?" (%3F), and the folder is
    // percent-encoded as written. For example, "sub/dir\x.dll" splits at "\" into "x.dll" and
    // "sub/dir", which gives "sub%2Fdir".
    const Case cases[] = {
        {L"SolmereVUZ.exe", "&fichier=%3FSolmereVUZ.exe&dossier="},
        // Split at the last separator of either kind
        {L"sub/dir\\x.dll", "&fichier=%3Fx.dll&dossier=sub%2Fdir"},
        {L"Sub\\b c.dll", "&fichier=%3Fb%20c.dll&dossier=Sub"},
    };
    // Only one entry is published, yet all three cases expect success: GetXMLFile succeeds when
    // the server answers, whether or not it found the entry.
    m_server.Publish("Sub/b c.dll", "bravo");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(CString(c.path)));
        // The log is cleared for each case, so Requests holds only this case's request.
        m_server.ClearLog();
        std::string out;
        EXPECT_TRUE(m_web.GetXMLFile(c.path, out));
        std::vector<LoggedRequest> requests = m_server.Requests();
        ASSERT_EQ(1u, requests.size());
        EXPECT_EQ(kLoginForm + c.selector, requests[0].body);
        EXPECT_EQ(*requests[0].answer, out);
    }
    // The server found the published entry by name and folder
    std::string out;
    ASSERT_TRUE(m_web.GetXMLFile(L"Sub\\b c.dll", out));
    EXPECT_NE(std::string::npos, out.find("<nom>b c.dll</nom><dossier>Sub</dossier>"));
    EXPECT_TRUE(m_report.records.empty());
}

TEST(CMAJWebLoginFormTest, ValuesAreSentUtf8AndPercentEncoded)
{
    LocalUpdateServer::Options options;
    // The server is set up with the same non-ASCII login and empty password, so it accepts the
    // login and answers.
    options.login = "René X";
    options.password = "";
    LocalUpdateServer server(options);
    ScopedServerEnvironment environment(server);
    RecordingReport report;
    CMAJWeb web(L"René X", L"", L"VELK", &report);

    std::string out;
    EXPECT_TRUE(web.GetVersionXML(out));   // the server decoded the same login
    std::vector<LoggedRequest> requests = server.Requests();
    ASSERT_EQ(1u, requests.size());
    // "é" goes out as its two UTF-8 bytes, C3 A9, and the space as %20; an empty password leaves
    // "motdepasse=" with nothing after it.
    EXPECT_EQ("login=Ren%C3%A9%20X&motdepasse=&logiciel=VELK&fichier=version.xml",
              requests[0].body);

    std::string body;
    // Called on a temporary object, with no request, to check how a password with a space is
    // encoded.
    CMAJWeb(L"", L"p w", L"VELK", &report).BuildLoginForm(body);
    EXPECT_EQ("login=&motdepasse=p%20w&logiciel=VELK", body);
}

// ---------------------------------------------------------------------------
// Progress
// ---------------------------------------------------------------------------

TEST_F(CMAJWebRequestTest, ProgressIsPostedPerBlockBelowTheTotal)
{
    // 2500 bytes read in 1024-byte blocks give running counts of 1024, 2048 and 2500. Only counts
    // below the total are posted: with start 1000 that is 2024 only, and with total 100000 all
    // three.
    const std::string answer(2500, 'x');
    m_server.SetRules(R"([{"action": "body", "text": ")" + answer + R"("}])");
    struct Case {
        int start;
        int total;
        std::vector<RecordingReport::Count> posts;
    };
    const Case cases[] = {
        {0, 2500, {{1024, 2500}, {2048, 2500}}},   // 1024, 1024, 452: the last is not posted
        {1000, 2500, {{2024, 2500}}},
        {0, 1, {}},
        {0, 100000, {{1024, 100000}, {2048, 100000}, {2500, 100000}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        SCOPED_TRACE(c.total);
        m_report.progress.clear();
        std::int64_t received = c.start;
        std::string out;
        ASSERT_TRUE(
            m_web.PostRequest(kLoginForm + "&fichier=version.xml", out, &received, c.total));
        EXPECT_EQ(answer, out);
        EXPECT_EQ(c.start + 2500, received);
        EXPECT_EQ(c.posts, m_report.progress);
    }
}

// A whole answer (a list) may take up to 32 MB: a real list of 5,000 files
// (about 1 MB) and one of exactly 32 MB come whole, one byte more fails like
// a broken answer; the same for a list entry.
TEST_F(CMAJWebRequestTest, AWholeAnswerTakesUpToThirtyTwoMegabytesAndNotOneByteMore)
{
    const std::string entry =
        "<fichier><nom>Library0001.dll</nom><dossier>Program/Modules</dossier>"
        "<md5>0123456789abcdef0123456789abcdef</md5><md5gz>fedcba9876543210fedcba9876543210"
        "</md5gz><taille>1048576</taille><taillegz>345678</taillegz></fichier>";
    // 32 << 20 is 33554432 bytes.
    const std::size_t kCap = 32u << 20;
    struct Case {
        std::size_t size;
        bool whole;
    };
    // Sizes are about 5000 real entries (whole), exactly the cap (whole), and one byte over the
    // cap (fails).
    const Case cases[] = {{entry.size() * 5000 + 24, true}, {kCap, true}, {kCap + 1, false}};
    // The list entry request and the version list request must keep the same cap.
    for (bool listEntry : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << (listEntry ? "list entry of " : "version list of ")
                                            << c.size << " bytes");
            // The answer opens with the list's opening text and repeats the entry up to c.size
            // bytes; the checks below expect exactly that size and that start.
            m_server.SetRules(R"([{"action": "endless", "text": "<VUZ><fichiers>", "fill": ")" +
                              entry + R"(", "bytes": )" + std::to_string(c.size) + "}]");
            m_report.records.clear();
            std::string out = "poison";
            const bool got = listEntry ? m_web.GetXMLFile(L"Modules\\a.dll", out)
                                       : m_web.GetVersionXML(out);
            EXPECT_EQ(c.whole, got);
            if (c.whole) {
                EXPECT_EQ(c.size, out.size());
                EXPECT_EQ(0u, out.rfind("<VUZ><fichiers>" + entry, 0));
                EXPECT_TRUE(m_report.records.empty());
            } else {
                // On overflow, out is emptied rather than left as "poison" or a partial answer,
                // and one invalid-response error is reported.
                EXPECT_EQ("", out);
                ASSERT_EQ(1u, m_report.records.size());
                EXPECT_EQ(ReportKind::GeneralError, m_report.records[0].kind);
                EXPECT_EQ(ERROR_HTTP_INVALID_SERVER_RESPONSE, m_report.records[0].internetError);
            }
        }
    }
}

TEST_F(CMAJWebRequestTest, AnEmptyAnswerIsAnEmptyResult)
{
    // An empty body with a good status is a success with an empty result, not a failure.
    m_server.SetRules(R"([{"action": "empty"}])");
    std::string out = "poison";
    EXPECT_TRUE(m_web.GetVersionXML(out));
    EXPECT_EQ("", out);
    EXPECT_TRUE(m_report.records.empty());
}

// ---------------------------------------------------------------------------
// Failures
// ---------------------------------------------------------------------------

TEST_F(CMAJWebRequestTest, AStatusOtherThan200IsAServerErrorWhateverItsBody)
{
    struct Case {
        const char* rule;
        const wchar_t* data;
    };
    // Any status other than 200 is a ServerError whose data is the status digits, even a 2xx like
    // 201 or a 302 redirect.
    const Case cases[] = {
        {R"([{"action": "status", "status": 404, "text": "<VUZ/>"}])", L"404"},
        {R"([{"action": "status", "status": 500}])", L"500"},
        {R"([{"action": "redirect", "status": 302, "location": "https://update.velk-solmere.com/"}])",
         L"302"},
        {R"([{"action": "body", "status": 201, "text": "<VUZ/>"}])", L"201"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        m_server.SetRules(c.rule);
        // The log is cleared so that the single request counted below shows the 302 was neither
        // followed nor retried.
        m_server.ClearLog();
        m_report.records.clear();
        std::string out = "poison";
        EXPECT_FALSE(m_web.GetXMLFile(L"a.dll", out));
        EXPECT_EQ("", out);
        ASSERT_EQ(1u, m_report.records.size());
        const ReceivedRecord& r = m_report.records[0];
        EXPECT_EQ(ReportKind::ServerError, r.kind);
        EXPECT_EQ(CString(c.data), r.data);
        EXPECT_FALSE(r.hasTag);
        EXPECT_EQ(0u, r.lastError);
        EXPECT_EQ("", r.exceptionClass);
        // Never followed, never retried
        EXPECT_EQ(1u, m_server.Requests().size());
    }
}

TEST_F(CMAJWebRequestTest, AFailedExchangeIsOneGeneralErrorWithTheInternetCode)
{
    m_server.Publish("a.txt", "alpha");
    struct Case {
        const char* rule;
        DWORD code;
    };
    // Each transport or TLS failure must surface as its own WinINet code, tagged "Get version XML"
    // and with empty data.
    const Case cases[] = {
        {R"([{"action": "truncate"}])", ERROR_INTERNET_CONNECTION_ABORTED},
        {R"([{"on": "connect", "action": "cert", "cert": "wrong_host"}])",
         ERROR_INTERNET_SEC_CERT_CN_INVALID},
        {R"([{"on": "connect", "action": "cert", "cert": "untrusted"}])", ERROR_INTERNET_INVALID_CA},
        {R"([{"on": "connect", "action": "cert", "cert": "expired"}])",
         ERROR_INTERNET_SEC_CERT_DATE_INVALID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        m_server.SetRules(c.rule);
        m_report.records.clear();
        std::string out = "poison";
        EXPECT_FALSE(m_web.GetVersionXML(out));
        EXPECT_EQ("", out);
        ExpectGeneralError(m_report, L"Get version XML", CString(), c.code);
    }
}

TEST_F(CMAJWebRequestTest, AConnectionResetInTheBodyAbortsTheDownload)
{
    m_server.Publish("big.bin", std::string(4 << 20, 'b'));
    std::string list;
    ASSERT_TRUE(m_web.GetXMLFile(L"big.bin", list));
    // Reads the md5 and md5gz values from the list entry, so that GetFile asks for the file just
    // published.
    auto Field = [&](const std::string& name) {
        size_t start = list.find("<" + name + ">") + name.size() + 2;
        return list.substr(start, list.find("</" + name + ">") - start);
    };
    // The md5 request is reset 2000 bytes into its answer. The target folder does not exist, yet
    // the one report is the aborted connection, so no file error follows.
    m_server.SetRules(R"([{"on": "md5", "action": "reset", "after": 2000}])");
    std::int64_t received = 0;
    EXPECT_FALSE(m_web.GetFile(L"big.bin", L"C:\\no\\such\\folder", CString(Field("md5").c_str()),
                             CString(Field("md5gz").c_str()), &received, 1000000));
    ExpectGeneralError(m_report, L"Get file", L"big.bin", ERROR_INTERNET_CONNECTION_ABORTED);
}

TEST_F(CMAJWebRequestTest, AnUnreachableServerIsOneGeneralErrorWithTheTag)
{
    struct Case {
        const char* proxy;
        DWORD code;
    };
    // Loopback port 1 refuses the connection; the reserved ".invalid" domain never resolves.
    const Case cases[] = {
        {"http://127.0.0.1:1", ERROR_INTERNET_CANNOT_CONNECT},
        {"http://no-such-proxy.invalid:3128", ERROR_INTERNET_NAME_NOT_RESOLVED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proxy);
        // Sets both the lower-case and the upper-case spelling of the proxy variable.
        ScopedEnv proxy({{"https_proxy", c.proxy}, {"HTTPS_PROXY", c.proxy}});
        m_report.records.clear();
        std::string out = "poison";
        EXPECT_FALSE(m_web.GetXMLFile(L"Sub\\a.dll", out));
        EXPECT_EQ("", out);
        ExpectGeneralError(m_report, L"Get XML file", L"Sub\\a.dll", c.code);
    }
}

TEST_F(CMAJWebRequestTest, AServerThatStaysSilentTimesOutAfterTenSeconds)
{
    // The 20-second stall is longer than the client's limit, and the bounds expect the time-out
    // near 10 seconds, with some margin.
    m_server.SetRules(R"([{"action": "stall", "seconds": 20}])");
    auto start = std::chrono::steady_clock::now();
    std::string out;
    EXPECT_FALSE(m_web.GetVersionXML(out));
    auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ExpectGeneralError(m_report, L"Get version XML", CString(), ERROR_INTERNET_TIMEOUT);
    EXPECT_GE(seconds, 9.5);
    EXPECT_LT(seconds, 15.0);
}

} // namespace
} // namespace velk::test
