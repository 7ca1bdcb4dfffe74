#include "vevid/numbers.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>

#include "win32/wchar16.h"

namespace vevid {

namespace {

bool radixOk(int radix) {
    return radix >= 2 && radix <= 36;
}

// The text holds one number in the radix and nothing else but blanks: a sign, then digits
// only (the run-time readers would also take "0x" and stop at the first stranger).
bool wellFormed(const SWCharString& trimmed, int radix, bool allowSign) {
    SWCharString::size_type i = 0;
    if (allowSign && i < trimmed.length() && (trimmed[i] == u'+' || trimmed[i] == u'-')) ++i;
    if (i == trimmed.length()) return false;
    for (; i < trimmed.length(); ++i) {
        const char16_t c = trimmed[i];
        int d = 99;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (c >= u'a' && c <= u'z')
            d = c - u'a' + 10;
        else if (c >= u'A' && c <= u'Z')
            d = c - u'A' + 10;
        if (d >= radix) return false;
    }
    return true;
}

// Reads with a run-time reader; false for a malformed text (value 0) and for a value out of
// range (value the reader's bound).
template <typename T, typename Reader>
bool readNumber(const SWCharString& text, T& value, int radix, bool allowSign, Reader read) {
    value = 0;
    if (!radixOk(radix)) return false;
    const SWCharString t = text.trimmed();
    if (!wellFormed(t, radix, allowSign)) return false;
    errno = 0;
    const auto parsed = read(t.c_str(), nullptr, radix);
    const bool overflow = errno == ERANGE;
    value = static_cast<T>(parsed);
    return !overflow;
}

}  // namespace

bool textToInt(const SWCharString& text, std::int32_t& value, int radix) {
    return readNumber(text, value, radix, true,
                      [](const char16_t* s, char16_t** e, int b) { return wcstol(s, e, b); });
}

bool textToInt64(const SWCharString& text, std::int64_t& value, int radix) {
    return readNumber(text, value, radix, true,
                      [](const char16_t* s, char16_t** e, int b) { return wcstoll(s, e, b); });
}

bool textToUInt(const SWCharString& text, std::uint32_t& value, int radix) {
    // No sign: the run-time reader would turn "-1" into the largest value.
    return readNumber(text, value, radix, false,
                      [](const char16_t* s, char16_t** e, int b) { return wcstoul(s, e, b); });
}

SWCharString intToText(std::int32_t value, int radix) {
    if (!radixOk(radix)) return {};
    char16_t buffer[66];
    return SWCharString(_itow(value, buffer, radix));
}

SWCharString int64ToText(std::int64_t value, int radix) {
    if (!radixOk(radix)) return {};
    char16_t buffer[66];
    return SWCharString(_i64tow(value, buffer, radix));
}

SWCharString uintToText(std::uint32_t value, int radix) {
    if (!radixOk(radix)) return {};
    char16_t buffer[66];
    return SWCharString(_ultow(value, buffer, radix));
}

SWCharString uint64ToText(std::uint64_t value, int radix) {
    if (!radixOk(radix)) return {};
    char16_t buffer[66];
    return SWCharString(_ui64tow(value, buffer, radix));
}

SWCharString doubleToText(double value, int format) {
    if (std::isnan(value)) return SWCharString(u"nan");
    if (std::isinf(value)) return SWCharString(value < 0 ? u"-inf" : u"inf");
    // std::to_chars never looks at a locale, and alone gives the shortest round-trip form.
    char buffer[512];
    std::to_chars_result r;
    switch (format) {
        case kDoubleFixed:
            r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
            break;
        case kDoubleScientific:
            r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                              6);
            break;
        default:
            r = std::to_chars(buffer, buffer + sizeof buffer, value);
            break;
    }
    if (r.ec != std::errc()) return {};
    std::u16string text(buffer, r.ptr);  // ASCII only
    return SWCharString(std::move(text));
}

bool textToDouble(const SWCharString& text, double& value) {
    value = 0;
    const SWCharString t = text.trimmed();
    bool digits = false;
    for (SWCharString::size_type i = 0; i < t.length(); ++i) {
        const char16_t c = t[i];
        if (c >= u'0' && c <= u'9')
            digits = true;
        else if (c != u'.' && c != u'e' && c != u'E' && c != u'+' && c != u'-')
            return false;  // also keeps out "inf", "nan" and hexadecimal forms
    }
    if (!digits) return false;
    char16_t* end = nullptr;
    errno = 0;
    const double parsed = wcstod(t.c_str(), &end);
    if (end != t.c_str() + t.length()) return false;
    if (errno == ERANGE) {
        value =
            std::isinf(parsed) ? std::copysign(std::numeric_limits<double>::max(), parsed) : parsed;
        return false;
    }
    value = parsed;
    return true;
}

}  // namespace vevid
