// The connections that one internet session keeps alive between its requests.
#include "platform/afx/curl/ConnectionCache.h"

#include <curl/curl.h>

namespace afx {

namespace {

// A multi handle that keeps one connection, the last one used.
CURLM* NewMulti()
{
    CURLM* multi = curl_multi_init();
    if (multi)
        curl_multi_setopt(multi, CURLMOPT_MAXCONNECTS, 1L);
    return multi;
}

// Whether anything waits to be read on the kept connection: bytes that no
// request asked for, or the end of the connection.
bool SomethingArrived(CURLM* multi, ConnectionCache::Socket socket)
{
    if (socket == ConnectionCache::kNoSocket)
        return false;
    curl_waitfd wait = {};
    wait.fd = static_cast<curl_socket_t>(socket);
    wait.events = CURL_WAIT_POLLIN;
    if (curl_multi_poll(multi, &wait, 1, 0, nullptr) != CURLM_OK)
        return true;
    return (wait.revents & CURL_WAIT_POLLIN) != 0;
}

} // namespace

ConnectionCache::~ConnectionCache()
{
    Close();
}

ConnectionCache::Lease ConnectionCache::Take()
{
    Lease idle;
    {
        std::lock_guard lock(m_mutex);
        if (!m_idle.empty()) {
            idle = m_idle.back();
            m_idle.pop_back();
        }
    }
    if (idle.multi && !SomethingArrived(idle.multi, idle.socket))
        return idle;
    if (idle.multi)
        curl_multi_cleanup(idle.multi);   // closes the connection
    return {NewMulti(), kNoSocket};
}

void ConnectionCache::Give(const Lease& lease, Socket socket)
{
    if (!lease.multi)
        return;
    // A closed socket's number is only ever polled for nothing to read, or
    // for bytes on whatever took the number: the handle is then dropped.
    Lease idle{lease.multi, socket != kNoSocket ? socket : lease.socket};
    {
        std::lock_guard lock(m_mutex);
        if (!m_closed && m_idle.size() < kMostIdle) {
            m_idle.push_back(idle);
            return;
        }
    }
    curl_multi_cleanup(lease.multi);
}

void ConnectionCache::Close()
{
    std::vector<Lease> idle;
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        idle.swap(m_idle);
    }
    for (const Lease& handle : idle)
        curl_multi_cleanup(handle.multi);
}

} // namespace afx
