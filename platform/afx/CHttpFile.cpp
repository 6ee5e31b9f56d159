// The framework's HTTP request: sends it, then reads the status and the body.
#include "platform/afx/afxinet.h"

#include "platform/afx/curl/HttpTransfer.h"
#include "platform/win32/CodePages.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <utility>

IMPLEMENT_DYNAMIC(CHttpFile, CInternetFile)

namespace {

std::string Utf8(std::wstring_view text)
{
    return win32::detail::WideToMultiByte(CP_UTF8, text);
}

// "A: 1\r\nB: 2\r\n" => {"A: 1", "B: 2"}; empty lines are dropped.
std::vector<std::string> HeaderLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

// Whether one of the lines is a header of that name (lower case).
bool NamesHeader(const std::vector<std::string>& lines, std::string_view name)
{
    for (const std::string& line : lines) {
        std::size_t colon = line.find(':');
        std::string_view given(line.data(), colon == std::string::npos ? line.size() : colon);
        while (!given.empty() && (given.back() == ' ' || given.back() == '\t'))
            given.remove_suffix(1);
        if (given.size() == name.size() &&
            std::equal(given.begin(), given.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == b;
            }))
            return true;
    }
    return false;
}

} // namespace

CHttpFile::CHttpFile(CHttpConnection* connection, LPCWSTR verb, LPCWSTR objectName,
                     LPCWSTR version, DWORD flags, DWORD_PTR context)
    : CInternetFile(connection, context),
      m_strVerb(verb && *verb ? CString(verb) : CString(L"GET")),
      m_strObject(objectName),
      m_strVersion(version && *version ? CString(version) : CString(L"HTTP/1.0")),
      m_dwFlags(flags)
{
}

CHttpFile::~CHttpFile() = default;

BOOL CHttpFile::SendRequest(LPCWSTR headers, DWORD headersLength, LPVOID optional,
                            DWORD optionalLength)
{
    afx::HttpRequest request;
    CString object = m_strObject;
    if (object.IsEmpty() || object[0] != L'/')
        object = L"/" + object;
    request.url = (m_dwFlags & INTERNET_FLAG_SECURE) ? "https://" : "http://";
    request.url += Utf8(m_pConnection->GetServerName().Str()) + ":" +
                   std::to_string(m_pConnection->GetPort()) + Utf8(object.Str());
    request.verb = Utf8(m_strVerb.Str());
    request.http10 = m_strVersion.CompareNoCase(L"HTTP/1.1") != 0;

    if (headers) {
        int length = (headersLength == 0 || headersLength == 0xFFFFFFFF)
                         ? lstrlenW(headers)
                         : static_cast<int>(headersLength);
        request.headers = HeaderLines(Utf8(std::wstring_view(headers, static_cast<std::size_t>(length))));
    }
    // HTTP/1.1 keeps its connection unless told otherwise; HTTP/1.0 only
    // when asked.
    if (request.http10 && (m_dwFlags & INTERNET_FLAG_KEEP_CONNECTION) &&
        !NamesHeader(request.headers, "connection"))
        request.headers.push_back("Connection: Keep-Alive");
    if (optional && optionalLength)
        request.body.assign(static_cast<const char*>(optional), optionalLength);

    const CInternetSession& session = *m_pConnection->GetSession();
    request.connectTimeout = session.GetConnectTimeout();
    request.sendTimeout = session.GetSendTimeout();
    request.receiveTimeout = session.GetReceiveTimeout();

    m_transfer = std::make_unique<afx::HttpTransfer>(std::move(request), session.GetConnections());
    if (DWORD error = m_transfer->Start()) {
        m_transfer.reset();
        AfxThrowInternetException(m_dwContext, error);
    }
    return TRUE;
}

BOOL CHttpFile::QueryInfoStatusCode(DWORD& statusCode) const
{
    long status = m_transfer ? m_transfer->StatusCode() : 0;
    if (status <= 0) {
        SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
        return FALSE;
    }
    statusCode = static_cast<DWORD>(status);
    return TRUE;
}
