// One HTTP exchange over libcurl's multi interface, pumped by its reader.
#include "platform/afx/curl/HttpTransfer.h"

#include "platform/afx/curl/ConnectionCache.h"

#include <curl/curl.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <cstring>
#include <mutex>

namespace afx {

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

using Clock = std::chrono::steady_clock;

// OpenSSL's certificate verification results (X509_V_ERR_*), as libcurl
// reports them through CURLINFO_SSL_VERIFYRESULT.
constexpr long kX509Ok = 0;
constexpr long kX509Unspecified = 1;   // also libcurl's "not verified yet"
constexpr long kX509UnableToGetIssuerCert = 2;
constexpr long kX509CertNotYetValid = 9;
constexpr long kX509CertHasExpired = 10;
constexpr long kX509DepthZeroSelfSigned = 18;
constexpr long kX509SelfSignedInChain = 19;
constexpr long kX509UnableToGetIssuerLocally = 20;
constexpr long kX509UnableToVerifyLeaf = 21;
constexpr long kX509CertUntrusted = 27;
constexpr long kX509CertRejected = 28;
constexpr long kX509HostnameMismatch = 62;

// Poll at most this long at a time, so that the idle clocks are checked.
constexpr long kLongestPollMs = 1000;

// The slowest pace a transfer may keep: fewer bytes than this a second moved
// in a window of waiting time (HttpRequest::slowWindow) ends it as a
// time-out, however regularly the bytes come.
constexpr std::uint64_t kSlowestPace = 1024;   // bytes a second

// The most bytes that the heads of one answer may take. libcurl refuses a
// head of more than 300 KB as a failed receive, which would read as a broken
// connection: with at most 100 KB a line, a head still below this limit
// before a line cannot pass libcurl's after it, so this refusal comes first.
constexpr std::uint64_t kLargestHead = 192 * 1024;

// Allocations of libcurl that failed, in the whole process. libcurl answers
// "out of memory" both when one fails and when it refuses a head line over
// its limit (100 KB): without a failed allocation, it is the server's answer
// that could not be taken.
std::atomic<std::uint64_t> failedAllocations{0};

void* Counted(void* block, std::size_t size)
{
    if (!block && size != 0)
        failedAllocations.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void* CurlMalloc(std::size_t size)
{
    return Counted(std::malloc(size), size);
}

void CurlFree(void* block)
{
    std::free(block);
}

void* CurlRealloc(void* block, std::size_t size)
{
    return Counted(std::realloc(block, size), size);
}

char* CurlStrdup(const char* text)
{
    std::size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(Counted(std::malloc(size), size));
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}

void* CurlCalloc(std::size_t count, std::size_t size)
{
    return Counted(std::calloc(count, size), count * size);
}

void InitializeCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init_mem(CURL_GLOBAL_DEFAULT, &CurlMalloc, &CurlFree, &CurlRealloc,
                             &CurlStrdup, &CurlCalloc);
    });
}

// The TLS sessions of the process. A transfer may resume a session that an
// earlier one made with the same server, as the platform's secure channel
// keeps its sessions for the process; connections are kept only by their own
// internet session, and a resumed session is only ever offered under the same
// verification settings.
class SessionCache {
public:
    SessionCache() : m_share(curl_share_init())
    {
        if (!m_share)
            return;
        curl_share_setopt(m_share, CURLSHOPT_LOCKFUNC, &SessionCache::Lock);
        curl_share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, &SessionCache::Unlock);
        curl_share_setopt(m_share, CURLSHOPT_USERDATA, this);
        curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }

    CURLSH* Share() const { return m_share; }

private:
    static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* self)
    {
        static_cast<SessionCache*>(self)->MutexOf(data).lock();
    }
    static void Unlock(CURL*, curl_lock_data data, void* self)
    {
        static_cast<SessionCache*>(self)->MutexOf(data).unlock();
    }
    std::mutex& MutexOf(curl_lock_data data)
    {
        return m_mutexes[static_cast<std::size_t>(data) % std::size(m_mutexes)];
    }

    CURLSH* m_share;
    std::mutex m_mutexes[CURL_LOCK_DATA_LAST];
};

// Made once and kept to the end of the process: a transfer on another
// thread may still use it while the process ends.
CURLSH* SharedSessions()
{
    static SessionCache* cache = new SessionCache;
    return cache->Share();
}

const char* Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// "Name: value" => "name"
std::string HeaderName(const std::string& line)
{
    std::string name = line.substr(0, line.find(':'));
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
        name.pop_back();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

// A certificate that failed verification: what OpenSSL said about it.
DWORD CertificateError(long verifyResult)
{
    switch (verifyResult) {
    case kX509CertNotYetValid:
    case kX509CertHasExpired:
        return ERROR_INTERNET_SEC_CERT_DATE_INVALID;
    // libcurl checks the host name itself before it reads the chain's
    // result: a failure with no chain error is a host name that does not match.
    case kX509Ok:
    case kX509Unspecified:
    case kX509HostnameMismatch:
        return ERROR_INTERNET_SEC_CERT_CN_INVALID;
    case kX509UnableToGetIssuerCert:
    case kX509DepthZeroSelfSigned:
    case kX509SelfSignedInChain:
    case kX509UnableToGetIssuerLocally:
    case kX509UnableToVerifyLeaf:
    case kX509CertUntrusted:
    case kX509CertRejected:
        return ERROR_INTERNET_INVALID_CA;
    default:
        return ERROR_INTERNET_SEC_INVALID_CERT;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// HttpTransfer::Impl
// ---------------------------------------------------------------------------
struct HttpTransfer::Impl {
    Impl(HttpRequest r, std::shared_ptr<ConnectionCache> c)
        : request(std::move(r)), connections(std::move(c))
    {
    }
    ~Impl();

    void Setup();
    // Pumps until `ready` holds or the transfer has ended.
    template <typename Ready> void WaitFor(Ready ready);
    void Perform();
    // A WinINet code when an idle time-out has passed, else 0.
    DWORD IdleTimeout();
    // A WinINet code when the transfer has moved too few bytes in the
    // waiting time of the last window, else 0.
    DWORD SlowTransfer(Clock::duration waited);
    long PollBudgetMs() const;
    DWORD FinalCode() const;
    DWORD MapError(CURLcode code) const;
    std::size_t Available() const { return pending.size() - pendingStart; }
    void Touch() { lastActivity = Clock::now(); }
    // Called as the answer may have ended: bytes already waiting beyond its
    // announced end spoil the connection for a later request.
    void CheckEndOfAnswer();

    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
    static int OnProgress(void* self, curl_off_t downTotal, curl_off_t downNow,
                          curl_off_t upTotal, curl_off_t upNow);
    static int OnConnected(void* self, char*, char*, int, int);

    HttpRequest request;
    std::shared_ptr<ConnectionCache> connections;
    ConnectionCache::Lease lease;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};

    std::string pending;            // body bytes received, not read yet
    std::size_t pendingStart = 0;   // first unread byte of pending
    bool paused = false;

    bool headComplete = false;      // the final answer's head has arrived
    bool statusUnreadable = false;  // an answer came whose status line is not HTTP's
    bool received = false;          // a byte of the answer has arrived
    bool connected = false;         // connected, tunnelled and TLS done
    bool uploaded = false;          // the whole body has been sent
    bool done = false;
    bool spoilt = false;            // the connection holds bytes beyond the answer
    CURLcode result = CURLE_OK;
    DWORD abortCode = 0;            // our own reason to end the transfer
    Clock::time_point lastActivity;
    curl_off_t lastUp = 0;
    curl_off_t lastDown = 0;
    std::uint64_t allocationFailuresBefore = 0; // failedAllocations when the transfer began
    std::uint64_t headBytes = 0;        // bytes of the answer's heads taken
    std::uint64_t bodyBytes = 0;        // bytes of the answer's body taken
    Clock::duration windowWaited{};     // waiting time in the current window
    std::uint64_t windowStartBytes = 0; // bytes moved when the window began
};

HttpTransfer::Impl::~Impl()
{
    // The kept connection, if the answer left one.
    curl_socket_t socket = CURL_SOCKET_BAD;
    if (easy && done && result == CURLE_OK && !spoilt)
        curl_easy_getinfo(easy, CURLINFO_ACTIVESOCKET, &socket);
    if (multi && easy)
        curl_multi_remove_handle(multi, easy);
    if (easy)
        curl_easy_cleanup(easy);
    // A spoilt connection is closed with its handle: the next request of the
    // session would read those bytes as its answer.
    if (multi && spoilt)
        curl_multi_cleanup(multi);
    else if (multi)
        connections->Give(lease, socket == CURL_SOCKET_BAD ? ConnectionCache::kNoSocket
                                                           : ConnectionCache::Socket{socket});
    curl_slist_free_all(headerList);
}

void HttpTransfer::Impl::Setup()
{
    InitializeCurlOnce();
    allocationFailuresBefore = failedAllocations.load(std::memory_order_relaxed);
    easy = curl_easy_init();
    lease = connections->Take();
    multi = lease.multi;
    if (!easy || !multi) {
        done = true;
        result = CURLE_OUT_OF_MEMORY;
        return;
    }

    // Exactly the caller's headers: libcurl's defaults that it did not give
    // are removed ("Name:" with nothing after the colon).
    bool given[3] = {};
    const char* removable[3] = {"accept", "content-type", "expect"};
    for (const std::string& line : request.headers) {
        std::string name = HeaderName(line);
        for (int i = 0; i < 3; ++i)
            given[i] = given[i] || name == removable[i];
        headerList = curl_slist_append(headerList, line.c_str());
    }
    if (!given[0])
        headerList = curl_slist_append(headerList, "Accept:");
    if (!given[1])
        headerList = curl_slist_append(headerList, "Content-Type:");
    if (!given[2])
        headerList = curl_slist_append(headerList, "Expect:");

    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https,http");
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION,
                     request.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024);
    // A length announced beyond what a length can be is refused, not read
    // as an answer that ends when the server closes: every real length
    // stays below this.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(std::numeric_limits<curl_off_t>::max()));
    if (CURLSH* share = SharedSessions())
        curl_easy_setopt(easy, CURLOPT_SHARE, share);
    if (const char* bundle = Environment("CURL_CA_BUNDLE") ? Environment("CURL_CA_BUNDLE")
                                                           : Environment("SSL_CERT_FILE")) {
        curl_easy_setopt(easy, CURLOPT_CAINFO, bundle);
        curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
    }
    if (request.connectTimeout != 0 && request.connectTimeout != 0xFFFFFFFF)
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeout));

    if (request.verb == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
    } else if (request.verb == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.verb.c_str());
        if (!request.body.empty()) {
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
        }
    }
    uploaded = request.body.empty();

    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Impl::OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &Impl::OnConnected);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);

    Touch();
    if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
        done = true;
        result = CURLE_FAILED_INIT;
    }
}

std::size_t HttpTransfer::Impl::OnBody(char* data, std::size_t size, std::size_t count, void* self)
{
    Impl& impl = *static_cast<Impl*>(self);
    impl.Touch();
    impl.received = true;
    impl.headComplete = true;
    // Bounded memory: pause until the reader has drained the buffer. These
    // bytes are handed over again on resume.
    if (impl.Available() >= kPauseThreshold) {
        impl.paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    if (impl.pendingStart > 0 && impl.pendingStart >= impl.pending.size() / 2) {
        impl.pending.erase(0, impl.pendingStart);
        impl.pendingStart = 0;
    }
    impl.pending.append(data, size * count);
    impl.bodyBytes += size * count;
    impl.CheckEndOfAnswer();
    return size * count;
}

std::size_t HttpTransfer::Impl::OnHeader(char* data, std::size_t size, std::size_t count,
                                         void* self)
{
    Impl& impl = *static_cast<Impl*>(self);
    std::size_t length = size * count;
    impl.Touch();
    impl.received = true;
    impl.headBytes += length;
    if (impl.headBytes > kLargestHead) {
        impl.abortCode = ERROR_HTTP_INVALID_SERVER_RESPONSE;
        return 0;   // ends the transfer
    }
    bool blankLine = (length == 2 && data[0] == '\r' && data[1] == '\n') ||
                     (length == 1 && data[0] == '\n');
    if (blankLine) {
        // An interim answer (1xx) is followed by another head.
        long status = 0;
        curl_easy_getinfo(impl.easy, CURLINFO_RESPONSE_CODE, &status);
        if (status >= 200 || status == 0) {
            impl.headComplete = true;
            impl.CheckEndOfAnswer();   // an empty body
        }
    }
    return length;
}

int HttpTransfer::Impl::OnProgress(void* self, curl_off_t, curl_off_t downNow, curl_off_t,
                                   curl_off_t upNow)
{
    Impl& impl = *static_cast<Impl*>(self);
    if (upNow != impl.lastUp || downNow != impl.lastDown) {
        impl.lastUp = upNow;
        impl.lastDown = downNow;
        impl.Touch();
    }
    if (upNow >= static_cast<curl_off_t>(impl.request.body.size()))
        impl.uploaded = true;
    return 0;
}

void HttpTransfer::Impl::CheckEndOfAnswer()
{
    curl_off_t length = -1;
    curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length < 0 || bodyBytes < static_cast<std::uint64_t>(length))
        return;   // not at the end, or an end that only a close tells
    // libcurl reads no further than the announced length: what the TLS
    // layer holds already came after the answer. (Later bytes wait in the
    // socket, where libcurl looks before it reuses a connection.)
    curl_tlssessioninfo* tls = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_TLS_SSL_PTR, &tls) == CURLE_OK && tls &&
        tls->backend == CURLSSLBACKEND_OPENSSL && tls->internals &&
        SSL_has_pending(static_cast<SSL*>(tls->internals)))
        spoilt = true;
}

int HttpTransfer::Impl::OnConnected(void* self, char*, char*, int, int)
{
    // Connected (or a kept connection taken), tunnelled and TLS done; the
    // request goes out next.
    Impl& impl = *static_cast<Impl*>(self);
    impl.connected = true;
    impl.Touch();
    return CURL_PREREQFUNC_OK;
}

void HttpTransfer::Impl::Perform()
{
    int running = 0;
    CURLMcode code = curl_multi_perform(multi, &running);
    if (code != CURLM_OK && code != CURLM_CALL_MULTI_PERFORM) {
        done = true;
        result = code == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
        return;
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) {
            done = true;
            result = message->data.result;
        }
    }
}

DWORD HttpTransfer::Impl::IdleTimeout()
{
    if (paused || done)
        return 0;
    if (!connected)
        return 0;   // until then libcurl's connect time-out governs
    DWORD limit = (!uploaded && !received) ? request.sendTimeout : request.receiveTimeout;
    if (limit == 0 || limit == 0xFFFFFFFF)
        return 0;
    auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastActivity);
    return idle.count() >= static_cast<long long>(limit) ? ERROR_INTERNET_TIMEOUT : 0;
}

DWORD HttpTransfer::Impl::SlowTransfer(Clock::duration waited)
{
    if (!connected)
        return 0;   // the connect time-out governs
    windowWaited += waited;
    if (windowWaited < request.slowWindow)
        return 0;
    const std::uint64_t floor = kSlowestPace * static_cast<std::uint64_t>(
                                                   request.slowWindow.count()) / 1000;
    std::uint64_t moved = static_cast<std::uint64_t>(lastUp) + headBytes + bodyBytes;
    if (moved - windowStartBytes < floor)
        return ERROR_INTERNET_TIMEOUT;
    windowWaited = Clock::duration::zero();
    windowStartBytes = moved;
    return 0;
}

long HttpTransfer::Impl::PollBudgetMs() const
{
    if (!connected)
        return kLongestPollMs;   // libcurl wakes the poll for its connect time-out
    DWORD limit = (!uploaded && !received) ? request.sendTimeout : request.receiveTimeout;
    if (limit == 0 || limit == 0xFFFFFFFF)
        return kLongestPollMs;
    auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastActivity);
    long left = static_cast<long>(limit) - static_cast<long>(idle.count());
    return std::clamp(left, 1L, kLongestPollMs);
}

template <typename Ready> void HttpTransfer::Impl::WaitFor(Ready ready)
{
    // Only the time spent here, waiting for the network, counts against the
    // transfer's pace: a reader busy elsewhere does not make it slow.
    Clock::time_point since = Clock::now();
    while (!done) {
        Perform();
        if (done || ready())
            break;
        Clock::time_point now = Clock::now();
        DWORD code = IdleTimeout();
        if (!code)
            code = SlowTransfer(now - since);
        since = now;
        if (code) {
            done = true;
            abortCode = code;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, static_cast<int>(PollBudgetMs()), nullptr);
    }
    SlowTransfer(Clock::now() - since);
}

DWORD HttpTransfer::Impl::FinalCode() const
{
    if (abortCode)
        return abortCode;
    return result == CURLE_OK ? 0 : MapError(result);
}

DWORD HttpTransfer::Impl::MapError(CURLcode code) const
{
    // The proxy refused the tunnel.
    long proxyStatus = 0;
    curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &proxyStatus);
    if (proxyStatus != 0 && proxyStatus / 100 != 2)
        return ERROR_INTERNET_CANNOT_CONNECT;

    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return ERROR_INTERNET_TIMEOUT;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
        return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_PARTIAL_FILE:        // a body shorter than announced
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
        return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_PEER_FAILED_VERIFICATION: {
        long verifyResult = 0;
        curl_easy_getinfo(easy, CURLINFO_SSL_VERIFYRESULT, &verifyResult);
        return CertificateError(verifyResult);
    }
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED:
        return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_SSL_CERTPROBLEM:
        return ERROR_INTERNET_SEC_INVALID_CERT;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_FILESIZE_EXCEEDED:   // a length that does not fit one
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
        return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return ERROR_INTERNET_INVALID_URL;
    case CURLE_OUT_OF_MEMORY:
        return failedAllocations.load(std::memory_order_relaxed) != allocationFailuresBefore
                   ? ERROR_NOT_ENOUGH_MEMORY
                   : ERROR_HTTP_INVALID_SERVER_RESPONSE;
    default:
        return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

// ---------------------------------------------------------------------------
// HttpTransfer
// ---------------------------------------------------------------------------
HttpTransfer::HttpTransfer(HttpRequest request, std::shared_ptr<ConnectionCache> connections)
    : m_impl(std::make_unique<Impl>(std::move(request), std::move(connections)))
{
}

HttpTransfer::~HttpTransfer() = default;

DWORD HttpTransfer::Start()
{
    Impl& impl = *m_impl;
    if (impl.easy || impl.done)
        return impl.FinalCode();
    impl.Setup();
    impl.WaitFor([&impl] { return impl.headComplete; });
    if (impl.headComplete)
        return 0;    // a failure later in the body is Read's
    // The request went out and the server answered, but not with an HTTP
    // status line ("HTTP/1.1 abc", a bare body): an answer whose status
    // cannot be read.
    if (!impl.abortCode && impl.connected &&
        (impl.result == CURLE_UNSUPPORTED_PROTOCOL || impl.result == CURLE_WEIRD_SERVER_REPLY)) {
        impl.statusUnreadable = true;
        return 0;
    }
    return impl.FinalCode();
}

long HttpTransfer::StatusCode() const
{
    if (!m_impl->easy || !m_impl->headComplete || m_impl->statusUnreadable)
        return 0;
    long status = 0;
    curl_easy_getinfo(m_impl->easy, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

DWORD HttpTransfer::Read(void* buffer, std::size_t count, std::size_t* read)
{
    Impl& impl = *m_impl;
    *read = 0;
    if (count == 0)
        return 0;
    if (impl.Available() == 0 && impl.easy)
        impl.WaitFor([&impl] { return impl.Available() > 0; });

    std::size_t available = impl.Available();
    if (available == 0)
        return impl.FinalCode();

    std::size_t n = std::min(count, available);
    std::memcpy(buffer, impl.pending.data() + impl.pendingStart, n);
    impl.pendingStart += n;
    if (impl.pendingStart == impl.pending.size()) {
        impl.pending.clear();
        impl.pendingStart = 0;
    }
    *read = n;

    if (impl.paused && impl.Available() < kPauseThreshold / 2) {
        impl.paused = false;
        impl.Touch();
        curl_easy_pause(impl.easy, CURLPAUSE_CONT);
    }
    return 0;
}

} // namespace afx
