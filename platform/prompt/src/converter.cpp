#include "converter.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "win32/locale.h"

namespace prompt {

namespace {

std::u16string localeText(LCID lcid, LCTYPE type, const char16_t* fallback) {
    char16_t buffer[16] = {};
    const int n = GetLocaleInfoW(lcid, type, buffer, 16);
    return n > 1 ? std::u16string(buffer, static_cast<std::size_t>(n - 1)) : fallback;
}

BSTR newBstr(std::u16string_view text) {
    BSTR result = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (result == nullptr) throw std::bad_alloc();
    return result;
}

void checkConversion(HRESULT hr, const char16_t* text) {
    if (FAILED(hr)) {
        if (hr == E_OUTOFMEMORY) throw std::bad_alloc();
        fail(hr, text);
    }
}

// The shortest digits that read back as value, laid out in fixed or exponent form, with the
// locale's decimal separator and negative sign.
std::u16string numberText(double value, LCID lcid) {
    if (!std::isfinite(value)) fail(DISP_E_OVERFLOW, u"The number is not finite.");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value,
                                      std::chars_format::scientific);
    std::string scientific(buffer, result.ptr);
    const bool negative = scientific[0] == '-';
    if (negative) scientific.erase(0, 1);
    const std::size_t e = scientific.find('e');
    std::string digits = scientific.substr(0, e);
    const int exponent = std::atoi(scientific.c_str() + e + 1);
    if (digits.size() > 1) digits.erase(1, 1);  // the point after the first digit
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    const std::u16string point = localeText(lcid, LOCALE_SDECIMAL, u".");
    std::u16string text = negative ? localeText(lcid, LOCALE_SNEGATIVESIGN, u"-") : u"";
    const auto append = [&](std::string_view part) { text.append(part.begin(), part.end()); };
    if (digits == "0") {
        text += u'0';
    } else if (exponent >= -5 && exponent < 15) {
        const int size = static_cast<int>(digits.size());
        if (exponent < 0) {
            text += u'0';
            text += point;
            append(std::string(static_cast<std::size_t>(-exponent - 1), '0'));
            append(digits);
        } else if (exponent + 1 >= size) {
            append(digits);
            append(std::string(static_cast<std::size_t>(exponent + 1 - size), '0'));
        } else {
            append(std::string_view(digits).substr(0, static_cast<std::size_t>(exponent + 1)));
            text += point;
            append(std::string_view(digits).substr(static_cast<std::size_t>(exponent + 1)));
        }
    } else {
        append(std::string_view(digits).substr(0, 1));
        if (digits.size() > 1) {
            text += point;
            append(std::string_view(digits).substr(1));
        }
        const std::string power = std::to_string(std::abs(exponent));
        text += exponent < 0 ? u"E-" : u"E+";
        if (power.size() < 2) text += u'0';
        append(power);
    }
    return text;
}

std::u16string_view trimmed(std::u16string_view text) {
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// The form numberText writes, read exactly; false for any other form.
bool readNumber(std::u16string_view text, LCID lcid, double& value) {
    const std::u16string point = localeText(lcid, LOCALE_SDECIMAL, u".");
    const std::u16string minus = localeText(lcid, LOCALE_SNEGATIVESIGN, u"-");
    std::string plain;
    if (text.substr(0, minus.size()) == minus && !minus.empty()) {
        plain += '-';
        text.remove_prefix(minus.size());
    }
    for (std::size_t i = 0; i < text.size();) {
        if (!point.empty() && text.substr(i, point.size()) == point) {
            plain += '.';
            i += point.size();
            continue;
        }
        const char16_t c = text[i++];
        if ((c >= u'0' && c <= u'9') || c == u'E' || c == u'e' || c == u'+' || c == u'-')
            plain += static_cast<char>(c);
        else
            return false;
    }
    if (plain.empty() || plain == "-" || plain[plain.size() - 1] == '.') return false;
    const char* end = plain.data() + plain.size();
    const auto result = std::from_chars(plain.data(), end, value, std::chars_format::general);
    return result.ec == std::errc() && result.ptr == end && std::isfinite(value);
}

HRESULT toVariant(const ATL::CComVariant& value, LCID lcid, VARTYPE vt, ATL::CComVariant& out) {
    return VariantChangeTypeEx(&out, &value, lcid, 0, vt);
}

}  // namespace

HRESULT CValueConverter::ValueToText(ParameterValueType type, LONG locale, VARIANT value,
                                     BSTR* text) {
    return guarded(IID_IValueConverter, [&]() -> HRESULT {
        if (text == nullptr) return E_POINTER;
        *text = nullptr;
        if (!isValueType(type)) fail(E_INVALIDARG, u"A prompt value type is 0 to 6.");
        const LCID lcid = static_cast<LCID>(locale);
        if (win32::resolveLocale(lcid) == 0) fail(E_INVALIDARG, u"The locale is not known.");
        ATL::CComVariant v;
        checkConversion(VariantCopyInd(&v, &value), u"The value cannot be read.");
        if (v.vt == VT_EMPTY || v.vt == VT_NULL) {
            *text = newBstr(u"");
            return S_OK;
        }
        ATL::CComVariant typed;
        switch (type) {
            case ParameterValueType_Number: {
                checkConversion(toVariant(v, lcid, VT_R8, typed), u"The value is not a number.");
                *text = newBstr(numberText(typed.dblVal, lcid));
                return S_OK;
            }
            case ParameterValueType_Currency:
                checkConversion(toVariant(v, lcid, VT_CY, typed),
                                u"The value is not a currency amount.");
                checkConversion(VarBstrFromCy(typed.cyVal, lcid, 0, text),
                                u"The amount cannot be written.");
                return S_OK;
            case ParameterValueType_Boolean:
                checkConversion(toVariant(v, lcid, VT_BOOL, typed),
                                u"The value is not a truth value.");
                *text = newBstr(typed.boolVal != VARIANT_FALSE ? u"True" : u"False");
                return S_OK;
            case ParameterValueType_Date:
            case ParameterValueType_DateTime:
            case ParameterValueType_Time: {
                checkConversion(toVariant(v, lcid, VT_DATE, typed), u"The value is not a date.");
                const ULONG flags = type == ParameterValueType_Date   ? VAR_DATEVALUEONLY
                                    : type == ParameterValueType_Time ? VAR_TIMEVALUEONLY
                                                                      : 0;
                checkConversion(VarBstrFromDate(typed.date, lcid, flags, text),
                                u"The date is outside 1 January 100 to 31 December 9999.");
                return S_OK;
            }
            default:
                checkConversion(toVariant(v, lcid, VT_BSTR, typed),
                                u"The value cannot be written as text.");
                *text = newBstr(bstrView(typed.bstrVal));
                return S_OK;
        }
    });
}

HRESULT CValueConverter::TextToValue(ParameterValueType type, BSTR text, VARIANT* value) {
    return guarded(IID_IValueConverter, [&]() -> HRESULT {
        if (value == nullptr) return E_POINTER;
        VariantInit(value);
        if (!isValueType(type)) fail(E_INVALIDARG, u"A prompt value type is 0 to 6.");
        const LCID lcid = LOCALE_USER_DEFAULT;
        if (type == ParameterValueType_String) {
            value->bstrVal = newBstr(bstrView(text));
            value->vt = VT_BSTR;
            return S_OK;
        }
        const std::u16string_view view = trimmed(bstrView(text));
        if (view.empty()) {
            value->vt = VT_NULL;
            return S_OK;
        }
        const std::u16string source(view);
        ATL::CComVariant result;
        switch (type) {
            case ParameterValueType_Number: {
                double number = 0;
                if (!readNumber(view, lcid, number))
                    checkConversion(VarR8FromStr(source.c_str(), lcid, 0, &number),
                                    u"The text is not a number.");
                result = number;
                break;
            }
            case ParameterValueType_Currency: {
                CY amount{};
                checkConversion(VarCyFromStr(source.c_str(), lcid, 0, &amount),
                                u"The text is not a currency amount.");
                result.vt = VT_CY;
                result.cyVal = amount;
                break;
            }
            case ParameterValueType_Boolean: {
                VARIANT_BOOL flag = VARIANT_FALSE;
                checkConversion(VarBoolFromStr(source.c_str(), lcid, VAR_LOCALBOOL, &flag),
                                u"The text is not a truth value.");
                result = flag != VARIANT_FALSE;
                break;
            }
            default: {
                const ULONG flags = type == ParameterValueType_Date   ? VAR_DATEVALUEONLY
                                    : type == ParameterValueType_Time ? VAR_TIMEVALUEONLY
                                                                      : 0;
                DATE date = 0;
                checkConversion(VarDateFromStr(source.c_str(), lcid, flags, &date),
                                u"The text is not a date or time.");
                result.vt = VT_DATE;
                result.date = date;
                break;
            }
        }
        return result.Detach(value);
    });
}

}  // namespace prompt
