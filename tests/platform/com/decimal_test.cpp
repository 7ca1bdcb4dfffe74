#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "com/oleauto.h"

namespace {

constexpr LCID kUS = 0x0409;
constexpr LCID kGerman = 0x0407;

DECIMAL dec(BYTE scale, bool negative, ULONGLONG lo, ULONG hi = 0) {
    DECIMAL d{};
    d.scale = scale;
    d.sign = negative ? DECIMAL_NEG : 0;
    d.Hi32 = hi;
    d.Lo64 = lo;
    return d;
}

const DECIMAL kMax = dec(0, false, ~0ULL, 0xFFFFFFFFu);  // 2^96 - 1

testing::AssertionResult sameValue(const DECIMAL& got, const DECIMAL& want) {
    if (got.scale == want.scale && got.sign == want.sign && got.Hi32 == want.Hi32 &&
        got.Lo64 == want.Lo64)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << "got scale " << int(got.scale) << " sign " << int(got.sign) << " hi " << got.Hi32
           << " lo " << got.Lo64 << ", want scale " << int(want.scale) << " sign " << int(want.sign)
           << " hi " << want.Hi32 << " lo " << want.Lo64;
}

std::u16string text(const DECIMAL& d, LCID lcid = kUS) {
    BSTR b = nullptr;
    if (FAILED(VarBstrFromDec(&d, lcid, 0, &b))) return u"<failed>";
    std::u16string s(b);
    SysFreeString(b);
    return s;
}

TEST(Decimal, FromDoubleKeepsFifteenSignificantDigits) {
    const struct {
        double value;
        HRESULT hr;
        DECIMAL expect;
    } cases[] = {
        {0.6, S_OK, dec(1, false, 6)},
        {-0.5, S_OK, dec(1, true, 5)},
        {0.0, S_OK, dec(0, false, 0)},
        {0.1 + 0.2, S_OK, dec(1, false, 3)},
        {1.0 / 3.0, S_OK, dec(15, false, 333333333333333ULL)},
        {123456.789, S_OK, dec(3, false, 123456789)},
        {1e20, S_OK, dec(0, false, 0x6BC75E2D63100000ULL, 5)},
        {-2.5e-10, S_OK, dec(11, true, 25)},
        {1e-30, S_OK, dec(0, false, 0)},
        {8e28, DISP_E_OVERFLOW, {}},
        {INFINITY, DISP_E_OVERFLOW, {}},
        {NAN, DISP_E_BADVARTYPE, {}},
    };
    for (const auto& c : cases) {
        DECIMAL d{};
        EXPECT_EQ(VarDecFromR8(c.value, &d), c.hr) << c.value;
        if (c.hr == S_OK) {
            EXPECT_TRUE(sameValue(d, c.expect)) << c.value;
        }
    }
}

TEST(Decimal, FromText) {
    const struct {
        const char16_t* text;
        LCID lcid;
        HRESULT hr;
        DECIMAL expect;
    } cases[] = {
        {u"-1", kUS, S_OK, dec(0, true, 1)},
        {u"0.5", kUS, S_OK, dec(1, false, 5)},
        {u"1.50", kUS, S_OK, dec(1, false, 15)},
        {u"4294967296", kUS, S_OK, dec(0, false, 1ULL << 32)},
        {u"18446744073709551616.0", kUS, S_OK, dec(0, false, 0, 1)},
        {u"79228162514264337593543950335", kUS, S_OK, kMax},
        {u"79228162514264337593543950336", kUS, DISP_E_OVERFLOW, {}},
        {u"0.0000000000000000000000000001", kUS, S_OK, dec(28, false, 1)},
        // More digits than fit: decimals are dropped, rounding half to even.
        {u"3.14159265358979323846264338327950288", kUS, S_OK,
         dec(28, false, 0x0B14388541B65F29ULL, 0x6582A536u)},
        {u"1,5", kGerman, S_OK, dec(1, false, 15)},
        {u"-1.234,5", kGerman, S_OK, dec(1, true, 12345)},
        {u"1e3", kUS, S_OK, dec(0, false, 1000)},
        {u"abc", kUS, DISP_E_TYPEMISMATCH, {}},
        {nullptr, kUS, DISP_E_TYPEMISMATCH, {}},
    };
    for (const auto& c : cases) {
        DECIMAL d{};
        EXPECT_EQ(VarDecFromStr(c.text, c.lcid, 0, &d), c.hr);
        if (c.hr == S_OK) {
            EXPECT_TRUE(sameValue(d, c.expect));
        }
    }
}

TEST(Decimal, AsText) {
    const struct {
        DECIMAL value;
        LCID lcid;
        const char16_t* expect;
    } cases[] = {
        {dec(0, false, 0), kUS, u"0"},
        {dec(2, true, 0), kUS, u"0"},
        {dec(1, false, 10), kUS, u"1"},
        {dec(3, false, 1500), kUS, u"1.5"},
        {dec(1, true, 15), kUS, u"-1.5"},
        {dec(0, false, 0, 1), kUS, u"18446744073709551616"},
        {kMax, kUS, u"79228162514264337593543950335"},
        {dec(10, false, 1), kUS, u"0.0000000001"},
        {dec(28, false, ~0ULL, 0xFFFFFFFFu), kUS, u"7.9228162514264337593543950335"},
        {dec(7, false, 9000), kUS, u"0.0009"},
        {dec(7, false, 9000), kGerman, u"0,0009"},
        {dec(1, true, 15), LOCALE_USER_DEFAULT, u"-1.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(text(c.value, c.lcid), c.expect);
    DECIMAL bad = dec(29, false, 1);
    BSTR b = nullptr;
    EXPECT_EQ(VarBstrFromDec(&bad, kUS, 0, &b), E_INVALIDARG);
}

TEST(Decimal, AsDouble) {
    const struct {
        DECIMAL value;
        double expect;
    } cases[] = {
        {dec(2, true, 3276800), -32768.0},
        {dec(0, false, 0, 1), 18446744073709551616.0},
        {dec(1, false, 1), 0.1},
        {dec(28, false, ~0ULL, 0xFFFFFFFFu), 7.9228162514264337593543950335},
    };
    for (const auto& c : cases) {
        double d = 0;
        ASSERT_EQ(VarR8FromDec(&c.value, &d), S_OK);
        EXPECT_EQ(d, c.expect);
    }
    DECIMAL bad = dec(0, false, 1);
    bad.sign = 0x40;
    double d;
    EXPECT_EQ(VarR8FromDec(&bad, &d), E_INVALIDARG);
}

TEST(Decimal, Compare) {
    const struct {
        DECIMAL left, right;
        HRESULT expect;
    } cases[] = {
        {dec(0, false, 1), dec(0, false, 1), VARCMP_EQ},
        {dec(0, false, 1), dec(0, false, 0), VARCMP_GT},
        {dec(0, false, 1), kMax, VARCMP_LT},
        {dec(0, false, 1), dec(0, true, 1), VARCMP_GT},
        {dec(0, false, 0), dec(0, true, 0), VARCMP_EQ},
        {dec(0, true, 0), dec(0, false, 1), VARCMP_LT},
        {dec(0, true, 1), dec(0, true, ~0ULL, 0xFFFFFFFFu), VARCMP_GT},
        {dec(1, false, 10), dec(0, false, 1), VARCMP_EQ},
        {dec(1, false, 5), dec(2, false, 50), VARCMP_EQ},
        {dec(28, false, ~0ULL, 0xFFFFFFFFu), dec(0, false, 7), VARCMP_GT},
        {dec(28, false, ~0ULL, 0xFFFFFFFFu), dec(0, false, 8), VARCMP_LT},
        {dec(0, true, ~0ULL, 0xFFFFFFFFu), dec(28, true, 1), VARCMP_LT},
        {dec(29, false, 1), dec(0, false, 1), E_INVALIDARG},
    };
    for (const auto& c : cases) EXPECT_EQ(VarDecCmp(&c.left, &c.right), c.expect);
}

TEST(Decimal, IntegerPartsAndRounding) {
    const struct {
        DECIMAL value;
        DECIMAL integer, fixed;
    } parts[] = {
        {dec(1, true, 15), dec(0, true, 2), dec(0, true, 1)},
        {dec(1, false, 15), dec(0, false, 1), dec(0, false, 1)},
        {dec(1, true, 5), dec(0, true, 1), dec(0, true, 0)},
        {dec(2, true, 300), dec(0, true, 3), dec(0, true, 3)},
        {kMax, kMax, kMax},
        {dec(28, false, ~0ULL, 0xFFFFFFFFu), dec(0, false, 7), dec(0, false, 7)},
    };
    for (const auto& c : parts) {
        DECIMAL out{};
        ASSERT_EQ(VarDecInt(&c.value, &out), S_OK);
        EXPECT_TRUE(sameValue(out, c.integer));
        ASSERT_EQ(VarDecFix(&c.value, &out), S_OK);
        EXPECT_TRUE(sameValue(out, c.fixed));
    }
    const struct {
        DECIMAL value;
        int decimals;
        DECIMAL expect;
    } rounds[] = {
        {dec(0, false, 1), 3, dec(0, false, 1)},
        {dec(1, false, 1), 0, dec(0, false, 0)},
        {dec(2, false, 15), 1, dec(1, false, 2)},
        {dec(2, false, 25), 1, dec(1, false, 2)},
        {dec(2, false, 35), 1, dec(1, false, 4)},
        {dec(6, false, 550001), 1, dec(1, false, 6)},
        {dec(2, true, 15), 1, dec(1, true, 2)},
        {dec(1, true, 1), 0, dec(0, true, 0)},
        {dec(28, false, ~0ULL, 0xFFFFFFFFu), 0, dec(0, false, 8)},
        {dec(2, false, 0), 1, dec(1, false, 0)},
    };
    for (const auto& c : rounds) {
        DECIMAL out{};
        ASSERT_EQ(VarDecRound(&c.value, c.decimals, &out), S_OK);
        EXPECT_TRUE(sameValue(out, c.expect));
    }
    DECIMAL out;
    const DECIMAL one = dec(1, false, 1);
    EXPECT_EQ(VarDecRound(&one, -1, &out), E_INVALIDARG);
    DECIMAL bad = dec(0, false, 1);
    bad.sign = 0x01;
    EXPECT_EQ(VarDecInt(&bad, &out), E_INVALIDARG);
}

TEST(Decimal, Integers) {
    DECIMAL d;
    ASSERT_EQ(VarDecFromI8(-9223372036854775807LL - 1, &d), S_OK);
    EXPECT_TRUE(sameValue(d, dec(0, true, 0x8000000000000000ULL)));
    ASSERT_EQ(VarDecFromUI8(~0ULL, &d), S_OK);
    EXPECT_TRUE(sameValue(d, dec(0, false, ~0ULL)));
}

}  // namespace
