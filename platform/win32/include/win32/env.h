// The process environment. Text passes through UTF-8 (W forms) or code page 1252 (A forms) on
// its way to and from the C library's environment. Names are matched exactly first, then
// without regard to ASCII case, as Windows matches them.
#pragma once

#include "win32/errors.h"

// Length of the value without its terminator; the size needed, terminator included, when the
// buffer is too small; 0 with ERROR_ENVVAR_NOT_FOUND when the variable is not set.
DWORD GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize);
DWORD GetEnvironmentVariableA(LPCSTR lpName, LPSTR lpBuffer, DWORD nSize);
// A null value removes the variable.
BOOL SetEnvironmentVariableW(LPCWSTR lpName, LPCWSTR lpValue);
BOOL SetEnvironmentVariableA(LPCSTR lpName, LPCSTR lpValue);
// Replaces %NAME% references; unknown names stay as they stand. Gives the size of the result
// in characters, terminator included (also when lpDst is too small, which is then untouched),
// or 0 on failure.
DWORD ExpandEnvironmentStringsW(LPCWSTR lpSrc, LPWSTR lpDst, DWORD nSize);
