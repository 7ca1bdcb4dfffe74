// Character navigation, case conversion of strings, the lstr functions, UTF-8 helpers.
#include "win32/text.h"

#include <cstdint>

#include "text_chars.h"

namespace {

bool isCharacterInPointer(const void* p) {
    return (reinterpret_cast<std::uintptr_t>(p) >> 16) == 0;
}

template <char16_t (*Map)(char16_t)>
LPWSTR mapString(LPWSTR lpsz) {
    if (isCharacterInPointer(lpsz)) {
        const auto c = static_cast<char16_t>(reinterpret_cast<std::uintptr_t>(lpsz) & 0xFFFF);
        return reinterpret_cast<LPWSTR>(static_cast<std::uintptr_t>(Map(c)));
    }
    for (LPWSTR p = lpsz; *p != 0; ++p) *p = Map(*p);
    return lpsz;
}

template <char16_t (*Map)(char16_t)>
DWORD mapBuffer(LPWSTR lpsz, DWORD cchLength) {
    if (lpsz == nullptr) return 0;
    for (DWORD i = 0; i < cchLength; ++i) lpsz[i] = Map(lpsz[i]);
    return cchLength;
}

int compareInThreadLocale(LPCWSTR a, LPCWSTR b, DWORD flags) {
    // A null text sorts before every other, as on Windows.
    if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
    // The word sort is the same in every locale, so the thread locale need not be read.
    return win32::collate(a, b, flags);
}

}  // namespace

LPSTR CharNextA(LPCSTR lpsz) {
    // Every character of the ANSI code page is one byte.
    if (lpsz == nullptr || *lpsz == 0) return const_cast<LPSTR>(lpsz);
    return const_cast<LPSTR>(lpsz + 1);
}

LPSTR CharPrevA(LPCSTR lpszStart, LPCSTR lpszCurrent) {
    if (lpszCurrent == nullptr || lpszStart == nullptr || lpszCurrent <= lpszStart) {
        return const_cast<LPSTR>(lpszStart);
    }
    return const_cast<LPSTR>(lpszCurrent - 1);
}

LPWSTR CharLowerW(LPWSTR lpsz) {
    return mapString<win32::toLower>(lpsz);
}

LPWSTR CharUpperW(LPWSTR lpsz) {
    return mapString<win32::toUpper>(lpsz);
}

DWORD CharLowerBuffW(LPWSTR lpsz, DWORD cchLength) {
    return mapBuffer<win32::toLower>(lpsz, cchLength);
}

DWORD CharUpperBuffW(LPWSTR lpsz, DWORD cchLength) {
    return mapBuffer<win32::toUpper>(lpsz, cchLength);
}

int lstrlenW(LPCWSTR lpString) {
    if (lpString == nullptr) return 0;
    return static_cast<int>(std::char_traits<char16_t>::length(lpString));
}

int lstrcmpW(LPCWSTR lpString1, LPCWSTR lpString2) {
    return compareInThreadLocale(lpString1, lpString2, 0);
}

int lstrcmpiW(LPCWSTR lpString1, LPCWSTR lpString2) {
    return compareInThreadLocale(lpString1, lpString2, NORM_IGNORECASE);
}

LPWSTR lstrcpynW(LPWSTR lpString1, LPCWSTR lpString2, int iMaxLength) {
    if (lpString1 == nullptr || iMaxLength <= 0) return lpString1;
    int i = 0;
    if (lpString2 != nullptr) {
        for (; i < iMaxLength - 1 && lpString2[i] != 0; ++i) lpString1[i] = lpString2[i];
    }
    lpString1[i] = 0;
    return lpString1;
}

namespace win32 {

std::string toUtf8(std::u16string_view text) {
    std::string out;
    bool invalid = false;
    detail::appendUtf8(out, text, invalid);
    return out;
}

std::string toUtf8(const char16_t* text) {
    return text == nullptr ? std::string() : toUtf8(std::u16string_view(text));
}

std::u16string fromUtf8(std::string_view text) {
    std::u16string out;
    bool invalid = false;
    detail::appendUtf16FromUtf8(out, text, invalid);
    return out;
}

}  // namespace win32
