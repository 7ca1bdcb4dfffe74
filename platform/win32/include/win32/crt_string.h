// Narrow string functions of the C run-time that the C library lacks, and its multibyte to
// wide conversion for 16-bit wide text. Multibyte text is in the ANSI code page (1252).
#pragma once

#include <cstddef>

#include "win32/wchar16.h"

// Compares the lower-case forms byte by byte (ASCII letters only, as in the "C" locale);
// _NLSCMPERROR (errno EINVAL) for a null text.
int _stricmp(const char* a, const char* b);

// As _wsplitpath_s and _wsplitpath for narrow text: both '\' and '/' separate, the drive is
// always empty, a part that does not fit leaves every part empty (errno ERANGE).
errno_t _splitpath_s(const char* path, char* drive, std::size_t driveSize, char* dir,
                     std::size_t dirSize, char* fname, std::size_t fnameSize, char* ext,
                     std::size_t extSize);
void _splitpath(const char* path, char* drive, char* dir, char* fname, char* ext);

// The ANSI text converted into at most count 16-bit characters, terminated when there is
// room; the number of characters written without the terminator. A null dest gives the
// number the whole text needs. A null source gives (size_t)-1 with errno EINVAL.
std::size_t mbstowcs(char16_t* dest, const char* src, std::size_t count);
