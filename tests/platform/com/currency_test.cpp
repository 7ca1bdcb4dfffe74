#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "com/oleauto.h"

namespace {

constexpr LCID kUS = 0x0409;
constexpr LCID kGerman = 0x0407;
constexpr LONGLONG kMin = -9223372036854775807LL - 1;
constexpr LONGLONG kMax = 9223372036854775807LL;

CY cy(LONGLONG v) {
    CY c;
    c.int64 = v;
    return c;
}

TEST(Currency, FromTextRoundsHalfToEven) {
    const struct {
        const char16_t* text;
        LCID lcid;
        HRESULT hr;
        LONGLONG expect;
    } cases[] = {
        {u"1.5", kUS, S_OK, 15000},
        {u"-0.00005", kUS, S_OK, 0},
        {u"0.00015", kUS, S_OK, 2},
        {u"0.00025", kUS, S_OK, 2},
        {u"-0.00035", kUS, S_OK, -4},
        {u"$1,000.25", kUS, S_OK, 10002500},
        {u"(1.5)", kUS, S_OK, -15000},
        {u"1,25", kGerman, S_OK, 12500},
        {u"2.5", 0, S_OK, 25000},  // locale 0: the user default
        {u"922337203685477.5807", kUS, S_OK, kMax},
        {u"-922337203685477.5808", kUS, S_OK, kMin},
        {u"922337203685477.58075", kUS, DISP_E_OVERFLOW, 0},
        {u"1e15", kUS, DISP_E_OVERFLOW, 0},
        {u"&H10", kUS, DISP_E_OVERFLOW, 0},
        {u"abc", kUS, DISP_E_TYPEMISMATCH, 0},
        {nullptr, kUS, DISP_E_TYPEMISMATCH, 0},
    };
    for (const auto& c : cases) {
        CY out = cy(-1);
        EXPECT_EQ(VarCyFromStr(c.text, c.lcid, 0, &out), c.hr);
        EXPECT_EQ(out.int64, c.hr == S_OK ? c.expect : -1);
    }
}

TEST(Currency, FromAndToDouble) {
    const struct {
        double value;
        HRESULT hr;
        LONGLONG expect;
    } cases[] = {
        {1.5, S_OK, 15000},
        {-1.5, S_OK, -15000},
        {0.6, S_OK, 6000},
        {1.00009, S_OK, 10001},
        {-0.0, S_OK, 0},
        {922337203685477.0, S_OK, 9223372036854769664LL},
        {-922337203685477.5808, S_OK, kMin},
        {922337203685478.0, DISP_E_OVERFLOW, 0},
        {-4611686018427388416.1, DISP_E_OVERFLOW, 0},
        {NAN, DISP_E_OVERFLOW, 0},
    };
    for (const auto& c : cases) {
        CY out = cy(-1);
        EXPECT_EQ(VarCyFromR8(c.value, &out), c.hr) << c.value;
        if (c.hr == S_OK) {
            EXPECT_EQ(out.int64, c.expect) << c.value;
        }
    }
    double d = 0;
    ASSERT_EQ(VarR8FromCy(cy(15000), &d), S_OK);
    EXPECT_EQ(d, 1.5);
    ASSERT_EQ(VarR8FromCy(cy(-1), &d), S_OK);
    EXPECT_EQ(d, -0.0001);
}

TEST(Currency, AsText) {
    const struct {
        LONGLONG value;
        LCID lcid;
        const char16_t* expect;
    } cases[] = {
        {0, kUS, u"0"},
        {10000, kUS, u"1"},
        {15000, kUS, u"1.5"},
        {-15000, kUS, u"-1.5"},
        {0xFFFFFFFFLL, kUS, u"429496.7295"},
        {0x100000000LL, kUS, u"429496.7296"},
        {kMax, kUS, u"922337203685477.5807"},
        {kMin, kUS, u"-922337203685477.5808"},
        {9, kUS, u"0.0009"},
        {9, kGerman, u"0,0009"},
        {-25000, 0, u"-2.5"},
    };
    for (const auto& c : cases) {
        BSTR b = nullptr;
        ASSERT_EQ(VarBstrFromCy(cy(c.value), c.lcid, 0, &b), S_OK);
        EXPECT_EQ(std::u16string(b), c.expect);
        SysFreeString(b);
    }
}

TEST(Currency, FromAndToDecimal) {
    const struct {
        BYTE scale;
        bool negative;
        ULONGLONG lo;
        ULONG mid;
        HRESULT hr;
        LONGLONG expect;
    } cases[] = {
        {2, false, 100, 0, S_OK, 10000},
        {2, true, 1, 0, S_OK, -100},
        {5, false, 125, 0, S_OK, 12},
        {5, false, 135, 0, S_OK, 14},
        {0, false, 1566804069, 214748, S_OK, 9223372036854770000LL},
        {0, false, 1566804070, 214748, DISP_E_OVERFLOW, 0},
        {29, false, 1, 0, E_INVALIDARG, 0},
    };
    for (const auto& c : cases) {
        DECIMAL d{};
        d.scale = c.scale;
        d.sign = c.negative ? DECIMAL_NEG : 0;
        d.Lo32 = static_cast<ULONG>(c.lo);
        d.Mid32 = c.mid;
        CY out = cy(-1);
        EXPECT_EQ(VarCyFromDec(&d, &out), c.hr);
        if (c.hr == S_OK) {
            EXPECT_EQ(out.int64, c.expect);
        }
    }
    DECIMAL d{};
    ASSERT_EQ(VarDecFromCy(cy(-10000), &d), S_OK);
    EXPECT_EQ(d.scale, 4);
    EXPECT_EQ(d.sign, DECIMAL_NEG);
    EXPECT_EQ(d.Lo64, 10000u);
    ASSERT_EQ(VarDecFromCy(cy(kMin), &d), S_OK);
    EXPECT_EQ(d.Lo64, 0x8000000000000000ULL);
}

}  // namespace
