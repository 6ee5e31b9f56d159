// The English and French texts of the system message codes the layer knows.
#include "platform/win32/MessageTable.h"

#include "platform/win32/WinError.h"

#include <algorithm>
#include <iterator>

namespace win32::detail {

// ---------------------------------------------------------------------------
// helpers
// ---------------------------------------------------------------------------
namespace {

struct MessageText {
    DWORD code;
    const wchar_t* english;
    const wchar_t* french;
};

constexpr DWORD Hr(HRESULT hr)
{
    return static_cast<DWORD>(hr);
}

// Sorted by code (HRESULTs as unsigned values, so they come last).
constexpr MessageText kMessageTexts[] = {
    // Win32 error codes
    {ERROR_SUCCESS, L"The operation completed successfully.\r\n", L"L'opération a réussi.\r\n"},
    {ERROR_INVALID_FUNCTION, L"The function is not valid for this object.\r\n",
     L"Cette fonction n'est pas valide pour cet objet.\r\n"},
    {ERROR_FILE_NOT_FOUND, L"The file cannot be found.\r\n", L"Le fichier est introuvable.\r\n"},
    {ERROR_PATH_NOT_FOUND, L"The path cannot be found.\r\n",
     L"Le chemin d'accès est introuvable.\r\n"},
    {ERROR_TOO_MANY_OPEN_FILES, L"Too many files are open.\r\n",
     L"Trop de fichiers sont ouverts.\r\n"},
    {ERROR_ACCESS_DENIED, L"Access denied.\r\n", L"Accès refusé.\r\n"},
    {ERROR_INVALID_HANDLE, L"The handle is not valid.\r\n", L"Le handle n'est pas valide.\r\n"},
    {ERROR_NOT_ENOUGH_MEMORY, L"There is not enough memory to process this command.\r\n",
     L"La mémoire est insuffisante pour traiter cette commande.\r\n"},
    {ERROR_INVALID_DATA, L"The data are not valid.\r\n", L"Les données ne sont pas valides.\r\n"},
    {ERROR_OUTOFMEMORY, L"There is not enough memory to complete this operation.\r\n",
     L"La mémoire est insuffisante pour mener à bien cette opération.\r\n"},
    {ERROR_CURRENT_DIRECTORY, L"The folder cannot be removed while it is the current folder.\r\n",
     L"Le dossier ne peut pas être supprimé tant qu'il est le dossier en cours.\r\n"},
    {ERROR_NOT_SAME_DEVICE, L"The file cannot be moved to another disk drive.\r\n",
     L"Le fichier ne peut pas être déplacé vers un autre lecteur.\r\n"},
    {ERROR_NO_MORE_FILES, L"There are no more files.\r\n", L"Il n'y a plus de fichiers.\r\n"},
    {ERROR_WRITE_PROTECT, L"The medium is write-protected.\r\n",
     L"Le support est protégé en écriture.\r\n"},
    {ERROR_BAD_LENGTH, L"The program issued a command but the command length is incorrect.\r\n",
     L"Le programme a émis une commande de longueur incorrecte.\r\n"},
    {ERROR_SEEK, L"The requested position in the file cannot be reached.\r\n",
     L"La position demandée dans le fichier ne peut pas être atteinte.\r\n"},
    {ERROR_WRITE_FAULT, L"The device cannot be written to.\r\n",
     L"Impossible d'écrire sur le périphérique.\r\n"},
    {ERROR_READ_FAULT, L"The device cannot be read from.\r\n",
     L"Impossible de lire sur le périphérique.\r\n"},
    {ERROR_GEN_FAILURE, L"A device attached to the system is not working.\r\n",
     L"Un périphérique connecté au système ne fonctionne pas.\r\n"},
    {ERROR_SHARING_VIOLATION, L"The file is in use by another process and cannot be accessed.\r\n",
     L"Le fichier est utilisé par un autre processus et n'est pas accessible.\r\n"},
    {ERROR_LOCK_VIOLATION, L"Another process has locked a part of the file.\r\n",
     L"Un autre processus a verrouillé une partie du fichier.\r\n"},
    {ERROR_HANDLE_EOF, L"The end of the file has been reached.\r\n",
     L"La fin du fichier a été atteinte.\r\n"},
    {ERROR_HANDLE_DISK_FULL, L"The disk is full.\r\n", L"Le disque est plein.\r\n"},
    {ERROR_NOT_SUPPORTED, L"This request is not supported.\r\n",
     L"Cette demande n'est pas prise en charge.\r\n"},
    {ERROR_FILE_EXISTS, L"The file already exists.\r\n", L"Le fichier existe déjà.\r\n"},
    {ERROR_INVALID_PARAMETER, L"A parameter is not valid.\r\n",
     L"Un paramètre n'est pas valide.\r\n"},
    {ERROR_BROKEN_PIPE, L"The pipe has been closed.\r\n",
     L"Le canal de communication a été fermé.\r\n"},
    {ERROR_DISK_FULL, L"There is not enough space on the disk.\r\n",
     L"L'espace disque est insuffisant.\r\n"},
    {ERROR_CALL_NOT_IMPLEMENTED, L"This function is not available on this system.\r\n",
     L"Cette fonction n'est pas disponible sur ce système.\r\n"},
    {ERROR_INSUFFICIENT_BUFFER, L"The data area passed to a system call is too small.\r\n",
     L"La zone de données transmise à un appel système est trop petite.\r\n"},
    {ERROR_INVALID_NAME, L"The syntax of the file name, folder name or volume label is not valid.\r\n",
     L"La syntaxe du nom de fichier, de dossier ou de volume n'est pas valide.\r\n"},
    {ERROR_MOD_NOT_FOUND, L"The module cannot be found.\r\n", L"Le module est introuvable.\r\n"},
    {ERROR_NEGATIVE_SEEK,
     L"An attempt was made to move the file pointer before the beginning of the file.\r\n",
     L"Tentative de placer le pointeur de fichier avant le début du fichier.\r\n"},
    {ERROR_DIR_NOT_EMPTY, L"The folder is not empty.\r\n", L"Le dossier n'est pas vide.\r\n"},
    {ERROR_BAD_PATHNAME, L"The specified path is not valid.\r\n",
     L"Le chemin d'accès spécifié n'est pas valide.\r\n"},
    {ERROR_BUSY, L"The requested resource is in use.\r\n",
     L"La ressource demandée est en cours d'utilisation.\r\n"},
    {ERROR_ALREADY_EXISTS, L"The file cannot be created because it already exists.\r\n",
     L"Impossible de créer le fichier, car il existe déjà.\r\n"},
    {ERROR_BAD_EXE_FORMAT, L"The file is not a program that this system can run.\r\n",
     L"Le fichier n'est pas un programme que ce système peut exécuter.\r\n"},
    {ERROR_ENVVAR_NOT_FOUND, L"The environment variable cannot be found.\r\n",
     L"La variable d'environnement est introuvable.\r\n"},
    {ERROR_FILENAME_EXCED_RANGE, L"The file name or extension is too long.\r\n",
     L"Le nom ou l'extension du fichier est trop long.\r\n"},
    {ERROR_FILE_TOO_LARGE, L"The file is larger than this operation allows.\r\n",
     L"Le fichier est plus grand que ne le permet cette opération.\r\n"},
    {ERROR_MORE_DATA, L"More data is available.\r\n", L"D'autres données sont disponibles.\r\n"},
    {ERROR_DIRECTORY, L"The folder name is not valid.\r\n",
     L"Le nom de dossier n'est pas valide.\r\n"},
    {ERROR_MR_MID_NOT_FOUND, L"No message text can be found for this code.\r\n",
     L"Aucun texte de message n'existe pour ce code.\r\n"},
    {ERROR_STOPPED_ON_SYMLINK, L"The path passes through a symbolic link.\r\n",
     L"Le chemin d'accès passe par un lien symbolique.\r\n"},
    {ERROR_NOACCESS, L"The memory location cannot be accessed.\r\n",
     L"L'emplacement mémoire n'est pas accessible.\r\n"},
    {ERROR_INVALID_FLAGS, L"The flags are not valid.\r\n",
     L"Les indicateurs ne sont pas valides.\r\n"},
    {ERROR_NO_TOKEN, L"An attempt was made to use a token that does not exist.\r\n",
     L"Tentative d'utilisation d'un jeton qui n'existe pas.\r\n"},
    {ERROR_BADDB, L"The configuration registry database is corrupt.\r\n",
     L"La base de données du Registre de configuration est endommagée.\r\n"},
    {ERROR_CANTOPEN, L"The configuration registry key cannot be opened.\r\n",
     L"La clé de registre de configuration ne peut pas être ouverte.\r\n"},
    {ERROR_CANTREAD, L"The configuration registry key cannot be read.\r\n",
     L"La clé de registre de configuration ne peut pas être lue.\r\n"},
    {ERROR_CANTWRITE, L"The configuration registry key cannot be written.\r\n",
     L"La clé de registre de configuration ne peut pas être écrite.\r\n"},
    {ERROR_NO_UNICODE_TRANSLATION,
     L"No character of the target code page matches this Unicode character.\r\n",
     L"Aucun caractère de la page de codes cible ne correspond à ce caractère Unicode.\r\n"},
    {ERROR_TOO_MANY_LINKS,
     L"The file has more than one name (a hard link) and is not changed where it stands.\r\n",
     L"Le fichier porte plusieurs noms (lien physique) et n'est pas modifié sur place.\r\n"},
    {ERROR_NO_ASSOCIATION, L"No application is associated with this file for this operation.\r\n",
     L"Aucune application n'est associée à ce fichier pour cette opération.\r\n"},
    {ERROR_DLL_NOT_FOUND, L"A library this application needs cannot be found.\r\n",
     L"Une bibliothèque nécessaire à cette application est introuvable.\r\n"},
    {ERROR_CANCELLED, L"The operation was cancelled by the user.\r\n",
     L"L'opération a été annulée par l'utilisateur.\r\n"},
    {ERROR_NO_IMPERSONATION_TOKEN,
     L"An attempt was made to use a token that is not an impersonation token.\r\n",
     L"Tentative d'utilisation d'un jeton qui n'est pas un jeton d'emprunt d'identité.\r\n"},
    {ERROR_RESOURCE_DATA_NOT_FOUND, L"The image file holds no resource section.\r\n",
     L"Le fichier image ne contient pas de section de ressources.\r\n"},
    {ERROR_RESOURCE_TYPE_NOT_FOUND, L"The resource type cannot be found in the image file.\r\n",
     L"Le type de ressource est introuvable dans le fichier image.\r\n"},
    {ERROR_RESOURCE_NAME_NOT_FOUND, L"The resource name cannot be found in the image file.\r\n",
     L"Le nom de ressource est introuvable dans le fichier image.\r\n"},
    {ERROR_NOT_ENOUGH_QUOTA, L"There is not enough quota to process this command.\r\n",
     L"Le quota est insuffisant pour traiter cette commande.\r\n"},
    {ERROR_CANT_ACCESS_FILE,
     L"The file cannot be accessed: it is a pipe, a socket or a device, not a file.\r\n",
     L"Le fichier n'est pas accessible : c'est un tube, un socket ou un périphérique, pas un "
     L"fichier.\r\n"},

    // WinINet error codes
    {ERROR_INTERNET_OUT_OF_HANDLES, L"No more Internet handles can be allocated.\r\n",
     L"Aucun handle Internet supplémentaire ne peut être alloué.\r\n"},
    {ERROR_INTERNET_TIMEOUT, L"The operation timed out.\r\n",
     L"Le délai d'attente de l'opération a expiré.\r\n"},
    {ERROR_INTERNET_EXTENDED_ERROR, L"The server returned extended error information.\r\n",
     L"Le serveur a renvoyé des informations d'erreur étendues.\r\n"},
    {ERROR_INTERNET_INTERNAL_ERROR, L"An internal error occurred in the Internet functions.\r\n",
     L"Une erreur interne s'est produite dans les fonctions Internet.\r\n"},
    {ERROR_INTERNET_INVALID_URL, L"The URL is not valid.\r\n", L"L'URL n'est pas valide.\r\n"},
    {ERROR_INTERNET_UNRECOGNIZED_SCHEME, L"The URL uses a protocol that is not recognized.\r\n",
     L"L'URL utilise un protocole qui n'est pas reconnu.\r\n"},
    {ERROR_INTERNET_NAME_NOT_RESOLVED, L"The server name or address could not be resolved.\r\n",
     L"Le nom ou l'adresse du serveur n'a pas pu être résolu.\r\n"},
    {ERROR_INTERNET_INVALID_OPTION, L"The request names an option that is not valid.\r\n",
     L"La demande indique une option qui n'est pas valide.\r\n"},
    {ERROR_INTERNET_OPERATION_CANCELLED, L"The operation was cancelled.\r\n",
     L"L'opération a été annulée.\r\n"},
    {ERROR_INTERNET_INCORRECT_HANDLE_TYPE, L"The type of the handle is wrong for this operation.\r\n",
     L"Le type du handle ne convient pas à cette opération.\r\n"},
    {ERROR_INTERNET_CANNOT_CONNECT, L"A connection with the server could not be established.\r\n",
     L"Impossible d'établir une connexion avec le serveur.\r\n"},
    {ERROR_INTERNET_CONNECTION_ABORTED, L"The connection with the server ended abnormally.\r\n",
     L"La connexion avec le serveur s'est terminée anormalement.\r\n"},
    {ERROR_INTERNET_CONNECTION_RESET, L"The connection with the server was reset.\r\n",
     L"La connexion avec le serveur a été réinitialisée.\r\n"},
    {ERROR_INTERNET_SEC_CERT_DATE_INVALID,
     L"The server's security certificate has expired or is not yet valid.\r\n",
     L"Le certificat de sécurité du serveur a expiré ou n'est pas encore valide.\r\n"},
    {ERROR_INTERNET_SEC_CERT_CN_INVALID,
     L"The host name in the server's security certificate does not match the server's name.\r\n",
     L"Le nom d'hôte du certificat de sécurité du serveur ne correspond pas au nom du serveur.\r\n"},
    {ERROR_INTERNET_INVALID_CA,
     L"The server's security certificate was issued by an authority that is not trusted.\r\n",
     L"Le certificat de sécurité du serveur a été émis par une autorité qui n'est pas approuvée.\r\n"},
    {ERROR_INTERNET_SEC_CERT_ERRORS, L"The server's security certificate contains errors.\r\n",
     L"Le certificat de sécurité du serveur contient des erreurs.\r\n"},
    {ERROR_INTERNET_SEC_CERT_REV_FAILED,
     L"The revocation status of the server's security certificate could not be checked.\r\n",
     L"L'état de révocation du certificat de sécurité du serveur n'a pas pu être vérifié.\r\n"},
    {ERROR_HTTP_HEADER_NOT_FOUND, L"The requested header cannot be found.\r\n",
     L"L'en-tête demandé est introuvable.\r\n"},
    {ERROR_HTTP_INVALID_SERVER_RESPONSE, L"The server's response is not valid.\r\n",
     L"La réponse du serveur n'est pas valide.\r\n"},
    {ERROR_INTERNET_SECURITY_CHANNEL_ERROR, L"An error occurred in the secure channel.\r\n",
     L"Une erreur s'est produite dans le canal sécurisé.\r\n"},
    {ERROR_INTERNET_SEC_INVALID_CERT, L"The server's security certificate is not valid.\r\n",
     L"Le certificat de sécurité du serveur n'est pas valide.\r\n"},
    {ERROR_INTERNET_DECODING_FAILED, L"The content received from the server could not be decoded.\r\n",
     L"Le contenu reçu du serveur n'a pas pu être décodé.\r\n"},

    {ERROR_RESOURCE_LANG_NOT_FOUND,
     L"The resource language cannot be found in the image file.\r\n",
     L"La langue de la ressource est introuvable dans le fichier image.\r\n"},

    // HRESULTs (those of FACILITY_WIN32 take the text of their Win32 code)
    {Hr(E_NOTIMPL), L"Not implemented.\r\n", L"Non implémenté.\r\n"},
    {Hr(E_NOINTERFACE), L"The interface is not supported.\r\n",
     L"Cette interface n'est pas prise en charge.\r\n"},
    {Hr(E_POINTER), L"The pointer is not valid.\r\n", L"Le pointeur n'est pas valide.\r\n"},
    {Hr(E_FAIL), L"Unspecified error.\r\n", L"Erreur non spécifiée.\r\n"},
    {Hr(E_UNEXPECTED), L"An unexpected failure occurred.\r\n",
     L"Une défaillance inattendue s'est produite.\r\n"},
    {Hr(RPC_E_CHANGED_MODE),
     L"The concurrency model of the thread cannot be changed once it has been set.\r\n",
     L"Le modèle de concurrence du thread ne peut plus être modifié une fois défini.\r\n"},
    {Hr(STG_E_FILENOTFOUND), L"The storage file cannot be found.\r\n",
     L"Le fichier de stockage est introuvable.\r\n"},
    {Hr(STG_E_PATHNOTFOUND), L"The storage path cannot be found.\r\n",
     L"Le chemin d'accès du stockage est introuvable.\r\n"},
    {Hr(STG_E_ACCESSDENIED), L"Access to the storage was denied.\r\n",
     L"L'accès au stockage a été refusé.\r\n"},
    {Hr(STG_E_INVALIDHEADER), L"The header of the file is not valid.\r\n",
     L"L'en-tête du fichier n'est pas valide.\r\n"},
    {Hr(REGDB_E_CLASSNOTREG), L"The class is not registered.\r\n",
     L"La classe n'est pas inscrite.\r\n"},
    {Hr(CO_E_NOTINITIALIZED), L"COM has not been initialized on this thread.\r\n",
     L"COM n'a pas été initialisé sur ce thread.\r\n"},
    {Hr(CO_E_CLASSSTRING), L"The class identifier text is not valid.\r\n",
     L"Le texte de l'identificateur de classe n'est pas valide.\r\n"},
};

static_assert(std::is_sorted(std::begin(kMessageTexts), std::end(kMessageTexts),
                             [](const MessageText& a, const MessageText& b) { return a.code < b.code; }));

const MessageText* Find(DWORD code)
{
    auto it = std::lower_bound(std::begin(kMessageTexts), std::end(kMessageTexts), code,
                               [](const MessageText& entry, DWORD value) { return entry.code < value; });
    return it != std::end(kMessageTexts) && it->code == code ? it : nullptr;
}

// 0x8007xxxx: a Win32 code wrapped in an HRESULT.
constexpr DWORD kWin32FacilityMask = 0xFFFF0000;
constexpr DWORD kWin32Facility = 0x80070000;

} // namespace

// ---------------------------------------------------------------------------
// FindMessageText
// ---------------------------------------------------------------------------
const wchar_t* FindMessageText(DWORD code, MessageLanguage language)
{
    const MessageText* entry = Find(code);
    if (!entry && (code & kWin32FacilityMask) == kWin32Facility)
        entry = Find(code & 0xFFFF); // E_ACCESSDENIED -> ERROR_ACCESS_DENIED
    if (!entry)
        return nullptr;
    return language == MessageLanguage::French ? entry->french : entry->english;
}

} // namespace win32::detail
