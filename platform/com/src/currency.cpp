// CY: a signed 64-bit count of ten-thousandths. Conversions round half to even.

#include <cmath>

#include "variant_internal.h"

using namespace com::oa;

HRESULT VarCyFromR8(DOUBLE dblIn, CY* pcyOut) {
    if (!pcyOut) return E_INVALIDARG;
    if (std::isnan(dblIn)) return DISP_E_OVERFLOW;
    const double scaled = dblIn * 10000.0;
    double r = std::floor(scaled);
    const double fraction = scaled - r;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(r, 2.0) != 0)) r += 1.0;
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) return DISP_E_OVERFLOW;
    pcyOut->int64 = static_cast<LONGLONG>(r);
    return S_OK;
}

HRESULT VarR8FromCy(CY cyIn, DOUBLE* pdblOut) {
    if (!pdblOut) return E_INVALIDARG;
    *pdblOut = static_cast<double>(cyIn.int64) / 10000.0;
    return S_OK;
}

HRESULT VarCyFromDec(const DECIMAL* pdecIn, CY* pcyOut) {
    if (!pdecIn || !pcyOut) return E_INVALIDARG;
    if (!decIsValid(*pdecIn)) return E_INVALIDARG;
    const u128 m = decMantissa(*pdecIn);
    const u128 magnitude =
        pdecIn->scale <= 4 ? m * pow10u(4 - pdecIn->scale) : divPow10HalfEven(m, pdecIn->scale - 4);
    const bool negative = decIsNegative(*pdecIn) && magnitude != 0;
    if (magnitude > (static_cast<u128>(1) << 63) - (negative ? 0 : 1)) return DISP_E_OVERFLOW;
    pcyOut->int64 = static_cast<LONGLONG>(negative ? -static_cast<i128>(magnitude)
                                                   : static_cast<i128>(magnitude));
    return S_OK;
}

HRESULT VarCyFromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, CY* pcyOut) {
    if (!pcyOut) return E_INVALIDARG;
    ParsedNumber p;
    HRESULT hr = parseNumber(strIn, lcid, dwFlags, p);
    if (FAILED(hr)) return hr;
    LONGLONG v;
    hr = parsedToCurrency(p, v);
    if (SUCCEEDED(hr)) pcyOut->int64 = v;
    return hr;
}

HRESULT VarBstrFromCy(CY cyIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut) {
    if (!pbstrOut) return E_INVALIDARG;
    const bool negative = cyIn.int64 < 0;
    const u128 magnitude = negative ? static_cast<u128>(-static_cast<i128>(cyIn.int64))
                                    : static_cast<u128>(cyIn.int64);
    return storeBstr(formatScaled(magnitude, 4, negative, numberChars(lcid, dwFlags)), pbstrOut);
}
