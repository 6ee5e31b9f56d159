// The local update server (tests/server/update_server.py) run as a child
// process for one test, on a fresh state folder under the temporary folder.
//
//   LocalUpdateServer server;                  // started and ready
//   server.Publish("Sub\\b.dll", "content");   // listed in version.xml
//   server.PublishExtra("VelkUpdate.exe", exe);  // only by "?name" and MD5
//   server.SetRules(R"([{"on": "md5", "count": 1, "action": "truncate"}])");
//   ScopedServerEnvironment env(server);       // https_proxy, CA bundle
//   ... run the client ...
//   for (const LoggedRequest& r : server.Requests()) ...
//
// The server is an HTTPS proxy on a loopback port that answers CONNECT for
// its host names and serves them itself, with a certificate from a CA made
// for the run (CaPath()). A tunnel serves further requests while the client
// asks to keep it; each CONNECT and request names its tunnel (`connection`).
// Rules: see tests/server/server_rules.py.
// Destruction stops the child (SIGTERM, then SIGKILL) and removes the folder.
#pragma once

#include "tests/common/RequestLog.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velk::test {

// The login fields of a request by the user the server accepts by default
// (Options' login, password and software).
inline const std::string kLoginForm = "login=tester&motdepasse=secret&logiciel=VELK";

class LocalUpdateServer {
public:
    struct Options {
        std::string login = "tester";
        std::string password = "secret";
        std::string software = "VELK";
        // Served host names; empty: the build's default update server host.
        std::vector<std::string> hosts;
        // Folder of cached gzip bodies, kept between runs when given (for big
        // files); empty: a folder inside the state folder.
        std::filesystem::path gzipCache;
        std::chrono::seconds startTimeout{60};
    };

    LocalUpdateServer();
    explicit LocalUpdateServer(Options options);
    ~LocalUpdateServer();
    LocalUpdateServer(const LocalUpdateServer&) = delete;
    LocalUpdateServer& operator=(const LocalUpdateServer&) = delete;

    int Port() const { return m_port; }
    std::string ProxyUrl() const; // "http://127.0.0.1:PORT"
    const std::string& Host() const { return m_hosts.front(); }
    const Options& GetOptions() const { return m_options; }

    const std::filesystem::path& StateDir() const { return m_state; }
    std::filesystem::path CaPath() const { return m_state / "ca.pem"; }
    std::filesystem::path ProductDir() const { return m_root / "product"; }
    std::filesystem::path ExtrasDir() const { return m_root / "extras"; }

    // Writes a file below the product (or extras) folder, atomically, making
    // its folders; relPath uses "/" or "\" and stays inside the folder. Then
    // the server re-reads its folders, so the file is digested and compressed
    // before a client asks.
    void Publish(std::string_view relPath, std::string_view bytes);
    void PublishExtra(std::string_view relPath, std::string_view bytes);
    // Removes a file or folder below the product (or extras) folder.
    void Remove(std::string_view relPath);
    void RemoveExtra(std::string_view relPath);
    // Makes the server re-read its folders now (after writing into
    // ProductDir() or ExtrasDir() directly). Every request also re-reads them.
    void Rescan();

    // Replaces the rules (a JSON list of rules), atomically; counts start
    // afresh. Both end the kept tunnels (CloseIdleConnections), so that the
    // next request meets the new rules on a new connection ("connect" rules
    // included).
    void SetRules(std::string_view json);
    void ClearRules();
    // Ends the kept tunnels that wait for a next request, and the others once
    // their answer is sent (the client finds its kept connection closed by
    // the server).
    void CloseIdleConnections();

    // The requests made inside tunnels, in order (CONNECTs left out).
    std::vector<LoggedRequest> Requests() const;
    // The values of the requests of one kind ("md5": the contents fetched,
    // "name": the single-file lists asked for), in order.
    std::vector<std::string> RequestValues(std::string_view kind) const;
    // The CONNECT requests, in order.
    std::vector<LoggedRequest> Connects() const;
    // Forgets the requests logged so far.
    void ClearLog();

private:
    void Start();
    void Stop();
    void WriteAtomically(const std::filesystem::path& path, std::string_view bytes);
    std::filesystem::path Below(const std::filesystem::path& folder,
                                std::string_view relPath) const;
    std::vector<LoggedRequest> ReadLog(bool connects) const;

    Options m_options;
    std::vector<std::string> m_hosts;
    std::filesystem::path m_root;
    std::filesystem::path m_state;
    int m_pid = -1;
    int m_port = 0;
    unsigned m_writes = 0;
};

// Points the HTTPS client at the server while it lives: https_proxy and
// HTTPS_PROXY are the proxy URL, no_proxy and NO_PROXY are removed,
// CURL_CA_BUNDLE and SSL_CERT_FILE name the run's CA. The previous values
// come back on destruction.
class ScopedServerEnvironment {
public:
    explicit ScopedServerEnvironment(const LocalUpdateServer& server);
    ~ScopedServerEnvironment();
    ScopedServerEnvironment(const ScopedServerEnvironment&) = delete;
    ScopedServerEnvironment& operator=(const ScopedServerEnvironment&) = delete;

private:
    struct Saved {
        std::string name;
        std::optional<std::string> value;
    };
    void Set(const char* name, const std::optional<std::string>& value);

    std::vector<Saved> m_saved;
};

} // namespace velk::test
