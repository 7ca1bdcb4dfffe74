// Code pages, character classes, case mapping and string comparison of the Win32 layer.
//
// Code pages: the ANSI code page (CP_ACP) is 1252 and the OEM code page (CP_OEMCP) 437, as
// on an English Windows; CP_THREAD_ACP is the ANSI code page of the thread locale. 1252,
// 28591 and UTF-8 are converted here; every other code page goes through iconv. Windows'
// best-fit mapping is approximated: a character missing from the target code page becomes
// its base letter (U+0100 "A with macron" becomes "A") or the ASCII form of a full-width
// character, unless WC_NO_BEST_FIT_CHARS is given; anything else becomes the default
// character. Bytes that an iconv code page cannot read become U+FFFD.
//
// Case mapping covers ASCII, Latin-1, Latin Extended-A, -B (in part) and Additional, Greek,
// Cyrillic, Armenian and the full-width Latin letters, one code unit to one code unit, as
// the Windows default tables do (no Turkish dotless-i rule; U+00DF has no upper case).
//
// Collation (CompareStringW and the collating run-time functions) is a word sort, the same
// for every locale:
// 1. Letters compare by their base letter first: accents and case do not count here, so
//    "a" < "B" < "c". Symbols and punctuation sort before digits, digits before letters;
//    Latin before Greek before Cyrillic before other scripts. Ligatures and U+00DF expand
//    ("ae", "oe", "ss"). Hyphens and apostrophes are ignored at this level (so "coop" and
//    "co-op" sort together) unless SORT_STRINGSORT makes them symbols.
// 2. Then accents, compared from the start of the text: an unaccented letter before an
//    accented one, so "resume" < "r\u00e9sum\u00e9" < "resumes". A combining mark counts
//    as the accent of the letter before it, so precomposed and decomposed forms are equal.
// 3. Then case (lower case first), character width and kana type.
// 4. Last, the ignored hyphens and apostrophes: a text without them comes first.
// NORM_IGNORENONSPACE drops level 2, NORM_IGNORECASE, NORM_IGNOREWIDTH and
// NORM_IGNOREKANATYPE the parts of level 3, NORM_IGNORESYMBOLS all symbols and
// punctuation. Control characters are ignored. No language tailoring (such as the
// Scandinavian letters after "z") is applied.
#pragma once

#include <string>
#include <string_view>

#include "win32/errors.h"

#define CP_ACP 0u
#define CP_OEMCP 1u
#define CP_MACCP 2u
#define CP_THREAD_ACP 3u
#define CP_SYMBOL 42u
#define CP_UTF7 65000u
#define CP_UTF8 65001u

#define MB_PRECOMPOSED 0x00000001u
#define MB_COMPOSITE 0x00000002u
#define MB_USEGLYPHCHARS 0x00000004u
#define MB_ERR_INVALID_CHARS 0x00000008u

#define WC_DISCARDNS 0x00000010u
#define WC_SEPCHARS 0x00000020u
#define WC_DEFAULTCHAR 0x00000040u
#define WC_ERR_INVALID_CHARS 0x00000080u
#define WC_COMPOSITECHECK 0x00000200u
#define WC_NO_BEST_FIT_CHARS 0x00000400u

// CompareString flags and results.
#define NORM_IGNORECASE 0x00000001u
#define NORM_IGNORENONSPACE 0x00000002u
#define NORM_IGNORESYMBOLS 0x00000004u
#define LINGUISTIC_IGNORECASE 0x00000010u
#define LINGUISTIC_IGNOREDIACRITIC 0x00000020u
#define SORT_STRINGSORT 0x00001000u
#define NORM_IGNOREKANATYPE 0x00010000u
#define NORM_IGNOREWIDTH 0x00020000u
#define NORM_LINGUISTIC_CASING 0x08000000u

#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3

UINT GetACP();
UINT GetOEMCP();

// Results count the characters written, or with a zero output size the size needed; a
// length of -1 takes the input up to and including its terminator. A too small buffer gives
// 0 and ERROR_INSUFFICIENT_BUFFER and leaves the buffer unchanged.
int MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                        LPWSTR lpWideCharStr, int cchWideChar);
int WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                        LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                        LPBOOL lpUsedDefaultChar);

BOOL IsDBCSLeadByte(BYTE TestChar);
BOOL IsDBCSLeadByteEx(UINT CodePage, BYTE TestChar);
LPSTR CharNextA(LPCSTR lpsz);
LPSTR CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent);

// A pointer whose high-order bits are zero is a single character in its low word, as on
// Windows; the result is then the mapped character in the same form.
LPWSTR CharLowerW(LPWSTR lpsz);
LPWSTR CharUpperW(LPWSTR lpsz);
DWORD CharLowerBuffW(LPWSTR lpsz, DWORD cchLength);
DWORD CharUpperBuffW(LPWSTR lpsz, DWORD cchLength);

int lstrlenW(LPCWSTR lpString);
// Compare in the thread locale as CompareStringW does; -1, 0 or 1.
int lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2);
int lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2);
LPWSTR lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength);

// CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN; 0 on error (ERROR_INVALID_PARAMETER for
// an unknown locale, a null text or a length below -1; ERROR_INVALID_FLAGS).
int CompareStringW(LCID Locale, DWORD dwCmpFlags, LPCWCH lpString1, int cchCount1, LPCWCH lpString2,
                   int cchCount2);
// Code unit order; with bIgnoreCase both sides are mapped to upper case first.
int CompareStringOrdinal(LPCWCH lpString1, int cchCount1, LPCWCH lpString2, int cchCount2,
                         BOOL bIgnoreCase);

namespace win32 {

// UTF-16 and UTF-8 for other layers; invalid sequences become U+FFFD. A null pointer gives
// an empty text.
std::string toUtf8(const char16_t* text);
std::string toUtf8(std::u16string_view text);
std::u16string fromUtf8(std::string_view text);

// Simple case mapping of one code unit (see above).
char16_t toUpper(char16_t c);
char16_t toLower(char16_t c);

// Character classes of the wide run-time functions.
bool isSpace(char16_t c);
bool isDigit(char16_t c);
bool isAlpha(char16_t c);

// The value of a hexadecimal digit of either letter case; -1 for any other character.
constexpr int hexDigitValue(char32_t c) {
    if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
    if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a') + 10;
    if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A') + 10;
    return -1;
}

// Collation as described above: negative, 0 or positive.
int collate(std::u16string_view a, std::u16string_view b, DWORD flags);

}  // namespace win32
