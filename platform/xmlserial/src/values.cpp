#include "values.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "xml_text.h"

namespace xmlserial {

using msxml::detail::equalsIgnoreCase;

namespace {

std::u16string widen(std::string_view s) {
    return std::u16string(s.begin(), s.end());
}

// ASCII only; false for any other character.
bool narrow(std::u16string_view text, std::string& out) {
    out.clear();
    for (char16_t c : text) {
        if (c >= 0x80) return false;
        out.push_back(static_cast<char>(c));
    }
    return true;
}

HRESULT viaVariant(std::u16string_view text, VARTYPE vt, VARIANT& out) {
    BSTR b = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (b == nullptr) return E_OUTOFMEMORY;
    VARIANT source;
    V_VT(&source) = VT_BSTR;
    V_BSTR(&source) = b;
    VariantInit(&out);
    const HRESULT hr = VariantChangeTypeEx(&out, &source, kValueLocale, 0, vt);
    SysFreeString(b);
    return hr;
}

template <class T>
bool fromChars(std::u16string_view text, T& value) {
    std::string ascii;
    if (!narrow(text, ascii) || ascii.empty()) return false;
    const char* begin = ascii.data();
    const char* end = begin + ascii.size();
    if (*begin == '+') ++begin;
    const auto result = std::from_chars(begin, end, value);
    return result.ec == std::errc() && result.ptr == end;
}

const struct {
    const char16_t* name;
    VARTYPE read;
} kTypeNames[] = {{u"Nothing", VT_EMPTY},  {u"Null", VT_NULL},      {u"Integer", VT_I4},
                  {u"Double", VT_R8},      {u"Currency", VT_CY},    {u"DateTime", VT_DATE},
                  {u"String", VT_BSTR},    {u"Object", VT_UNKNOWN}, {u"Boolean", VT_BOOL},
                  {u"Decimal", VT_DECIMAL}};

}  // namespace

std::u16string longText(LONG value) {
    return widen(std::to_string(value));
}

std::u16string ulongText(ULONG value) {
    return widen(std::to_string(value));
}

std::u16string doubleText(double value) {
    if (std::isnan(value)) return u"NaN";
    if (std::isinf(value)) return value > 0 ? u"INF" : u"-INF";
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return widen(std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

const char16_t* boolText(bool value) {
    return value ? u"true" : u"false";
}

HRESULT parseLong(std::u16string_view text, LONG& value) {
    if (text.empty() || msxml::detail::isXmlWhitespace(text)) {
        value = 0;
        return S_OK;
    }
    if (fromChars(text, value)) return S_OK;
    VARIANT v;
    const HRESULT hr = viaVariant(text, VT_I4, v);
    if (SUCCEEDED(hr)) value = V_I4(&v);
    return hr;
}

HRESULT parseULong(std::u16string_view text, ULONG& value) {
    if (text.empty() || msxml::detail::isXmlWhitespace(text)) {
        value = 0;
        return S_OK;
    }
    if (!text.empty() && text[0] != u'-' && fromChars(text, value)) return S_OK;
    VARIANT v;
    const HRESULT hr = viaVariant(text, VT_UI4, v);
    if (SUCCEEDED(hr)) value = V_UI4(&v);
    return hr;
}

HRESULT parseDouble(std::u16string_view text, double& value) {
    if (text.empty() || msxml::detail::isXmlWhitespace(text)) {
        value = 0;
        return S_OK;
    }
    if (text == u"NaN") {
        value = std::nan("");
        return S_OK;
    }
    if (text == u"INF" || text == u"-INF") {
        value = text[0] == u'-' ? -HUGE_VAL : HUGE_VAL;
        return S_OK;
    }
    if (fromChars(text, value)) return S_OK;
    VARIANT v;
    const HRESULT hr = viaVariant(text, VT_R8, v);
    if (SUCCEEDED(hr)) value = V_R8(&v);
    return hr;
}

HRESULT parseBool(std::u16string_view text, bool& value) {
    if (text.empty() || msxml::detail::isXmlWhitespace(text)) {
        value = false;
        return S_OK;
    }
    if (equalsIgnoreCase(text, u"true")) {
        value = true;
        return S_OK;
    }
    if (equalsIgnoreCase(text, u"false")) {
        value = false;
        return S_OK;
    }
    VARIANT v;
    const HRESULT hr = viaVariant(text, VT_BOOL, v);
    if (SUCCEEDED(hr)) value = V_BOOL(&v) != VARIANT_FALSE;
    return hr;
}

HRESULT dateText(DATE date, std::u16string& text) {
    SYSTEMTIME st{};
    if (!VariantTimeToSystemTime(date, &st)) return E_INVALIDARG;
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%d-%u-%uT%u:%u:%u.%u", static_cast<int>(st.wYear),
                  static_cast<unsigned>(st.wMonth), static_cast<unsigned>(st.wDay),
                  static_cast<unsigned>(st.wHour), static_cast<unsigned>(st.wMinute),
                  static_cast<unsigned>(st.wSecond), static_cast<unsigned>(st.wMilliseconds));
    text = widen(buffer);
    return S_OK;
}

HRESULT parseDate(std::u16string_view text, DATE& date) {
    // Seven numbers, the separators as written: - - T : : .
    static constexpr char16_t kSeparators[] = {u'-', u'-', u'T', u':', u':', u'.'};
    unsigned long fields[7] = {};
    std::size_t i = 0;
    for (int f = 0; f < 7; ++f) {
        if (f > 0) {
            if (i >= text.size() || text[i] != kSeparators[f - 1]) return DISP_E_TYPEMISMATCH;
            ++i;
        }
        const std::size_t start = i;
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9' && i - start < 9) {
            fields[f] = fields[f] * 10 + static_cast<unsigned long>(text[i] - u'0');
            ++i;
        }
        if (i == start) return DISP_E_TYPEMISMATCH;
    }
    if (i != text.size() || fields[0] > 9999 || fields[1] > 12 || fields[2] > 31 ||
        fields[3] > 23 || fields[4] > 59 || fields[5] > 59 || fields[6] > 999)
        return DISP_E_TYPEMISMATCH;
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(fields[0]);
    st.wMonth = static_cast<WORD>(fields[1]);
    st.wDay = static_cast<WORD>(fields[2]);
    st.wHour = static_cast<WORD>(fields[3]);
    st.wMinute = static_cast<WORD>(fields[4]);
    st.wSecond = static_cast<WORD>(fields[5]);
    st.wMilliseconds = static_cast<WORD>(fields[6]);
    double value = 0;
    if (!SystemTimeToVariantTime(&st, &value)) return DISP_E_TYPEMISMATCH;
    date = value;
    return S_OK;
}

const char16_t* variantTypeName(VARTYPE vt) {
    switch (vt) {
        case VT_EMPTY:
            return u"Nothing";
        case VT_NULL:
            return u"Null";
        case VT_I2:
        case VT_I4:
        case VT_I1:
        case VT_UI1:
        case VT_UI2:
        case VT_UI4:
            return u"Integer";
        case VT_R4:
        case VT_R8:
            return u"Double";
        case VT_CY:
            return u"Currency";
        case VT_DATE:
            return u"DateTime";
        case VT_BSTR:
            return u"String";
        case VT_DISPATCH:
        case VT_UNKNOWN:
            return u"Object";
        case VT_BOOL:
            return u"Boolean";
        case VT_DECIMAL:
            return u"Decimal";
        default:
            return nullptr;
    }
}

VARTYPE variantTypeOfName(std::u16string_view name) {
    for (const auto& entry : kTypeNames)
        if (equalsIgnoreCase(name, entry.name)) return entry.read;
    return VT_ILLEGAL;
}

HRESULT variantText(const VARIANT& value, std::u16string& text) {
    switch (V_VT(&value)) {
        case VT_BSTR:
            text.assign(msxml::detail::bstrView(V_BSTR(&value)));
            return S_OK;
        case VT_R8:
            text = doubleText(V_R8(&value));
            return S_OK;
        case VT_R4:
            text = doubleText(static_cast<double>(V_R4(&value)));
            return S_OK;
        case VT_BOOL:
            text = boolText(V_BOOL(&value) != VARIANT_FALSE);
            return S_OK;
        default: {
            VARIANT converted;
            VariantInit(&converted);
            const HRESULT hr = VariantChangeTypeEx(&converted, &value, kValueLocale, 0, VT_BSTR);
            if (FAILED(hr)) return hr;
            text.assign(msxml::detail::bstrView(V_BSTR(&converted)));
            VariantClear(&converted);
            return S_OK;
        }
    }
}

HRESULT textToVariant(std::u16string_view text, VARTYPE vt, VARIANT* value) {
    VariantInit(value);
    switch (vt) {
        case VT_R8: {
            double d = 0;
            const HRESULT hr = parseDouble(text, d);
            if (FAILED(hr)) return hr;
            V_VT(value) = VT_R8;
            V_R8(value) = d;
            return S_OK;
        }
        case VT_BOOL: {
            bool b = false;
            const HRESULT hr = parseBool(text, b);
            if (FAILED(hr)) return hr;
            V_VT(value) = VT_BOOL;
            V_BOOL(value) = b ? VARIANT_TRUE : VARIANT_FALSE;
            return S_OK;
        }
        case VT_BSTR:
            V_BSTR(value) = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
            if (V_BSTR(value) == nullptr) return E_OUTOFMEMORY;
            V_VT(value) = VT_BSTR;
            return S_OK;
        default:
            if (text.empty()) {
                // An empty value converts as an empty variant does: to 0.
                VARIANT empty;
                VariantInit(&empty);
                return VariantChangeTypeEx(value, &empty, kValueLocale, 0, vt);
            }
            return viaVariant(text, vt, *value);
    }
}

}  // namespace xmlserial
