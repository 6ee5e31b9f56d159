// The framework's internet session: the time-outs and the connections.
#include "platform/afx/afxinet.h"

#include "platform/afx/curl/ConnectionCache.h"

IMPLEMENT_DYNAMIC(CInternetSession, CObject)

namespace {

// The running executable's name without folder and extension, as the
// framework names the application.
CString ApplicationName()
{
    WCHAR path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return CString();
    CString name(path, static_cast<int>(length));
    int backslash = name.ReverseFind(L'\\');
    int slash = name.ReverseFind(L'/');
    name = name.Mid((backslash > slash ? backslash : slash) + 1);
    int dot = name.ReverseFind(L'.');
    return dot > 0 ? name.Left(dot) : name;
}

} // namespace

CInternetSession::CInternetSession(LPCWSTR agent, DWORD_PTR context, DWORD /*accessType*/,
                                   LPCWSTR /*proxyName*/, LPCWSTR /*proxyBypass*/,
                                   DWORD /*flags*/)
    : m_dwContext(context),
      m_strAgent(agent && *agent ? CString(agent) : ApplicationName()),
      m_connections(std::make_shared<afx::ConnectionCache>())
{
}

CInternetSession::~CInternetSession()
{
    Close();
}

BOOL CInternetSession::SetOption(DWORD option, DWORD value, DWORD /*flags*/)
{
    switch (option) {
    case INTERNET_OPTION_CONNECT_TIMEOUT: m_connectTimeout = value; return TRUE;
    case INTERNET_OPTION_SEND_TIMEOUT: m_sendTimeout = value; return TRUE;
    case INTERNET_OPTION_RECEIVE_TIMEOUT: m_receiveTimeout = value; return TRUE;
    default:
        SetLastError(ERROR_INTERNET_INVALID_OPTION);
        return FALSE;
    }
}

CHttpConnection* CInternetSession::GetHttpConnection(LPCWSTR server, DWORD flags,
                                                     INTERNET_PORT port, LPCWSTR /*userName*/,
                                                     LPCWSTR /*password*/)
{
    if (!m_open)
        AfxThrowInternetException(m_dwContext, ERROR_INVALID_HANDLE);
    if (port == INTERNET_INVALID_PORT_NUMBER)
        port = (flags & INTERNET_FLAG_SECURE) ? INTERNET_DEFAULT_HTTPS_PORT : 80;
    return new CHttpConnection(this, server, port, flags, m_dwContext);
}

void CInternetSession::Close()
{
    m_open = false;
    m_connections->Close();
}
