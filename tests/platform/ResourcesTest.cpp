// The program's resources as the platform hands them out: string tables,
// the dialog template, icons, logo images and the version resource.
#include "platform/afx/afx.h"
#include "res/resource.h"

#include "tests/common/CStringPrinter.h"
#include "tests/common/Poison.h"
#include "tests/common/ScopedEnv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using velk::test::kPoisonError;
using velk::test::ScopedEnv;

// Every text of both string tables, as the product shows them.
struct ExpectedString {
    // Ids need not be contiguous: 114 has no entry here, and MissingStrings expects it to load as
    // nothing.
    UINT id;
    const wchar_t* english;
    const wchar_t* french;
};

// Each text is compared whole in both languages, so one changed character fails
// EveryTextInBothLanguages. That includes the trailing space after "Version %s " in English, which
// the French text lacks.
const ExpectedString kStringTable[] = {
    {102, L"VELK Updater",
     L"VELK Mise à jour"},
    {103, L"&Enterprise install code:",
     L"C&ode d'installation d'entreprise :"},
    {104, L"Installation &key:",
     L"&Clé d'installation :"},
    {105, L"&Update",
     L"&Mettre à jour"},
    {106, L"Cancel",
     L"Annuler"},
    {107, L"Download in progress...",
     L"Téléchargement en cours..."},
    {108, L"The following process is running : %s.\r\nPlease close the application prior restarting the update.",
     L"Le processus %s est en cours d'exécution.\r\nVeuillez fermer l'application avant de relancer la mise à jour !"},
    {109, L"Installation successfully completed.",
     L"Installation réussie."},
    {110, L"No update required.",
     L"L'application ne nécéssite pas de mise à jour."},
    {111, L"Update was not completed successfully!\r\n\r\nPlease retry the update. If the problem persist, contact your administrator.\r\n\r\nDetails:\r\n%s",
     L"Erreur lors du téléchargement de la mise à jour!\r\n\r\nVeuillez réessayer. Si le problème persiste, contacter votre administrateur.\r\n\r\nDétails :\r\n%s"},
    {112, L"Last error: %u — %s.",
     L"Dernière erreur : %u — %s."},
    {113, L"Version %s ",
     L"Version %s"},
    {116, L"The server could not process the request. Status code: %s.",
     L"Le serveur n'a pu traiter la requête. Code de status : %s."},
    {117, L"Validation sum error on file %s.",
     L"Erreur de somme de vérification du fichier %s."},
    {119, L"The following file could not be removed: %s.",
     L"Impossible de supprimer le fichier %s."},
    {120, L"The following file could not be created: %s.",
     L"Impossible de créer le fichier %s."},
    {121, L"A %s exception occurred during the update!",
     L"Une exception %s s'est produite lors de la mise à jour !"},
    {122, L"An unknown error has occurred during the update!",
     L"Une erreur inconnue s'est produite lors de la mise à jour !"},
    {123, L"The following file could not be read: %s.",
     L"Impossible de lire le fichier %s."},
    {124, L"Running %s with arguments\r\n    UserName: %s\r\n    Password: %s\r\n        Software: %s\r\n    Executable: %s\r\n        Options: %s\r\n",
     L"Exécution de %s avec les arguments\r\n    Utilisateur : %s\r\n    Mot de passe : %s\r\n    Logiciel : %s\r\n    Exécutable : %s\r\n    Options : %s\r\n"},
    {125, L"Software is up to date",
     L"Le logiciel est à jour"},
    {126, L"Software update required",
     L"Mise à jour requise"},
    {127, L"********",
     L"********"},
    {128, L"Starting update thread",
     L"Démarrage du fil d'exécution de la mise à jour"},
    {129, L"Updater closed by the user",
     L"Application fermée par l'utilisateur"},
    {130, L"Executing batch file: %s\r\n",
     L"Exécution du fichier de traitement en lot : %s\r\n"},
    {132, L"Update completed with state: %s\r\n",
     L"Mise à jour complétée avec l'état : %s\r\n"},
    {136, L"megabytes",
     L"mégaoctets"},
    {137, L"kilobytes",
     L"kilooctets"},
    {138, L"bytes",
     L"octets"},
    {139, L"%.2f / %.2f %s downloaded",
     L"%.2f / %.2f %s téléchargés"},
    {140, L"Download error",
     L"Erreur de téléchargement"},
    {141, L"Connection error: server unavailable or unauthorized access.",
     L"Erreur lors de la connexion au serveur : serveur non disponible ou accès non autorisé."},
    {142, L"Status code: %u",
     L"Code d'état : %u"},
    {143, L"Invalid configuration file. Error code: %s. Data: %s.",
     L"Fichier de configuration invalide ! Code d'erreur : %s. Données : %s."},
    {144, L"Open registry error: %u, key: %s",
     L"Erreur d'ouverture du registre : %u, clé : %s"},
    {145, L"Query registry error: %u, key: %s",
     L"Erreur de lecture du registre : %u, clé : %s"},
    {146, L"Error running external setup: %s.",
     L"Erreur lors de l'exécution d'une installation externe : %s."},
    {147, L"Running updater as an administrator.",
     L"Exécution de la mise à jour en tant qu'administrateur."},
    {148, L"Running updater as a standard user.",
     L"Exécution de la mise à jour en tant qu'utilisateur régulier."},
    {149, L"Running updater with elevated priviledges.",
     L"Exécution de la mise à jour avec des privilèges élévés."},
    {150, L"Running updater with standard priviledges.",
     L"Exécution de la mise à jour avec privilèges réguliers."},
    {151, L"The Active/X file could not be copied to %s.",
     L"Impossible de copier le fichier Active/X vers %s."},
    {152, L"The Active/X server could not be registered! File: %s.",
     L"Le serveur Active/X ne peut être enregistré ! Fichier: %s."},
    {153, L"Executing batch file with elevation: %s\r\n",
     L"Exécution du fichier de traitement en lot avec élévation : %s\r\n"},
    {154, L"Updater closed automatically.",
     L"Application fermée automatiquement."},
    {155, L"Configuration data is invalide!",
     L"Les données de configurations sont invalides !"},
    {156, L"Restarting application %s.",
     L"Redémarrage de l'application %s."},
    {157, L"Software update was not completed!",
     L"La mise à jour n'a pas été complétée !"},
    {158, L"An external setup was not successful!",
     L"Une mise à jour externe n'a pas réussie !"},
    {159, L"File update error.",
     L"Erreur de mise à jour d'un fichier."},
    {160, L"Registry update error.",
     L"Erreur de mise à jour du registre."},
    {162, L"Closing updater main window.",
     L"Fermeture de la fenêtre principale de l'application."},
    {163, L"General error while doing update.",
     L"Erreur générale lors de la mise à jour."},
    {164, L"Update step",
     L"Étape de la mise à jour"},
    {165, L"An error occured while checking links! Data: %s.",
     L"Une erreur est survenue lors de la vérification des liens ! Données : %s."},
    {166, L"An error occured while updating links! Data: %s.",
     L"Une erreur est survenue lors de la mise à jour des liens ! Données : %s."},
    {167, L"An error occured while checking Active/X controls! Data: %s.",
     L"Une erreur est survenue lors de la vérification des contrôles Active/X ! Données : %s."},
    {168, L"An error occured while updating Active/X controls! Data: %s.",
     L"Une erreur est survenue lors de la mise à jour des contrôles Active/X ! Données : %s."},
    {169, L"Active/X was not properly copied! Data: %s.",
     L"Un fichier Active/X n'a pas été correctement copié ! Données : %s."},
    {170, L"File up to date: %s.",
     L"Fichier à jour : %s."},
    {171, L"File ignored: %s.",
     L"Fichier ignoré : %s."},
    {172, L"File updated: %s.",
     L"Fichier mis à jour : %s."},
    {173, L"Download failed: %s.",
     L"Échec de téléchargement : %s."},
    {174, L"&Install",
     L"&Installer"},
    {175, L"&Close",
     L"&Fermer"},
    {176, L"VelkUpdate must be run from the folder containing the VelkUpdate.exe file!",
     L"VelkUpdate doit être exécuté à partir du dossier contenant le fichier VelkUpdate.exe !"},
    {177, L"The folder \"%s\" does not appear to be an intended destination for the VELK installation. Existing files in this folder may be permanently deleted.\r\n\r\nAre you sure you want to install VELK in this location?",
     L"Le dossier « %s » ne semble pas être une destination prévue pour l'installation de VELK. Les fichiers existants dans ce dossier pourraient être supprimés définitivement.\r\n\r\nVoulez-vous vraiment installer VELK à cet emplacement ?"},
    {178, L"Completing the installation",
     L"Finalisation de l'installation"},
    {179, L"Support for /basic mode has been removed. Installation of dispatcher from VELK 4.60 must be donne manually!",
     L"Le mode d'installation /basic n'est plus supporté. L'installation d'un dispatcher pour VELK 4.60 doit être faite manuellement !"},
    {186, L"%s more reports of this update were not logged.",
     L"%s autres rapports de cette mise à jour n'ont pas été consignés."},
};

// The user's interface language comes from LC_ALL, LC_MESSAGES, LANG.
ScopedEnv Locale(const char* locale)
{
    // Sets LC_ALL and passes nullptr for the two lower-ranked variables, so the chosen locale
    // alone decides the language. LanguageFollowsLcAllThenLcMessagesThenLang shows that a nullptr
    // entry leaves that variable out of the choice.
    return ScopedEnv({{"LC_ALL", locale}, {"LC_MESSAGES", nullptr}, {"LANG", nullptr}});
}

// Loads one of the program's strings in the current language. A zero or negative count becomes an
// empty string, so a missing id compares equal to L"" rather than to whatever the buffer held.
std::wstring Load(UINT id)
{
    wchar_t buffer[1024];
    // LoadStringW returns the number of characters copied without the terminator, which is why the
    // count, not a NUL search, sizes the result.
    const int length = LoadStringW(GetModuleHandleW(nullptr), id, buffer, 1024);
    return std::wstring(buffer, static_cast<std::size_t>(length > 0 ? length : 0));
}

// Little-endian reads from a resource.
struct Reader {
    // The Reader does not own the bytes; the vector from ResourceBytes must outlive it. The cursor
    // at advances with every read, and tests compare it with size to prove every byte was
    // consumed.
    const BYTE* bytes;
    std::size_t size;
    std::size_t at = 0;

    WORD Word()
    {
        EXPECT_LE(at + 2, size);
        // Low byte first: the bytes 0x4E 0x01 give 0x014E, which is 334.
        const WORD value = static_cast<WORD>(bytes[at] | (bytes[at + 1] << 8));
        at += 2;
        return value;
    }
    DWORD Dword()
    {
        // The low word is read in its own statement because each Word() call advances at. In a
        // single expression the two calls could run in either order and swap the halves.
        const DWORD low = Word();
        return low | (static_cast<DWORD>(Word()) << 16);
    }
    BYTE Byte() { return bytes[at++]; }
    // A NUL-terminated UTF-16 text (ASCII and Latin-1 here).
    std::wstring Text()
    {
        // Reads units up to a zero unit and consumes that unit too, so at ends just past the
        // terminator. An empty text therefore still takes two bytes.
        std::wstring text;
        for (WORD unit = Word(); unit != 0; unit = Word())
            text.push_back(static_cast<wchar_t>(unit));
        return text;
    }
    // An ordinal (0xFFFF, n) as "#n", else the text.
    std::wstring NameOrOrdinal()
    {
        // Looks ahead without advancing. The 0xFFFF marker means a 16-bit ordinal follows, so FF
        // FF 82 00 gives "#130". Otherwise the bytes are a text, and a lone zero unit gives L"",
        // which means no menu or no class.
        if (bytes[at] == 0xFF && bytes[at + 1] == 0xFF) {
            Word();
            return L"#" + std::to_wstring(Word());
        }
        return Text();
    }
    // Rounds at up to the next multiple of 4: 38 becomes 40, and 40 stays 40. Dialog items and
    // version children start on 32-bit boundaries.
    void Align4() { at = (at + 3) & ~std::size_t{3}; }
};

// The bytes of a resource of the program, found without language.
std::vector<BYTE> ResourceBytes(LPCWSTR name, LPCWSTR type)
{
    // A null module name yields the test program itself, which holds the resources under test.
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC resource = FindResourceW(module, name, type);
    // A missing resource gives an empty vector. Callers check it is non-empty, or check its size,
    // before reading.
    if (resource == nullptr)
        return {};
    const DWORD size = SizeofResource(module, resource);
    const BYTE* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, resource)));
    // The bytes are copied out, so each caller owns its vector and may alter it. VerQueryValueW's
    // test damages copies this way.
    return std::vector<BYTE>(bytes, bytes + size);
}

TEST(StringTables, EveryTextInBothLanguages)
{
    // fr_CA counts as French along with fr_FR, so the region plays no part. The test expects de_DE
    // and C to get the English texts.
    const struct {
        const char* locale;
        bool french;
    } locales[] = {
        {"en_US.UTF-8", false}, {"fr_FR.UTF-8", true}, {"fr_CA.UTF-8", true},
        {"de_DE.UTF-8", false}, {"C", false},
    };
    for (const auto& locale : locales) {
        ScopedEnv env = Locale(locale.locale);
        for (const ExpectedString& s : kStringTable) {
            // The trace names both the locale and the id, so a failure among the many iterations
            // points to a single text.
            SCOPED_TRACE(testing::Message() << locale.locale << " id " << s.id);
            EXPECT_EQ(Load(s.id), locale.french ? s.french : s.english);
        }
    }
}

TEST(StringTables, LanguageFollowsLcAllThenLcMessagesThenLang)
{
    {
        // With LC_ALL and LC_MESSAGES unset, LANG alone decides.
        ScopedEnv env({{"LC_ALL", nullptr}, {"LC_MESSAGES", nullptr}, {"LANG", "fr_FR.UTF-8"}});
        EXPECT_EQ(Load(IDS_CANCEL), L"Annuler");
    }
    {
        // LC_MESSAGES outranks LANG: English wins over a French LANG.
        ScopedEnv env({{"LC_ALL", nullptr}, {"LC_MESSAGES", "en_GB.UTF-8"}, {"LANG", "fr_FR.UTF-8"}});
        EXPECT_EQ(Load(IDS_CANCEL), L"Cancel");
    }
    {
        // LC_ALL outranks LC_MESSAGES, and fr_BE also counts as French.
        ScopedEnv env({{"LC_ALL", "fr_BE.UTF-8"}, {"LC_MESSAGES", "en_US.UTF-8"}, {"LANG", nullptr}});
        EXPECT_EQ(Load(IDS_CANCEL), L"Annuler");
    }
}

TEST(StringTables, VersionTextEndsInASpaceInEnglishOnly)
{
    ScopedEnv english = Locale("en_US.UTF-8");
    CString text;
    // Format by id loads IDS_VERSION in the current language as the format string and fills in %s.
    // The English trailing space survives into the result.
    text.Format(IDS_VERSION, L"3.0.1.5");
    EXPECT_EQ(text, L"Version 3.0.1.5 ");
    {
        ScopedEnv french = Locale("fr_FR.UTF-8");
        text.Format(IDS_VERSION, L"3.0.1.5");
        EXPECT_EQ(text, L"Version 3.0.1.5");
    }
}

TEST(StringTables, BothTablesAreSeparateResources)
{
    HMODULE module = GetModuleHandleW(nullptr);
    // Ids 112 to 127 are block 8, in French (12) and English (1033).
    for (WORD language : {WORD{12}, WORD{1033}}) {
        SCOPED_TRACE(language);
        // A string id n sits in block n / 16 + 1 (integer division). For 112 to 127 that is 112 /
        // 16 = 7, so block 8. Each language is its own RT_STRING resource under a bare primary
        // language id.
        EXPECT_NE(FindResourceExW(module, RT_STRING, MAKEINTRESOURCE(8), language), nullptr);
    }
    // The error is poisoned first so that the check below proves FindResourceExW set it, rather
    // than an earlier call.
    SetLastError(kPoisonError);
    // 0x040C is French with sublanguage 1. The test expects an exact language match, so this
    // misses with ERROR_RESOURCE_LANG_NOT_FOUND. That separates a wrong language from a missing
    // block.
    EXPECT_EQ(FindResourceExW(module, RT_STRING, MAKEINTRESOURCE(8), 0x040C), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_LANG_NOT_FOUND);
}

TEST(LoadStringW, BufferProtocol)
{
    // English is used because its trailing space makes IDS_VERSION 11 characters long, against 10
    // in French.
    ScopedEnv env = Locale("en_US.UTF-8");
    HMODULE module = GetModuleHandleW(nullptr);
    const std::wstring text = L"Version %s "; // 11 characters

    // bufferMax 0: a read-only pointer to the text, the same at every call.
    const wchar_t* pointer = nullptr;
    // With bufferMax 0 the call writes a pointer to the resource's own text into the buffer
    // argument, hence the cast of &pointer. That text carries no terminator, so only the returned
    // 11 characters are compared.
    EXPECT_EQ(LoadStringW(module, IDS_VERSION, reinterpret_cast<LPWSTR>(&pointer), 0), 11);
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(std::wstring(pointer, 11), text);
    const wchar_t* again = nullptr;
    LoadStringW(module, IDS_VERSION, reinterpret_cast<LPWSTR>(&again), 0);
    // Getting the same address twice shows that the text is read in place each time rather than
    // copied.
    EXPECT_EQ(again, pointer);

    // A buffer of n characters takes n - 1 and the terminator.
    const struct {
        int bufferMax;
        int result;
    } sizes[] = {{1, 0}, {2, 1}, {11, 10}, {12, 11}, {13, 11}, {64, 11}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(s.bufferMax);
        // 80 sentinel units, more than the largest bufferMax of 64, so buffer[bufferMax] is in
        // range and would reveal any write past the allowed size.
        std::vector<wchar_t> buffer(80, L'\xFFFF');
        EXPECT_EQ(LoadStringW(module, IDS_VERSION, buffer.data(), s.bufferMax), s.result);
        // Constructing the string from the raw pointer stops at the first NUL. This also proves
        // the terminator was written at index result.
        EXPECT_EQ(std::wstring(buffer.data()), text.substr(0, static_cast<std::size_t>(s.result)));
        EXPECT_EQ(buffer[static_cast<std::size_t>(s.bufferMax)], L'\xFFFF'); // nothing beyond
    }
}

TEST(LoadStringW, MissingStrings)
{
    HMODULE module = GetModuleHandleW(nullptr);
    const UINT missing[] = {
        114,   // in block 8, which has 112 and 113
        101,   // in block 7
        5000,  // no such block
        70000, // not a 16-bit id
    };
    for (UINT id : missing) {
        SCOPED_TRACE(id);
        // The buffer is prefilled with 'x' so the check on buffer[0] proves a failed load still
        // writes an empty string.
        wchar_t buffer[8] = {L'x', L'x', L'x'};
        SetLastError(kPoisonError);
        EXPECT_EQ(LoadStringW(module, id, buffer, 8), 0);
        EXPECT_EQ(buffer[0], L'\0');
        EXPECT_EQ(GetLastError(), ERROR_RESOURCE_NAME_NOT_FOUND);
        const wchar_t* pointer = nullptr;
        // Pointer mode fails the same way and returns 0 for every missing id.
        EXPECT_EQ(LoadStringW(module, id, reinterpret_cast<LPWSTR>(&pointer), 0), 0);
    }
    // A null buffer with a nonzero size returns 0 even for an id that exists.
    EXPECT_EQ(LoadStringW(module, IDS_CANCEL, nullptr, 8), 0);

    // Another module has none of the program's resources.
    wchar_t buffer[8];
    SetLastError(kPoisonError);
    // A stack address is no module, so the call fails with ERROR_INVALID_HANDLE rather than a
    // not-found error.
    EXPECT_EQ(LoadStringW(reinterpret_cast<HINSTANCE>(buffer), IDS_CANCEL, buffer, 8), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(CStringResources, LoadStringAndFormatById)
{
    ScopedEnv env = Locale("fr_FR.UTF-8");
    // The string starts non-empty so the failed load of 114 proves LoadString clears it instead of
    // leaving "old".
    CString text(L"old");
    EXPECT_TRUE(text.LoadString(IDS_FILE_IGNORED));
    EXPECT_EQ(text, L"Fichier ignoré : %s.");
    EXPECT_FALSE(text.LoadString(114));
    EXPECT_EQ(text, L"");

    text.Format(IDS_LAST_ERROR, 5u, L"Accès refusé");
    EXPECT_EQ(text, L"Dernière erreur : 5 — Accès refusé.");
    // %.2f turns 1.5 into 1.50. The expected text keeps a decimal point even under fr_FR, so
    // number formatting here does not follow the locale.
    text.Format(IDS_DOWNLOAD_PROGRESS, 1.5, 2.25, CString(L"octets"));
    EXPECT_EQ(text, L"1.50 / 2.25 octets téléchargés");
    text = L"old";
    // text is reset to "old" so that an empty result proves Format replaced it.
    text.Format(114, L"x"); // a missing id formats the empty text
    EXPECT_EQ(text, L"");
}

TEST(Resources, ModuleHandleAndLookupErrors)
{
    HMODULE module = GetModuleHandleW(nullptr);
    EXPECT_NE(module, nullptr);
    SetLastError(kPoisonError);
    // Only the program's own module is known; any other name fails with ERROR_MOD_NOT_FOUND.
    EXPECT_EQ(GetModuleHandleW(L"other.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

    // Null stands for the program too.
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCE(IDD_VELKUPDATE_DIALOG), RT_DIALOG),
              FindResourceW(module, MAKEINTRESOURCE(IDD_VELKUPDATE_DIALOG), RT_DIALOG));

    // Each miss separates the two errors. A type the program has (dialog, PNG) with an unknown
    // name gives NAME_NOT_FOUND; a type it lacks (bitmap, GIF) gives TYPE_NOT_FOUND whatever the
    // name. The logos are 131 to 139, so 130 is just below them, and "LOGO" shows a text name does
    // not match them.
    const struct {
        LPCWSTR name;
        LPCWSTR type;
        DWORD error;
    } misses[] = {
        {MAKEINTRESOURCE(103), RT_DIALOG, ERROR_RESOURCE_NAME_NOT_FOUND},
        {MAKEINTRESOURCE(102), RT_BITMAP, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {MAKEINTRESOURCE(130), L"PNG", ERROR_RESOURCE_NAME_NOT_FOUND},
        {MAKEINTRESOURCE(131), L"GIF", ERROR_RESOURCE_TYPE_NOT_FOUND},
        {L"LOGO", L"PNG", ERROR_RESOURCE_NAME_NOT_FOUND},
    };
    for (const auto& m : misses) {
        SCOPED_TRACE(m.error);
        SetLastError(kPoisonError);
        EXPECT_EQ(FindResourceW(module, m.name, m.type), nullptr);
        EXPECT_EQ(GetLastError(), m.error);
    }

    // A null resource handle gives 0 and null instead of failing in some other way.
    EXPECT_EQ(SizeofResource(module, nullptr), 0u);
    EXPECT_EQ(LoadResource(module, nullptr), nullptr);
    HRSRC version = FindResourceW(module, MAKEINTRESOURCE(1), RT_VERSION);
    // Resources are not freed one at a time; FreeResource answers FALSE, as on 32-bit Windows.
    EXPECT_FALSE(FreeResource(LoadResource(module, version)));
}

TEST(Resources, MainDialogTemplate)
{
    const std::vector<BYTE> bytes = ResourceBytes(MAKEINTRESOURCE(IDD_VELKUPDATE_DIALOG), RT_DIALOG);
    ASSERT_FALSE(bytes.empty());
    Reader in{bytes.data(), bytes.size()};
    // Version 1 followed by the 0xFFFF signature marks the extended template, whose layout the
    // rest of the test reads.
    EXPECT_EQ(in.Word(), 1);      // dlgVer
    EXPECT_EQ(in.Word(), 0xFFFF); // DLGTEMPLATEEX
    EXPECT_EQ(in.Dword(), 0u);    // helpID
    EXPECT_EQ(in.Dword(), 0x00040000u); // WS_EX_APPWINDOW
    // DS_SETFONT | DS_FIXEDSYS | DS_CENTER | WS_POPUP | WS_VISIBLE | WS_BORDER:
    // no caption, no system menu.
    EXPECT_EQ(in.Dword(), 0x90800848u);
    // count is kept so it can be checked against the controls table before the item loop.
    const WORD count = in.Word();
    EXPECT_EQ(count, 10);
    EXPECT_EQ(in.Word(), 0);   // x
    EXPECT_EQ(in.Word(), 0);   // y
    EXPECT_EQ(in.Word(), 334); // cx
    EXPECT_EQ(in.Word(), 238); // cy
    EXPECT_EQ(in.NameOrOrdinal(), L""); // menu
    EXPECT_EQ(in.NameOrOrdinal(), L""); // class
    EXPECT_EQ(in.Text(), L"");          // title
    // The font fields follow the title only because DS_SETFONT is set. The typeface ends the
    // header, and the items start at the next 4-byte boundary.
    EXPECT_EQ(in.Word(), 8);            // point size
    in.Word();                          // weight
    in.Byte();                          // italic
    in.Byte();                          // charset
    EXPECT_EQ(in.Text(), L"MS Shell Dlg");

    // These bits combine with each control's low style bits. The password edit, for example, is
    // 0x40000000 | 0x10000000 | 0x00800000 | 0x00010000 | 0x00A0 = 0x508100A0.
    constexpr DWORD kVisible = 0x10000000, kChild = 0x40000000, kTabStop = 0x00010000,
                    kBorder = 0x00800000, kDisabled = 0x08000000;
    // Rows are in template order, which is also the tab order. Ordinals #128, #129 and #130 are
    // the predefined button, edit and static classes. The progress bar has no ordinal, so its
    // class is named by text.
    const struct {
        DWORD id;
        const wchar_t* windowClass;
        short x, y, cx, cy;
        DWORD style;
        const wchar_t* text;
    } controls[] = {
        // hidden, SS_CENTER | SS_CENTERIMAGE
        {IDC_STATUS, L"#130", 15, 125, 304, 15, kChild | 0x0201, L"Static"},
        // SS_RIGHT, WS_GROUP
        {IDC_USERNAME_LABEL, L"#130", 15, 144, 123, 8, kChild | kVisible | 0x00020002, L"Utilisateur : "},
        // ES_AUTOHSCROLL
        {IDC_USERNAME, L"#129", 139, 143, 180, 12, kChild | kVisible | kBorder | kTabStop | 0x0080, L""},
        // hidden, PBS_SMOOTH | PBS_MARQUEE
        {IDC_PROGRESS, L"msctls_progress32", 15, 147, 304, 23, kChild | kBorder | 0x09, L""},
        {IDC_PASSWORD_LABEL, L"#130", 15, 163, 123, 8, kChild | kVisible | 0x00020002, L"Mot de passe : "},
        // ES_PASSWORD | ES_AUTOHSCROLL
        {IDC_PASSWORD, L"#129", 139, 161, 180, 12, kChild | kVisible | kBorder | kTabStop | 0x00A0, L""},
        {IDC_PROGRESS_TEXT, L"#130", 15, 174, 304, 14, kChild | 0x0201, L"Static"},
        // disabled, SS_LEFT
        {IDC_VERSION, L"#130", 15, 205, 120, 9, kChild | kVisible | kDisabled, L"Version"},
        // BS_DEFPUSHBUTTON
        {1 /* IDOK */, L"#128", 139, 198, 88, 25, kChild | kVisible | kTabStop | 0x0001, L"Mettre à jour"},
        {2 /* IDCANCEL */, L"#128", 231, 198, 88, 25, kChild | kVisible | kTabStop, L"Quitter"},
    };
    // ASSERT stops here if the counts differ, so the loop never reads items that are not there.
    ASSERT_EQ(count, std::size(controls));
    for (const auto& c : controls) {
        SCOPED_TRACE(c.id);
        // Each extended item starts on a DWORD boundary after the previous item's variable-length
        // texts.
        in.Align4();
        EXPECT_EQ(in.Dword(), 0u); // helpID
        EXPECT_EQ(in.Dword(), 0u); // exStyle
        EXPECT_EQ(in.Dword(), c.style);
        // Coordinates are read as signed shorts, matching the table fields.
        EXPECT_EQ(static_cast<short>(in.Word()), c.x);
        EXPECT_EQ(static_cast<short>(in.Word()), c.y);
        EXPECT_EQ(static_cast<short>(in.Word()), c.cx);
        EXPECT_EQ(static_cast<short>(in.Word()), c.cy);
        // The extended item stores its id as a DWORD, read here after the four coordinates.
        EXPECT_EQ(in.Dword(), c.id);
        EXPECT_EQ(in.NameOrOrdinal(), c.windowClass);
        EXPECT_EQ(in.NameOrOrdinal(), c.text);
        // This word counts the extra creation bytes; 0 means the item ends here, before the next
        // alignment.
        EXPECT_EQ(in.Word(), 0); // no creation data
    }
    // Ending exactly at the block's size proves nothing follows the tenth control.
    EXPECT_EQ(in.at, bytes.size());
}

TEST(Resources, IconGroupsAndTheirImages)
{
    for (WORD group : {WORD{IDR_MAINFRAME}, WORD{IDI_UPDATE}}) {
        SCOPED_TRACE(group);
        const std::vector<BYTE> bytes = ResourceBytes(MAKEINTRESOURCE(group), RT_GROUP_ICON);
        // A 6-byte header plus 14 bytes per entry, for three sizes, gives 48.
        ASSERT_EQ(bytes.size(), 6u + 3 * 14);
        Reader in{bytes.data(), bytes.size()};
        EXPECT_EQ(in.Word(), 0); // reserved
        EXPECT_EQ(in.Word(), 1); // icons
        // One entry per size. ASSERT is used because the loop below reads exactly three entries.
        ASSERT_EQ(in.Word(), 3);
        for (int size : {16, 32, 48}) {
            SCOPED_TRACE(size);
            EXPECT_EQ(in.Byte(), size); // width
            EXPECT_EQ(in.Byte(), size); // height
            EXPECT_EQ(in.Byte(), 0);    // colours
            // The reserved byte is skipped unchecked.
            in.Byte();
            EXPECT_EQ(in.Word(), 1);  // planes
            EXPECT_EQ(in.Word(), 32); // bits
            const DWORD imageSize = in.Dword();
            // The entry ends with the 16-bit id of a separate RT_ICON resource holding that image.
            const WORD imageId = in.Word();
            // Each image is its own RT_ICON: a 32-bit DIB with its mask.
            const std::vector<BYTE> image = ResourceBytes(MAKEINTRESOURCE(imageId), RT_ICON);
            ASSERT_EQ(image.size(), imageSize);
            Reader header{image.data(), image.size()};
            // A 40-byte BITMAPINFOHEADER. Its height is twice the width because the colour image
            // and its AND mask are stacked.
            EXPECT_EQ(header.Dword(), 40u);
            EXPECT_EQ(header.Dword(), static_cast<DWORD>(size));
            EXPECT_EQ(header.Dword(), static_cast<DWORD>(2 * size));
            // Pixels take 4 bytes each, and mask rows take 1 bit per pixel padded to 4 bytes, with
            // no colour table. Size 16 gives 40 + 1024 + 16*4 = 1128; size 48 gives 40 + 9216 +
            // 48*8 = 9640.
            EXPECT_EQ(imageSize, 40u + size * size * 4 + size * ((size + 31) / 32 * 4));
        }
    }
}

TEST(Resources, LogoImagesOfEveryRow)
{
    const struct {
        WORD id;
        DWORD width, height;
    } logos[] = {{131, 400, 82},  {132, 500, 103},  {133, 600, 124},
                 {134, 700, 144}, {135, 800, 165},  {136, 900, 186},
                 {137, 1000, 206}, {138, 1500, 309}, {139, 2000, 412}};
    for (const auto& logo : logos) {
        SCOPED_TRACE(logo.id);
        // The type is a name, found without regard to case or as "#".
        const std::vector<BYTE> png = ResourceBytes(MAKEINTRESOURCE(logo.id), L"PNG");
        // The signature (8) plus a complete IHDR chunk (4 + 4 + 13 + 4) take 33 bytes. The test
        // requires more than that, so the width and height reads stay in bounds.
        ASSERT_GT(png.size(), 33u);
        EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1A\n", 8), 0);
        // Bytes 8 to 11 hold the IHDR length, so the chunk type starts at 12 and the width and
        // height at 16 and 20.
        EXPECT_EQ(std::memcmp(png.data() + 12, "IHDR", 4), 0);
        // PNG stores integers big-endian, unlike the little-endian Reader.
        auto bigEndian = [&](std::size_t at) {
            return (DWORD{png[at]} << 24) | (DWORD{png[at + 1]} << 16) | (DWORD{png[at + 2]} << 8) |
                   png[at + 3];
        };
        EXPECT_EQ(bigEndian(16), logo.width);
        EXPECT_EQ(bigEndian(20), logo.height);
        // The type name matches without regard to case.
        EXPECT_EQ(ResourceBytes(MAKEINTRESOURCE(logo.id), L"png"), png);
        const std::wstring numbered = L"#" + std::to_wstring(logo.id);
        // The text "#131" names the same resource as the ordinal 131.
        EXPECT_EQ(ResourceBytes(numbered.c_str(), L"Png"), png);
    }
}

TEST(Resources, VersionResourceIsAGenuineBlock)
{
    std::vector<BYTE> bytes = ResourceBytes(MAKEINTRESOURCE(1), RT_VERSION);
    ASSERT_GT(bytes.size(), 92u);
    Reader in{bytes.data(), bytes.size()};
    // wLength counts the whole block, so it must equal the resource size.
    EXPECT_EQ(in.Word(), bytes.size()); // wLength: the whole block
    EXPECT_EQ(in.Word(), 52);           // wValueLength: VS_FIXEDFILEINFO
    EXPECT_EQ(in.Word(), 0);            // binary
    // The key is 15 units plus NUL, so 32 bytes after the 6-byte header bring at to 38. Aligning
    // that gives 40, where the fixed info begins.
    EXPECT_EQ(in.Text(), L"VS_VERSION_INFO");
    in.Align4();
    EXPECT_EQ(in.at, 40u);

    LPVOID value = nullptr;
    UINT length = 0;
    // The path "\\" asks for the root's own value, the VS_FIXEDFILEINFO.
    ASSERT_TRUE(VerQueryValueW(bytes.data(), L"\\", &value, &length));
    EXPECT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    // The answer points into the block itself, at offset 40, not into a copy.
    EXPECT_EQ(value, bytes.data() + 40);
    const auto* info = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(info->dwSignature, VS_FFI_SIGNATURE);
    EXPECT_EQ(info->dwStrucVersion, VS_FFI_STRUCVERSION);
    EXPECT_EQ(info->dwFileVersionMS, 0x00030000u);
    EXPECT_EQ(info->dwFileVersionLS, 0x00010005u);
    EXPECT_EQ(info->dwProductVersionMS, 0x00030000u);
    EXPECT_EQ(info->dwProductVersionLS, 0x00010005u);
    EXPECT_EQ(info->dwFileOS, VOS_NT_WINDOWS32);
    EXPECT_EQ(info->dwFileType, VFT_APP);

    // Then StringFileInfo and VarFileInfo, each on a 32-bit boundary.
    in.at = 40 + 52;
    // The children start right after the 52-byte value, at 92, which is already 4-aligned.
    std::vector<std::wstring> children;
    // Each child header holds wLength, wValueLength, wType and a key. Jumping by wLength from the
    // child's start skips its nested entries.
    while (in.at < bytes.size()) {
        in.Align4();
        const std::size_t start = in.at;
        const WORD childLength = in.Word();
        in.Word();
        EXPECT_EQ(in.Word(), 1); // text
        children.push_back(in.Text());
        // A zero length would leave at unchanged and loop forever; ASSERT ends the test instead.
        ASSERT_GT(childLength, 0);
        in.at = start + childLength;
    }
    EXPECT_EQ(children, (std::vector<std::wstring>{L"StringFileInfo", L"VarFileInfo"}));
}

TEST(VerQueryValueW, RefusesWhatItCannotAnswer)
{
    const std::vector<BYTE> good = ResourceBytes(MAKEINTRESOURCE(1), RT_VERSION);
    ASSERT_FALSE(good.empty());
    // value and length are prefilled with 0xDEAD so that a failure is seen to reset them to null
    // and 0.
    auto query = [](const std::vector<BYTE>& block, LPCWSTR subBlock) {
        LPVOID value = reinterpret_cast<LPVOID>(0xDEAD);
        UINT length = 0xDEAD;
        const BOOL ok = VerQueryValueW(block.data(), subBlock, &value, &length);
        if (!ok) {
            EXPECT_EQ(value, nullptr);
            EXPECT_EQ(length, 0u);
        }
        return ok;
    };
    EXPECT_TRUE(query(good, L"\\"));
    // The test expects this translation path to be refused, with both outputs cleared.
    EXPECT_FALSE(query(good, L"\\VarFileInfo\\Translation"));

    // A WORD written over the block.
    const struct {
        std::size_t offset;
        WORD value;
        const char* what;
    } damages[] = {
        {0, 80, "wLength shorter than the fixed part"},
        {0, 8, "wLength shorter than the key"},
        {2, 12, "wValueLength too small"},
        {6, 'X', "another key"},
        {40, 0, "no signature"},
    };
    // Each damage goes onto a fresh copy. wLength 80 cuts into the fixed part ending at 92, and 8
    // ends before the key does. wValueLength 12 is below 52. Offset 6 is the key's first unit.
    // Offset 40 is the low word of dwSignature.
    for (const auto& d : damages) {
        SCOPED_TRACE(d.what);
        std::vector<BYTE> bad = good;
        // The word is written low byte first, as the block stores its words.
        bad[d.offset] = static_cast<BYTE>(d.value & 0xFF);
        bad[d.offset + 1] = static_cast<BYTE>(d.value >> 8);
        EXPECT_FALSE(query(bad, L"\\"));
    }
}

} // namespace
