// The local update server as a client sees it: its list and entries, its log
// of requests and connections, its rules, its hosts and its environment.
#include "tests/common/LocalUpdateServer.h"

#include "tests/common/ScopedEnv.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace velk::test {
namespace {

// Holds the transport result of one request, the HTTP status (0 when no response was read) and the
// body as received.
struct Reply {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
};

// libcurl's write callback appends each chunk to the std::string at out; returning anything other
// than size * count would make libcurl abort the transfer.
std::size_t Append(char* data, std::size_t size, std::size_t count, void* out)
{
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// One POST to https://host/, with the proxy taken from the environment as
// libcurl does and the CA bundle named by CURL_CA_BUNDLE.
Reply Post(const std::string& host, const std::string& form)
{
    // curl_easy_cleanup frees the handle on every return path.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    Reply reply;
    const std::string url = "https://" + host + "/";
    const char* bundle = std::getenv("CURL_CA_BUNDLE");
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    // libcurl does not copy POSTFIELDS, so form must live until curl_easy_perform returns, which
    // it does as a parameter.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, form.data());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(form.size()));
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, &Append);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 30L);
    // Without CURL_CA_BUNDLE, libcurl keeps its default CA store.
    if (bundle)
        curl_easy_setopt(curl.get(), CURLOPT_CAINFO, bundle);
    reply.code = curl_easy_perform(curl.get());
    // This is read even after a failed transfer, and the status then stays 0 if no response
    // arrived.
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.status);
    return reply;
}

TEST(LocalUpdateServerTest, ServesPublishedFilesAndLogsTheExchange)
{
    LocalUpdateServer server;
    // For a backslash path, the list reports the last part as nom and the rest as dossier.
    server.Publish("Sub\\Deeper\\b.dll", "bravo");
    // An extra file is left out of the list but can still be asked for by name.
    server.PublishExtra("VelkUpdate.exe", "x");
    // Points the proxy and CA variables at this server until env is destroyed.
    ScopedServerEnvironment env(server);

    Reply list = Post(server.Host(), kLoginForm + "&fichier=version.xml");
    ASSERT_EQ(list.code, CURLE_OK) << curl_easy_strerror(list.code);
    EXPECT_EQ(list.status, 200);
    EXPECT_NE(list.body.find("<fichier><nom>b.dll</nom><dossier>Sub\\Deeper</dossier>"
                             "<md5>fd9ab41e47a9ef4f6477a8a000bf404f</md5>"),
              std::string::npos);
    EXPECT_EQ(list.body.find("VelkUpdate.exe"), std::string::npos);

    // "%3F" decodes to "?", so the logged field keeps the "?" while the request is logged as kind
    // "name" with the value after it.
    const std::string form = kLoginForm + "&fichier=%3FVelkUpdate.exe&dossier=";
    Reply entry = Post(server.Host(), form);
    EXPECT_NE(entry.body.find("<md5>9dd4e461268c8034f5c8564e155c67a6</md5>"), std::string::npos);

    std::vector<LoggedRequest> requests = server.Requests();
    // The log holds one entry per POST: the list request and then the entry request.
    ASSERT_EQ(requests.size(), 2u);
    const LoggedRequest& logged = requests[1];
    EXPECT_EQ(logged.method, "POST");
    EXPECT_EQ(logged.path, "/");
    EXPECT_EQ(logged.body, form);
    EXPECT_EQ(logged.kind, "name");
    EXPECT_EQ(logged.value, "VelkUpdate.exe");
    // An empty dossier field is logged as an empty string, not as an absent one.
    EXPECT_EQ(logged.dossier, std::optional<std::string>(""));
    EXPECT_EQ(logged.status, 200);
    EXPECT_EQ(logged.answer, entry.body);
    EXPECT_EQ(logged.Header("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(logged.HeaderCount("host"), 1u);
    // With fichier at index 3, kLoginForm contributes the three fields before it and dossier
    // follows as the fifth.
    ASSERT_EQ(logged.fields.size(), 5u);
    EXPECT_EQ(logged.fields[3],
              std::make_pair(std::string("fichier"), std::string("?VelkUpdate.exe")));

    std::vector<LoggedRequest> connects = server.Connects();
    // Two Posts give two CONNECTs through the proxy, and the first one names the host at port 443.
    ASSERT_EQ(connects.size(), 2u);
    EXPECT_EQ(connects[0].path, server.Host() + ":443");

    server.ClearLog();
    EXPECT_TRUE(server.Requests().empty());
}

TEST(LocalUpdateServerTest, RulesAndRemovalsApplyToTheNextRequest)
{
    LocalUpdateServer server;
    server.Publish("a.dll", "alpha");
    ScopedServerEnvironment env(server);
    const std::string form = kLoginForm + "&fichier=version.xml";

    // count 1 limits the rule to one matching request, so the next list gets 200 again.
    server.SetRules(R"([{"on": "version", "count": 1, "action": "status", "status": 503}])");
    EXPECT_EQ(Post(server.Host(), form).status, 503);
    EXPECT_EQ(Post(server.Host(), form).status, 200);
    // The server presents an expired certificate when the tunnel opens, so verification fails
    // before any request is sent.
    server.SetRules(R"([{"on": "connect", "action": "cert", "cert": "expired"}])");
    EXPECT_EQ(Post(server.Host(), form).code, CURLE_PEER_FAILED_VERIFICATION);
    server.ClearRules();

    // The removal takes effect for the next list.
    server.Remove("a.dll");
    Reply list = Post(server.Host(), form);
    EXPECT_EQ(list.status, 200);
    EXPECT_EQ(list.body.find("a.dll"), std::string::npos);
    // The log was never cleared, so its first entry is the 503 request; connection index 2 is the
    // third Post, the one that met the certificate rule.
    EXPECT_EQ(server.Requests().front().rule, "status");
    EXPECT_EQ(server.Connects()[2].rule, "cert:expired");
}

TEST(LocalUpdateServerTest, ServesOnlyItsHostAndStopsWithItsObject)
{
    // These are kept outside the scope so they can be checked after the server is destroyed.
    std::string proxy;
    std::filesystem::path state;
    {
        LocalUpdateServer::Options options;
        options.hosts = {"a.test.invalid", "b.test.invalid"};
        LocalUpdateServer server(options);
        ScopedServerEnvironment env(server);
        proxy = server.ProxyUrl();
        state = server.StateDir();
        EXPECT_EQ(Post("b.test.invalid", kLoginForm + "&fichier=version.xml").status, 200);
        // A form without the expected login is refused with 403.
        EXPECT_EQ(Post("b.test.invalid", "login=x&fichier=version.xml").status, 403);
        // A host missing from options.hosts gets no successful answer.
        EXPECT_NE(Post("update.velk-solmere.com", kLoginForm + "&fichier=version.xml").code, CURLE_OK);
    }
    // Destroying the server removes its state folder.
    EXPECT_FALSE(std::filesystem::exists(state));
    ScopedEnv stoppedProxy("https_proxy", proxy.c_str());
    // Nothing listens at the stopped server's proxy URL any longer.
    EXPECT_EQ(Post("a.test.invalid", kLoginForm).code, CURLE_COULDNT_CONNECT);
}

TEST(LocalUpdateServerTest, EnvironmentGuardRestoresTheVariables)
{
    LocalUpdateServer server;
    // A null value means the variable is unset while before lives.
    ScopedEnv before(
        {{"https_proxy", "http://before:1"}, {"no_proxy", "*"}, {"SSL_CERT_FILE", nullptr}});
    {
        ScopedServerEnvironment env(server);
        EXPECT_STREQ(std::getenv("https_proxy"), server.ProxyUrl().c_str());
        EXPECT_STREQ(std::getenv("HTTPS_PROXY"), server.ProxyUrl().c_str());
        // no_proxy is cleared so that "*" cannot send requests around the proxy.
        EXPECT_EQ(std::getenv("no_proxy"), nullptr);
        EXPECT_STREQ(std::getenv("SSL_CERT_FILE"), server.CaPath().string().c_str());
        EXPECT_STREQ(std::getenv("CURL_CA_BUNDLE"), server.CaPath().string().c_str());
    }
    // Leaving the guard's scope restores each value, including the unset one.
    EXPECT_STREQ(std::getenv("https_proxy"), "http://before:1");
    EXPECT_STREQ(std::getenv("no_proxy"), "*");
    EXPECT_EQ(std::getenv("SSL_CERT_FILE"), nullptr);
}

TEST(LocalUpdateServerTest, RejectsPathsOutsideItsFolders)
{
    LocalUpdateServer server;
    // Empty, absolute and climbing paths are all refused with std::invalid_argument.
    for (const char* path : {"", "/etc/x", "..\\x", "a/../../x"}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(server.Publish(path, "x"), std::invalid_argument);
    }
}

} // namespace
} // namespace velk::test
