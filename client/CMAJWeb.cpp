// The client of the update server: the login form, the request, and the two
// list requests.
#include "client/CMAJWeb.h"

#include "client/UrlEncoding.h"
#include "platform/afx/afxinet.h"
#include "support/PathAndVersion.h"

#include <memory>

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

constexpr DWORD kRequestTimeout = 10000;   // ms

// INTERNET_FLAG_RELOAD | NO_CACHE_WRITE | SECURE | KEEP_CONNECTION | NO_UI
constexpr DWORD kRequestFlags = 0x84C00200;

const wchar_t kRequestHeaders[] = L"Content-Type: application/x-www-form-urlencoded"
                                 L"\r\nAccept: application/json"
                                 L"\r\nUser-Agent: MyUpdater/1.0"
                                 L"\r\n";

constexpr std::size_t kReadBlock = 1024;

} // namespace

// ---------------------------------------------------------------------------
// CMAJWeb
// ---------------------------------------------------------------------------
CMAJWeb::CMAJWeb(const CString& login, const CString& password, const CString& software,
                 Solmere::Utilities::IReportProgress* report)
    : host(VELK_UPDATE_SERVER_HOST),
      objectName(),
      login(login),
      password(password),
      software(software),
      report(report)
{
}

bool CMAJWeb::GetVersionXML(std::string& out)
{
    out.clear();
    return GuardOperation(L"Get version XML", CString(), [&] {
        std::string body;
        BuildLoginForm(body);
        body += "&fichier=version.xml";
        std::int64_t received = 0;
        return PostRequest(body, out, &received, 1);
    });
}

bool CMAJWeb::GetXMLFile(const CString& path, std::string& out)
{
    out.clear();
    return GuardOperation(L"Get XML file", path, [&] {
        std::string body;
        BuildLoginForm(body);
        // sub/dir\x.dll => folder "sub/dir", name "x.dll"
        CString folder;
        CString name;
        SplitPath(path, folder, name, false);
        body += "&fichier=";
        body += UrlEncodeUtf8(L"?" + name);
        body += "&dossier=";
        body += UrlEncodeUtf8(folder);
        std::int64_t received = 0;
        return PostRequest(body, out, &received, 1);
    });
}

void CMAJWeb::BuildLoginForm(std::string& body)
{
    body += "login=";
    body += UrlEncodeUtf8(login);
    body += "&motdepasse=";
    body += UrlEncodeUtf8(password);
    body += "&logiciel=";
    body += UrlEncodeUtf8(software);
}

namespace {

// Gathers a whole answer, up to a size.
class WholeAnswer : public IAnswerReceiver {
public:
    void Append(const char* data, std::size_t size) override
    {
        if (size > CMAJWeb::kLargestWholeAnswer - text.size())
            AfxThrowInternetException(1, ERROR_HTTP_INVALID_SERVER_RESPONSE);
        text.append(data, size);
    }

    std::string text;
};

} // namespace

bool CMAJWeb::PostRequest(const std::string& body, std::string& out, std::int64_t* received,
                          std::int64_t total)
{
    out.clear();
    WholeAnswer answer;
    if (!PostRequest(body, answer, received, total))
        return false;
    out = std::move(answer.text);
    return true;
}

bool CMAJWeb::PostRequest(const std::string& body, IAnswerReceiver& answer,
                          std::int64_t* received, std::int64_t total)
{
    bool result = false;

    if (!m_session)
        m_session = std::make_unique<CInternetSession>(
            nullptr,                        // the application's name
            1,                              // context
            INTERNET_OPEN_TYPE_PRECONFIG,   // the system's proxy settings
            nullptr,                        // no proxy name
            nullptr,                        // no bypass list
            0);                             // synchronous
    CInternetSession& session = *m_session;
    std::unique_ptr<CHttpConnection> connection(
        session.GetHttpConnection(host,                      // the update server
                                  INTERNET_FLAG_SECURE,      // HTTPS
                                  INTERNET_DEFAULT_HTTPS_PORT,
                                  nullptr,                   // no user name
                                  nullptr));                 // no password
    std::unique_ptr<CHttpFile> request(
        connection->OpenRequest(L"POST",
                                objectName,                  // the root
                                nullptr,                     // no referrer
                                1,                           // the connection's context
                                nullptr,                     // no accept types
                                nullptr,                     // the default version, HTTP/1.0
                                kRequestFlags));
    session.SetOption(INTERNET_OPTION_CONNECT_TIMEOUT, kRequestTimeout);
    session.SetOption(INTERNET_OPTION_SEND_TIMEOUT, kRequestTimeout);
    session.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, kRequestTimeout);

    CString headers(kRequestHeaders);
    request->SendRequest(headers, static_cast<DWORD>(headers.GetLength()),
                         const_cast<char*>(body.data()), static_cast<DWORD>(body.size()));

    DWORD status = 0;
    if (!request->QueryInfoStatusCode(status))
        return Report(ReportKind::ServerError, L"Unable to read HTTP status code");

    if (status != HTTP_STATUS_OK) {
        CString text;
        text.Format(L"%u", status);
        Report(ReportKind::ServerError, text);
    } else {
        char buffer[kReadBlock];
        std::uint64_t length = 0;
        // Only a read of 0 bytes ends the answer; a short block does not.
        while (UINT n = request->Read(buffer, sizeof buffer)) {
            *received += n;
            // The block that reaches the total is not posted: the caller
            // posts the ends of its phases itself.
            if (*received < total)
                report->Progress(*received, total);
            length += n;
            if (length > kLargestAnswer)   // an answer that does not end
                AfxThrowInternetException(1, ERROR_HTTP_INVALID_SERVER_RESPONSE);
            answer.Append(buffer, n);
        }
        result = true;
    }

    // The session stays open: its connection serves the next request.
    connection->Close();
    request->Close();
    return result;
}

bool CMAJWeb::GuardOperation(const wchar_t* tag, const CString& data,
                             const std::function<bool()>& operation)
{
    try {
        return operation();
    } catch (...) {
        ReportRecord record;
        record.kind = ReportKind::GeneralError;
        record.error = std::current_exception();
        record.data = data;
        record.tag = tag;
        report->Report(record);
        return false;
    }
}

bool CMAJWeb::Report(ReportKind kind, const CString& data)
{
    ReportRecord record;
    record.kind = kind;
    record.data = data;
    report->Report(record);
    return false;
}
