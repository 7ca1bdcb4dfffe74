#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <string>

#include "com/dispatch.h"
#include "com/oleauto.h"
#include "decimal_comma_locale.h"

namespace {

constexpr LCID kUS = 0x0409;
constexpr LCID kUK = 0x0809;
constexpr LCID kGerman = 0x0407;

// A VARIANT that clears itself.
struct Var {
    VARIANT v;
    Var() { VariantInit(&v); }
    explicit Var(const char16_t* text) {
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(text);
    }
    ~Var() { VariantClear(&v); }
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;
    std::u16string text() const { return v.vt == VT_BSTR && v.bstrVal ? v.bstrVal : u"<none>"; }
};

VARIANT scalar(VARTYPE vt, long long value) {
    VARIANT v;
    v.vt = vt;
    v.llVal = 0;
    switch (vt) {
        case VT_I1:
            v.cVal = static_cast<CHAR>(value);
            break;
        case VT_UI1:
            v.bVal = static_cast<BYTE>(value);
            break;
        case VT_I2:
            v.iVal = static_cast<SHORT>(value);
            break;
        case VT_UI2:
            v.uiVal = static_cast<USHORT>(value);
            break;
        case VT_BOOL:
            v.boolVal = static_cast<VARIANT_BOOL>(value);
            break;
        case VT_I4:
        case VT_INT:
            v.lVal = static_cast<LONG>(value);
            break;
        case VT_UI4:
        case VT_UINT:
            v.ulVal = static_cast<ULONG>(value);
            break;
        case VT_ERROR:
            v.scode = static_cast<SCODE>(value);
            break;
        default:
            v.llVal = value;
            break;  // VT_I8, VT_UI8 (bit pattern), VT_CY (raw)
    }
    return v;
}

VARIANT real(VARTYPE vt, double value) {
    VARIANT v;
    v.vt = vt;
    if (vt == VT_R4)
        v.fltVal = static_cast<float>(value);
    else
        v.dblVal = value;  // VT_R8, VT_DATE
    return v;
}

VARIANT decimal(BYTE scale, bool negative, ULONGLONG lo, ULONG hi = 0) {
    VARIANT v;
    v.decVal.scale = scale;
    v.decVal.sign = negative ? DECIMAL_NEG : 0;
    v.decVal.Hi32 = hi;
    v.decVal.Lo64 = lo;
    v.vt = VT_DECIMAL;
    return v;
}

long long integerOf(const VARIANT& v) {
    switch (v.vt) {
        case VT_I1:
            return v.cVal;
        case VT_UI1:
            return v.bVal;
        case VT_I2:
            return v.iVal;
        case VT_UI2:
            return v.uiVal;
        case VT_I4:
        case VT_INT:
            return v.lVal;
        case VT_UI4:
        case VT_UINT:
            return v.ulVal;
        case VT_BOOL:
            return v.boolVal;
        case VT_CY:
            return v.cyVal.int64;
        default:
            return v.llVal;
    }
}

struct IntCase {
    VARIANT src;
    VARTYPE to;
    HRESULT hr;
    long long expect;
};

TEST(VarChange, IntegerLimitsAndRounding) {
    const IntCase cases[] = {
        {scalar(VT_I2, -128), VT_I1, S_OK, -128},
        {scalar(VT_I2, -129), VT_I1, DISP_E_OVERFLOW, 0},
        {scalar(VT_I4, 255), VT_UI1, S_OK, 255},
        {scalar(VT_I4, 256), VT_UI1, DISP_E_OVERFLOW, 0},
        {scalar(VT_I4, -1), VT_UI1, DISP_E_OVERFLOW, 0},
        {scalar(VT_I4, 32767), VT_I2, S_OK, 32767},
        {scalar(VT_I4, 32768), VT_I2, DISP_E_OVERFLOW, 0},
        {scalar(VT_I4, -32769), VT_I2, DISP_E_OVERFLOW, 0},
        {scalar(VT_I4, 65535), VT_UI2, S_OK, 65535},
        {scalar(VT_I4, 65536), VT_UI2, DISP_E_OVERFLOW, 0},
        {scalar(VT_I8, 2147483647LL), VT_I4, S_OK, 2147483647LL},
        {scalar(VT_I8, 2147483648LL), VT_I4, DISP_E_OVERFLOW, 0},
        {scalar(VT_I8, -2147483648LL), VT_INT, S_OK, -2147483648LL},
        {scalar(VT_I8, -2147483649LL), VT_I4, DISP_E_OVERFLOW, 0},
        {scalar(VT_I8, 4294967295LL), VT_UI4, S_OK, 4294967295LL},
        {scalar(VT_I8, 4294967296LL), VT_UINT, DISP_E_OVERFLOW, 0},
        {scalar(VT_UI8, 0x7FFFFFFFFFFFFFFFLL), VT_I8, S_OK, 0x7FFFFFFFFFFFFFFFLL},
        {scalar(VT_UI4, 0x80000000LL), VT_I2, DISP_E_OVERFLOW, 0},
        {scalar(VT_I4, -1), VT_UI8, DISP_E_OVERFLOW, 0},
        // Integers of the same size and the other sign are taken bit for bit.
        {scalar(VT_I1, -1), VT_UI1, S_OK, 255},
        {scalar(VT_UI2, 65535), VT_I2, S_OK, -1},
        {scalar(VT_UINT, 0xFFFFFFFF), VT_I4, S_OK, -1},
        {scalar(VT_I8, -1), VT_UI8, S_OK, -1},
        // Booleans too.
        {scalar(VT_BOOL, VARIANT_TRUE), VT_UI1, S_OK, 255},
        {scalar(VT_BOOL, VARIANT_TRUE), VT_I4, S_OK, -1},
        {scalar(VT_BOOL, VARIANT_TRUE), VT_UI2, S_OK, 65535},
        // Doubles round half to even, and overflow after rounding.
        {real(VT_R8, 0.5), VT_I4, S_OK, 0},
        {real(VT_R8, 1.5), VT_I4, S_OK, 2},
        {real(VT_R8, 2.5), VT_I4, S_OK, 2},
        {real(VT_R8, 2.5000001), VT_I4, S_OK, 3},
        {real(VT_R8, -0.5), VT_I4, S_OK, 0},
        {real(VT_R8, -1.5), VT_I4, S_OK, -2},
        {real(VT_R8, -2.5), VT_I2, S_OK, -2},
        {real(VT_R8, -0.6), VT_I1, S_OK, -1},
        {real(VT_R8, 2147483647.49), VT_I4, S_OK, 2147483647LL},
        {real(VT_R8, 2147483647.5), VT_I4, DISP_E_OVERFLOW, 0},
        {real(VT_R8, -2147483648.5), VT_I4, S_OK, -2147483648LL},
        {real(VT_R8, -2147483648.51), VT_I4, DISP_E_OVERFLOW, 0},
        {real(VT_R8, -0.5), VT_UI1, S_OK, 0},
        {real(VT_R8, -0.6), VT_UI1, DISP_E_OVERFLOW, 0},
        {real(VT_R8, 254.5), VT_UI1, S_OK, 254},
        {real(VT_R8, 255.5), VT_UI1, DISP_E_OVERFLOW, 0},
        {real(VT_R8, 127.5), VT_I1, DISP_E_OVERFLOW, 0},
        {real(VT_R8, -128.5), VT_I1, S_OK, -128},
        {real(VT_R8, NAN), VT_I4, DISP_E_OVERFLOW, 0},
        {real(VT_R4, 1.5f), VT_I2, S_OK, 2},
        {real(VT_DATE, 2.5), VT_I4, S_OK, 2},
        // Currency: ten-thousandths, half to even; to VT_I8 negative values lose one more.
        {scalar(VT_CY, 15000), VT_I4, S_OK, 2},
        {scalar(VT_CY, 25000), VT_I4, S_OK, 2},
        {scalar(VT_CY, -25000), VT_I4, S_OK, -2},
        {scalar(VT_CY, -5000), VT_UI1, S_OK, 0},
        {scalar(VT_CY, -6000), VT_UI1, DISP_E_OVERFLOW, 0},
        {scalar(VT_CY, 15000), VT_I8, S_OK, 2},
        {scalar(VT_CY, -10000), VT_I8, S_OK, -2},
        {scalar(VT_CY, -4000), VT_I8, S_OK, -1},
        // Decimals.
        {decimal(1, false, 25), VT_I4, S_OK, 2},
        {decimal(1, true, 35), VT_I4, S_OK, -4},
        {decimal(2, false, 3276700), VT_I2, S_OK, 32767},
        {decimal(2, false, 3276800), VT_I2, DISP_E_OVERFLOW, 0},
        {decimal(29, false, 1), VT_I4, E_INVALIDARG, 0},
        // Into currency.
        {scalar(VT_I4, 1), VT_CY, S_OK, 10000},
        {scalar(VT_BOOL, VARIANT_TRUE), VT_CY, S_OK, -10000},
        {real(VT_R8, 0.00005), VT_CY, S_OK, 0},
        {real(VT_R8, 1.00009), VT_CY, S_OK, 10001},
        {real(VT_R4, -1.00005), VT_CY, S_OK, -10000},
        {scalar(VT_I8, 922337203685476LL), VT_CY, S_OK, 9223372036854760000LL},
        {scalar(VT_I8, 922337203685477LL), VT_CY, DISP_E_OVERFLOW, 0},
        {scalar(VT_UI8, 922337203685477LL), VT_CY, S_OK, 9223372036854770000LL},
        {real(VT_R8, 1e15), VT_CY, DISP_E_OVERFLOW, 0},
        {decimal(5, false, 123455), VT_CY, S_OK, 12346},
        // VT_EMPTY is zero.
        {scalar(VT_EMPTY, 0), VT_UI8, S_OK, 0},
    };
    for (const IntCase& c : cases) {
        Var out;
        out.v.vt = VT_EMPTY;
        const HRESULT hr = VariantChangeTypeEx(&out.v, &c.src, kUS, 0, c.to);
        EXPECT_EQ(hr, c.hr) << "from vt " << c.src.vt << " to " << c.to;
        if (hr == S_OK && c.hr == S_OK) {
            EXPECT_EQ(out.v.vt, c.to);
            EXPECT_EQ(integerOf(out.v), c.expect) << "from vt " << c.src.vt << " to " << c.to;
        }
    }
}

struct TextCase {
    const char16_t* text;
    LCID lcid;
    VARTYPE to;
    HRESULT hr;
    long long expect;  // integer, or CY in ten-thousandths
};

TEST(VarChange, TextToIntegersAndCurrency) {
    const TextCase cases[] = {
        {u"  -12  ", kUS, VT_I4, S_OK, -12},
        {u"+7", kUS, VT_I2, S_OK, 7},
        {u"1,000", kUS, VT_I4, S_OK, 1000},
        {u"(5)", kUS, VT_I4, S_OK, -5},
        {u"5-", kUS, VT_I4, S_OK, -5},
        {u"-5-", kUS, VT_I4, DISP_E_TYPEMISMATCH, 0},
        {u"1e3", kUS, VT_I4, S_OK, 1000},
        {u"2.5", kUS, VT_I4, S_OK, 2},
        {u"3.5", kUS, VT_I4, S_OK, 4},
        {u"-0.5", kUS, VT_UI1, S_OK, 0},
        {u"-0.51", kUS, VT_UI1, DISP_E_OVERFLOW, 0},
        {u"$12", kUS, VT_I4, S_OK, 12},
        {u"&HFFFF", kUS, VT_I2, S_OK, -1},
        {u"&H10000", kUS, VT_I2, DISP_E_OVERFLOW, 0},
        {u"&o17", kUS, VT_I4, S_OK, 15},
        {u"-2147483648", kUS, VT_I4, S_OK, -2147483648LL},
        {u"2147483648", kUS, VT_I4, DISP_E_OVERFLOW, 0},
        {u"18446744073709551615", kUS, VT_UI8, S_OK, -1},
        {u"18446744073709551616", kUS, VT_UI8, DISP_E_OVERFLOW, 0},
        {u"1.000", kGerman, VT_I4, S_OK, 1000},
        {u"2,5", kGerman, VT_I4, S_OK, 2},
        {u"12a", kUS, VT_I4, DISP_E_TYPEMISMATCH, 0},
        {u"", kUS, VT_I4, DISP_E_TYPEMISMATCH, 0},
        {u" ", kUS, VT_I4, DISP_E_TYPEMISMATCH, 0},
        {u"1e", kUS, VT_I4, DISP_E_TYPEMISMATCH, 0},
        {u"(5", kUS, VT_I4, DISP_E_TYPEMISMATCH, 0},
        {u"1.5.5", kUS, VT_I4, DISP_E_TYPEMISMATCH, 0},
        {u"1.23456", kUS, VT_CY, S_OK, 12346},
        {u"1.23455", kUS, VT_CY, S_OK, 12346},
        {u"1.23445", kUS, VT_CY, S_OK, 12344},
        {u"$1,234.50", kUS, VT_CY, S_OK, 12345000},
        {u"922337203685477.5807", kUS, VT_CY, S_OK, 9223372036854775807LL},
        {u"922337203685477.5808", kUS, VT_CY, DISP_E_OVERFLOW, 0},
        {u"-922337203685477.5808", kUS, VT_CY, S_OK, static_cast<long long>(0x8000000000000000ULL)},
        {u"1,5", kGerman, VT_CY, S_OK, 15000},
        {u"1,5\u00a0\u20ac", kGerman, VT_CY, DISP_E_TYPEMISMATCH, 0},
        {u"\u20ac1,5", kGerman, VT_CY, S_OK, 15000},
    };
    for (const TextCase& c : cases) {
        Var src(c.text), out;
        const HRESULT hr = VariantChangeTypeEx(&out.v, &src.v, c.lcid, 0, c.to);
        EXPECT_EQ(hr, c.hr) << std::string(c.text, c.text + std::u16string(c.text).size());
        if (hr == S_OK && c.hr == S_OK) {
            EXPECT_EQ(integerOf(out.v), c.expect);
        }
    }
}

TEST(VarChange, EmptyNullErrorAndBadTypes) {
    struct Case {
        VARTYPE from, to;
        HRESULT hr;
    };
    const Case cases[] = {
        {VT_EMPTY, VT_I4, S_OK},
        {VT_EMPTY, VT_R8, S_OK},
        {VT_EMPTY, VT_DATE, S_OK},
        {VT_EMPTY, VT_DECIMAL, S_OK},
        {VT_EMPTY, VT_BOOL, S_OK},
        {VT_EMPTY, VT_NULL, S_OK},
        {VT_EMPTY, VT_DISPATCH, DISP_E_TYPEMISMATCH},
        {VT_EMPTY, VT_UNKNOWN, DISP_E_TYPEMISMATCH},
        {VT_EMPTY, VT_ERROR, DISP_E_TYPEMISMATCH},
        {VT_EMPTY, VT_VARIANT, DISP_E_TYPEMISMATCH},
        {VT_EMPTY, VT_RECORD, DISP_E_TYPEMISMATCH},
        {VT_NULL, VT_NULL, S_OK},
        {VT_NULL, VT_EMPTY, DISP_E_TYPEMISMATCH},
        {VT_NULL, VT_I4, DISP_E_TYPEMISMATCH},
        {VT_NULL, VT_BSTR, DISP_E_TYPEMISMATCH},
        {VT_ERROR, VT_ERROR, S_OK},
        {VT_ERROR, VT_I4, DISP_E_TYPEMISMATCH},
        {VT_ERROR, VT_EMPTY, DISP_E_TYPEMISMATCH},
        {VT_ERROR, VT_BSTR, DISP_E_TYPEMISMATCH},
        {VT_I4, VT_EMPTY, S_OK},
        {VT_I4, VT_NULL, S_OK},
        {VT_I4, VT_ERROR, DISP_E_TYPEMISMATCH},
        {VT_I4, VT_I4 | VT_BYREF, DISP_E_TYPEMISMATCH},
        {VT_I4, VT_VOID, DISP_E_BADVARTYPE},
        {VT_I4, VT_CLSID, DISP_E_BADVARTYPE},
        {VT_I4, 15, DISP_E_BADVARTYPE},
        {VT_I4, 0x3847, DISP_E_BADVARTYPE},
        {VT_HRESULT, VT_I4, DISP_E_BADVARTYPE},
    };
    for (const Case& c : cases) {
        VARIANT src = scalar(c.from, 1);
        Var out;
        const HRESULT hr = VariantChangeTypeEx(&out.v, &src, kUS, 0, c.to);
        EXPECT_EQ(hr, c.hr) << c.from << " -> " << c.to;
        if (hr == S_OK) {
            EXPECT_EQ(out.v.vt, c.to);
        }
        if (hr != S_OK) {
            EXPECT_EQ(out.v.vt, VT_EMPTY);
        }
    }
    Var fromEmpty, text;
    ASSERT_EQ(VariantChangeTypeEx(&text.v, &fromEmpty.v, kUS, 0, VT_BSTR), S_OK);
    ASSERT_NE(text.v.bstrVal, nullptr);
    EXPECT_EQ(text.text(), u"");
}

TEST(VarChange, BooleanTexts) {
    struct Case {
        VARIANT_BOOL value;
        LCID lcid;
        USHORT flags;
        const char16_t* expect;
    };
    const Case cases[] = {
        {VARIANT_TRUE, kUS, 0, u"-1"},
        {VARIANT_FALSE, kUS, 0, u"0"},
        {1, kUS, 0, u"1"},
        {VARIANT_TRUE, kUS, VARIANT_ALPHABOOL, u"True"},
        {VARIANT_FALSE, kUS, VARIANT_ALPHABOOL, u"False"},
        {1, kUS, VARIANT_ALPHABOOL, u"True"},
        {VARIANT_TRUE, kGerman, VARIANT_ALPHABOOL, u"True"},
        {VARIANT_TRUE, kGerman, VARIANT_LOCALBOOL, u"Wahr"},
        {VARIANT_FALSE, kGerman, VARIANT_LOCALBOOL | VARIANT_ALPHABOOL, u"Falsch"},
        {VARIANT_TRUE, kUK, VARIANT_LOCALBOOL, u"True"},
    };
    for (const Case& c : cases) {
        VARIANT src = scalar(VT_BOOL, c.value);
        Var out;
        ASSERT_EQ(VariantChangeTypeEx(&out.v, &src, c.lcid, c.flags, VT_BSTR), S_OK);
        EXPECT_EQ(out.text(), c.expect);
    }

    struct Parse {
        const char16_t* text;
        LCID lcid;
        USHORT flags;
        HRESULT hr;
        VARIANT_BOOL expect;
    };
    const Parse parses[] = {
        {u"True", kUS, 0, S_OK, VARIANT_TRUE},
        {u"false", kUS, 0, S_OK, VARIANT_FALSE},
        {u"#TRUE#", kUS, 0, S_OK, VARIANT_TRUE},
        {u"#FALSE#", kGerman, 0, S_OK, VARIANT_FALSE},
        {u"#True#", kUS, 0, DISP_E_TYPEMISMATCH, 0},
        {u"-1", kUS, 0, S_OK, VARIANT_TRUE},
        {u"0", kUS, 0, S_OK, VARIANT_FALSE},
        {u"0.1", kUS, 0, S_OK, VARIANT_TRUE},
        {u"Yes", kUS, VARIANT_LOCALBOOL, DISP_E_TYPEMISMATCH, 0},
        {u"wahr", kGerman, VARIANT_LOCALBOOL, S_OK, VARIANT_TRUE},
        {u"Wahr", kGerman, 0, DISP_E_TYPEMISMATCH, 0},
        {u"TRUE", kGerman, VARIANT_LOCALBOOL, S_OK, VARIANT_TRUE},
    };
    for (const Parse& p : parses) {
        Var src(p.text), out;
        EXPECT_EQ(VariantChangeTypeEx(&out.v, &src.v, p.lcid, p.flags, VT_BOOL), p.hr);
        if (p.hr == S_OK) {
            EXPECT_EQ(out.v.boolVal, p.expect);
        }
    }

    // As a DECIMAL a true VT_BOOL is 1.
    VARIANT truth = scalar(VT_BOOL, VARIANT_TRUE);
    Var dec;
    ASSERT_EQ(VariantChangeTypeEx(&dec.v, &truth, kUS, 0, VT_DECIMAL), S_OK);
    EXPECT_EQ(dec.v.decVal.sign, 0);
    EXPECT_EQ(dec.v.decVal.Lo64, 1u);
}

struct RealText {
    double value;
    const char16_t* expect;
};

TEST(VarChange, DoublesAsText) {
    const RealText cases[] = {
        {0.56789, u"0.56789"},
        {0.1, u"0.1"},
        {5.6789e-5, u"0.000056789"},
        {5.6789e-11, u"0.000000000056789"},
        {5.6789e-12, u"5.6789E-12"},
        {1.5e-14, u"0.000000000000015"},
        {1e-15, u"1E-15"},
        {1e8, u"100000000"},
        {999999999999999.0, u"999999999999999"},
        {1e15, u"1E+15"},
        {1.2e15, u"1.2E+15"},
        {1.234e16, u"1.234E+16"},
        {1e20, u"1E+20"},
        {1e-100, u"1E-100"},
        {3.141592653589793, u"3.14159265358979"},
        {12.345678901234567, u"12.3456789012346"},
        {1234.567890123456789, u"1234.56789012346"},
        {-2.5, u"-2.5"},
        {-0.0, u"0"},
        {1.7976931348623157e308, u"1.79769313486232E+308"},
    };
    for (const RealText& c : cases) {
        VARIANT src = real(VT_R8, c.value);
        Var out;
        ASSERT_EQ(VariantChangeTypeEx(&out.v, &src, kUS, 0, VT_BSTR), S_OK);
        EXPECT_EQ(out.text(), c.expect) << c.value;
    }
    const RealText floats[] = {
        {654322.23456, u"654322.3"}, {0.5, u"0.5"},           {1e8, u"1E+08"},
        {3.14159265, u"3.141593"},   {0.000005, u"0.000005"}, {999999999999999.0, u"1E+15"},
    };
    for (const RealText& c : floats) {
        VARIANT src = real(VT_R4, c.value);
        Var out;
        ASSERT_EQ(VariantChangeTypeEx(&out.v, &src, kUS, 0, VT_BSTR), S_OK);
        EXPECT_EQ(out.text(), c.expect) << c.value;
    }
    // The locale's decimal separator, also in the exponent form.
    const struct {
        LCID lcid;
        double value;
        const char16_t* expect;
    } localised[] = {{kGerman, 1.5, u"1,5"},
                     {kGerman, 1.2e15, u"1,2E+15"},
                     {kGerman, -0.25, u"-0,25"},
                     {kUK, 1.5, u"1.5"},
                     {LOCALE_USER_DEFAULT, 1.5, u"1.5"}};
    for (const auto& c : localised) {
        VARIANT src = real(VT_R8, c.value);
        Var out;
        ASSERT_EQ(VariantChangeTypeEx(&out.v, &src, c.lcid, 0, VT_BSTR), S_OK);
        EXPECT_EQ(out.text(), c.expect);
    }
}

TEST(VarChange, TextAsDoubles) {
    const struct {
        const char16_t* text;
        LCID lcid;
        HRESULT hr;
        double expect;
    } cases[] = {
        {u"1.5", kUS, S_OK, 1.5},
        {u"  +1.25e2 ", kUS, S_OK, 125},
        {u"-1.5E-3", kUS, S_OK, -0.0015},
        {u".5", kUS, S_OK, 0.5},
        {u"0.1", kUS, S_OK, 0.1},
        {u"1,5", kGerman, S_OK, 1.5},
        {u"1.5", kGerman, S_OK, 15},  // '.' separates thousands there
        {u"1.234,5", kGerman, S_OK, 1234.5},
        {u"1,5", kUK, S_OK, 15},
        {u"1e400", kUS, DISP_E_OVERFLOW, 0},
        {u"1e-400", kUS, DISP_E_OVERFLOW, 0},
        {u".", kUS, DISP_E_TYPEMISMATCH, 0},
        {u"", kUS, DISP_E_TYPEMISMATCH, 0},
        {u"one", kUS, DISP_E_TYPEMISMATCH, 0},
    };
    for (const auto& c : cases) {
        Var src(c.text), out;
        EXPECT_EQ(VariantChangeTypeEx(&out.v, &src.v, c.lcid, 0, VT_R8), c.hr);
        if (c.hr == S_OK) {
            EXPECT_EQ(out.v.dblVal, c.expect);
        }
    }
    Var tiny(u"1e-40"), asFloat;
    EXPECT_EQ(VariantChangeTypeEx(&asFloat.v, &tiny.v, kUS, 0, VT_R4), DISP_E_OVERFLOW);
    VARIANT huge = real(VT_R8, 1e39);
    EXPECT_EQ(VariantChangeTypeEx(&asFloat.v, &huge, kUS, 0, VT_R4), DISP_E_OVERFLOW);
}

TEST(VarChange, ResultsDoNotDependOnTheCLocale) {
    testsupport::DecimalCommaLocale cLocale;
    if (!cLocale.active()) GTEST_SKIP() << "no locale with a decimal comma can be made";
    VARIANT src = real(VT_R8, 1.5);
    Var out;
    const HRESULT toText = VariantChangeTypeEx(&out.v, &src, kUS, 0, VT_BSTR);
    Var text(u"2.25"), back;
    const HRESULT toReal = VariantChangeTypeEx(&back.v, &text.v, kUS, 0, VT_R8);
    ASSERT_EQ(toText, S_OK);
    EXPECT_EQ(out.text(), u"1.5");
    ASSERT_EQ(toReal, S_OK);
    EXPECT_EQ(back.v.dblVal, 2.25);
}

TEST(VarChange, CurrencyDecimalAndDateTextsFollowTheLocale) {
    const struct {
        VARIANT src;
        LCID lcid;
        const char16_t* expect;
    } cases[] = {
        {scalar(VT_CY, 15000), kUS, u"1.5"},
        {scalar(VT_CY, -9), kGerman, u"-0,0009"},
        {decimal(3, true, 1500), kGerman, u"-1,5"},
        {decimal(0, false, 0, 1), kUS, u"18446744073709551616"},
        {real(VT_DATE, 25570.0), kUS, u"1/2/1970"},
        {real(VT_DATE, 25570.0), kUK, u"02/01/1970"},
        {real(VT_DATE, 25570.75), kGerman, u"02.01.1970 18:00:00"},
        {real(VT_DATE, 0.5), kUS, u"12:00:00 PM"},
        {scalar(VT_I8, -9223372036854775807LL - 1), kUS, u"-9223372036854775808"},
        {scalar(VT_UI4, 4294967295LL), kUS, u"4294967295"},
    };
    for (const auto& c : cases) {
        Var out;
        ASSERT_EQ(VariantChangeTypeEx(&out.v, &c.src, c.lcid, 0, VT_BSTR), S_OK);
        EXPECT_EQ(out.text(), c.expect);
    }
    Var text(u"02/01/1970 18:00"), date;
    ASSERT_EQ(VariantChangeTypeEx(&date.v, &text.v, kUK, 0, VT_DATE), S_OK);
    EXPECT_DOUBLE_EQ(date.v.date, 25570.75);
    Var german(u"1.234,5678"), cy;
    ASSERT_EQ(VariantChangeTypeEx(&cy.v, &german.v, kGerman, 0, VT_CY), S_OK);
    EXPECT_EQ(cy.v.cyVal.int64, 12345678);
}

TEST(VarChange, InPlaceAndFailuresLeaveTheDestination) {
    Var v(u"42");
    ASSERT_EQ(VariantChangeType(&v.v, &v.v, 0, VT_I4), S_OK);  // the text is freed
    EXPECT_EQ(v.v.vt, VT_I4);
    EXPECT_EQ(v.v.lVal, 42);

    Var word(u"test");
    BSTR kept = word.v.bstrVal;
    EXPECT_EQ(VariantChangeType(&word.v, &word.v, 0, VT_INT), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(word.v.vt, VT_BSTR);
    EXPECT_EQ(word.v.bstrVal, kept);
    VARIANT dest = scalar(VT_INT, 4);
    EXPECT_EQ(VariantChangeType(&dest, &word.v, 0, VT_INT), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(dest.intVal, 4);
    dest.vt = 0xff;  // converted, but this destination cannot be cleared
    EXPECT_EQ(VariantChangeType(&dest, &word.v, 0, VT_BSTR), DISP_E_BADVARTYPE);
    EXPECT_EQ(dest.vt, 0xff);
}

TEST(VarChange, ReferencesAreReadThrough) {
    LONG value = 5;
    VARIANT ref;
    ref.vt = VT_I4 | VT_BYREF;
    ref.plVal = &value;
    Var out;
    ASSERT_EQ(VariantChangeType(&out.v, &ref, 0, VT_BSTR), S_OK);
    EXPECT_EQ(out.text(), u"5");
    VARIANT inner = real(VT_R8, 2.5);
    VARIANT variantRef;
    variantRef.vt = VT_VARIANT | VT_BYREF;
    variantRef.pvarVal = &inner;
    Var n;
    ASSERT_EQ(VariantChangeType(&n.v, &variantRef, 0, VT_I4), S_OK);
    EXPECT_EQ(n.v.lVal, 2);
    variantRef.pvarVal = nullptr;
    EXPECT_EQ(VariantChangeType(&n.v, &variantRef, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(n.v.lVal, 2);
}

// An object whose default value property gives a fixed VARIANT.
class ValueObject : public IDispatch {
public:
    explicit ValueObject(bool dispatch = true) : m_dispatch(dispatch) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || (m_dispatch && riid == IID_IDispatch)) {
            *ppv = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO*, UINT*) override {
        ++invokes;
        if (fail || id != DISPID_VALUE || flags != DISPATCH_PROPERTYGET || params->cArgs)
            return DISP_E_MEMBERNOTFOUND;
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocString(u"12");
        return S_OK;
    }
    ULONG refs = 1;
    int invokes = 0;
    bool fail = false;

private:
    bool m_dispatch;
};

TEST(VarChange, InterfacesAndDefaultValues) {
    ValueObject object;
    VARIANT src;
    src.vt = VT_DISPATCH;
    src.pdispVal = &object;
    Var number;
    ASSERT_EQ(VariantChangeType(&number.v, &src, 0, VT_I4), S_OK);
    EXPECT_EQ(number.v.lVal, 12);
    EXPECT_EQ(object.invokes, 1);
    EXPECT_EQ(VariantChangeType(&number.v, &src, VARIANT_NOVALUEPROP, VT_I2), DISP_E_TYPEMISMATCH);
    object.fail = true;
    EXPECT_EQ(VariantChangeType(&number.v, &src, 0, VT_I2), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(object.refs, 1u);

    Var unknown;
    ASSERT_EQ(VariantChangeType(&unknown.v, &src, VARIANT_NOVALUEPROP, VT_UNKNOWN), S_OK);
    EXPECT_EQ(object.refs, 2u);
    VariantClear(&unknown.v);
    EXPECT_EQ(object.refs, 1u);

    // In place the reference moves from the old to the new interface pointer.
    object.AddRef();
    VARIANT inPlace;
    inPlace.vt = VT_UNKNOWN;
    inPlace.punkVal = &object;
    ASSERT_EQ(VariantChangeType(&inPlace, &inPlace, 0, VT_DISPATCH), S_OK);
    EXPECT_EQ(object.refs, 2u);
    VariantClear(&inPlace);
    EXPECT_EQ(object.refs, 1u);

    ValueObject plain(false);
    VARIANT unk;
    unk.vt = VT_UNKNOWN;
    unk.punkVal = &plain;
    Var out;
    EXPECT_EQ(VariantChangeType(&out.v, &unk, 0, VT_DISPATCH), E_NOINTERFACE);
    EXPECT_EQ(VariantChangeType(&out.v, &unk, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VariantChangeType(&out.v, &unk, 0, VT_EMPTY), S_OK);
    EXPECT_EQ(plain.refs, 1u);
    src.pdispVal = nullptr;
    EXPECT_EQ(VariantChangeType(&out.v, &src, 0, VT_I4), DISP_E_BADVARTYPE);
}

TEST(VarChange, ArraysAndTheirBytes) {
    SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 0, 4);
    std::memcpy(bytes->pvData, "Hell", 4);
    VARIANT array;
    array.vt = VT_ARRAY | VT_UI1;
    array.parray = bytes;
    Var text;
    ASSERT_EQ(VariantChangeType(&text.v, &array, 0, VT_BSTR), S_OK);
    EXPECT_EQ(SysStringByteLen(text.v.bstrVal), 4u);
    EXPECT_EQ(std::memcmp(text.v.bstrVal, "Hell", 4), 0);

    Var back;
    ASSERT_EQ(VariantChangeType(&back.v, &text.v, 0, VT_ARRAY | VT_UI1), S_OK);
    LONG upper = 0;
    ASSERT_EQ(SafeArrayGetUBound(back.v.parray, 1, &upper), S_OK);
    EXPECT_EQ(upper, 3);

    Var copy;
    ASSERT_EQ(VariantChangeType(&copy.v, &array, 0, VT_ARRAY | VT_UI1), S_OK);
    EXPECT_NE(copy.v.parray, bytes);
    EXPECT_EQ(VariantChangeType(&copy.v, &array, 0, VT_ARRAY | VT_I1), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(VariantChangeType(&copy.v, &array, 0, VT_EMPTY), DISP_E_TYPEMISMATCH);
    SafeArrayDestroy(bytes);
}

}  // namespace
