// The client of the update server: downloading, checking and putting one
// file in place.
#include "client/CMAJWeb.h"

#include "client/GzipDownload.h"
#include "client/UrlEncoding.h"
#include "support/FolderBoundary.h"

bool CMAJWeb::GetFile(const CString& name, const CString& folder, const CString& md5,
                      const CString& md5gz, std::int64_t* received, std::int64_t total)
{
    return GuardOperation(L"Get file", name, [&] {
        // The target folder, with "\" only; the file's path
        // ("C:\App\" + "\" + name keeps both separators).
        CString targetFolder = folder;
        targetFolder.Replace(L'/', L'\\');
        CString path = targetFolder + L"\\" + name;

        // The gzip body, asked for by the content's MD5. It is taken as it
        // arrives: its digest, the inflated content and the content's digest
        // are made on the way, and the content goes to a temporary file
        // beside the target, which stays untouched until every check passed.
        std::string body;
        BuildLoginForm(body);
        body += "&fichier=";
        body += UrlEncodeUtf8(md5);
        GzipDownload download(m_boundary, path);
        if (!PostRequest(body, download, received, total))
            return false;
        download.Finish();

        // Both digests, compared exactly (an upper-case digest never
        // matches); a wrong gzip digest is reported even when the content
        // would be right.
        if (download.BodyMd5() != md5gz)
            return Report(ReportKind::ChecksumError, name);
        if (!download.Inflated())
            return Report(ReportKind::ChecksumError, name);
        if (download.ContentMd5() != md5)
            return Report(ReportKind::ChecksumError, name);

        // One attempt at a missing folder, one level deep (made already
        // when the content began to arrive); without a boundary to write
        // below, nothing is written.
        download.MakeFolder();
        if (m_boundary == nullptr || !m_boundary->IsFolder(targetFolder))
            return Report(ReportKind::FileCreateError, path);
        const FolderBoundary& boundary = *m_boundary;

        // A read-only file loses that attribute, and keeps the others.
        DWORD attributes = boundary.GetFileAttributes(path);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            boundary.SetFileAttributes(path, attributes & ~FILE_ATTRIBUTE_READONLY);

        // The content replaces the file whole, or the file stays as it was
        // (a file in use gives a sharing violation).
        download.Install();
        return true;
    });
}
