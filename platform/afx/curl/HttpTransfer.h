// One HTTP exchange over libcurl, pumped by its reader.
//
// The internet classes keep libcurl behind this object: CHttpFile::SendRequest
// starts a transfer and waits for the answer's head, CInternetFile::Read pulls
// the body through it. Nothing runs in the background: every network wait
// happens inside Start or Read, on the caller's thread.
//
// The connection comes from the session's cache: a kept connection that fits
// the request (same server, proxy and TLS settings), else a new one, which
// the cache keeps afterwards when the answer allows it and nothing came
// beyond the answer's announced end (such bytes would be read as the next
// answer: the connection is closed instead). No redirect followed,
// certificate and host checks always on. The proxy is libcurl's reading of
// https_proxy / HTTPS_PROXY / no_proxy; the trusted bundle is the one named by
// CURL_CA_BUNDLE, else SSL_CERT_FILE, else the system's store.
//
// Failures are returned as WinINet error codes (ERROR_INTERNET_*); the
// caller turns them into CInternetException*.
#pragma once

#include "platform/win32/win32.h"

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace afx {

struct HttpRequest {
    std::string url;                   // "https://host:443/object"
    std::string verb;                  // "POST", "GET", ...
    std::vector<std::string> headers;  // "Name: value" lines, sent exactly as given
    std::string body;                  // sent with its length as Content-Length (POST)
    bool http10 = true;                // HTTP/1.0, else HTTP/1.1
    DWORD connectTimeout = 60000;      // ms to connect (proxy, tunnel and TLS included)
    DWORD sendTimeout = 30000;         // ms without a byte sent while sending
    DWORD receiveTimeout = 30000;      // ms without a byte received while waiting
    // The slowest pace a transfer may keep is 1 KB a second of waiting time,
    // measured over windows of this length (the internet classes keep it;
    // tests shorten it).
    std::chrono::milliseconds slowWindow{60000};
};

class ConnectionCache;

class HttpTransfer {
public:
    HttpTransfer(HttpRequest request, std::shared_ptr<ConnectionCache> connections);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    // Connects, sends the request and waits for the final answer's status line
    // and headers. 0, or the WinINet code of the failure.
    DWORD Start();

    // The answer's status code; 0 before the head has arrived.
    long StatusCode() const;

    // Up to `count` bytes of the body as they arrive: waits only while none
    // is buffered. *read is 0 only at the end of the body. 0, or the WinINet
    // code of the failure (a body shorter than announced is
    // ERROR_INTERNET_CONNECTION_ABORTED).
    DWORD Read(void* buffer, std::size_t count, std::size_t* read);

    // Received bytes wait in a buffer until they are read; when this many
    // wait, the transfer is paused until the reader has taken half of them.
    static constexpr std::size_t kPauseThreshold = 4u << 20;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace afx
