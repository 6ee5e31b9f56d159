// The framework's internet classes: one HTTPS request per exchange.
//
// CInternetSession holds the options (time-outs) and keeps the connections of
// its requests alive for its later ones; GetHttpConnection names the server;
// OpenRequest prepares one request; SendRequest connects (or takes a kept
// connection), sends the headers and the body, and waits for the answer's
// status line and headers; Read then streams the body as it arrives. A kept
// connection that the server closed in the meantime is replaced by a new one
// without the caller seeing it. Every failure throws a
// CInternetException* carrying the WinINet error code. Certificate and
// host-name checks are always on; redirects are never followed. The proxy
// comes from https_proxy / HTTPS_PROXY / no_proxy; trust from the system's
// CA store, or the bundle named by CURL_CA_BUNDLE or SSL_CERT_FILE.
#pragma once

#include "platform/afx/CException.h"
#include "platform/afx/CString.h"

#include <memory>

using INTERNET_PORT = WORD;
using DWORD_PTR = ULONG_PTR;

constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;
constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
constexpr DWORD INTERNET_OPEN_TYPE_PROXY = 3;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTPS_PORT = 443;
constexpr INTERNET_PORT INTERNET_INVALID_PORT_NUMBER = 0;

constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000;
constexpr DWORD INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000;
constexpr DWORD INTERNET_FLAG_SECURE = 0x00800000;
constexpr DWORD INTERNET_FLAG_KEEP_CONNECTION = 0x00400000;
constexpr DWORD INTERNET_FLAG_NO_UI = 0x00000200;
constexpr DWORD INTERNET_FLAG_EXISTING_CONNECT = 0x20000000;

constexpr DWORD INTERNET_OPTION_CONNECT_TIMEOUT = 2;
constexpr DWORD INTERNET_OPTION_SEND_TIMEOUT = 5;
constexpr DWORD INTERNET_OPTION_RECEIVE_TIMEOUT = 6;

constexpr DWORD HTTP_STATUS_OK = 200;

class CHttpConnection;
class CHttpFile;

namespace afx {
class ConnectionCache;
class HttpTransfer;
}

class CInternetException : public CException {
    DECLARE_DYNAMIC(CInternetException)
public:
    explicit CInternetException(DWORD error);

    DWORD_PTR m_dwContext;
    DWORD m_dwError;

protected:
    // The WinINet text of the code in the user's language.
    CString GetMessageText() const override;
};

[[noreturn]] void AfxThrowInternetException(DWORD_PTR context, DWORD error = 0);

class CInternetSession : public CObject {
    DECLARE_DYNAMIC(CInternetSession)
public:
    // Agent null: the application's name. Only the preconfigured access type
    // is supported (the proxy variables of the environment).
    CInternetSession(LPCWSTR agent = nullptr, DWORD_PTR context = 1,
                     DWORD accessType = INTERNET_OPEN_TYPE_PRECONFIG, LPCWSTR proxyName = nullptr,
                     LPCWSTR proxyBypass = nullptr, DWORD flags = 0);
    ~CInternetSession() override;
    CInternetSession(const CInternetSession&) = delete;
    CInternetSession& operator=(const CInternetSession&) = delete;

    // The three time-outs in milliseconds; they govern every request sent
    // afterwards. FALSE for another option.
    BOOL SetOption(DWORD option, DWORD value, DWORD flags = 0);

    // A new connection object, owned by the caller.
    CHttpConnection* GetHttpConnection(LPCWSTR server, DWORD flags,
                                       INTERNET_PORT port = INTERNET_INVALID_PORT_NUMBER,
                                       LPCWSTR userName = nullptr, LPCWSTR password = nullptr);

    // Closes the kept connections; no connection is made afterwards.
    virtual void Close();

    DWORD GetConnectTimeout() const { return m_connectTimeout; }
    DWORD GetSendTimeout() const { return m_sendTimeout; }
    DWORD GetReceiveTimeout() const { return m_receiveTimeout; }
    DWORD_PTR GetContext() const { return m_dwContext; }
    const CString& GetAgent() const { return m_strAgent; }
    // The connections that the session's requests keep alive for each other.
    const std::shared_ptr<afx::ConnectionCache>& GetConnections() const { return m_connections; }

private:
    DWORD_PTR m_dwContext;
    CString m_strAgent;
    std::shared_ptr<afx::ConnectionCache> m_connections;
    DWORD m_connectTimeout = 60000;
    DWORD m_sendTimeout = 30000;
    DWORD m_receiveTimeout = 30000;
    bool m_open = true;
};

class CInternetConnection : public CObject {
    DECLARE_DYNAMIC(CInternetConnection)
public:
    CInternetConnection(CInternetSession* session, LPCWSTR server, INTERNET_PORT port,
                        DWORD_PTR context);
    ~CInternetConnection() override;
    CInternetConnection(const CInternetConnection&) = delete;
    CInternetConnection& operator=(const CInternetConnection&) = delete;

    virtual void Close();
    CInternetSession* GetSession() const { return m_pSession; }
    const CString& GetServerName() const { return m_strServerName; }
    INTERNET_PORT GetPort() const { return m_nPort; }

protected:
    CInternetSession* m_pSession;
    CString m_strServerName;
    INTERNET_PORT m_nPort;
    DWORD_PTR m_dwContext;
};

class CHttpConnection : public CInternetConnection {
    DECLARE_DYNAMIC(CHttpConnection)
public:
    CHttpConnection(CInternetSession* session, LPCWSTR server, INTERNET_PORT port, DWORD flags,
                    DWORD_PTR context);

    // A new request object, owned by the caller. Version null: "HTTP/1.0";
    // "HTTP/1.1" the other version. The referrer and the accept types are
    // not supported (the request sends only the headers SendRequest gets).
    CHttpFile* OpenRequest(LPCWSTR verb, LPCWSTR objectName, LPCWSTR referer = nullptr,
                           DWORD_PTR context = 1, LPCWSTR* acceptTypes = nullptr,
                           LPCWSTR version = nullptr, DWORD flags = INTERNET_FLAG_EXISTING_CONNECT);

private:
    DWORD m_dwFlags;
};

class CInternetFile : public CObject {
    DECLARE_DYNAMIC(CInternetFile)
public:
    ~CInternetFile() override;
    CInternetFile(const CInternetFile&) = delete;
    CInternetFile& operator=(const CInternetFile&) = delete;

    // Up to `count` bytes of the answer as they arrive; 0 only at its end.
    // Throws CInternetException* on a failure, a time-out, or a body that
    // ends before its announced length (ERROR_INTERNET_CONNECTION_ABORTED).
    virtual UINT Read(void* buffer, UINT count);
    virtual void Close();

protected:
    CInternetFile(CHttpConnection* connection, DWORD_PTR context);

    CHttpConnection* m_pConnection;
    DWORD_PTR m_dwContext;
    std::unique_ptr<afx::HttpTransfer> m_transfer;
};

class CHttpFile : public CInternetFile {
    DECLARE_DYNAMIC(CHttpFile)
public:
    CHttpFile(CHttpConnection* connection, LPCWSTR verb, LPCWSTR objectName, LPCWSTR version,
              DWORD flags, DWORD_PTR context);
    ~CHttpFile() override;

    // `headers` are CR LF separated lines sent exactly as given (length in
    // characters, or -1 / 0 to run to the NUL); `optional` is the body. An
    // HTTP/1.0 request opened with INTERNET_FLAG_KEEP_CONNECTION also asks
    // for "Connection: Keep-Alive" unless the headers name a Connection.
    BOOL SendRequest(LPCWSTR headers = nullptr, DWORD headersLength = 0, LPVOID optional = nullptr,
                     DWORD optionalLength = 0);
    BOOL QueryInfoStatusCode(DWORD& statusCode) const;

private:
    CString m_strVerb;
    CString m_strObject;
    CString m_strVersion;
    DWORD m_dwFlags;
};
