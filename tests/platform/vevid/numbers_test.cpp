#include "vevid/numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

namespace {

TEST(Numbers, IntToTextInRadix) {
    struct Case {
        std::int32_t value;
        int radix;
        const char16_t* text;
    };
    const Case cases[] = {
        {1234, 10, u"1234"},
        {0, 10, u"0"},
        {-1234, 10, u"-1234"},
        {std::numeric_limits<std::int32_t>::min(), 10, u"-2147483648"},
        {std::numeric_limits<std::int32_t>::max(), 10, u"2147483647"},
        {255, 16, u"ff"},
        {5, 2, u"101"},
        {35, 36, u"z"},
        {-1, 16, u"ffffffff"},  // other radices write the two's-complement bits
        {7, 1, u""},
        {7, 37, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        SCOPED_TRACE(c.radix);
        EXPECT_EQ(vevid::intToText(c.value, c.radix), c.text);
    }
    EXPECT_EQ(vevid::uintToText(4294967295u, 10), u"4294967295");
    EXPECT_EQ(vevid::int64ToText(-9000000000LL), u"-9000000000");
}

TEST(Numbers, TextToInt) {
    struct Case {
        const char16_t* text;
        int radix;
        bool ok;
        std::int32_t value;
    };
    const Case cases[] = {
        {u"42", 10, true, 42},
        {u"  -17 ", 10, true, -17},
        {u"+8", 10, true, 8},
        {u"2147483647", 10, true, 2147483647},
        {u"-2147483648", 10, true, std::numeric_limits<std::int32_t>::min()},
        {u"2147483648", 10, false, 2147483647},  // out of range: the nearest bound
        {u"-99999999999999999999999", 10, false, std::numeric_limits<std::int32_t>::min()},
        {u"FF", 16, true, 255},
        {u"ff", 16, true, 255},
        {u"101", 2, true, 5},
        {u"12a", 10, false, 0},
        {u"abc", 10, false, 0},
        {u"", 10, false, 0},
        {u"-", 10, false, 0},
        {u"1 2", 10, false, 0},
        {u"1.5", 10, false, 0},
        {u"\u0661", 10, false, 0},  // only ASCII digits count
        {u"5", 1, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SWCharString(c.text).toUtf8());
        std::int32_t value = 123;
        EXPECT_EQ(vevid::textToInt(c.text, value, c.radix), c.ok);
        EXPECT_EQ(value, c.value);
    }
}

TEST(Numbers, IntRoundTripsInEveryRadix) {
    const std::int32_t values[] = {0,
                                   1,
                                   -1,
                                   9,
                                   10,
                                   35,
                                   36,
                                   123456789,
                                   -123456789,
                                   std::numeric_limits<std::int32_t>::max(),
                                   std::numeric_limits<std::int32_t>::min()};
    for (int radix = 2; radix <= 36; ++radix)
        for (std::int32_t v : values) {
            if (radix != 10 && v < 0) continue;  // written as unsigned bits there
            std::int32_t back = 0;
            ASSERT_TRUE(vevid::textToInt(vevid::intToText(v, radix), back, radix)) << radix;
            EXPECT_EQ(back, v) << radix;
        }
}

TEST(Numbers, DoubleText) {
    EXPECT_EQ(vevid::doubleToText(1.5, vevid::kDoubleShortest), u"1.5");
    EXPECT_EQ(vevid::doubleToText(0.1), u"0.1");
    EXPECT_EQ(vevid::doubleToText(-2.0), u"-2");
    EXPECT_EQ(vevid::doubleToText(1e20), u"1e+20");
    EXPECT_EQ(vevid::doubleToText(1.5, vevid::kDoubleFixed), u"1.500000");
    EXPECT_EQ(vevid::doubleToText(1.5, vevid::kDoubleScientific), u"1.500000e+00");
    EXPECT_EQ(vevid::doubleToText(std::numeric_limits<double>::infinity()), u"inf");
    EXPECT_EQ(vevid::doubleToText(std::nan("")), u"nan");

    struct Case {
        const char16_t* text;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {u"1.5", true, 1.5},
        {u" -2e3 ", true, -2000},
        {u".5", true, 0.5},
        {u"+7", true, 7},
        {u"1,5", false, 0},
        {u"abc", false, 0},
        {u"", false, 0},
        {u"inf", false, 0},
        {u"nan", false, 0},
        {u"0x10", false, 0},
        {u"1e", false, 0},
        {u"1e999", false, std::numeric_limits<double>::max()},
        {u"-1e999", false, -std::numeric_limits<double>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SWCharString(c.text).toUtf8());
        double value = 99;
        EXPECT_EQ(vevid::textToDouble(c.text, value), c.ok);
        EXPECT_EQ(value, c.value);
    }
}

TEST(Numbers, DoubleRoundTripsAndIgnoresTheProcessLocale) {
    // A locale with a decimal comma, when the system has one; the C.UTF-8 fallback still runs
    // the round trips.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = old ? old : "C";
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    const double values[] = {0.0,
                             -0.5,
                             3.141592653589793,
                             1e-300,
                             6.02214076e23,
                             std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::denorm_min() * 4};
    for (double v : values) {
        const SWCharString text = vevid::doubleToText(v, vevid::kDoubleShortest);
        EXPECT_EQ(text.find(u','), SWCharString::npos);
        double back = 1;
        vevid::textToDouble(text, back);
        EXPECT_EQ(back, v) << text.toUtf8();
    }
    EXPECT_EQ(SWCharString::format(u"%.2f", 2.5), u"2.50");
    std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
