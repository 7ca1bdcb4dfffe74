// DECIMAL: a 96-bit unsigned integer, a sign and a power-of-ten scale of 0 to 28. The
// arithmetic here is exact (128-bit integers, 256 bits for comparisons across scales).

#include <charconv>
#include <cmath>

#include "variant_internal.h"

namespace com::oa {

bool decIsValid(const DECIMAL& d) {
    return d.scale <= 28 && (d.sign & ~DECIMAL_NEG) == 0;
}

u128 decMantissa(const DECIMAL& d) {
    return (static_cast<u128>(d.Hi32) << 64) | d.Lo64;
}

bool decIsNegative(const DECIMAL& d) {
    return (d.sign & DECIMAL_NEG) != 0;
}

void decStore(DECIMAL& d, u128 mantissa, int scale, bool negative) {
    d.scale = static_cast<BYTE>(scale);
    d.sign = negative ? DECIMAL_NEG : 0;
    d.Hi32 = static_cast<ULONG>(mantissa >> 64);
    d.Lo64 = static_cast<ULONGLONG>(mantissa);
}

u128 pow10u(int n) {
    u128 v = 1;
    while (n-- > 0) v *= 10;
    return v;
}

u128 divPow10HalfEven(u128 value, int n) {
    if (n <= 0) return value;
    if (n > 38) return 0;  // the value is below half of 10^n
    const u128 p = pow10u(n);
    u128 q = value / p;
    const u128 r = value % p;
    const u128 half = p / 2;
    if (r > half || (r == half && (q & 1))) ++q;
    return q;
}

HRESULT decFromDouble(double v, int digits, DECIMAL& out) {
    if (std::isnan(v)) return DISP_E_BADVARTYPE;
    if (std::isinf(v)) return DISP_E_OVERFLOW;
    if (v == 0) {
        decStore(out, 0, 0, false);
        return S_OK;
    }
    // `digits` significant digits, as the text conversion of the double would show them.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(v),
                                std::chars_format::scientific, digits - 1);
    ParsedNumber p;
    p.negative = v < 0;
    const char* c = buffer;
    for (; c < result.ptr && *c != 'e'; ++c)
        if (*c != '.') p.digits.push_back(*c);
    int exponent = 0;
    std::from_chars(c + 1 + (c[1] == '+'), result.ptr, exponent);
    p.exponent = exponent - static_cast<int>(p.digits.size()) + 1;
    while (!p.digits.empty() && p.digits.back() == '0') {
        p.digits.pop_back();
        ++p.exponent;
    }
    HRESULT hr = parsedToDecimal(p, out);
    if (SUCCEEDED(hr) && decMantissa(out) == 0) decStore(out, 0, 0, false);  // underflow
    return hr;
}

HRESULT decToDouble(const DECIMAL& d, double& out) {
    if (!decIsValid(d)) return E_INVALIDARG;
    std::string text = digitsOf(decMantissa(d));
    text += "e-";
    text += std::to_string(d.scale);
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    out = decIsNegative(d) ? -v : v;
    return S_OK;
}

namespace {

struct Wide {
    u128 hi, lo;
};

// a x b for a, b below 2^128.
Wide multiply(u128 a, u128 b) {
    const std::uint64_t a0 = static_cast<std::uint64_t>(a),
                        a1 = static_cast<std::uint64_t>(a >> 64);
    const std::uint64_t b0 = static_cast<std::uint64_t>(b),
                        b1 = static_cast<std::uint64_t>(b >> 64);
    const u128 p00 = static_cast<u128>(a0) * b0;
    const u128 p01 = static_cast<u128>(a0) * b1;
    const u128 p10 = static_cast<u128>(a1) * b0;
    const u128 p11 = static_cast<u128>(a1) * b1;
    const u128 middle =
        (p00 >> 64) + static_cast<std::uint64_t>(p01) + static_cast<std::uint64_t>(p10);
    Wide w;
    w.lo = (middle << 64) | static_cast<std::uint64_t>(p00);
    w.hi = p11 + (p01 >> 64) + (p10 >> 64) + (middle >> 64);
    return w;
}

int compareWide(const Wide& a, const Wide& b) {
    if (a.hi != b.hi) return a.hi < b.hi ? -1 : 1;
    if (a.lo != b.lo) return a.lo < b.lo ? -1 : 1;
    return 0;
}

// Compares |a| and |b| across their scales: -1, 0 or 1.
int compareMagnitude(const DECIMAL& a, const DECIMAL& b) {
    const u128 ma = decMantissa(a), mb = decMantissa(b);
    if (a.scale == b.scale) return ma < mb ? -1 : (ma > mb ? 1 : 0);
    // Bring both to the larger scale; 10^28 x 2^96 fits in 256 bits.
    const int target = a.scale > b.scale ? a.scale : b.scale;
    const Wide wa = multiply(ma, pow10u(target - a.scale));
    const Wide wb = multiply(mb, pow10u(target - b.scale));
    return compareWide(wa, wb);
}

HRESULT integerPart(const DECIMAL* in, DECIMAL* out, bool towardMinusInfinity) {
    if (!in || !out) return E_INVALIDARG;
    if (!decIsValid(*in)) return E_INVALIDARG;
    const u128 m = decMantissa(*in);
    const bool negative = decIsNegative(*in);
    const u128 p = pow10u(in->scale);
    u128 q = m / p;
    if (towardMinusInfinity && negative && m % p != 0) ++q;
    decStore(*out, q, 0, negative);
    return S_OK;
}

}  // namespace

}  // namespace com::oa

using namespace com::oa;

HRESULT VarDecFromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, DECIMAL* pdecOut) {
    if (!pdecOut) return E_INVALIDARG;
    ParsedNumber p;
    HRESULT hr = parseNumber(strIn, lcid, dwFlags, p);
    if (FAILED(hr)) return hr;
    DECIMAL d = *pdecOut;
    hr = parsedToDecimal(p, d);
    if (SUCCEEDED(hr)) *pdecOut = d;
    return hr;
}

HRESULT VarDecFromR8(DOUBLE dblIn, DECIMAL* pdecOut) {
    if (!pdecOut) return E_INVALIDARG;
    DECIMAL d = *pdecOut;
    HRESULT hr = decFromDouble(dblIn, 15, d);
    if (SUCCEEDED(hr)) *pdecOut = d;
    return hr;
}

HRESULT VarDecFromCy(CY cyIn, DECIMAL* pdecOut) {
    if (!pdecOut) return E_INVALIDARG;
    const bool negative = cyIn.int64 < 0;
    const u128 magnitude = negative ? static_cast<u128>(-static_cast<i128>(cyIn.int64))
                                    : static_cast<u128>(cyIn.int64);
    decStore(*pdecOut, magnitude, 4, negative);
    return S_OK;
}

HRESULT VarDecFromI8(LONG64 i64In, DECIMAL* pdecOut) {
    if (!pdecOut) return E_INVALIDARG;
    const bool negative = i64In < 0;
    decStore(*pdecOut,
             negative ? static_cast<u128>(-static_cast<i128>(i64In)) : static_cast<u128>(i64In), 0,
             negative);
    return S_OK;
}

HRESULT VarDecFromUI8(ULONG64 ui64In, DECIMAL* pdecOut) {
    if (!pdecOut) return E_INVALIDARG;
    decStore(*pdecOut, ui64In, 0, false);
    return S_OK;
}

HRESULT VarR8FromDec(const DECIMAL* pdecIn, DOUBLE* pdblOut) {
    if (!pdecIn || !pdblOut) return E_INVALIDARG;
    return decToDouble(*pdecIn, *pdblOut);
}

HRESULT VarBstrFromDec(const DECIMAL* pdecIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut) {
    if (!pdecIn || !pbstrOut) return E_INVALIDARG;
    if (!decIsValid(*pdecIn)) return E_INVALIDARG;
    return storeBstr(formatScaled(decMantissa(*pdecIn), pdecIn->scale, decIsNegative(*pdecIn),
                                  numberChars(lcid, dwFlags)),
                     pbstrOut);
}

HRESULT VarDecCmp(const DECIMAL* pdecLeft, const DECIMAL* pdecRight) {
    if (!pdecLeft || !pdecRight) return E_INVALIDARG;
    if (!decIsValid(*pdecLeft) || !decIsValid(*pdecRight)) return E_INVALIDARG;
    auto signum = [](const DECIMAL& d) {
        return decMantissa(d) == 0 ? 0 : (decIsNegative(d) ? -1 : 1);
    };
    const int sl = signum(*pdecLeft), sr = signum(*pdecRight);
    int c;
    if (sl != sr)
        c = sl < sr ? -1 : 1;
    else
        c = sl * compareMagnitude(*pdecLeft, *pdecRight);
    return c < 0 ? VARCMP_LT : (c > 0 ? VARCMP_GT : VARCMP_EQ);
}

HRESULT VarDecInt(const DECIMAL* pdecIn, DECIMAL* pdecResult) {
    return integerPart(pdecIn, pdecResult, true);
}

HRESULT VarDecFix(const DECIMAL* pdecIn, DECIMAL* pdecResult) {
    return integerPart(pdecIn, pdecResult, false);
}

HRESULT VarDecRound(const DECIMAL* pdecIn, int cDecimals, DECIMAL* pdecResult) {
    if (!pdecIn || !pdecResult || cDecimals < 0) return E_INVALIDARG;
    if (!decIsValid(*pdecIn)) return E_INVALIDARG;
    if (cDecimals >= pdecIn->scale) {
        *pdecResult = *pdecIn;
        return S_OK;
    }
    const u128 m = divPow10HalfEven(decMantissa(*pdecIn), pdecIn->scale - cDecimals);
    decStore(*pdecResult, m, cDecimals, decIsNegative(*pdecIn));
    return S_OK;
}
