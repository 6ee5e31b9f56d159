// Code pages, the locale-aware comparison, and the C runtime text functions
// whose Microsoft behaviour differs from glibc's.
//
// Nothing here depends on the process's C locale.
#pragma once

#include "platform/win32/WinTypes.h"

// Code pages. CP_ACP and CP_THREAD_ACP are Windows-1252 (the ANSI code page
// of the languages the product ships in); CP_OEMCP is the console's OEM code
// page, which follows the locale (GetOEMCP); CP_UTF8 is UTF-8. 437 and 850
// may also be named.
constexpr UINT CP_ACP = 0;
constexpr UINT CP_OEMCP = 1;
constexpr UINT CP_THREAD_ACP = 3;
constexpr UINT CP_UTF8 = 65001;

// The ANSI code page: 1252.
UINT GetACP();
// The OEM code page of the locale of LC_CTYPE (the first set of LC_ALL,
// LC_CTYPE and LANG): 850 for a Western European locale ("fr_FR", "de",
// "en_GB"), 437 for any other ("en_US", "C", none).
UINT GetOEMCP();

constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;

// `cbMultiByte` -1: the input runs to its NUL, which is converted too and
// counted; an explicit length converts NULs like any byte and adds none.
// `cchWideChar` 0: returns the needed size in WCHARs and writes nothing.
// Invalid UTF-8 becomes U+FFFD (each maximal invalid subpart one
// replacement; overlong forms and encoded surrogates are invalid), unless
// MB_ERR_INVALID_CHARS: then 0 and ERROR_NO_UNICODE_TRANSLATION. In the
// single-byte code pages every byte maps (in 1252 the five undefined ones
// to U+0081, U+008D, U+008F, U+0090, U+009D). Returns the WCHARs written, or
// 0 with ERROR_INSUFFICIENT_BUFFER when the output is too small (the
// characters that fit are written, nothing beyond the size). Other flags:
// ERROR_INVALID_FLAGS; a code page other than CP_ACP, CP_OEMCP,
// CP_THREAD_ACP, 437, 850, 1252 and CP_UTF8: ERROR_INVALID_PARAMETER.
// Success leaves the last error as it was.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR multiByte, int cbMultiByte,
                        LPWSTR wideChar, int cchWideChar);

// `cchWideChar` -1: the input runs to its NUL, converted and counted.
// `cbMultiByte` 0: returns the needed size in bytes. A character that a
// single-byte code page cannot hold becomes the default character "?" (or
// `defaultChar`), with no best-fit mapping, and sets *usedDefaultChar; for
// CP_UTF8 both must be null and the flags 0, and a surrogate or a value
// beyond U+10FFFF is written as U+FFFD. Flags for the single-byte code
// pages: 0 or WC_NO_BEST_FIT_CHARS. Returns the bytes
// written, or 0 with ERROR_INSUFFICIENT_BUFFER (whole characters that fit
// are written, nothing beyond the size).
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wideChar, int cchWideChar,
                        LPSTR multiByte, int cbMultiByte, LPCSTR defaultChar,
                        BOOL* usedDefaultChar);

// Windows' word sort, case-insensitive, as CompareStringW does it for Latin
// text: hyphen and apostrophe (also U+2010, U+2011, U+2019 and the soft
// hyphen) are ignored at the first level; symbols sort before digits and
// digits before letters; letters compare by base letter first ("é" as "e",
// "Æ" as "AE", "ß" as "SS", "ø" as "o"), accents second, case never; only
// when all of that ties do hyphen and apostrophe ("coop" < "co-op"), and
// then the case-folded code points, decide. Returns -1, 0 or 1; 0 exactly
// when the texts are equal after CharUpperChar. A strict weak order that
// never depends on the process locale. Null sorts before every text.
int lstrcmpiW(LPCWSTR a, LPCWSTR b);
int lstrlenW(LPCWSTR text);

// Ordinal comparison after folding A-Z to a-z only (the "C" locale); units
// compare as unsigned values. A null argument gives INT_MAX and errno EINVAL.
int _wcsicmp(const wchar_t* a, const wchar_t* b);
int _wcsnicmp(const wchar_t* a, const wchar_t* b, std::size_t count);
int _stricmp(const char* a, const char* b);

// Leading white space, optional sign, decimal digits to the first other
// character; no digit gives 0. Out of the int range: INT_MAX or INT_MIN and
// errno = ERANGE (errno is left alone otherwise). Null: 0 and errno EINVAL.
int _wtoi(const wchar_t* text);
// atoi with the Microsoft overflow rule above (glibc's atoi wraps silently).
// In the namespace `win32` so that it never clashes with the C library's;
// a native build would make win32::atoi the runtime's own.
namespace win32 {
int atoi(const char* text);
}

// Upper and lower case of one character, independent of the process locale
// (ASCII, Latin-1, Latin Extended-A, Greek and basic Cyrillic letters;
// others unchanged). "ÿ" <-> "Ÿ"; final sigma uppercases to "Σ"; "ß", "İ",
// "ı", "ĸ", "ŉ" and "ſ" have no partner and stay as they are, so "ı" and
// "İ" never compare equal to "i" or "I".
wchar_t CharUpperChar(wchar_t c);
wchar_t CharLowerChar(wchar_t c);
// In place; returns the text.
LPWSTR CharUpperW(LPWSTR text);
LPWSTR CharLowerW(LPWSTR text);
