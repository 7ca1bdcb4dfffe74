// The wide-character run-time functions of Windows for 16-bit text (char16_t).
//
// They are overloads of the C library's wchar_t functions, in the global namespace, so that
// code written for Windows compiles unchanged. The character class and case functions are
// templates for char16_t alone, so that a call with an int or a wint_t still reaches the C
// library. Nothing here reads the C library's locale:
// - case mapping and classes are those of win32/text.h (also beyond ASCII);
// - wcscoll and _wcsicoll use the word sort of win32/text.h (the same in every locale);
// - numbers are read and written with '.' as the decimal point.
// Integer widths follow Windows, where long is 32 bits: wcstol and _wtol give values in the
// range of LONG (ERANGE beyond it), wcstoul in that of ULONG, and the printf forms read the
// argument of %ld, %lu and %lx as 32 bits.
#pragma once

#include <concepts>
#include <cstdarg>
#include <cstddef>
#include <string>

#include "win32/text.h"
#include "win32/types.h"

using errno_t = int;

#define _NLSCMPERROR 2147483647
#define _MAX_PATH 260
#define _MAX_DRIVE 3
#define _MAX_DIR 256
#define _MAX_FNAME 256
#define _MAX_EXT 256

std::size_t wcslen(const char16_t* s);
std::size_t wcsnlen(const char16_t* s, std::size_t maxCount);
int wcscmp(const char16_t* a, const char16_t* b);
int wcsncmp(const char16_t* a, const char16_t* b, std::size_t count);
char16_t* wcscpy(char16_t* dest, const char16_t* src);
// Pads with zeros up to count, and leaves dest unterminated when src has count or more.
char16_t* wcsncpy(char16_t* dest, const char16_t* src, std::size_t count);
char16_t* wcscat(char16_t* dest, const char16_t* src);
char16_t* wcsncat(char16_t* dest, const char16_t* src, std::size_t count);
const char16_t* wcschr(const char16_t* s, char16_t c);
char16_t* wcschr(char16_t* s, char16_t c);
const char16_t* wcsrchr(const char16_t* s, char16_t c);
char16_t* wcsrchr(char16_t* s, char16_t c);
const char16_t* wcsstr(const char16_t* s, const char16_t* sub);
char16_t* wcsstr(char16_t* s, const char16_t* sub);
const char16_t* wcspbrk(const char16_t* s, const char16_t* set);
char16_t* wcspbrk(char16_t* s, const char16_t* set);
std::size_t wcsspn(const char16_t* s, const char16_t* set);
std::size_t wcscspn(const char16_t* s, const char16_t* set);
// malloc'ed copies (free them with free); null for a null text.
char16_t* wcsdup(const char16_t* s);
char16_t* _wcsdup(const char16_t* s);

// Compare the lower-case forms code unit by code unit; _NLSCMPERROR (errno EINVAL) for a
// null text.
int _wcsicmp(const char16_t* a, const char16_t* b);
int _wcsnicmp(const char16_t* a, const char16_t* b, std::size_t count);
// The word sort; _NLSCMPERROR (errno EINVAL) for a null text.
int wcscoll(const char16_t* a, const char16_t* b);
int _wcsicoll(const char16_t* a, const char16_t* b);
// In place; return their argument.
char16_t* _wcslwr(char16_t* s);
char16_t* _wcsupr(char16_t* s);

template <class C>
requires std::same_as<C, char16_t>
inline C towupper(C c) {
    return win32::toUpper(c);
}
template <class C>
requires std::same_as<C, char16_t>
inline C towlower(C c) {
    return win32::toLower(c);
}
template <class C>
requires std::same_as<C, char16_t>
inline int iswspace(C c) {
    return win32::isSpace(c) ? 1 : 0;
}
template <class C>
requires std::same_as<C, char16_t>
inline int iswdigit(C c) {
    return win32::isDigit(c) ? 1 : 0;
}
template <class C>
requires std::same_as<C, char16_t>
inline int iswalpha(C c) {
    return win32::isAlpha(c) ? 1 : 0;
}

// Base 0 or 2..36 (another base: 0 with errno EINVAL); leading white space, a sign and a
// 0x prefix (base 0 or 16) are accepted; no digits give 0 with *end = s.
long wcstol(const char16_t* s, char16_t** end, int base);
unsigned long wcstoul(const char16_t* s, char16_t** end, int base);
long long wcstoll(const char16_t* s, char16_t** end, int base);
unsigned long long wcstoull(const char16_t* s, char16_t** end, int base);
double wcstod(const char16_t* s, char16_t** end);
int _wtoi(const char16_t* s);
long _wtol(const char16_t* s);

// Radix 2..36; a negative value has a sign in radix 10 only (other radices write the bits
// as unsigned). The buffer must hold 33 characters (65 for the 64-bit forms).
char16_t* _itow(int value, char16_t* buffer, int radix);
char16_t* _ltow(LONG value, char16_t* buffer, int radix);
char16_t* _ultow(ULONG value, char16_t* buffer, int radix);
char16_t* _i64tow(long long value, char16_t* buffer, int radix);
char16_t* _ui64tow(unsigned long long value, char16_t* buffer, int radix);

// The Windows form keeps its position per thread; the C form in *context.
char16_t* wcstok(char16_t* s, const char16_t* delimiters);
char16_t* wcstok(char16_t* s, const char16_t* delimiters, char16_t** context);

// Both '\' and '/' separate; the drive is always empty (there are no drives); dir keeps its
// trailing separator; ext keeps its dot. _wsplitpath assumes buffers of _MAX_DRIVE,
// _MAX_DIR, _MAX_FNAME and _MAX_EXT characters and leaves them all empty when a part does not
// fit (errno ERANGE) rather than writing beyond them.
void _wsplitpath(const char16_t* path, char16_t* drive, char16_t* dir, char16_t* fname,
                 char16_t* ext);
errno_t _wsplitpath_s(const char16_t* path, char16_t* drive, std::size_t driveSize, char16_t* dir,
                      std::size_t dirSize, char16_t* fname, std::size_t fnameSize, char16_t* ext,
                      std::size_t extSize);
// A missing separator after dir is added ('\' when dir uses only '\', else '/'), and the
// dot before ext. _wmakepath assumes a buffer of _MAX_PATH characters and leaves it empty
// (errno ERANGE) when the path does not fit.
void _wmakepath(char16_t* path, const char16_t* drive, const char16_t* dir, const char16_t* fname,
                const char16_t* ext);
errno_t _wmakepath_s(char16_t* path, std::size_t size, const char16_t* drive, const char16_t* dir,
                     const char16_t* fname, const char16_t* ext);

// Formats as the Windows wide printf: %s, %c are wide and %S, %C narrow (ANSI code page);
// %hs/%hc narrow, %ls/%lc/%ws/%wc wide; sizes h, hh, l (32 bits), ll, I64, I32, I, z, t, j;
// %p is the address in upper-case hex of pointer width; a null string prints "(null)".
// %n is refused. A bad format gives -1 (errno EINVAL).
// swprintf: writes at most count characters with the terminator; -1 when the text does not
// fit (the buffer then holds what fits, terminated).
int swprintf(char16_t* buffer, std::size_t count, const char16_t* format, ...);
int vswprintf(char16_t* buffer, std::size_t count, const char16_t* format, va_list args);
// _snwprintf: writes at most count characters; the terminator only when there is room. The
// result is the length, or -1 when the text is longer than count. With a null buffer and
// count 0 the length the text needs.
int _snwprintf(char16_t* buffer, std::size_t count, const char16_t* format, ...);
int _vsnwprintf(char16_t* buffer, std::size_t count, const char16_t* format, va_list args);

namespace win32 {
// The formatting of the printf forms above, for other layers; false for a bad format.
bool formatWide(std::u16string& out, const char16_t* format, va_list args);
}  // namespace win32
