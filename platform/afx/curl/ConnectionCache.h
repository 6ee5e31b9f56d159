// The connections that one internet session keeps alive between its requests.
//
// libcurl keeps the connections of the transfers that ran on a multi handle
// in that handle, and a later transfer on it reuses one that still fits its
// request (same server, proxy and TLS settings). The session hands out its
// multi handles one transfer at a time: a thread that sends one request after
// another gets the same handle, and with it the connection of the previous
// request; transfers that run at the same time get handles of their own.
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
    ConnectionCache() = default;
    ~ConnectionCache();
    ConnectionCache(const ConnectionCache&) = delete;
    ConnectionCache& operator=(const ConnectionCache&) = delete;

    // A multi handle for one transfer: the one given back last, with its kept
    // connections, or a new one. Null when libcurl cannot make one.
    CURLM* Take();
    // The transfer is over; its handle keeps its connections for the next.
    void Give(CURLM* multi);
    // Closes the kept connections; handles given back later are closed too.
    void Close();

    // Handles kept at most; a session rarely runs more transfers at once.
    static constexpr std::size_t kMostIdle = 4;

private:
    std::mutex m_mutex;
    std::vector<CURLM*> m_idle;
    bool m_closed = false;
};

} // namespace afx
