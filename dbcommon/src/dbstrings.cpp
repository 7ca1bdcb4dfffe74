/*
 * Duplicates, converts, copies, compares and splits strings, and rounds floating-point numbers to
 * a fixed count of digits. The duplicating functions return memory from new[] that the caller must
 * release with delete[]. The copy and append functions come in two styles: copyAnsi and appendAnsi
 * refuse text that does not fit and return an error code, while the Bounded ones cut it at a whole
 * character.
 */
#include "dbcommon/dbstrings.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "win32/crt_string.h"
#include "win32/text.h"
#include "win32/version.h"
#include "win32/wchar16.h"

// Null comes back both for null text and for a failed allocation, so a caller that must tell them
// apart has to look at its input.
WCHAR* duplicateWide(const WCHAR* text) {
    if (text == nullptr) return nullptr;
    const std::size_t length = wcslen(text);
    auto* copy = new (std::nothrow) WCHAR[length + 1];
    if (copy != nullptr) std::memcpy(copy, text, (length + 1) * sizeof(WCHAR));
    return copy;
}

char* duplicateAnsi(const char* text) {
    if (text == nullptr) return nullptr;
    const std::size_t length = std::strlen(text);
    auto* copy = new (std::nothrow) char[length + 1];
    if (copy != nullptr) std::memcpy(copy, text, length + 1);
    return copy;
}

WCHAR* duplicateAnsiAsWide(const char* text) {
    if (text == nullptr) return nullptr;
    const std::size_t length = std::strlen(text);
    auto* copy = new (std::nothrow) WCHAR[length + 1];
    if (copy == nullptr) return nullptr;
    std::size_t converted = 0;
    convertAnsiToWide(&converted, copy, length + 1, text, length);
    // converted counts the terminator.
    const std::size_t end = converted > 0 && converted - 1 < length ? converted - 1 : length;
    copy[end] = 0;
    return copy;
}

WCHAR* ansiToWideWithCodePage(const char* text, UINT codePage) {
    if (text == nullptr || *text == 0) return nullptr;
    // The length of -1 makes the count include the terminator, so "abc" needs 4 and no extra room
    // is added below.
    const int needed = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    if (needed <= 0) return nullptr;
    auto* copy = new (std::nothrow) WCHAR[static_cast<std::size_t>(needed)];
    if (copy == nullptr) return nullptr;
    if (MultiByteToWideChar(codePage, 0, text, -1, copy, needed) <= 0) {
        delete[] copy;
        return nullptr;
    }
    return copy;
}

// Returns the errno of this conversion alone and puts the caller's errno back. On EINVAL converted
// is not written; for a sequence that cannot be converted it becomes 1.
int convertAnsiToWide(std::size_t* converted, WCHAR* dest, std::size_t destSize, const char* source,
                      std::size_t count) {
    const int saved = errno;
    errno = 0;
    std::size_t n = 0;
    if (dest == nullptr || destSize == 0) {
        errno = EINVAL;
    } else {
        n = mbstowcs(dest, source, count < destSize ? count : destSize);
        if (n == static_cast<std::size_t>(-1)) n = 0;
    }
    const int result = errno;
    if (result != EINVAL && converted != nullptr) *converted = n + 1;
    errno = saved;
    return result;
}

std::size_t ansiLength(const char* text) {
    return text != nullptr ? std::strlen(text) : 0;
}

int copyAnsi(char* dest, std::size_t size, const char* source) {
    if (dest == nullptr || size == 0) return EINVAL;
    if (source == nullptr) {
        dest[0] = 0;
        return EINVAL;
    }
    const std::size_t length = std::strlen(source);
    // Text that does not fit is refused, not shortened: size 4 takes "abc", but "abcd" empties
    // dest and returns ERANGE.
    if (length + 1 > size) {
        dest[0] = 0;
        return ERANGE;
    }
    std::memmove(dest, source, length + 1);
    return 0;
}

int appendAnsi(char* dest, std::size_t size, const char* source) {
    if (dest == nullptr || size == 0) return EINVAL;
    const std::size_t used = strnlen(dest, size);
    // used == size means no terminator was found within size. The failures from here on also wipe
    // the text that dest already held.
    if (source == nullptr || used == size) {
        dest[0] = 0;
        return source == nullptr ? EINVAL : ERANGE;
    }
    const std::size_t length = std::strlen(source);
    // With size 8 and "abc" in place, "defg" fits exactly (3 + 4 + 1), while "defgh" does not.
    if (used + length + 1 > size) {
        dest[0] = 0;
        return ERANGE;
    }
    std::memmove(dest + used, source, length + 1);
    return 0;
}

int splitPathAnsi(const char* path, char* drive, std::size_t driveSize, char* dir,
                  std::size_t dirSize, char* name, std::size_t nameSize, char* ext,
                  std::size_t extSize) {
    return _splitpath_s(path, drive, driveSize, dir, dirSize, name, nameSize, ext, extSize);
}

char* dbcommon::detail::copyAnsiBoundedInCodePage(char* dest, const char* source, std::size_t size,
                                                  UINT codePage) {
    if (dest == nullptr || size == 0) return nullptr;
    if (source == nullptr) source = "";
    std::size_t used = 0;
    const char* p = source;
    while (*p != 0) {
        std::size_t charSize = 1;
        // A lead byte directly before the terminator counts as one byte; otherwise p would step
        // over the end of the source.
        if (IsDBCSLeadByteEx(codePage, static_cast<BYTE>(*p)) && p[1] != 0) charSize = 2;
        // The terminator must still fit after this character.
        if (used + charSize >= size) break;
        std::memcpy(dest + used, p, charSize);
        used += charSize;
        p += charSize;
    }
    dest[used] = 0;
    return dest;
}

char* copyAnsiBounded(char* dest, const char* source, std::size_t size) {
    return dbcommon::detail::copyAnsiBoundedInCodePage(dest, source, size, CP_ACP);
}

char* appendAnsiBounded(char* dest, const char* source, std::size_t size) {
    if (dest == nullptr || source == nullptr) return dest;
    const std::size_t used = strnlen(dest, size);
    // A destination already full (or unterminated within size) takes nothing more.
    if (used + 1 >= size) return dest;
    copyAnsiBounded(dest + used, source, size - used);
    return dest;
}

int compareAnsi(const char* a, const char* b) {
    // Compared as unsigned, so bytes from 128 up sort after ASCII even where char is signed.
    const auto* x = reinterpret_cast<const unsigned char*>(a != nullptr ? a : "");
    const auto* y = reinterpret_cast<const unsigned char*>(b != nullptr ? b : "");
    for (;; ++x, ++y) {
        if (*x != *y) return *x < *y ? -1 : 1;
        if (*x == 0) return 0;
    }
}

int compareAnsiNoCase(const char* a, const char* b) {
    return _stricmp(a != nullptr ? a : "", b != nullptr ? b : "");
}

// Gives 1 or 0, but 11 when the version query fails, so a plain nonzero test also takes a failure
// for a yes.
int isWindows9x() {
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!GetVersionExA(&info)) return 11;
    return info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS ? 1 : 0;
}

bool splitQualifiedName(const SWCharString& text, SWCharString& qualifier, SWCharString& name) {
    const std::size_t firstColon = text.find(u':');
    if (firstColon == SWCharString::npos) {
        qualifier = text;
        name.clear();
        return true;
    }
    if (text.find(u':', firstColon + 1) == SWCharString::npos) {
        qualifier = text.left(firstColon);
        name = text.mid(firstColon + 1);
        return true;
    }
    // Brackets matter only once there is a second colon. "[a:b]:c" gives qualifier "a:b" and name
    // "c", since the name starts after the first colon behind the closing bracket.
    const std::size_t open = text.find(u'[');
    const std::size_t close = text.find(u']');
    if (close == SWCharString::npos || open == SWCharString::npos) {
        qualifier = text;
        name.clear();
        // With no brackets the whole text is the qualifier and that is success, as for "a:b:c"; a
        // lone bracket gives the same split but returns false.
        return close == SWCharString::npos && open == SWCharString::npos;
    }
    qualifier = open < close ? text.mid(open + 1, close - open - 1) : SWCharString();
    const std::size_t colonAfter = text.find(u':', close + 1);
    name = colonAfter == SWCharString::npos ? SWCharString() : text.mid(colonAfter + 1);
    return true;
}

void makeMaskText(SWCharString& out, const SWCharString& text) {
    out = SWCharString(text.length(), u'*');
}

// Moves the caller's own pointer; the terminator is not in the list, so the loop stops there.
void skipWhiteSpace(const WCHAR*& position) {
    if (position == nullptr) return;
    while (*position == u' ' || *position == u'\t' || *position == u'\n' || *position == u'\r')
        ++position;
}

double dbcommon::detail::roundToDigits(double value, int digits) {
    if (value == 0.0 || !std::isfinite(value)) return value;
    const double a = std::fabs(value);
    // For 1234.56789 and 7 digits there are 4 digits before the point, so shift is 3: 1234567.89
    // rounds to 1234568 and gives 1234.568. Working on the magnitude makes halves round away from
    // zero for both signs.
    const int shift = digits - (static_cast<int>(std::floor(std::log10(a))) + 1);
    // 10^shift overflows for the smallest magnitudes: scale in two steps there.
    double scaled = 0.0;
    double rounded = 0.0;
    // For 2e-300 and 15 digits shift is 314, and 10^314 is beyond a double; 10^300 and then 10^14
    // stay in range.
    if (shift > 300) {
        const double first = std::pow(10.0, 300);
        const double second = std::pow(10.0, shift - 300);
        scaled = a * first * second;
        rounded = std::floor(scaled + 0.5) / second / first;
    } else {
        const double p = std::pow(10.0, shift);
        scaled = a * p;
        rounded = std::floor(scaled + 0.5) / p;
    }
    // Rounding up next to the largest double can overflow; the value is then returned unrounded.
    if (!std::isfinite(rounded)) return value;
    return value < 0 ? -rounded : rounded;
}

// Seven digits remove the noise of widening: 0.1f becomes about 0.10000000149 as a double and
// comes back as 0.1.
double roundToSignificantDigits(float value) {
    return dbcommon::detail::roundToDigits(static_cast<double>(value), 7);
}

// Fifteen digits turn 0.30000000000000004 into 0.3.
double roundToSignificantDigits(double value) {
    return dbcommon::detail::roundToDigits(value, 15);
}
