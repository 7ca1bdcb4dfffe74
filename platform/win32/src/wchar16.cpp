// String, number and path functions of the wide run-time, for char16_t.
#include "win32/wchar16.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "wformat.h"

namespace {

using Traits = std::char_traits<char16_t>;

thread_local char16_t* t_tokenContext = nullptr;

bool inSet(char16_t c, const char16_t* set) {
    for (; *set != 0; ++set) {
        if (*set == c) return true;
    }
    return false;
}

int digitOf(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'z') return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
    return 99;
}

// The common part of the strtol family: magnitude and sign, with the overflow test against
// the largest magnitude allowed for each sign.
struct Parsed {
    std::uint64_t magnitude = 0;
    bool negative = false;
    bool overflow = false;
};

bool parseInteger(const char16_t* s, char16_t** end, int base, std::uint64_t maxPositive,
                  std::uint64_t maxNegative, Parsed& out) {
    if (end != nullptr) *end = const_cast<char16_t*>(s);
    if (s == nullptr || base < 0 || base == 1 || base > 36) {
        errno = EINVAL;
        return false;
    }
    const char16_t* p = s;
    while (win32::isSpace(*p)) ++p;
    if (*p == u'-' || *p == u'+') out.negative = *p++ == u'-';
    if ((base == 0 || base == 16) && p[0] == u'0' && (p[1] == u'x' || p[1] == u'X') &&
        digitOf(p[2]) < 16) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        base = p[0] == u'0' ? 8 : 10;
    }
    const std::uint64_t limit = out.negative ? maxNegative : maxPositive;
    const char16_t* digits = p;
    for (int d; (d = digitOf(*p)) < base; ++p) {
        const auto b = static_cast<std::uint64_t>(base);
        if (out.overflow || out.magnitude > (limit - static_cast<std::uint64_t>(d)) / b) {
            out.overflow = true;
        } else {
            out.magnitude = out.magnitude * b + static_cast<std::uint64_t>(d);
        }
    }
    if (p == digits) return false;
    if (end != nullptr) *end = const_cast<char16_t*>(p);
    if (out.overflow) errno = ERANGE;
    return true;
}

template <class T>
T parseSigned(const char16_t* s, char16_t** end, int base) {
    constexpr auto maxV = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    Parsed r;
    if (!parseInteger(s, end, base, maxV, maxV + 1, r)) return 0;
    if (r.overflow)
        return r.negative ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
    if (r.negative)
        return r.magnitude == maxV + 1 ? std::numeric_limits<T>::min()
                                       : -static_cast<T>(r.magnitude);
    return static_cast<T>(r.magnitude);
}

template <class T>
T parseUnsigned(const char16_t* s, char16_t** end, int base) {
    constexpr auto maxV = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
    Parsed r;
    if (!parseInteger(s, end, base, maxV, maxV, r)) return 0;
    if (r.overflow) return std::numeric_limits<T>::max();
    const T v = static_cast<T>(r.magnitude);
    return r.negative ? static_cast<T>(0 - v) : v;
}

char16_t* writeNumber(std::uint64_t magnitude, bool negative, char16_t* buffer, int radix) {
    if (buffer == nullptr) return nullptr;
    if (radix < 2 || radix > 36) {
        errno = EINVAL;
        buffer[0] = 0;
        return buffer;
    }
    char16_t digits[65];
    int n = 0;
    do {
        const auto d = static_cast<int>(magnitude % static_cast<unsigned>(radix));
        digits[n++] = static_cast<char16_t>(d < 10 ? u'0' + d : u'a' + d - 10);
        magnitude /= static_cast<unsigned>(radix);
    } while (magnitude != 0);
    char16_t* p = buffer;
    if (negative) *p++ = u'-';
    while (n > 0) *p++ = digits[--n];
    *p = 0;
    return buffer;
}

template <class T>
char16_t* writeSigned(T value, char16_t* buffer, int radix) {
    using U = std::make_unsigned_t<T>;
    if (radix == 10 && value < 0) {
        return writeNumber(static_cast<U>(0) - static_cast<U>(value), true, buffer, radix);
    }
    return writeNumber(static_cast<U>(value), false, buffer, radix);
}

bool copyPart(char16_t* buffer, std::size_t size, std::u16string_view part) {
    if (buffer == nullptr) return true;
    if (part.size() + 1 > size) return false;
    Traits::copy(buffer, part.data(), part.size());
    buffer[part.size()] = 0;
    return true;
}

void clearPart(char16_t* buffer, std::size_t size) {
    if (buffer != nullptr && size > 0) buffer[0] = 0;
}

}  // namespace

std::size_t wcslen(const char16_t* s) {
    return Traits::length(s);
}

std::size_t wcsnlen(const char16_t* s, std::size_t maxCount) {
    std::size_t n = 0;
    while (n < maxCount && s[n] != 0) ++n;
    return n;
}

int wcscmp(const char16_t* a, const char16_t* b) {
    for (;; ++a, ++b) {
        if (*a != *b) return *a < *b ? -1 : 1;
        if (*a == 0) return 0;
    }
}

int wcsncmp(const char16_t* a, const char16_t* b, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
        if (a[i] == 0) return 0;
    }
    return 0;
}

char16_t* wcscpy(char16_t* dest, const char16_t* src) {
    Traits::copy(dest, src, Traits::length(src) + 1);
    return dest;
}

char16_t* wcsncpy(char16_t* dest, const char16_t* src, std::size_t count) {
    std::size_t i = 0;
    for (; i < count && src[i] != 0; ++i) dest[i] = src[i];
    for (; i < count; ++i) dest[i] = 0;
    return dest;
}

char16_t* wcscat(char16_t* dest, const char16_t* src) {
    wcscpy(dest + Traits::length(dest), src);
    return dest;
}

char16_t* wcsncat(char16_t* dest, const char16_t* src, std::size_t count) {
    char16_t* p = dest + Traits::length(dest);
    std::size_t i = 0;
    for (; i < count && src[i] != 0; ++i) p[i] = src[i];
    p[i] = 0;
    return dest;
}

const char16_t* wcschr(const char16_t* s, char16_t c) {
    for (;; ++s) {
        if (*s == c) return s;
        if (*s == 0) return nullptr;
    }
}

char16_t* wcschr(char16_t* s, char16_t c) {
    return const_cast<char16_t*>(wcschr(static_cast<const char16_t*>(s), c));
}

const char16_t* wcsrchr(const char16_t* s, char16_t c) {
    const char16_t* last = nullptr;
    for (;; ++s) {
        if (*s == c) last = s;
        if (*s == 0) return last;
    }
}

char16_t* wcsrchr(char16_t* s, char16_t c) {
    return const_cast<char16_t*>(wcsrchr(static_cast<const char16_t*>(s), c));
}

const char16_t* wcsstr(const char16_t* s, const char16_t* sub) {
    const std::u16string_view hay(s);
    const std::size_t pos = hay.find(std::u16string_view(sub));
    return pos == std::u16string_view::npos ? nullptr : s + pos;
}

char16_t* wcsstr(char16_t* s, const char16_t* sub) {
    return const_cast<char16_t*>(wcsstr(static_cast<const char16_t*>(s), sub));
}

const char16_t* wcspbrk(const char16_t* s, const char16_t* set) {
    for (; *s != 0; ++s) {
        if (inSet(*s, set)) return s;
    }
    return nullptr;
}

char16_t* wcspbrk(char16_t* s, const char16_t* set) {
    return const_cast<char16_t*>(wcspbrk(static_cast<const char16_t*>(s), set));
}

std::size_t wcsspn(const char16_t* s, const char16_t* set) {
    std::size_t n = 0;
    while (s[n] != 0 && inSet(s[n], set)) ++n;
    return n;
}

std::size_t wcscspn(const char16_t* s, const char16_t* set) {
    std::size_t n = 0;
    while (s[n] != 0 && !inSet(s[n], set)) ++n;
    return n;
}

char16_t* wcsdup(const char16_t* s) {
    if (s == nullptr) return nullptr;
    const std::size_t n = Traits::length(s) + 1;
    auto* copy = static_cast<char16_t*>(std::malloc(n * sizeof(char16_t)));
    if (copy == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    Traits::copy(copy, s, n);
    return copy;
}

char16_t* _wcsdup(const char16_t* s) {
    return wcsdup(s);
}

int _wcsicmp(const char16_t* a, const char16_t* b) {
    return _wcsnicmp(a, b, std::numeric_limits<std::size_t>::max());
}

int _wcsnicmp(const char16_t* a, const char16_t* b, std::size_t count) {
    if (a == nullptr || b == nullptr) {
        errno = EINVAL;
        return _NLSCMPERROR;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const int la = win32::toLower(a[i]), lb = win32::toLower(b[i]);
        if (la != lb) return la - lb;
        if (la == 0) return 0;
    }
    return 0;
}

int wcscoll(const char16_t* a, const char16_t* b) {
    if (a == nullptr || b == nullptr) {
        errno = EINVAL;
        return _NLSCMPERROR;
    }
    return win32::collate(a, b, 0);
}

int _wcsicoll(const char16_t* a, const char16_t* b) {
    if (a == nullptr || b == nullptr) {
        errno = EINVAL;
        return _NLSCMPERROR;
    }
    return win32::collate(a, b, NORM_IGNORECASE);
}

char16_t* _wcslwr(char16_t* s) {
    if (s != nullptr) CharLowerBuffW(s, static_cast<DWORD>(Traits::length(s)));
    return s;
}

char16_t* _wcsupr(char16_t* s) {
    if (s != nullptr) CharUpperBuffW(s, static_cast<DWORD>(Traits::length(s)));
    return s;
}

long wcstol(const char16_t* s, char16_t** end, int base) {
    return parseSigned<LONG>(s, end, base);
}

unsigned long wcstoul(const char16_t* s, char16_t** end, int base) {
    return parseUnsigned<ULONG>(s, end, base);
}

long long wcstoll(const char16_t* s, char16_t** end, int base) {
    return parseSigned<long long>(s, end, base);
}

unsigned long long wcstoull(const char16_t* s, char16_t** end, int base) {
    return parseUnsigned<unsigned long long>(s, end, base);
}

double wcstod(const char16_t* s, char16_t** end) {
    if (end != nullptr) *end = const_cast<char16_t*>(s);
    if (s == nullptr) {
        errno = EINVAL;
        return 0.0;
    }
    const char16_t* p = s;
    while (win32::isSpace(*p)) ++p;
    // Only ASCII can belong to a number; the C-locale reader decides how much of it does.
    std::string narrow;
    for (const char16_t* q = p; *q != 0 && *q < 0x80 && !win32::isSpace(*q); ++q) {
        narrow.push_back(static_cast<char>(*q));
    }
    char* narrowEnd = nullptr;
    const double value = strtod_l(narrow.c_str(), &narrowEnd, win32::detail::cLocale());
    if (narrowEnd != narrow.c_str() && end != nullptr) {
        *end = const_cast<char16_t*>(p + (narrowEnd - narrow.c_str()));
    }
    return value;
}

int _wtoi(const char16_t* s) {
    return static_cast<int>(wcstol(s, nullptr, 10));
}

long _wtol(const char16_t* s) {
    return wcstol(s, nullptr, 10);
}

char16_t* _itow(int value, char16_t* buffer, int radix) {
    return writeSigned(value, buffer, radix);
}

char16_t* _ltow(LONG value, char16_t* buffer, int radix) {
    return writeSigned(value, buffer, radix);
}

char16_t* _ultow(ULONG value, char16_t* buffer, int radix) {
    return writeNumber(value, false, buffer, radix);
}

char16_t* _i64tow(long long value, char16_t* buffer, int radix) {
    return writeSigned(value, buffer, radix);
}

char16_t* _ui64tow(unsigned long long value, char16_t* buffer, int radix) {
    return writeNumber(value, false, buffer, radix);
}

char16_t* wcstok(char16_t* s, const char16_t* delimiters, char16_t** context) {
    if (delimiters == nullptr || context == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    char16_t* p = s != nullptr ? s : *context;
    if (p == nullptr) return nullptr;
    p += wcsspn(p, delimiters);
    if (*p == 0) {
        *context = p;
        return nullptr;
    }
    char16_t* token = p;
    p += wcscspn(p, delimiters);
    if (*p != 0) *p++ = 0;
    *context = p;
    return token;
}

char16_t* wcstok(char16_t* s, const char16_t* delimiters) {
    return wcstok(s, delimiters, &t_tokenContext);
}

errno_t _wsplitpath_s(const char16_t* path, char16_t* drive, std::size_t driveSize, char16_t* dir,
                      std::size_t dirSize, char16_t* fname, std::size_t fnameSize, char16_t* ext,
                      std::size_t extSize) {
    auto clearAll = [&] {
        clearPart(drive, driveSize);
        clearPart(dir, dirSize);
        clearPart(fname, fnameSize);
        clearPart(ext, extSize);
    };
    if (path == nullptr || (drive == nullptr) != (driveSize == 0) ||
        (dir == nullptr) != (dirSize == 0) || (fname == nullptr) != (fnameSize == 0) ||
        (ext == nullptr) != (extSize == 0)) {
        clearAll();
        errno = EINVAL;
        return EINVAL;
    }
    const std::u16string_view p(path);
    const std::size_t sep = p.find_last_of(u"\\/");
    const std::size_t nameStart = sep == std::u16string_view::npos ? 0 : sep + 1;
    const std::u16string_view rest = p.substr(nameStart);
    const std::size_t dot = rest.rfind(u'.');
    const std::u16string_view name = dot == std::u16string_view::npos ? rest : rest.substr(0, dot);
    const std::u16string_view extension =
        dot == std::u16string_view::npos ? std::u16string_view() : rest.substr(dot);
    if (!copyPart(drive, driveSize, {}) || !copyPart(dir, dirSize, p.substr(0, nameStart)) ||
        !copyPart(fname, fnameSize, name) || !copyPart(ext, extSize, extension)) {
        clearAll();
        errno = ERANGE;
        return ERANGE;
    }
    return 0;
}

void _wsplitpath(const char16_t* path, char16_t* drive, char16_t* dir, char16_t* fname,
                 char16_t* ext) {
    _wsplitpath_s(path, drive, drive ? _MAX_DRIVE : 0, dir, dir ? _MAX_DIR : 0, fname,
                  fname ? _MAX_FNAME : 0, ext, ext ? _MAX_EXT : 0);
}

errno_t _wmakepath_s(char16_t* path, std::size_t size, const char16_t* drive, const char16_t* dir,
                     const char16_t* fname, const char16_t* ext) {
    if (path == nullptr || size == 0) {
        errno = EINVAL;
        return EINVAL;
    }
    std::u16string out;
    if (drive != nullptr && *drive != 0) {
        out.push_back(*drive);
        out.push_back(u':');
    }
    if (dir != nullptr && *dir != 0) {
        const std::u16string_view d(dir);
        out += d;
        if (d.back() != u'\\' && d.back() != u'/') {
            const bool backslashes = d.find(u'\\') != d.npos && d.find(u'/') == d.npos;
            out.push_back(backslashes ? u'\\' : u'/');
        }
    }
    if (fname != nullptr) out += fname;
    if (ext != nullptr && *ext != 0) {
        if (*ext != u'.') out.push_back(u'.');
        out += ext;
    }
    if (out.size() + 1 > size) {
        path[0] = 0;
        errno = ERANGE;
        return ERANGE;
    }
    Traits::copy(path, out.c_str(), out.size() + 1);
    return 0;
}

void _wmakepath(char16_t* path, const char16_t* drive, const char16_t* dir, const char16_t* fname,
                const char16_t* ext) {
    _wmakepath_s(path, _MAX_PATH, drive, dir, fname, ext);
}
