// Writing a file whole or not at all: a temporary file beside it, flushed and
// renamed over it.
#include "client/WholeFileWriter.h"

#include "client/DownloadTemporary.h"

#include <algorithm>

namespace {

// Attempts at a temporary name before giving up (a name is taken only by a
// file that another writer made at the same instant).
constexpr int kNameAttempts = 8;

// WriteFile takes a 32-bit count.
constexpr std::size_t kLargestWrite = 1u << 30;

// A replaced file's bytes are flushed after this many, so that the disk
// writes them while the rest is written.
constexpr std::size_t kFlushEvery = 16u << 20;

// The folder part of path, with its separator ("C:\App\x.dll" => "C:\App\").
CString FolderPart(const CString& path)
{
    int cut = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
    return cut >= 0 ? path.Left(cut + 1) : CString();
}

CString NamePart(const CString& path)
{
    int cut = std::max(path.ReverseFind(L'\\'), path.ReverseFind(L'/'));
    return path.Mid(cut + 1);
}

} // namespace

WholeFileWriter::WholeFileWriter(const FolderBoundary& boundary, const CString& path)
    : m_boundary(boundary),
      m_path(path)
{
    CString folder = FolderPart(path);
    CString name = NamePart(path);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        m_temporaryPath = folder + NewDownloadTemporaryName(name);
        m_file = m_boundary.CreateFile(m_temporaryPath, GENERIC_WRITE,
                                       0,           // not shared
                                       CREATE_NEW); // a file of its own
        if (m_file != INVALID_HANDLE_VALUE)
            return;
        if (GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    DWORD error = GetLastError();
    m_temporaryPath.Empty();
    CFileException::ThrowOsError(static_cast<LONG>(error), m_path);
}

WholeFileWriter::~WholeFileWriter()
{
    Abandon();
}

void WholeFileWriter::Write(const void* data, std::size_t size)
{
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        DWORD piece = static_cast<DWORD>(std::min(size, kLargestWrite));
        DWORD written = 0;
        if (!WriteFile(m_file, bytes, piece, &written, nullptr))
            Fail(GetLastError());
        bytes += piece;
        size -= piece;
        m_unflushed += piece;
    }
    if (m_unflushed >= kFlushEvery && Replacing())
        Flush();
}

bool WholeFileWriter::Replacing()
{
    if (m_replacing == Unknown)
        m_replacing = m_boundary.GetFileAttributes(m_path) != INVALID_FILE_ATTRIBUTES ? Yes : No;
    return m_replacing == Yes;
}

void WholeFileWriter::Flush()
{
    if (!FlushFileBuffers(m_file))
        Fail(GetLastError());
    m_unflushed = 0;
}

void WholeFileWriter::Commit()
{
    if (Replacing())
        Flush();
    HANDLE file = m_file;
    m_file = INVALID_HANDLE_VALUE;
    if (!CloseHandle(file))
        Fail(GetLastError());
    // The file there is replaced, keeping its owner and bits; when there is
    // none, the new one is moved in, unless one was made meanwhile. Each
    // answers which case it met; the first tried is the one seen above.
    bool replace = m_replacing == Yes;
    for (int attempt = 0; attempt < 2 * kNameAttempts; ++attempt, replace = !replace) {
        if (replace ? m_boundary.ReplaceFile(m_path, m_temporaryPath)
                    : m_boundary.MoveFile(m_temporaryPath, m_path, 0)) {
            m_temporaryPath.Empty();
            return;
        }
        if (GetLastError() != (replace ? ERROR_FILE_NOT_FOUND : ERROR_ALREADY_EXISTS))
            Fail(GetLastError());
    }
    Fail(ERROR_SHARING_VIOLATION);
}

void WholeFileWriter::Abandon()
{
    if (m_file != INVALID_HANDLE_VALUE) {
        CloseHandle(m_file);
        m_file = INVALID_HANDLE_VALUE;
    }
    if (!m_temporaryPath.IsEmpty()) {
        m_boundary.DeleteFile(m_temporaryPath);
        m_temporaryPath.Empty();
    }
}

void WholeFileWriter::Fail(DWORD error)
{
    Abandon();
    CFileException::ThrowOsError(static_cast<LONG>(error), m_path);
}

void WriteWholeFile(const FolderBoundary& boundary, const CString& path, const std::string& bytes)
{
    WholeFileWriter writer(boundary, path);
    writer.Write(bytes.data(), bytes.size());
    writer.Commit();
}
