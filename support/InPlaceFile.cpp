// A file that is changed where it stands.
#include "support/InPlaceFile.h"

namespace {

[[noreturn]] void Refuse(DWORD reason, const CString& path)
{
    AfxThrowFileException(CFileException::accessDenied, static_cast<LONG>(reason), path);
}

} // namespace

CInPlaceFile::CInPlaceFile(const CString& path)
{
    m_strFileName = path;
    HANDLE file =
        CreateFileW(path,                                                 // the file itself
                    GENERIC_WRITE,                                        // write only
                    0,                                                    // exclusive while open
                    nullptr,                                              // default security
                    OPEN_ALWAYS,                                          // created, never cut
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, // a link is not followed
                    nullptr);                                             // no template
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_STOPPED_ON_SYMLINK || error == ERROR_CANT_ACCESS_FILE)
            Refuse(error, path);
        CFileException::ThrowOsError(static_cast<LONG>(error), path);
    }
    m_hFile = file;

    // Judged on the handle that is written next.
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(m_hFile, &info)) {
        const DWORD error = GetLastError();
        Abort();
        CFileException::ThrowOsError(static_cast<LONG>(error), path);
    }
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        Abort();
        Refuse(ERROR_STOPPED_ON_SYMLINK, path);
    }
    if (info.nNumberOfLinks != 1) {
        Abort();
        Refuse(ERROR_TOO_MANY_LINKS, path);
    }
}
