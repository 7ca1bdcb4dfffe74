// Texts of integers, doubles and booleans.

#include "variant_internal.h"

namespace com::oa {

void localBoolNames(LCID lcid, std::u16string_view& trueName, std::u16string_view& falseName) {
    // The names the conversions use for VAR_LOCALBOOL, by primary language.
    struct Names {
        WORD language;
        const char16_t* yes;
        const char16_t* no;
    };
    static constexpr Names kNames[] = {
        {LANG_GERMAN, u"Wahr", u"Falsch"},       {LANG_FRENCH, u"Vrai", u"Faux"},
        {LANG_SPANISH, u"Verdadero", u"Falso"},  {LANG_ITALIAN, u"Vero", u"Falso"},
        {LANG_DUTCH, u"Waar", u"Onwaar"},        {LANG_PORTUGUESE, u"Verdadeiro", u"Falso"},
        {LANG_SWEDISH, u"Sant", u"Falskt"},      {LANG_DANISH, u"Sand", u"Falsk"},
        {LANG_NORWEGIAN, u"Sann", u"Usann"},     {LANG_FINNISH, u"Tosi", u"Ep\u00e4tosi"},
        {LANG_POLISH, u"Prawda", u"Fa\u0142sz"},
    };
    trueName = u"True";
    falseName = u"False";
    const WORD language = PRIMARYLANGID(LANGIDFROMLCID(win32::resolveLocale(lcid)));
    for (const Names& n : kNames) {
        if (n.language == language) {
            trueName = n.yes;
            falseName = n.no;
            return;
        }
    }
}

}  // namespace com::oa

using namespace com::oa;

HRESULT VarI4FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, LONG* plOut) {
    if (!plOut) return E_INVALIDARG;
    ParsedNumber p;
    HRESULT hr = parseNumber(strIn, lcid, dwFlags, p);
    std::uint64_t v = 0;
    if (SUCCEEDED(hr)) hr = parsedToInteger(p, 32, true, v);
    if (SUCCEEDED(hr)) *plOut = static_cast<LONG>(v);
    return hr;
}

HRESULT VarR8FromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, DOUBLE* pdblOut) {
    if (!pdblOut) return E_INVALIDARG;
    ParsedNumber p;
    HRESULT hr = parseNumber(strIn, lcid, dwFlags, p);
    double v = 0;
    if (SUCCEEDED(hr)) hr = parsedToDouble(p, v);
    if (SUCCEEDED(hr)) *pdblOut = v;
    return hr;
}

HRESULT VarBoolFromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, VARIANT_BOOL* pboolOut) {
    if (!pboolOut) return E_INVALIDARG;
    if (!strIn) return DISP_E_TYPEMISMATCH;
    const std::u16string_view s(strIn);
    std::u16string_view yes = u"True", no = u"False";
    if (dwFlags & VAR_LOCALBOOL) localBoolNames(lcid, yes, no);
    // The locale's names when asked for, the English ones in any case, the marked forms exactly.
    if (equalsNoCase(s, yes) || equalsNoCase(s, u"True") || s == u"#TRUE#") {
        *pboolOut = VARIANT_TRUE;
        return S_OK;
    }
    if (equalsNoCase(s, no) || equalsNoCase(s, u"False") || s == u"#FALSE#") {
        *pboolOut = VARIANT_FALSE;
        return S_OK;
    }
    double d;
    HRESULT hr = VarR8FromStr(strIn, lcid, dwFlags, &d);
    if (SUCCEEDED(hr)) *pboolOut = d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return hr;
}

HRESULT VarBstrFromI4(LONG lIn, LCID /*lcid*/, ULONG /*dwFlags*/, BSTR* pbstrOut) {
    const bool negative = lIn < 0;
    const std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-static_cast<std::int64_t>(lIn))
                 : static_cast<std::uint64_t>(lIn);
    return storeBstr(formatInteger(magnitude, negative), pbstrOut);
}

HRESULT VarBstrFromR8(DOUBLE dblIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut) {
    if (!pbstrOut) return E_INVALIDARG;
    return storeBstr(formatReal(dblIn, 15, numberChars(lcid, dwFlags)), pbstrOut);
}

HRESULT VarBstrFromBool(VARIANT_BOOL boolIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut) {
    std::u16string_view yes = u"True", no = u"False";
    if (dwFlags & VAR_LOCALBOOL) localBoolNames(lcid, yes, no);
    return storeBstr(boolIn ? yes : no, pbstrOut);
}
