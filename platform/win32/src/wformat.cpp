// The wide printf family of the Windows run-time, for char16_t.
#include "wformat.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "win32/text.h"
#include "win32/wchar16.h"

namespace win32::detail {

locale_t cLocale() {
    // Created once and kept for the life of the process.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

}  // namespace win32::detail

namespace {

// Numbers are written by the C library under the C locale of this thread only.
class CLocaleScope {
public:
    CLocaleScope() : m_old(uselocale(win32::detail::cLocale())) {}
    ~CLocaleScope() { uselocale(m_old); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_old;
};

enum class Size { kDefault, kChar, kShort, kLong32, kLongLong, kPointer, kLongDouble, kWide };

struct Spec {
    std::string flags;
    int width = 0;
    int precision = -1;
    Size size = Size::kDefault;
    bool left() const { return flags.find('-') != std::string::npos; }
    bool zero() const { return flags.find('0') != std::string::npos; }
};

template <class... Args>
std::string cFormat(const std::string& spec, Args... args) {
    CLocaleScope scope;
    char small[128];
    const int n = std::snprintf(small, sizeof small, spec.c_str(), args...);
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < sizeof small)
        return std::string(small, static_cast<std::size_t>(n));
    std::string big(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(big.data(), big.size(), spec.c_str(), args...);
    big.resize(static_cast<std::size_t>(n));
    return big;
}

// The printf spec of a number, with width and precision passed as arguments.
std::string cSpec(const Spec& s, const char* length, char conversion) {
    std::string spec = "%" + s.flags + "*.*" + length;
    spec.push_back(conversion);
    return spec;
}

void appendAscii(std::u16string& out, std::string_view s) {
    for (const char c : s) out.push_back(static_cast<unsigned char>(c));
}

void appendPadded(std::u16string& out, const Spec& s, std::u16string_view text) {
    const std::size_t width = static_cast<std::size_t>(s.width);
    const std::size_t pad = text.size() < width ? width - text.size() : 0;
    if (!s.left()) out.append(pad, s.zero() ? u'0' : u' ');
    out += text;
    if (s.left()) out.append(pad, u' ');
}

std::u16string narrowToWide(const char* s, std::size_t n) {
    std::u16string w;
    if (n == 0) return w;
    const int len = MultiByteToWideChar(CP_ACP, 0, s, static_cast<int>(n), nullptr, 0);
    w.resize(static_cast<std::size_t>(len));
    MultiByteToWideChar(CP_ACP, 0, s, static_cast<int>(n), w.data(), len);
    return w;
}

}  // namespace

namespace win32 {

bool formatWide(std::u16string& out, const char16_t* format, va_list args) {
    out.clear();
    if (format == nullptr) return false;
    for (const char16_t* f = format; *f != 0;) {
        if (*f != u'%') {
            out.push_back(*f++);
            continue;
        }
        ++f;
        Spec s;
        while (*f == u'-' || *f == u'+' || *f == u' ' || *f == u'#' || *f == u'0') {
            if (s.flags.find(static_cast<char>(*f)) == std::string::npos) {
                s.flags.push_back(static_cast<char>(*f));
            }
            ++f;
        }
        if (*f == u'*') {
            s.width = va_arg(args, int);
            if (s.width < 0) {
                s.flags.push_back('-');
                s.width = s.width == INT32_MIN ? 0 : -s.width;
            }
            ++f;
        } else {
            for (; *f >= u'0' && *f <= u'9'; ++f) {
                if (s.width > 100000000) return false;
                s.width = s.width * 10 + (*f - u'0');
            }
        }
        if (*f == u'.') {
            ++f;
            s.precision = 0;
            if (*f == u'*') {
                s.precision = va_arg(args, int);
                if (s.precision < 0) s.precision = -1;
                ++f;
            } else {
                for (; *f >= u'0' && *f <= u'9'; ++f) {
                    if (s.precision > 100000000) return false;
                    s.precision = s.precision * 10 + (*f - u'0');
                }
            }
        }
        switch (*f) {
            case u'h':
                ++f;
                s.size = Size::kShort;
                if (*f == u'h') {
                    ++f;
                    s.size = Size::kChar;
                }
                break;
            case u'l':
                ++f;
                s.size = Size::kLong32;
                if (*f == u'l') {
                    ++f;
                    s.size = Size::kLongLong;
                }
                break;
            case u'w':
                ++f;
                s.size = Size::kWide;
                break;
            case u'L':
                ++f;
                s.size = Size::kLongDouble;
                break;
            case u'z':
            case u't':
            case u'j':
                ++f;
                s.size = Size::kPointer;
                break;
            case u'I':
                if (f[1] == u'6' && f[2] == u'4') {
                    f += 3;
                    s.size = Size::kLongLong;
                } else if (f[1] == u'3' && f[2] == u'2') {
                    f += 3;
                    s.size = Size::kDefault;
                } else {
                    ++f;
                    s.size = Size::kPointer;
                }
                break;
            default:
                break;
        }
        const char16_t conv = *f;
        if (conv == 0) return false;
        ++f;
        switch (conv) {
            case u'%':
                out.push_back(u'%');
                break;
            case u'd':
            case u'i': {
                long long v;
                switch (s.size) {
                    case Size::kChar:
                        v = static_cast<signed char>(va_arg(args, int));
                        break;
                    case Size::kShort:
                        v = static_cast<short>(va_arg(args, int));
                        break;
                    case Size::kLongLong:
                        v = va_arg(args, long long);
                        break;
                    case Size::kPointer:
                        v = static_cast<long long>(va_arg(args, std::intptr_t));
                        break;
                    default:
                        v = va_arg(args, int);
                        break;
                }
                appendAscii(out, cFormat(cSpec(s, "ll", 'd'), s.width, s.precision, v));
                break;
            }
            case u'u':
            case u'o':
            case u'x':
            case u'X': {
                unsigned long long v;
                switch (s.size) {
                    case Size::kChar:
                        v = static_cast<unsigned char>(va_arg(args, unsigned));
                        break;
                    case Size::kShort:
                        v = static_cast<unsigned short>(va_arg(args, unsigned));
                        break;
                    case Size::kLongLong:
                        v = va_arg(args, unsigned long long);
                        break;
                    case Size::kPointer:
                        v = va_arg(args, std::uintptr_t);
                        break;
                    default:
                        v = va_arg(args, unsigned);
                        break;
                }
                appendAscii(
                    out, cFormat(cSpec(s, "ll", static_cast<char>(conv)), s.width, s.precision, v));
                break;
            }
            case u'f':
            case u'F':
            case u'e':
            case u'E':
            case u'g':
            case u'G':
            case u'a':
            case u'A': {
                const std::string spec =
                    cSpec(s, s.size == Size::kLongDouble ? "L" : "", static_cast<char>(conv));
                if (s.size == Size::kLongDouble) {
                    appendAscii(out,
                                cFormat(spec, s.width, s.precision, va_arg(args, long double)));
                } else {
                    appendAscii(out, cFormat(spec, s.width, s.precision, va_arg(args, double)));
                }
                break;
            }
            case u'p': {
                const auto v = reinterpret_cast<std::uintptr_t>(va_arg(args, void*));
                char digits[2 * sizeof(void*) + 1];
                std::snprintf(digits, sizeof digits, "%0*llX", static_cast<int>(2 * sizeof(void*)),
                              static_cast<unsigned long long>(v));
                Spec plain = s;
                plain.flags.erase(std::remove(plain.flags.begin(), plain.flags.end(), '0'),
                                  plain.flags.end());
                appendPadded(out, plain, fromUtf8(digits));
                break;
            }
            case u'c':
            case u'C': {
                const bool narrow =
                    s.size == Size::kShort ||
                    (conv == u'C' && s.size != Size::kLong32 && s.size != Size::kWide);
                const int v = va_arg(args, int);
                if (narrow) {
                    const char c = static_cast<char>(v);
                    appendPadded(out, s, narrowToWide(&c, 1));
                } else {
                    const char16_t c = static_cast<char16_t>(v);
                    appendPadded(out, s, std::u16string_view(&c, 1));
                }
                break;
            }
            case u's':
            case u'S': {
                const bool narrow =
                    s.size == Size::kShort ||
                    (conv == u'S' && s.size != Size::kLong32 && s.size != Size::kWide);
                const std::size_t limit = s.precision < 0 ? static_cast<std::size_t>(-1)
                                                          : static_cast<std::size_t>(s.precision);
                if (narrow) {
                    const char* p = va_arg(args, const char*);
                    if (p == nullptr) p = "(null)";
                    std::size_t n = 0;
                    while (n < limit && p[n] != 0) ++n;
                    appendPadded(out, s, narrowToWide(p, n));
                } else {
                    const char16_t* p = va_arg(args, const char16_t*);
                    if (p == nullptr) p = u"(null)";
                    std::size_t n = 0;
                    while (n < limit && p[n] != 0) ++n;
                    appendPadded(out, s, std::u16string_view(p, n));
                }
                break;
            }
            default:
                // Includes %n, which writes through a pointer and is refused as on Windows.
                return false;
        }
    }
    return true;
}

}  // namespace win32

int vswprintf(char16_t* buffer, std::size_t count, const char16_t* format, va_list args) {
    if (buffer == nullptr || count == 0 || format == nullptr) {
        errno = EINVAL;
        return -1;
    }
    std::u16string text;
    if (!win32::formatWide(text, format, args)) {
        buffer[0] = 0;
        errno = EINVAL;
        return -1;
    }
    if (text.size() >= count) {
        std::char_traits<char16_t>::copy(buffer, text.data(), count - 1);
        buffer[count - 1] = 0;
        return -1;
    }
    std::char_traits<char16_t>::copy(buffer, text.c_str(), text.size() + 1);
    return static_cast<int>(text.size());
}

int swprintf(char16_t* buffer, std::size_t count, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int r = vswprintf(buffer, count, format, args);
    va_end(args);
    return r;
}

int _vsnwprintf(char16_t* buffer, std::size_t count, const char16_t* format, va_list args) {
    if (format == nullptr || (buffer == nullptr && count != 0)) {
        errno = EINVAL;
        return -1;
    }
    std::u16string text;
    if (!win32::formatWide(text, format, args)) {
        errno = EINVAL;
        return -1;
    }
    if (text.size() > 0x7FFFFFFF) return -1;
    if (buffer == nullptr) return static_cast<int>(text.size());
    if (text.size() > count) {
        std::char_traits<char16_t>::copy(buffer, text.data(), count);
        return -1;
    }
    std::char_traits<char16_t>::copy(buffer, text.data(), text.size());
    if (text.size() < count) buffer[text.size()] = 0;
    return static_cast<int>(text.size());
}

int _snwprintf(char16_t* buffer, std::size_t count, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int r = _vsnwprintf(buffer, count, format, args);
    va_end(args);
    return r;
}
