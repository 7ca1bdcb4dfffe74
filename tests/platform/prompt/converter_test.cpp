// The value converter, created through activation: typed values to the texts that prompts
// hold and back, over every value type, in the locale it is given and in the user's (0x400).
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>

#include "prompt_objects.h"
#include "win32/locale.h"
#include "win32/registry.h"

using ATL::CComBSTR;
using ATL::CComPtr;
using ATL::CComVariant;
using prompttest::text;

namespace {

// 31 December 2024, 15:04:05, and its parts.
constexpr double kDay = 45657.0;
constexpr double kTime = (15 * 3600 + 4 * 60 + 5) / 86400.0;

CComVariant date(double value) {
    CComVariant v;
    v.vt = VT_DATE;
    v.date = value;
    return v;
}

CComVariant currency(LONGLONG tenThousandths) {
    CComVariant v;
    v.vt = VT_CY;
    v.cyVal.int64 = tenThousandths;
    return v;
}

CComVariant int64(LONGLONG value) {
    CComVariant v;
    v.vt = VT_I8;
    v.llVal = value;
    return v;
}

// -12.5, as a decimal field gives it.
CComVariant decimal() {
    CComVariant v;
    v.vt = VT_DECIMAL;
    DECIMAL_SETZERO(v.decVal);
    v.decVal.scale = 1;
    v.decVal.sign = 0x80;
    v.decVal.Lo64 = 125;
    return v;
}

CComVariant null() {
    CComVariant v;
    v.vt = VT_NULL;
    return v;
}

// A VARIANT as "<type>:<value>"; dates to the second.
std::string describe(const VARIANT& v) {
    const auto number = [](double d) {
        char buffer[32];
        return std::string(buffer, std::to_chars(buffer, buffer + 32, d).ptr);
    };
    switch (v.vt) {
        case VT_EMPTY:
            return "empty";
        case VT_NULL:
            return "null";
        case VT_R8:
            return "r8:" + number(v.dblVal);
        case VT_CY:
            return "cy:" + std::to_string(v.cyVal.int64);
        case VT_BOOL:
            return "bool:" + std::to_string(v.boolVal);
        case VT_DATE:
            return "date:" + number(std::round(v.date * 86400.0) / 86400.0);
        case VT_BSTR:
            return "bstr:" + text(v.bstrVal);
        default:
            return "vt" + std::to_string(v.vt);
    }
}

class ValueConverter : public prompttest::PromptServer {
protected:
    void SetUp() override {
        PromptServer::SetUp();
        converter = create<IValueConverter>(CLSID_ValueConverter);
        ASSERT_TRUE(converter);
    }
    void TearDown() override {
        converter.Release();
        PromptServer::TearDown();
    }

    // The user's locale, as the registry holds it (eight hex digits).
    static void setUserLocale(const char16_t* digits) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Control Panel\\International", 0, nullptr,
                                  0, KEY_SET_VALUE, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        const std::u16string value(digits);
        EXPECT_EQ(RegSetValueExW(key, u"Locale", 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>(value.c_str()),
                                 static_cast<DWORD>((value.size() + 1) * sizeof(char16_t))),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }

    std::string toText(ParameterValueType type, LONG locale, const VARIANT& value,
                       HRESULT expected = S_OK) {
        CComBSTR result;
        EXPECT_EQ(converter->ValueToText(type, locale, value, &result), expected);
        return SUCCEEDED(expected) ? text(result) : "";
    }

    std::string toValue(ParameterValueType type, const char16_t* source, HRESULT expected = S_OK) {
        CComVariant result;
        CComBSTR t(source);
        EXPECT_EQ(converter->TextToValue(type, source ? t.m_str : nullptr, &result), expected);
        return describe(result);
    }

    CComPtr<IValueConverter> converter;
};

constexpr LONG kUser = LOCALE_USER_DEFAULT;  // 0x400
constexpr LONG kGerman = 0x0407;
constexpr LONG kUs = 0x0409;

TEST_F(ValueConverter, WritesEveryValueTypeInTheLocaleItIsGiven) {
    const struct {
        ParameterValueType type;
        LONG locale;
        CComVariant value;
        const char* text;
    } cases[] = {
        {ParameterValueType_Number, kUser, CComVariant(1234.5), "1234.5"},
        {ParameterValueType_Number, kGerman, CComVariant(1234.5), "1234,5"},
        {ParameterValueType_Number, kUser, CComVariant(-7), "-7"},
        {ParameterValueType_Number, kUser, CComVariant(0.1), "0.1"},
        {ParameterValueType_Number, kUser, CComVariant(0.0), "0"},
        {ParameterValueType_Number, kUser, CComVariant(1e14), "100000000000000"},
        {ParameterValueType_Number, kUser, CComVariant(1.5e20), "1.5E+20"},
        {ParameterValueType_Number, kUser, CComVariant(2e-7), "2E-07"},
        {ParameterValueType_Number, kUser, CComVariant(0.000012), "0.000012"},
        {ParameterValueType_Number, kUser, CComVariant(u"12.25"), "12.25"},
        {ParameterValueType_Number, kUser, currency(25000), "2.5"},
        {ParameterValueType_Number, kUser, int64(-42), "-42"},
        {ParameterValueType_Number, kUser, int64(9007199254740993LL), "9.007199254740992E+15"},
        {ParameterValueType_Number, kUser, decimal(), "-12.5"},
        {ParameterValueType_Currency, kUser, decimal(), "-12.5"},
        {ParameterValueType_Currency, kUser, currency(123456), "12.3456"},
        {ParameterValueType_Currency, kGerman, CComVariant(2.5), "2,5"},
        {ParameterValueType_Boolean, kUser, CComVariant(true), "True"},
        {ParameterValueType_Boolean, kGerman, CComVariant(false), "False"},
        {ParameterValueType_Boolean, kUser, CComVariant(5), "True"},
        {ParameterValueType_Date, kUser, date(kDay + kTime), "12/31/2024"},
        {ParameterValueType_Date, kGerman, date(kDay), "31.12.2024"},
        {ParameterValueType_DateTime, kUs, date(kDay + kTime), "12/31/2024 3:04:05 PM"},
        {ParameterValueType_DateTime, kUser, date(kDay), "12/31/2024"},
        {ParameterValueType_DateTime, kGerman, date(kDay + kTime), "31.12.2024 15:04:05"},
        {ParameterValueType_Time, kUser, date(kDay + kTime), "3:04:05 PM"},
        {ParameterValueType_Time, kGerman, date(kTime), "15:04:05"},
        {ParameterValueType_String, kUser, CComVariant(u"a;b=c "), "a;b=c "},
        {ParameterValueType_String, kUser, CComVariant(42), "42"},
        {ParameterValueType_String, kGerman, CComVariant(1.5), "1,5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toText(c.type, c.locale, c.value), c.text)
            << c.type << " " << c.locale << " " << describe(c.value);

    // Nothing is the empty text, whatever the type.
    for (LONG type = ParameterValueType_Number; type <= ParameterValueType_Time; ++type) {
        EXPECT_EQ(toText(static_cast<ParameterValueType>(type), kUser, CComVariant()), "");
        EXPECT_EQ(toText(static_cast<ParameterValueType>(type), kUser, null()), "");
    }
}

TEST_F(ValueConverter, RefusesWhatItCannotWrite) {
    const struct {
        ParameterValueType type;
        LONG locale;
        CComVariant value;
        HRESULT hr;
    } cases[] = {
        {static_cast<ParameterValueType>(7), kUser, CComVariant(1), E_INVALIDARG},
        {static_cast<ParameterValueType>(-1), kUser, CComVariant(1), E_INVALIDARG},
        {ParameterValueType_Number, 0x1234, CComVariant(1), E_INVALIDARG},
        {ParameterValueType_Number, kUser, CComVariant(u"abc"), DISP_E_TYPEMISMATCH},
        {ParameterValueType_Number, kUser, CComVariant(std::nan("")), DISP_E_OVERFLOW},
        {ParameterValueType_Boolean, kUser, CComVariant(u"maybe"), DISP_E_TYPEMISMATCH},
        {ParameterValueType_Date, kUser, CComVariant(u"no date"), DISP_E_TYPEMISMATCH},
    };
    for (const auto& c : cases) {
        toText(c.type, c.locale, c.value, c.hr);
        EXPECT_NE(servertest::takeErrorDescription(), "<none>") << describe(c.value);
    }
    EXPECT_EQ(converter->ValueToText(ParameterValueType_Number, kUser, CComVariant(1), nullptr),
              E_POINTER);
    EXPECT_EQ(converter->TextToValue(ParameterValueType_Number, nullptr, nullptr), E_POINTER);
}

TEST_F(ValueConverter, ReadsTextsInTheUsersLocale) {
    const struct {
        ParameterValueType type;
        const char16_t* text;
        const char* value;
        HRESULT hr;
    } cases[] = {
        {ParameterValueType_Number, u"1234.5", "r8:1234.5", S_OK},
        {ParameterValueType_Number, u" -7 ", "r8:-7", S_OK},
        {ParameterValueType_Number, u"1.5E+20", "r8:1.5e+20", S_OK},
        {ParameterValueType_Number, u"1,234.5", "r8:1234.5", S_OK},
        {ParameterValueType_Number, u"abc", "empty", DISP_E_TYPEMISMATCH},
        {ParameterValueType_Currency, u"12.3456", "cy:123456", S_OK},
        {ParameterValueType_Currency, u"x", "empty", DISP_E_TYPEMISMATCH},
        {ParameterValueType_Boolean, u"True", "bool:-1", S_OK},
        {ParameterValueType_Boolean, u"false", "bool:0", S_OK},
        {ParameterValueType_Boolean, u"0", "bool:0", S_OK},
        {ParameterValueType_Boolean, u"maybe", "empty", DISP_E_TYPEMISMATCH},
        {ParameterValueType_Date, u"12/31/2024", "date:45657", S_OK},
        {ParameterValueType_DateTime, u"12/31/2024 3:04:05 PM", "", S_OK},
        {ParameterValueType_Time, u"3:04:05 PM", "", S_OK},
        {ParameterValueType_Date, u"31/31/2024", "empty", DISP_E_TYPEMISMATCH},
        {ParameterValueType_String, u" a ", "bstr: a ", S_OK},
        {ParameterValueType_String, u"", "bstr:", S_OK},
        {ParameterValueType_String, nullptr, "bstr:", S_OK},
        // The empty text is no value, for every type but String.
        {ParameterValueType_Number, u"", "null", S_OK},
        {ParameterValueType_Date, u"  ", "null", S_OK},
        {ParameterValueType_Boolean, nullptr, "null", S_OK},
        {static_cast<ParameterValueType>(7), u"1", "empty", E_INVALIDARG},
    };
    const std::string dateTime = describe(date(kDay + kTime));
    const std::string time = describe(date(kTime));
    for (const auto& c : cases) {
        std::string expected = c.value;
        if (c.type == ParameterValueType_DateTime) expected = dateTime;
        if (c.type == ParameterValueType_Time) expected = time;
        EXPECT_EQ(toValue(c.type, c.text, c.hr), expected)
            << c.type << " " << text(CComBSTR(c.text));
    }
}

// What it writes for 0x400 it reads back as the same value, in the user's locale whichever
// that is.
TEST_F(ValueConverter, ReadsBackWhatItWritesForTheUsersLocale) {
    const struct {
        ParameterValueType type;
        CComVariant value;
    } cases[] = {
        {ParameterValueType_Number, CComVariant(1234.5)},
        {ParameterValueType_Number, CComVariant(-0.1)},
        {ParameterValueType_Number, CComVariant(1.0 / 3.0)},
        {ParameterValueType_Number, CComVariant(1.5e20)},
        {ParameterValueType_Number, CComVariant(-2.5e-9)},
        {ParameterValueType_Number, CComVariant(123456789012345.0)},
        {ParameterValueType_Currency, currency(-123456)},
        {ParameterValueType_Currency, currency(922337203685477LL)},
        {ParameterValueType_Boolean, CComVariant(true)},
        {ParameterValueType_Boolean, CComVariant(false)},
        {ParameterValueType_Date, date(kDay)},
        {ParameterValueType_Date, date(2.0)},
        {ParameterValueType_DateTime, date(kDay + kTime)},
        {ParameterValueType_Time, date(kTime)},
        {ParameterValueType_String, CComVariant(u"Nord; \"Süd\"")},
    };
    for (const char16_t* locale : {u"00000409", u"00000407", u"0000040C"}) {
        setUserLocale(locale);
        for (const auto& c : cases) {
            CComBSTR written;
            ASSERT_EQ(converter->ValueToText(c.type, kUser, c.value, &written), S_OK);
            CComVariant read;
            EXPECT_EQ(converter->TextToValue(c.type, written, &read), S_OK) << text(written);
            EXPECT_EQ(describe(read), describe(c.value))
                << text(CComBSTR(locale)) << " " << text(written);
        }
    }
    // In German the user's texts have the decimal comma and the German date.
    setUserLocale(u"00000407");
    EXPECT_EQ(toText(ParameterValueType_Number, kUser, CComVariant(1234.5)), "1234,5");
    EXPECT_EQ(toValue(ParameterValueType_Number, u"1234,5"), "r8:1234.5");
    EXPECT_EQ(toValue(ParameterValueType_Date, u"31.12.2024"), "date:45657");
}

}  // namespace
