// The framework's exception family and its messages.
#include "platform/afx/CException.h"

#include "platform/afx/SystemMessage.h"

#include <cwchar>

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CUserException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)

namespace {

bool UserIsFrench()
{
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_FRENCH;
}

// Message of each CFileException cause; "%s" is the file.
struct CauseText {
    const wchar_t* english;
    const wchar_t* french;
};

constexpr CauseText kCauseTexts[] = {
    {L"No error occurred while accessing %s.", L"Aucune erreur lors de l'accès à %s."},
    {L"An unexpected error occurred while accessing %s.",
     L"Une erreur inattendue s'est produite lors de l'accès à %s."},
    {L"%s was not found.", L"%s est introuvable."},
    {L"%s contains an incorrect path.", L"%s contient un chemin incorrect."},
    {L"%s could not be opened because there are too many open files.",
     L"Impossible d'ouvrir %s : trop de fichiers sont ouverts."},
    {L"Access to %s was denied.", L"L'accès à %s a été refusé."},
    {L"An invalid file handle was associated with %s.",
     L"Un handle de fichier non valide est associé à %s."},
    {L"%s could not be removed because it is the current folder or is not empty.",
     L"Impossible de supprimer %s : c'est le dossier en cours ou il n'est pas vide."},
    {L"%s could not be created because the folder is full.",
     L"Impossible de créer %s : le dossier est plein."},
    {L"Seek failed on %s.", L"Le positionnement dans %s a échoué."},
    {L"A hardware I/O error was reported while accessing %s.",
     L"Une erreur matérielle d'entrée/sortie s'est produite lors de l'accès à %s."},
    {L"A sharing violation occurred while accessing %s.",
     L"Violation de partage lors de l'accès à %s."},
    {L"A locking violation occurred while accessing %s.",
     L"Violation de verrouillage lors de l'accès à %s."},
    {L"Disk full while accessing %s.", L"Disque plein lors de l'accès à %s."},
    {L"An attempt was made to access %s past its end.",
     L"Tentative d'accès à %s au-delà de sa fin."},
};

} // namespace

BOOL CException::GetErrorMessage(LPWSTR error, UINT maxError, PUINT helpContext) const
{
    if (helpContext)
        *helpContext = 0;
    CString text = GetMessageText();
    if (!error || maxError == 0)
        return FALSE;
    std::size_t length = static_cast<std::size_t>(text.GetLength());
    if (length >= maxError)
        length = maxError - 1;
    std::wmemcpy(error, text.GetString(), length);
    error[length] = 0;
    return text.IsEmpty() ? FALSE : TRUE;
}

void CException::Delete()
{
    if (m_bAutoDelete)
        delete this;
}

CString CMemoryException::GetMessageText() const
{
    return UserIsFrench() ? CString(L"Mémoire insuffisante.") : CString(L"Out of memory.");
}

CFileException::CFileException(int cause, LONG osError, LPCWSTR fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName)
{
}

CString CFileException::GetMessageText() const
{
    bool french = UserIsFrench();
    int cause = m_cause;
    if (cause < none || cause > endOfFile)
        cause = genericException;
    const CauseText& text = kCauseTexts[cause];
    CString name = m_strFileName;
    if (name.IsEmpty())
        name = french ? L"un fichier sans nom" : L"an unnamed file";
    CString message;
    message.Format(french ? text.french : text.english, name);
    // A code that no cause stands for says the reason itself:
    //     Access to C:\App\VelkUpdate.log was denied. The path passes through a symbolic link.
    if (m_lOsError > 0 && OsErrorToException(m_lOsError) == genericException) {
        CString reason = afx::SystemMessageText(static_cast<DWORD>(m_lOsError));
        reason.TrimRight();
        if (!reason.IsEmpty())
            message += L" " + reason;
    }
    return message;
}

int CFileException::OsErrorToException(LONG osError)
{
    switch (static_cast<DWORD>(osError)) {
    case ERROR_SUCCESS: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED: return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_CURRENT_DIRECTORY: return removeCurrentDir;
    case ERROR_NOT_SAME_DEVICE: return badPath;
    case ERROR_NO_MORE_FILES: return fileNotFound;
    case ERROR_WRITE_PROTECT: return accessDenied;
    case ERROR_SEEK: return badSeek;
    case ERROR_WRITE_FAULT: return accessDenied;
    case ERROR_READ_FAULT: return accessDenied;
    case ERROR_GEN_FAILURE: return hardIO;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_HANDLE_EOF: return endOfFile;
    case ERROR_HANDLE_DISK_FULL: return diskFull;
    case ERROR_FILE_EXISTS: return accessDenied;
    case ERROR_DISK_FULL: return diskFull;
    case ERROR_INVALID_NAME: return badPath;
    case ERROR_NEGATIVE_SEEK: return badSeek;
    case ERROR_DIR_NOT_EMPTY: return removeCurrentDir;
    case ERROR_BUSY: return accessDenied;
    case ERROR_ALREADY_EXISTS: return accessDenied;
    case ERROR_FILENAME_EXCED_RANGE: return badPath;
    case ERROR_DIRECTORY: return badPath;
    default: return genericException;
    }
}

void CFileException::ThrowOsError(LONG osError, LPCWSTR fileName)
{
    if (osError != 0)
        AfxThrowFileException(OsErrorToException(osError), osError, fileName);
    AfxThrowFileException(genericException, osError, fileName);
}

void AfxThrowMemoryException()
{
    throw new CMemoryException();
}

void AfxThrowUserException()
{
    throw new CUserException();
}

void AfxThrowFileException(int cause, LONG osError, LPCWSTR fileName)
{
    throw new CFileException(cause, osError, fileName);
}
