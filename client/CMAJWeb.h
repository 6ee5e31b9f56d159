// The client of the update server.
//
// Every exchange is one HTTPS POST of the URL-encoded login form to the
// server root, answered with a byte string: the version list, the list entry
// of one file, or the gzip content of one file. The public operations answer
// bool and let no exception out: every failure becomes a ReportRecord handed
// to `report`, and the answer is false (with `out` empty).
//
// Built by value for one update run and used only on its worker thread. Its
// requests share one internet session, opened by the first, so that they go
// over the connection that the one before kept alive.
#pragma once

#include "platform/afx/afx.h"
#include "platform/afx/afxinet.h"
#include "support/IReportProgress.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class FolderBoundary;

// Takes the body of an answer block by block, in order, as it is read.
class IAnswerReceiver {
public:
    virtual void Append(const char* data, std::size_t size) = 0;

protected:
    IAnswerReceiver() = default;
    ~IAnswerReceiver() = default;
};

class CMAJWeb {
public:
    // The default update server (a build setting), the server root, and the
    // launch parameters' user name, password and software code. `report` is
    // not owned.
    CMAJWeb(const CString& login, const CString& password, const CString& software,
            Solmere::Utilities::IReportProgress* report);

    // The server's version list. Tag "Get version XML".
    bool GetVersionXML(std::string& out);

    // The list entry of path (a name, optionally behind a relative folder with
    // "\" or "/"). Tag "Get XML file", data the path.
    bool GetXMLFile(const CString& path, std::string& out);

    // The folder that GetFile writes in (not owned; it must outlive the
    // downloads): every file goes below it.
    void SetFolderBoundary(const FolderBoundary* boundary) { m_boundary = boundary; }

    // Fetches the content whose MD5 is md5, checks the gzip body against
    // md5gz and the content against md5 (exact text comparisons), and puts
    // it in place as folder\name below the folder of SetFolderBoundary
    // (without one nothing is written: a file creation error); the folder is
    // created when missing (one level). The body is taken as it arrives, in bounded memory; the
    // content goes to a temporary file beside the target, which replaces the
    // target only once both digests match: after any failure the installed
    // file is as it was and no temporary file is left. received and total
    // are the caller's running count and its total, for the progress posts.
    // Tag "Get file", data the name.
    bool GetFile(const CString& name, const CString& folder, const CString& md5,
                 const CString& md5gz, std::int64_t* received, std::int64_t total);

    // Appends "login=..&motdepasse=..&logiciel=.." to body.
    void BuildLoginForm(std::string& body);

    // Sends body; on status 200 hands the answer to `answer` block by block
    // and answers true. Each block read adds to *received and, while the
    // count is below total, posts Progress(*received, total). Another status
    // or an unreadable one is reported as a server error (false); a failure
    // of the exchange throws the CInternetException* of the internet
    // classes, and so does an answer longer than kLargestAnswer bytes (what
    // the gzip wrapper describes, and far beyond a listed size), as a
    // response that cannot be read.
    bool PostRequest(const std::string& body, IAnswerReceiver& answer, std::int64_t* received,
                     std::int64_t total);
    // The same, with the whole answer put into out; an answer longer than
    // kLargestWholeAnswer fails like a broken one.
    bool PostRequest(const std::string& body, std::string& out, std::int64_t* received,
                     std::int64_t total);

    static constexpr std::uint64_t kLargestAnswer = 0xFFFFFFFFu;
    // Far beyond a real list (some 100,000 files).
    static constexpr std::size_t kLargestWholeAnswer = 32u << 20;

private:
    // Runs operation; any exception becomes one general-error report with
    // the tag and data, and the answer false.
    bool GuardOperation(const wchar_t* tag, const CString& data,
                        const std::function<bool()>& operation);
    // One report without an exception; answers false.
    bool Report(ReportKind kind, const CString& data);

    CString host;
    CString objectName;
    CString login;
    CString password;
    CString software;
    Solmere::Utilities::IReportProgress* report;
    const FolderBoundary* m_boundary = nullptr;

    std::unique_ptr<CInternetSession> m_session;
};
