// Locale ids, the thread locale and the locale data of the Win32 layer.
//
// The data are our own table of locales (see LOCALE_* below); nothing here reads the C
// library's locale, so setlocale() in the process never changes a result.
//
// The user default locale is HKEY_CURRENT_USER\Control Panel\International, value "Locale"
// (eight hex digits, "00000407"), when it names a known locale; otherwise 0x0409. The
// system default is 0x0409. A thread uses the user default until it calls SetThreadLocale.
//
// Neutral ids (a primary language with SUBLANG_NEUTRAL, e.g. 0x0007) use the data of the
// language's primary locale. Alternate sort orders (a sort id other than SORT_DEFAULT) are
// not kept and are refused.
#pragma once

#include "win32/errors.h"

// Language and locale ids.
#define MAKELANGID(p, s) static_cast<WORD>((static_cast<WORD>(s) << 10) | static_cast<WORD>(p))
#define PRIMARYLANGID(lgid) static_cast<WORD>(static_cast<WORD>(lgid) & 0x3ff)
#define SUBLANGID(lgid) static_cast<WORD>(static_cast<WORD>(lgid) >> 10)
#define MAKELCID(lgid, srtid)                                                 \
    static_cast<DWORD>((static_cast<DWORD>(static_cast<WORD>(srtid)) << 16) | \
                       static_cast<DWORD>(static_cast<WORD>(lgid)))
#define MAKESORTLCID(lgid, srtid, ver) \
    static_cast<DWORD>(MAKELCID(lgid, srtid) | (static_cast<DWORD>(static_cast<WORD>(ver)) << 20))
#define LANGIDFROMLCID(lcid) static_cast<WORD>(lcid)
#define SORTIDFROMLCID(lcid) static_cast<WORD>((static_cast<DWORD>(lcid) >> 16) & 0xf)

#define SORT_DEFAULT 0x0

#define LANG_NEUTRAL 0x00
#define LANG_INVARIANT 0x7f
#define LANG_CHINESE 0x04
#define LANG_CZECH 0x05
#define LANG_DANISH 0x06
#define LANG_GERMAN 0x07
#define LANG_ENGLISH 0x09
#define LANG_SPANISH 0x0a
#define LANG_FINNISH 0x0b
#define LANG_FRENCH 0x0c
#define LANG_HUNGARIAN 0x0e
#define LANG_ITALIAN 0x10
#define LANG_JAPANESE 0x11
#define LANG_KOREAN 0x12
#define LANG_DUTCH 0x13
#define LANG_NORWEGIAN 0x14
#define LANG_POLISH 0x15
#define LANG_PORTUGUESE 0x16
#define LANG_RUSSIAN 0x19
#define LANG_SWEDISH 0x1d
#define LANG_TURKISH 0x1f

#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_SYS_DEFAULT 0x02
#define SUBLANG_ENGLISH_US 0x01
#define SUBLANG_ENGLISH_UK 0x02
#define SUBLANG_ENGLISH_AUS 0x03
#define SUBLANG_ENGLISH_CAN 0x04
#define SUBLANG_GERMAN 0x01
#define SUBLANG_GERMAN_SWISS 0x02
#define SUBLANG_GERMAN_AUSTRIAN 0x03
#define SUBLANG_FRENCH 0x01
#define SUBLANG_FRENCH_BELGIAN 0x02
#define SUBLANG_FRENCH_CANADIAN 0x03
#define SUBLANG_FRENCH_SWISS 0x04

#define LANG_SYSTEM_DEFAULT MAKELANGID(LANG_NEUTRAL, SUBLANG_SYS_DEFAULT)
#define LANG_USER_DEFAULT MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT)

#define LOCALE_NEUTRAL 0x0000u
#define LOCALE_INVARIANT 0x007Fu
#define LOCALE_USER_DEFAULT 0x0400u
#define LOCALE_SYSTEM_DEFAULT 0x0800u

#define LOCALE_NAME_MAX_LENGTH 85
#define LOCALE_NAME_INVARIANT u""
#define LOCALE_NAME_SYSTEM_DEFAULT u"!x-sys-default-locale"
#define LOCALE_NAME_USER_DEFAULT nullptr
#define LOCALE_ALLOW_NEUTRAL_NAMES 0x08000000u

// IsValidLocale flags.
#define LCID_INSTALLED 0x00000001u
#define LCID_SUPPORTED 0x00000002u

// GetLocaleInfo modifiers, or'ed into the LCTYPE.
#define LOCALE_NOUSEROVERRIDE 0x80000000u
#define LOCALE_USE_CP_ACP 0x40000000u
#define LOCALE_RETURN_NUMBER 0x20000000u

// GetLocaleInfo types.
#define LOCALE_ILANGUAGE 0x00000001u
#define LOCALE_SENGLANGUAGE 0x00001001u
#define LOCALE_SENGLISHLANGUAGENAME 0x00001001u
#define LOCALE_SENGCOUNTRY 0x00001002u
#define LOCALE_SENGLISHCOUNTRYNAME 0x00001002u
#define LOCALE_IDEFAULTCODEPAGE 0x0000000Bu
#define LOCALE_IDEFAULTANSICODEPAGE 0x00001004u
#define LOCALE_SDECIMAL 0x0000000Eu
#define LOCALE_STHOUSAND 0x0000000Fu
#define LOCALE_SGROUPING 0x00000010u
#define LOCALE_IDIGITS 0x00000011u
#define LOCALE_ILZERO 0x00000012u
#define LOCALE_INEGNUMBER 0x00001010u
#define LOCALE_SCURRENCY 0x00000014u
#define LOCALE_SMONDECIMALSEP 0x00000016u
#define LOCALE_SMONTHOUSANDSEP 0x00000017u
#define LOCALE_ICURRDIGITS 0x00000019u
#define LOCALE_ICURRENCY 0x0000001Bu
#define LOCALE_INEGCURR 0x0000001Cu
#define LOCALE_SDATE 0x0000001Du
#define LOCALE_STIME 0x0000001Eu
#define LOCALE_SSHORTDATE 0x0000001Fu
#define LOCALE_SLONGDATE 0x00000020u
#define LOCALE_STIMEFORMAT 0x00001003u
#define LOCALE_IDATE 0x00000021u
#define LOCALE_ILDATE 0x00000022u
#define LOCALE_ITIME 0x00000023u
#define LOCALE_ITLZERO 0x00000025u
#define LOCALE_S1159 0x00000028u
#define LOCALE_S2359 0x00000029u
#define LOCALE_SDAYNAME1 0x0000002Au
#define LOCALE_SDAYNAME2 0x0000002Bu
#define LOCALE_SDAYNAME3 0x0000002Cu
#define LOCALE_SDAYNAME4 0x0000002Du
#define LOCALE_SDAYNAME5 0x0000002Eu
#define LOCALE_SDAYNAME6 0x0000002Fu
#define LOCALE_SDAYNAME7 0x00000030u
#define LOCALE_SABBREVDAYNAME1 0x00000031u
#define LOCALE_SABBREVDAYNAME2 0x00000032u
#define LOCALE_SABBREVDAYNAME3 0x00000033u
#define LOCALE_SABBREVDAYNAME4 0x00000034u
#define LOCALE_SABBREVDAYNAME5 0x00000035u
#define LOCALE_SABBREVDAYNAME6 0x00000036u
#define LOCALE_SABBREVDAYNAME7 0x00000037u
#define LOCALE_SMONTHNAME1 0x00000038u
#define LOCALE_SMONTHNAME2 0x00000039u
#define LOCALE_SMONTHNAME3 0x0000003Au
#define LOCALE_SMONTHNAME4 0x0000003Bu
#define LOCALE_SMONTHNAME5 0x0000003Cu
#define LOCALE_SMONTHNAME6 0x0000003Du
#define LOCALE_SMONTHNAME7 0x0000003Eu
#define LOCALE_SMONTHNAME8 0x0000003Fu
#define LOCALE_SMONTHNAME9 0x00000040u
#define LOCALE_SMONTHNAME10 0x00000041u
#define LOCALE_SMONTHNAME11 0x00000042u
#define LOCALE_SMONTHNAME12 0x00000043u
#define LOCALE_SABBREVMONTHNAME1 0x00000044u
#define LOCALE_SABBREVMONTHNAME2 0x00000045u
#define LOCALE_SABBREVMONTHNAME3 0x00000046u
#define LOCALE_SABBREVMONTHNAME4 0x00000047u
#define LOCALE_SABBREVMONTHNAME5 0x00000048u
#define LOCALE_SABBREVMONTHNAME6 0x00000049u
#define LOCALE_SABBREVMONTHNAME7 0x0000004Au
#define LOCALE_SABBREVMONTHNAME8 0x0000004Bu
#define LOCALE_SABBREVMONTHNAME9 0x0000004Cu
#define LOCALE_SABBREVMONTHNAME10 0x0000004Du
#define LOCALE_SABBREVMONTHNAME11 0x0000004Eu
#define LOCALE_SABBREVMONTHNAME12 0x0000004Fu
#define LOCALE_SPOSITIVESIGN 0x00000050u
#define LOCALE_SNEGATIVESIGN 0x00000051u
#define LOCALE_SISO639LANGNAME 0x00000059u
#define LOCALE_SISO3166CTRYNAME 0x0000005Au
#define LOCALE_SNAME 0x0000005Cu

LCID GetThreadLocale();
// Fails with ERROR_INVALID_PARAMETER for an unknown locale; LOCALE_USER_DEFAULT and
// LOCALE_SYSTEM_DEFAULT set the locale they stand for.
BOOL SetThreadLocale(LCID locale);
LCID GetUserDefaultLCID();
LCID GetSystemDefaultLCID();
LANGID GetUserDefaultLangID();
LANGID GetSystemDefaultLangID();
// TRUE for a locale of the table (and its neutral id); FALSE for the aliases
// LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT and LOCALE_NEUTRAL, which are not locales.
BOOL IsValidLocale(LCID locale, DWORD flags);

// Returns the characters written including the terminator, or with cchData 0 the size
// needed. With LOCALE_RETURN_NUMBER (numeric types only) a DWORD is written into the buffer
// and the result is its size in WCHARs (2) or, for the A form, in bytes (4). The A form
// converts with the locale's ANSI code page, or CP_ACP with LOCALE_USE_CP_ACP.
// Errors: ERROR_INVALID_PARAMETER (unknown locale, negative size, null buffer),
// ERROR_INVALID_FLAGS (unknown type, LOCALE_RETURN_NUMBER on a text type),
// ERROR_INSUFFICIENT_BUFFER.
int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR lpLCData, int cchData);
int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR lpLCData, int cchData);

// BCP 47 names ("en-US"), matched without regard to case. A bare language ("de") gives its
// primary locale, or its neutral id with LOCALE_ALLOW_NEUTRAL_NAMES. A null name is the user
// default, "" the invariant locale. Unknown names give 0 (ERROR_INVALID_PARAMETER).
LCID LocaleNameToLCID(LPCWSTR lpName, DWORD dwFlags);
// Returns the characters written including the terminator, or with cchName 0 the size
// needed; the invariant locale's name is "".
int LCIDToLocaleName(LCID locale, LPWSTR lpName, int cchName, DWORD dwFlags);

namespace win32 {
// The table locale that an id stands for: the aliases (0x400, 0x800, 0) resolved, a neutral
// id mapped to its primary locale. 0 when the id is unknown.
LCID resolveLocale(LCID locale);
// The ANSI and OEM code pages of a locale (1252 and 437 for an unknown one).
UINT localeAnsiCodePage(LCID locale);
UINT localeOemCodePage(LCID locale);
}  // namespace win32
