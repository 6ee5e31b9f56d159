// FormatMessageW, the user's interface language and the local heap.
#include "platform/win32/win32.h"

#include "tests/common/Poison.h"
#include "tests/common/ScopedEnv.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using velk::test::kPoisonError;
using velk::test::ScopedEnv;

// Asks for system text in a buffer that the call allocates, with inserts left as they are; the
// caller must then release it with LocalFree.
constexpr DWORD kSystemAllocate =
    FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_FROM_SYSTEM;
// The tests below show that language 0 resolves to the user's language just as this value does.
constexpr DWORD kUserLanguage = MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT); // 0x0400
constexpr DWORD kFrench = MAKELANGID(LANG_FRENCH, SUBLANG_DEFAULT);
constexpr DWORD kEnglish = MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT);

// The user's locale: LC_ALL and LC_MESSAGES unset, LANG as given.
class LocaleEnv {
public:
    // Clears LC_ALL and LC_MESSAGES so that LANG alone decides the user's interface language; a
    // null lang leaves LANG unset too.
    explicit LocaleEnv(const char* lang) : m_env({{"LC_ALL", nullptr}, {"LC_MESSAGES", nullptr}, {"LANG", lang}}) {}

private:
    ScopedEnv m_env;
};

// The message as the system code asks for it (0x1300, a buffer allocated by
// the call); "" when there is none.
std::wstring SystemMessage(DWORD code, DWORD language = kUserLanguage)
{
    LPWSTR buffer = nullptr;
    // With ALLOCATE_BUFFER the buffer argument is really the address of a pointer, hence the cast
    // of &buffer; a size of 0 asks for no minimum.
    DWORD length = FormatMessageW(kSystemAllocate, nullptr, code, language,
                                  reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    // On failure buffer stays null, and the text is empty.
    std::wstring text = buffer ? std::wstring(buffer) : std::wstring();
    // The returned length leaves out the terminator, so it must equal the string's size; after a
    // failure both are 0.
    EXPECT_EQ(length, text.size()) << "code " << code;
    // LocalFree returns null on success, and that includes a null buffer.
    EXPECT_EQ(LocalFree(buffer), nullptr);
    return text;
}

// Every code WinError.h names.
const DWORD kAllCodes[] = {
    // Win32
    ERROR_SUCCESS, ERROR_INVALID_FUNCTION, ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND,
    ERROR_TOO_MANY_OPEN_FILES, ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE, ERROR_NOT_ENOUGH_MEMORY,
    ERROR_INVALID_DATA, ERROR_OUTOFMEMORY, ERROR_CURRENT_DIRECTORY, ERROR_NOT_SAME_DEVICE,
    ERROR_NO_MORE_FILES, ERROR_WRITE_PROTECT, ERROR_SEEK, ERROR_WRITE_FAULT, ERROR_READ_FAULT,
    ERROR_GEN_FAILURE, ERROR_SHARING_VIOLATION, ERROR_LOCK_VIOLATION, ERROR_HANDLE_EOF,
    ERROR_HANDLE_DISK_FULL, ERROR_NOT_SUPPORTED, ERROR_FILE_EXISTS, ERROR_INVALID_PARAMETER,
    ERROR_BROKEN_PIPE, ERROR_DISK_FULL, ERROR_CALL_NOT_IMPLEMENTED, ERROR_INSUFFICIENT_BUFFER,
    ERROR_INVALID_NAME, ERROR_MOD_NOT_FOUND, ERROR_NEGATIVE_SEEK, ERROR_DIR_NOT_EMPTY, ERROR_BUSY,
    ERROR_ALREADY_EXISTS, ERROR_FILENAME_EXCED_RANGE, ERROR_MORE_DATA, ERROR_DIRECTORY,
    ERROR_NOACCESS, ERROR_INVALID_FLAGS, ERROR_CANTOPEN, ERROR_CANTREAD, ERROR_CANTWRITE,
    ERROR_NO_ASSOCIATION, ERROR_DLL_NOT_FOUND, ERROR_CANCELLED, ERROR_NO_TOKEN,
    ERROR_RESOURCE_DATA_NOT_FOUND, ERROR_RESOURCE_TYPE_NOT_FOUND, ERROR_RESOURCE_NAME_NOT_FOUND,
    ERROR_RESOURCE_LANG_NOT_FOUND, ERROR_NO_UNICODE_TRANSLATION, ERROR_MR_MID_NOT_FOUND,
    ERROR_TOO_MANY_LINKS, ERROR_CANT_ACCESS_FILE,
    // HRESULTs
    static_cast<DWORD>(E_NOTIMPL), static_cast<DWORD>(E_NOINTERFACE), static_cast<DWORD>(E_POINTER),
    static_cast<DWORD>(E_FAIL), static_cast<DWORD>(E_UNEXPECTED), static_cast<DWORD>(E_ACCESSDENIED),
    static_cast<DWORD>(E_HANDLE), static_cast<DWORD>(E_OUTOFMEMORY), static_cast<DWORD>(E_INVALIDARG),
    static_cast<DWORD>(STG_E_FILENOTFOUND), static_cast<DWORD>(STG_E_PATHNOTFOUND),
    static_cast<DWORD>(STG_E_ACCESSDENIED), static_cast<DWORD>(STG_E_INVALIDHEADER),
    static_cast<DWORD>(CO_E_NOTINITIALIZED), static_cast<DWORD>(CO_E_CLASSSTRING),
    static_cast<DWORD>(REGDB_E_CLASSNOTREG), static_cast<DWORD>(RPC_E_CHANGED_MODE),
    // WinINet
    ERROR_INTERNET_OUT_OF_HANDLES, ERROR_INTERNET_TIMEOUT, ERROR_INTERNET_EXTENDED_ERROR,
    ERROR_INTERNET_INTERNAL_ERROR, ERROR_INTERNET_INVALID_URL, ERROR_INTERNET_UNRECOGNIZED_SCHEME,
    ERROR_INTERNET_NAME_NOT_RESOLVED, ERROR_INTERNET_INVALID_OPTION,
    ERROR_INTERNET_OPERATION_CANCELLED, ERROR_INTERNET_INCORRECT_HANDLE_TYPE,
    ERROR_INTERNET_CANNOT_CONNECT, ERROR_INTERNET_CONNECTION_ABORTED,
    ERROR_INTERNET_CONNECTION_RESET, ERROR_INTERNET_SEC_CERT_DATE_INVALID,
    ERROR_INTERNET_SEC_CERT_CN_INVALID, ERROR_INTERNET_INVALID_CA, ERROR_INTERNET_SEC_CERT_ERRORS,
    ERROR_INTERNET_SEC_CERT_REV_FAILED, ERROR_HTTP_HEADER_NOT_FOUND,
    ERROR_HTTP_INVALID_SERVER_RESPONSE, ERROR_INTERNET_SECURITY_CHANNEL_ERROR,
    ERROR_INTERNET_SEC_INVALID_CERT, ERROR_INTERNET_DECODING_FAILED,
};

// ---------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------

TEST(FormatMessageTest, SuccessCodeGivesTheSuccessTextInTheUsersLanguage)
{
    struct Case {
        const char* lang;
        const wchar_t* expected;
    } cases[] = {
        {"en_US.UTF-8", L"The operation completed successfully.\r\n"},
        {"C", L"The operation completed successfully.\r\n"},
        {nullptr, L"The operation completed successfully.\r\n"},
        {"fr_FR.UTF-8", L"L'opération a réussi.\r\n"},
        {"fr_CA", L"L'opération a réussi.\r\n"},
    };
    // C and an unset LANG fall back to English, and every fr locale gives French whatever its
    // region.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang ? c.lang : "(unset)");
        LocaleEnv env(c.lang);
        EXPECT_EQ(SystemMessage(ERROR_SUCCESS), c.expected);
        EXPECT_EQ(SystemMessage(ERROR_SUCCESS, 0), c.expected); // language 0: the user's too
    }
}

TEST(FormatMessageTest, KnowsTheTextsTheSystemReports)
{
    struct Case {
        DWORD code;
        const wchar_t* english;
        const wchar_t* french;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, L"The file cannot be found.\r\n", L"Le fichier est introuvable.\r\n"},
        {ERROR_INTERNET_TIMEOUT, L"The operation timed out.\r\n",
         L"Le délai d'attente de l'opération a expiré.\r\n"},
        {static_cast<DWORD>(E_FAIL), L"Unspecified error.\r\n", L"Erreur non spécifiée.\r\n"},
        // An HRESULT of a Win32 code reads as the Win32 code.
        {static_cast<DWORD>(E_ACCESSDENIED), L"Access denied.\r\n", L"Accès refusé.\r\n"},
        {static_cast<DWORD>(HRESULT_FROM_WIN32(ERROR_INTERNET_TIMEOUT)),
         L"The operation timed out.\r\n", L"Le délai d'attente de l'opération a expiré.\r\n"},
    };
    // Each code is read once under an English LANG and once under a French one, each in its own
    // block, so only one LocaleEnv exists at a time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        {
            LocaleEnv env("en_GB.UTF-8");
            EXPECT_EQ(SystemMessage(c.code), c.english);
        }
        {
            LocaleEnv env("fr_FR.UTF-8");
            EXPECT_EQ(SystemMessage(c.code), c.french);
        }
    }
}

TEST(FormatMessageTest, EveryCodeHasItsOwnTextInBothLanguages)
{
    std::set<std::wstring> english;
    std::set<std::wstring> french;
    // Both languages are asked for explicitly, so the user's locale plays no part in this test.
    for (DWORD code : kAllCodes) {
        SCOPED_TRACE(code);
        const std::wstring en = SystemMessage(code, kEnglish);
        const std::wstring fr = SystemMessage(code, kFrench);
        for (const std::wstring& text : {en, fr}) {
            // More than 3 characters: some text plus the trailing CR LF.
            ASSERT_GT(text.size(), 3u);
            EXPECT_EQ(text.substr(text.size() - 2), L"\r\n");
            // The first CR or LF must be the final pair, so each message is a single line.
            EXPECT_EQ(text.find_first_of(L"\r\n"), text.size() - 2); // one line
            EXPECT_NE(text[0], L' ');
        }
        // No code may share one text for both languages.
        EXPECT_NE(en, fr);
        english.insert(en);
        french.insert(fr);
    }
    // Distinct codes read differently, except the HRESULTs that wrap a Win32
    // code (E_ACCESSDENIED, E_HANDLE, E_OUTOFMEMORY, E_INVALIDARG).
    EXPECT_EQ(english.size(), std::size(kAllCodes) - 4);
    EXPECT_EQ(french.size(), std::size(kAllCodes) - 4);
}

TEST(FormatMessageTest, Win32HresultsGiveTheTextOfTheirCode)
{
    struct Case {
        HRESULT hr;
        DWORD code;
    } cases[] = {
        {E_ACCESSDENIED, ERROR_ACCESS_DENIED},
        {E_HANDLE, ERROR_INVALID_HANDLE},
        {E_OUTOFMEMORY, ERROR_OUTOFMEMORY},
        {E_INVALIDARG, ERROR_INVALID_PARAMETER},
        {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), ERROR_FILE_NOT_FOUND},
        {HRESULT_FROM_WIN32(ERROR_CANCELLED), ERROR_CANCELLED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hr);
        // E_ACCESSDENIED, E_HANDLE, E_OUTOFMEMORY and E_INVALIDARG are HRESULTs built over these
        // Win32 codes, so in both languages they must read exactly as the code itself.
        for (DWORD language : {kEnglish, kFrench})
            EXPECT_EQ(SystemMessage(static_cast<DWORD>(c.hr), language), SystemMessage(c.code, language));
    }
}

// ---------------------------------------------------------------------------
// Languages
// ---------------------------------------------------------------------------

TEST(FormatMessageTest, ExplicitLanguageOverridesTheUsers)
{
    const std::wstring kEnglishText = L"The operation completed successfully.\r\n";
    const std::wstring kFrenchText = L"L'opération a réussi.\r\n";
    struct Case {
        const char* lang;
        DWORD language;
        // A reference to one of the two strings above, which outlive the array.
        const std::wstring& expected;
    } cases[] = {
        {"en_US.UTF-8", kFrench, kFrenchText},
        {"en_US.UTF-8", MAKELANGID(LANG_FRENCH, 2), kFrenchText}, // French (Belgium)
        {"fr_FR.UTF-8", kEnglish, kEnglishText},
        {"fr_FR.UTF-8", MAKELANGID(LANG_ENGLISH, 2), kEnglishText}, // English (United Kingdom)
        {"fr_FR.UTF-8", MAKELANGID(LANG_NEUTRAL, 2), kFrenchText},  // the system default: the user's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        LocaleEnv env(c.lang);
        // The explicit language beats LANG for any sublanguage of French or English.
        EXPECT_EQ(SystemMessage(ERROR_SUCCESS, c.language), c.expected);
    }
}

TEST(FormatMessageTest, OtherLanguageHasNoText)
{
    // A sentinel pointer that a failing call must reset to null.
    LPWSTR buffer = reinterpret_cast<LPWSTR>(0x1);
    SetLastError(kPoisonError);
    // A language whose primary id is neither French nor English has no text, so the call fails
    // with ERROR_RESOURCE_LANG_NOT_FOUND.
    EXPECT_EQ(FormatMessageW(kSystemAllocate, nullptr, ERROR_SUCCESS, MAKELANGID(0x07, 1),
                             reinterpret_cast<LPWSTR>(&buffer), 0, nullptr),
              0u);
    EXPECT_EQ(GetLastError(), ERROR_RESOURCE_LANG_NOT_FOUND);
    EXPECT_EQ(buffer, nullptr);
}

TEST(GetUserDefaultUILanguageTest, FollowsLcAllThenLcMessagesThenLang)
{
    struct Case {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        LANGID expected;
    } cases[] = {
        {nullptr, nullptr, nullptr, kEnglish},
        {nullptr, nullptr, "fr_FR.UTF-8", kFrench},
        {nullptr, nullptr, "fr", kFrench},
        {nullptr, nullptr, "de_DE.UTF-8", kEnglish},
        {nullptr, nullptr, "C.UTF-8", kEnglish},
        {nullptr, "fr_BE.UTF-8", "en_US.UTF-8", kFrench},
        {nullptr, "en_US.UTF-8", "fr_FR.UTF-8", kEnglish},
        {"en_US.UTF-8", "fr_FR.UTF-8", "fr_FR.UTF-8", kEnglish},
        {"fr_CH.UTF-8", "en_US.UTF-8", "en_US.UTF-8", kFrench},
        {"", "", "fr_FR.UTF-8", kFrench}, // empty counts as unset
        {"", "en_US", "fr_FR.UTF-8", kEnglish},
    };
    // Precedence: a non-empty LC_ALL, then a non-empty LC_MESSAGES, then LANG; an unset value, C
    // and de_DE all yield English.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.lcAll ? c.lcAll : "-") << " / "
                                        << (c.lcMessages ? c.lcMessages : "-") << " / "
                                        << (c.lang ? c.lang : "-"));
        ScopedEnv env({{"LC_ALL", c.lcAll}, {"LC_MESSAGES", c.lcMessages}, {"LANG", c.lang}});
        EXPECT_EQ(GetUserDefaultUILanguage(), c.expected);
    }
}

// ---------------------------------------------------------------------------
// Buffers and failures
// ---------------------------------------------------------------------------

TEST(FormatMessageTest, CallerBufferFollowsTheSizeProtocol)
{
    LocaleEnv env("en_US.UTF-8");
    const std::wstring kText = L"The operation completed successfully.\r\n";
    // Needed counts the terminator: the text's length plus one.
    const DWORD needed = static_cast<DWORD>(kText.size() + 1);
    // Sizes 0 and one short must fail; exactly enough, and one more, must succeed.
    for (DWORD size : {0u, needed - 1, needed, needed + 1}) {
        SCOPED_TRACE(size);
        // Four spare characters past the largest size catch any write beyond the terminator.
        std::wstring buffer(needed + 4, L'\xFFFF');
        SetLastError(kPoisonError);
        // Without ALLOCATE_BUFFER the caller's own buffer and size are used directly.
        DWORD result = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                      ERROR_SUCCESS, kUserLanguage, buffer.data(), size, nullptr);
        if (size < needed) {
            EXPECT_EQ(result, 0u);
            EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
            EXPECT_EQ(buffer, std::wstring(needed + 4, L'\xFFFF')); // untouched
        } else {
            EXPECT_EQ(result, kText.size());
            EXPECT_EQ(GetLastError(), kPoisonError); // success leaves the last error
            EXPECT_EQ(buffer.substr(0, needed), kText + L'\0');
            EXPECT_EQ(buffer.substr(needed), std::wstring(4, L'\xFFFF'));
        }
    }
}

TEST(FormatMessageTest, AllocatedBufferHoldsAtLeastTheMinimumSize)
{
    LocaleEnv env("en_US.UTF-8");
    LPWSTR buffer = nullptr;
    // With ALLOCATE_BUFFER, 500 is a minimum block size in characters, though the text needs only
    // 17 with its terminator.
    DWORD length = FormatMessageW(kSystemAllocate, nullptr, ERROR_ACCESS_DENIED, kUserLanguage,
                                  reinterpret_cast<LPWSTR>(&buffer), 500, nullptr);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(length, 16u);
    EXPECT_EQ(std::wstring(buffer), L"Access denied.\r\n");
    buffer[499] = L'x'; // inside the block (the sanitizers would notice otherwise)
    EXPECT_EQ(LocalFree(buffer), nullptr);
}

TEST(FormatMessageTest, UnknownCodeGivesNothing)
{
    // None of these codes has any text, including the values in HRESULT form.
    for (DWORD code : {9999u, 12008u, 0x80070999u, 0xDEADBEEFu, 0x80040001u}) {
        SCOPED_TRACE(code);
        LPWSTR buffer = reinterpret_cast<LPWSTR>(0x1); // must come back null
        SetLastError(kPoisonError);
        EXPECT_EQ(FormatMessageW(kSystemAllocate, nullptr, code, kUserLanguage,
                                 reinterpret_cast<LPWSTR>(&buffer), 0, nullptr),
                  0u);
        EXPECT_EQ(GetLastError(), ERROR_MR_MID_NOT_FOUND);
        EXPECT_EQ(buffer, nullptr);
        // SystemMessage turns this failure into an empty string; its own checks also require a
        // length of 0 and LocalFree of null to return null.
        EXPECT_EQ(SystemMessage(code), L"");
    }
}

TEST(FormatMessageTest, RejectsUnsupportedSources)
{
    wchar_t buffer[64];
    // Only a system source is accepted: a string or module source, no source at all, or the system
    // flag with further bits set is refused with ERROR_INVALID_PARAMETER.
    for (DWORD flags : {DWORD{FORMAT_MESSAGE_FROM_STRING}, DWORD{FORMAT_MESSAGE_FROM_HMODULE},
                        DWORD{FORMAT_MESSAGE_IGNORE_INSERTS}, DWORD{FORMAT_MESSAGE_FROM_SYSTEM | 80}}) {
        SCOPED_TRACE(flags);
        SetLastError(kPoisonError);
        EXPECT_EQ(FormatMessageW(flags, L"text", ERROR_SUCCESS, kUserLanguage, buffer, 64, nullptr), 0u);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
}

// ---------------------------------------------------------------------------
// LocalAlloc, LocalFree
// ---------------------------------------------------------------------------

TEST(LocalAllocTest, AllocatesFixedMemory)
{
    // LPTR asks for fixed memory that is filled with zeros, so all 64 bytes must read as zero.
    auto* zeroed = static_cast<unsigned char*>(LocalAlloc(LPTR, 64));
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(zeroed), 64), std::string(64, '\0'));
    EXPECT_EQ(LocalFree(zeroed), nullptr);

    // A zero-byte fixed block still yields a non-null handle that must be freed.
    HLOCAL empty = LocalAlloc(LMEM_FIXED, 0);
    EXPECT_NE(empty, nullptr);
    EXPECT_EQ(LocalFree(empty), nullptr);
    // Freeing null succeeds and returns null.
    EXPECT_EQ(LocalFree(nullptr), nullptr);

    SetLastError(kPoisonError);
    // Only fixed memory is supported here, so a moveable block is refused with
    // ERROR_INVALID_PARAMETER.
    EXPECT_EQ(LocalAlloc(0x0002 /* LMEM_MOVEABLE */, 16), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

} // namespace
