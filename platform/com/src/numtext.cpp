// Reading and writing numbers as the platform's conversions do. Only std::to_chars and
// std::from_chars touch floating-point text, so the C library's locale never matters.

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "variant_internal.h"
#include "win32/text.h"

namespace com::oa {

namespace {

constexpr std::size_t kMaxDigits = 1024;
constexpr int kExponentClamp = 100000;

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

}  // namespace

// ---- Locale -------------------------------------------------------------------------------------

std::u16string localeText(LCID lcid, LCTYPE type, ULONG flags) {
    char16_t buffer[256];
    int n = GetLocaleInfoW(lcid, type | (flags & LOCALE_NOUSEROVERRIDE), buffer, 256);
    if (n <= 0) return {};
    return std::u16string(buffer, static_cast<std::size_t>(n - 1));
}

NumberChars numberChars(LCID lcid, ULONG flags) {
    // The default locales are resolved once here, not by each of the look-ups below.
    if (lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT || lcid == LOCALE_NEUTRAL) {
        const LCID resolved = win32::resolveLocale(lcid);
        if (resolved != 0) lcid = resolved;
    }
    NumberChars c;
    auto first = [&](LCTYPE type, char16_t& ch) {
        std::u16string s = localeText(lcid, type, flags);
        if (!s.empty()) ch = s[0];
        return s;
    };
    std::u16string negative = first(LOCALE_SNEGATIVESIGN, c.negative);
    if (!negative.empty()) c.negativeText = negative;
    first(LOCALE_SPOSITIVESIGN, c.positive);
    std::u16string decimal = first(LOCALE_SDECIMAL, c.decimal);
    if (!decimal.empty()) c.decimalText = decimal;
    // A locale without a thousands separator accepts none.
    std::u16string thousand = localeText(lcid, LOCALE_STHOUSAND, flags);
    c.thousand = thousand.empty() ? u'\0' : thousand[0];
    c.monetaryDecimal = c.decimal;
    c.monetaryThousand = c.thousand;
    first(LOCALE_SMONDECIMALSEP, c.monetaryDecimal);
    first(LOCALE_SMONTHOUSANDSEP, c.monetaryThousand);
    c.currency = localeText(lcid, LOCALE_SCURRENCY, flags);
    return c;
}

bool isBlank(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

char16_t foldCase(char16_t c) {
    return win32::toLower(c);
}

bool equalsNoCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && startsWithNoCase(a, b);
}

bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (foldCase(text[i]) != foldCase(prefix[i])) return false;
    return true;
}

// ---- Reading ----------------------------------------------------------------------------------

HRESULT parseNumber(LPCOLESTR text, LCID lcid, ULONG flags, ParsedNumber& out) {
    out = ParsedNumber{};
    if (!text) return DISP_E_TYPEMISMATCH;
    const NumberChars nc = numberChars(lcid, flags);
    std::u16string_view s(text);
    std::size_t i = 0;
    auto at = [&](std::size_t k) { return k < s.size() ? s[k] : u'\0'; };

    bool leadPlus = false, leadMinus = false, currency = false, parens = false;
    for (;;) {
        char16_t c = at(i);
        if (isBlank(c)) {
            while (isBlank(at(i))) ++i;
        } else if (!leadPlus && c == nc.positive) {
            leadPlus = true;
            ++i;
        } else if (!leadMinus && c == nc.negative) {
            leadMinus = true;
            ++i;
        } else if (!currency && !nc.currency.empty() && s.substr(i).starts_with(nc.currency)) {
            currency = true;
            i += nc.currency.size();
        } else if (!parens && c == u'(') {
            parens = true;
            ++i;
        } else {
            break;
        }
    }
    const char16_t decimalChar = currency ? nc.monetaryDecimal : nc.decimal;
    const char16_t thousandChar = currency ? nc.monetaryThousand : nc.thousand;

    bool sawDigit = false;
    if (at(i) == u'&' &&
        (at(i + 1) == u'H' || at(i + 1) == u'h' || at(i + 1) == u'O' || at(i + 1) == u'o')) {
        out.radixShift = (at(i + 1) == u'H' || at(i + 1) == u'h') ? 4 : 3;
        i += 2;
        for (;; ++i) {
            char16_t c = at(i);
            int v;
            if (isDigit(c))
                v = c - u'0';
            else if (out.radixShift == 4 && c >= u'a' && c <= u'f')
                v = c - u'a' + 10;
            else if (out.radixShift == 4 && c >= u'A' && c <= u'F')
                v = c - u'A' + 10;
            else
                break;
            if (v >= (1 << out.radixShift)) return DISP_E_TYPEMISMATCH;
            sawDigit = true;
            if (out.radixValue >> (64 - out.radixShift)) out.radixOverflow = true;
            out.radixValue = (out.radixValue << out.radixShift) | static_cast<unsigned>(v);
        }
    } else {
        bool afterPoint = false;
        for (;;) {
            char16_t c = at(i);
            if (isDigit(c)) {
                sawDigit = true;
                int d = c - u'0';
                if (out.digits.empty() && d == 0) {
                    if (afterPoint) --out.exponent;  // a zero between the point and the digits
                } else if (out.digits.size() < kMaxDigits) {
                    out.digits.push_back(static_cast<char>('0' + d));
                    if (afterPoint) --out.exponent;
                } else {
                    if (!afterPoint) ++out.exponent;
                    if (d) out.moreDigits = true;
                }
                ++i;
            } else if (thousandChar && c == thousandChar) {
                ++i;
            } else if (!afterPoint && c == decimalChar) {
                afterPoint = true;
                ++i;
            } else if (c == u'e' || c == u'E') {
                ++i;
                bool negativeExponent = false;
                if (at(i) == nc.positive) {
                    ++i;
                } else if (at(i) == nc.negative) {
                    negativeExponent = true;
                    ++i;
                }
                if (!isDigit(at(i))) return DISP_E_TYPEMISMATCH;
                int value = 0;
                while (isDigit(at(i))) {
                    value = std::min(value * 10 + (at(i) - u'0'), kExponentClamp);
                    ++i;
                }
                out.exponent += negativeExponent ? -value : value;
                break;
            } else {
                break;
            }
        }
        while (!out.digits.empty() && out.digits.back() == '0') {
            out.digits.pop_back();
            ++out.exponent;
        }
    }

    bool trailPlus = false, trailMinus = false, closed = false;
    for (;;) {
        char16_t c = at(i);
        if (isBlank(c)) {
            while (isBlank(at(i))) ++i;
        } else if (!leadPlus && !trailPlus && c == nc.positive) {
            trailPlus = true;
            ++i;
        } else if (!leadMinus && !trailMinus && c == nc.negative) {
            trailMinus = true;
            ++i;
        } else if (parens && !closed && c == u')') {
            closed = true;
            ++i;
        } else {
            break;
        }
    }
    if (parens && !closed) return DISP_E_TYPEMISMATCH;
    if (i != s.size() || !sawDigit) return DISP_E_TYPEMISMATCH;
    out.negative = leadMinus || trailMinus || parens;
    return S_OK;
}

HRESULT roundedMagnitude(const ParsedNumber& p, int shift, u128& out) {
    const std::string& d = p.digits;
    const long n = static_cast<long>(d.size());
    out = 0;
    if (n == 0) return S_OK;
    const long e = static_cast<long>(p.exponent) + shift;
    if (e >= 0) {
        if (n + e > 38) return DISP_E_OVERFLOW;
        u128 v = 0;
        for (char c : d) v = v * 10 + static_cast<unsigned>(c - '0');
        for (long k = 0; k < e; ++k) v *= 10;
        out = v;
        return S_OK;
    }
    const long whole = n + e;  // digits before the decimal point
    if (whole > 38) return DISP_E_OVERFLOW;
    u128 v = 0;
    for (long k = 0; k < whole; ++k) v = v * 10 + static_cast<unsigned>(d[k] - '0');
    if (whole >= 0) {
        int first = d[whole] - '0';
        // Trailing zeros are stripped, so any digit after the first dropped one is non-zero.
        bool rest = p.moreDigits || whole + 1 < n;
        if (first > 5 || (first == 5 && (rest || (v & 1)))) ++v;
    }
    out = v;
    return S_OK;
}

HRESULT parsedToInteger(const ParsedNumber& p, int bits, bool isSigned, std::uint64_t& out) {
    if (p.radixShift) {
        if (p.radixOverflow) return DISP_E_OVERFLOW;
        std::uint64_t v = p.radixValue;
        if (bits < 64 && (v >> bits)) return DISP_E_OVERFLOW;
        // The bit pattern, so "&HFFFF" is -1 as a 16-bit integer.
        if (isSigned && bits < 64 && ((v >> (bits - 1)) & 1)) v |= ~std::uint64_t{0} << bits;
        out = v;
        return S_OK;
    }
    u128 magnitude;
    HRESULT hr = roundedMagnitude(p, 0, magnitude);
    if (FAILED(hr)) return hr;
    const bool negative = p.negative && magnitude != 0;
    if (isSigned) {
        const u128 limit = (static_cast<u128>(1) << (bits - 1)) - (negative ? 0 : 1);
        if (magnitude > limit) return DISP_E_OVERFLOW;
        const i128 value = negative ? -static_cast<i128>(magnitude) : static_cast<i128>(magnitude);
        out = static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
    } else {
        if (negative || (magnitude >> bits) != 0) return DISP_E_OVERFLOW;
        out = static_cast<std::uint64_t>(magnitude);
    }
    return S_OK;
}

HRESULT parsedToDouble(const ParsedNumber& p, double& out) {
    if (p.radixShift) {
        // Hexadecimal and octal numbers are 32-bit integers here.
        if (p.radixOverflow || (p.radixValue >> 32)) return DISP_E_OVERFLOW;
        out = static_cast<double>(
            static_cast<std::int32_t>(static_cast<std::uint32_t>(p.radixValue)));
        return S_OK;
    }
    if (p.digits.empty()) {
        out = p.negative ? -0.0 : 0.0;
        return S_OK;
    }
    std::string text = p.digits;
    text += 'e';
    text += std::to_string(p.exponent);
    double v = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), v);
    if (result.ec != std::errc{} || std::isinf(v) || v == 0 || v < DBL_MIN)
        return DISP_E_OVERFLOW;  // beyond the range of a double, or below its normal numbers
    out = p.negative ? -v : v;
    return S_OK;
}

HRESULT parsedToFloat(const ParsedNumber& p, float& out) {
    double d;
    HRESULT hr = parsedToDouble(p, d);
    if (FAILED(hr)) return hr;
    const double a = std::fabs(d);
    if (a != 0 && (a > FLT_MAX || a < FLT_MIN)) return DISP_E_OVERFLOW;
    out = static_cast<float>(d);
    return S_OK;
}

HRESULT parsedToCurrency(const ParsedNumber& p, LONGLONG& out) {
    if (p.radixShift) return DISP_E_OVERFLOW;
    u128 magnitude;
    HRESULT hr = roundedMagnitude(p, 4, magnitude);
    if (FAILED(hr)) return hr;
    const bool negative = p.negative && magnitude != 0;
    const u128 limit = (static_cast<u128>(1) << 63) - (negative ? 0 : 1);
    if (magnitude > limit) return DISP_E_OVERFLOW;
    out = static_cast<LONGLONG>(negative ? -static_cast<i128>(magnitude)
                                         : static_cast<i128>(magnitude));
    return S_OK;
}

HRESULT parsedToDecimal(const ParsedNumber& p, DECIMAL& out) {
    if (p.radixShift) {
        if (p.radixOverflow) return DISP_E_OVERFLOW;
        decStore(out, p.radixValue, 0, false);
        return S_OK;
    }
    const int scale = -p.exponent;
    if (scale <= 0) {
        u128 magnitude;
        if (FAILED(roundedMagnitude(p, 0, magnitude)) || magnitude >= kDecimalLimit)
            return DISP_E_OVERFLOW;
        decStore(out, magnitude, 0, p.negative);
        return S_OK;
    }
    // Too many decimals or digits: drop decimals, rounding half to even, until it fits.
    for (int drop = std::max(0, scale - 28);; ++drop) {
        u128 magnitude;
        if (SUCCEEDED(roundedMagnitude(p, scale - drop, magnitude)) && magnitude < kDecimalLimit) {
            decStore(out, magnitude, scale - drop, p.negative);
            return S_OK;
        }
        if (drop >= scale) return DISP_E_OVERFLOW;
    }
}

// ---- Writing ----------------------------------------------------------------------------------

std::string digitsOf(u128 v) {
    char buffer[48];
    char* end = buffer + sizeof buffer;
    char* p = end;
    do {
        *--p = static_cast<char>('0' + static_cast<int>(v % 10));
        v /= 10;
    } while (v);
    return std::string(p, end);
}

namespace {

// The first `count` significant digits of the exact decimal expansion of a (finite, > 0), cut
// off rather than rounded, and the decimal exponent of the first. Only a few digits more than
// asked are formatted: to_chars rounds at its last digit, which changes the digits kept only
// through a carry over every guard digit, and only then is the whole expansion (no double
// has more than 767 significant digits) written.
void leadingDigits(double a, int count, std::string& digits, int& exponent) {
    constexpr int kGuard = 16;
    char buffer[1024];
    auto expand = [&](int total) {
        auto result = std::to_chars(buffer, buffer + sizeof buffer, a,
                                    std::chars_format::scientific, total - 1);
        digits.clear();
        const char* p = buffer;
        digits.push_back(*p++);
        if (*p == '.') ++p;
        while (p < result.ptr && *p != 'e') digits.push_back(*p++);
        exponent = 0;
        if (p < result.ptr) {
            const char* e = p + 1;
            if (e < result.ptr && *e == '+') ++e;
            std::from_chars(e, result.ptr, exponent);
        }
    };
    expand(count + kGuard);
    // The whole expansion's length: a = m * 2^lowest with m odd has -lowest decimals.
    int binaryExponent = 0;
    const double fraction = std::frexp(a, &binaryExponent);
    const auto mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 53));
    const int lowest = binaryExponent - 53 + std::countr_zero(mantissa);
    const int exactDigits = std::max(0, -lowest) + exponent + 1;
    if (exactDigits > count + kGuard &&
        digits.find_first_not_of('0', static_cast<std::size_t>(count)) == std::string::npos)
        expand(800);
    if (digits.size() > static_cast<std::size_t>(count))
        digits.resize(static_cast<std::size_t>(count));
}

}  // namespace

std::u16string formatReal(double v, int precision, const NumberChars& chars) {
    if (std::isnan(v)) return u"NAN";
    if (std::isinf(v)) return v < 0 ? chars.negativeText + u"INF" : u"INF";
    if (v == 0) return u"0";  // negative zero is written as 0
    const bool negative = v < 0;

    // The exact leading digits, so that the rounding below sees the true next digit.
    std::string all;
    int exponent = 0;
    leadingDigits(std::fabs(v), precision + 1, all, exponent);

    // Round to `precision` significant digits, halves away from zero as the platform does.
    std::string d = all.substr(0, static_cast<std::size_t>(precision));
    if (all.size() > static_cast<std::size_t>(precision) && all[precision] >= '5') {
        int k = precision - 1;
        while (k >= 0 && d[k] == '9') d[k--] = '0';
        if (k >= 0) {
            ++d[k];
        } else {
            d.insert(d.begin(), '1');
            d.pop_back();
            ++exponent;
        }
    }
    while (d.size() > 1 && d.back() == '0') d.pop_back();
    const int nd = static_cast<int>(d.size());

    bool scientific = exponent < -4 || exponent >= precision;
    if (scientific && exponent < 0) {
        // Small numbers are written out while their decimals stay within the precision.
        int extra = nd >= 2 ? nd - 2 : 0;
        if (-exponent + extra < precision) scientific = false;
    }

    std::u16string out;
    if (negative) out += chars.negativeText;
    auto append = [&out](const std::string& s) { out.append(s.begin(), s.end()); };
    if (scientific) {
        out += static_cast<char16_t>(d[0]);
        if (nd > 1) {
            out += chars.decimalText;
            append(d.substr(1));
        }
        out += exponent < 0 ? u"E-" : u"E+";
        int ax = std::abs(exponent);
        if (ax < 10) out += u'0';
        append(std::to_string(ax));
    } else if (exponent >= 0) {
        const int whole = exponent + 1;
        for (int k = 0; k < whole; ++k) out += static_cast<char16_t>(k < nd ? d[k] : '0');
        if (nd > whole) {
            out += chars.decimalText;
            append(d.substr(static_cast<std::size_t>(whole)));
        }
    } else {
        out += u'0';
        out += chars.decimalText;
        out.append(static_cast<std::size_t>(-exponent - 1), u'0');
        append(d);
    }
    return out;
}

std::u16string formatScaled(u128 mantissa, int scale, bool negative, const NumberChars& chars) {
    std::string d = digitsOf(mantissa);
    std::string whole = d, fraction;
    if (scale > 0) {
        if (d.size() <= static_cast<std::size_t>(scale))
            d.insert(0, static_cast<std::size_t>(scale) + 1 - d.size(), '0');
        const std::size_t point = d.size() - static_cast<std::size_t>(scale);
        whole = d.substr(0, point);
        fraction = d.substr(point);
        while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    }
    std::u16string out;
    if (negative && mantissa != 0) out += chars.negativeText;
    out.append(whole.begin(), whole.end());
    if (!fraction.empty()) {
        out += chars.decimalText;
        out.append(fraction.begin(), fraction.end());
    }
    return out;
}

std::u16string formatInteger(std::uint64_t magnitude, bool negative) {
    std::string d = digitsOf(magnitude);
    std::u16string out;
    if (negative && magnitude) out += u'-';
    out.append(d.begin(), d.end());
    return out;
}

}  // namespace com::oa
