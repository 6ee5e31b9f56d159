// The connections that one internet session keeps alive between its requests.
//
// libcurl keeps the connections of the transfers that ran on a multi handle
// in that handle, and a later transfer on it reuses one that still fits its
// request (same server, proxy and TLS settings). The session hands out its
// multi handles one transfer at a time: a thread that sends one request after
// another gets the same handle, and with it the connection of the previous
// request; transfers that run at the same time get handles of their own. Each
// handle keeps one connection, the last one used.
//
// A kept connection on which anything has arrived since its answer ended
// (stray bytes, or the server's close) is closed instead of being handed
// out: the next request would take those bytes for the start of its answer.
// Nothing is shared between sessions: closing the session closes its
// connections, and a handle given back after that is closed at once.
//
// Thread-safe; held by the session and by each transfer it started, so that
// a request may outlive its session.
#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

typedef void CURLM;

namespace afx {

class ConnectionCache {
public:
    // The socket of a handle's kept connection, as libcurl gives it (an int
    // on POSIX systems, a SOCKET on Windows); kNoSocket when there is none.
    using Socket = long long;
    static constexpr Socket kNoSocket = -1;

    ConnectionCache() = default;
    ~ConnectionCache();
    ConnectionCache(const ConnectionCache&) = delete;
    ConnectionCache& operator=(const ConnectionCache&) = delete;

    // A multi handle lent to one transfer, with the socket of its kept
    // connection.
    struct Lease {
        CURLM* multi = nullptr;
        Socket socket = kNoSocket;
    };

    // The handle given back last, with its kept connection unless something
    // waits on it, or a new handle. A null multi when libcurl cannot make one.
    Lease Take();
    // The transfer is over. socket: the connection it leaves kept, else
    // kNoSocket, and the handle keeps the one it had (when libcurl kept it).
    void Give(const Lease& lease, Socket socket);
    // Closes the kept connections; handles given back later are closed too.
    void Close();

    // Handles kept at most; a session rarely runs more transfers at once.
    static constexpr std::size_t kMostIdle = 4;

private:
    std::mutex m_mutex;
    std::vector<Lease> m_idle;
    bool m_closed = false;
};

} // namespace afx
