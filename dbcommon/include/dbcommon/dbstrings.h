// Text routines shared by the drivers: duplication and conversion of ANSI and wide texts,
// bounded copies that never split a double-byte character, comparisons, qualified names,
// masks, white space and rounding to significant digits.
#pragma once

#include <cstddef>
#include <vector>

#include "vevid/swcharstring.h"
#include "win32/types.h"

// New arrays (release with delete[]); null gives null, and so does a failed allocation.
WCHAR* duplicateWide(const WCHAR* text);
char* duplicateAnsi(const char* text);
// Converted from the ANSI code page.
WCHAR* duplicateAnsiAsWide(const char* text);
// Converted from the code page; null for null or empty text or a failed conversion.
WCHAR* ansiToWideWithCodePage(const char* text, UINT codePage);

// At most min(count, destSize) characters of source converted into dest (terminated when there
// is room); *converted receives that number plus one unless the arguments were refused. The
// caller's errno is kept; the result is the conversion's errno (0 on success).
int convertAnsiToWide(std::size_t* converted, WCHAR* dest, std::size_t destSize, const char* source,
                      std::size_t count);

std::size_t ansiLength(const char* text);

// The C library's copy, append and path split, bounded by the destination sizes: 0, or
// ERANGE with the destination emptied when the result does not fit, or EINVAL for a missing
// destination or source.
int copyAnsi(char* dest, std::size_t size, const char* source);
int appendAnsi(char* dest, std::size_t size, const char* source);
int splitPathAnsi(const char* path, char* drive, std::size_t driveSize, char* dir,
                  std::size_t dirSize, char* name, std::size_t nameSize, char* ext,
                  std::size_t extSize);

// Whole characters of the source while the terminator still fits into size bytes; a
// double-byte character is never split. Null for a null destination or a size of 0, else
// dest. A null source counts as empty.
char* copyAnsiBounded(char* dest, const char* source, std::size_t size);
// The same at the end of the destination's text; nothing beyond size bytes is written.
char* appendAnsiBounded(char* dest, const char* source, std::size_t size);

// Byte order, and _stricmp; null counts as the empty text.
int compareAnsi(const char* a, const char* b);
int compareAnsiNoCase(const char* a, const char* b);

// 1 on the Windows 95 family, 0 on other systems, 11 when the version cannot be read.
int isWindows9x();

// "qualifier:name", or "[qualifier]:name" whose qualifier may hold ':' (a drive letter).
bool splitQualifiedName(const SWCharString& text, SWCharString& qualifier, SWCharString& name);
// One '*' per character of the text.
void makeMaskText(SWCharString& out, const SWCharString& text);
// Moves position over blanks, tabs, line feeds and carriage returns.
void skipWhiteSpace(const WCHAR*& position);

// 7 significant digits of a single-precision value, 15 of a double. Zero, infinities and NaN
// come back unchanged, as does a value whose rounding would overflow.
double roundToSignificantDigits(float value);
double roundToSignificantDigits(double value);

namespace dbcommon::detail {

// copyAnsiBounded for text of a given code page.
char* copyAnsiBoundedInCodePage(char* dest, const char* source, std::size_t size, UINT codePage);
// Rounding of value to digits significant digits.
double roundToDigits(double value, int digits);

}  // namespace dbcommon::detail
