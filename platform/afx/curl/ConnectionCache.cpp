// The connections that one internet session keeps alive between its requests.
#include "platform/afx/curl/ConnectionCache.h"

#include <curl/curl.h>

namespace afx {

ConnectionCache::~ConnectionCache()
{
    Close();
}

CURLM* ConnectionCache::Take()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_idle.empty()) {
            CURLM* multi = m_idle.back();
            m_idle.pop_back();
            return multi;
        }
    }
    return curl_multi_init();
}

void ConnectionCache::Give(CURLM* multi)
{
    if (!multi)
        return;
    {
        std::lock_guard lock(m_mutex);
        if (!m_closed && m_idle.size() < kMostIdle) {
            m_idle.push_back(multi);
            return;
        }
    }
    curl_multi_cleanup(multi);
}

void ConnectionCache::Close()
{
    std::vector<CURLM*> idle;
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        idle.swap(m_idle);
    }
    for (CURLM* multi : idle)
        curl_multi_cleanup(multi);
}

} // namespace afx
