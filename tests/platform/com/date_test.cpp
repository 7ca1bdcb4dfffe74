#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "com/oleauto.h"

namespace {

constexpr LCID kUS = 0x0409;
constexpr LCID kUK = 0x0809;
constexpr LCID kGerman = 0x0407;

SYSTEMTIME at(WORD y, WORD m, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0) {
    SYSTEMTIME st{};
    st.wYear = y;
    st.wMonth = m;
    st.wDay = d;
    st.wHour = h;
    st.wMinute = mi;
    st.wSecond = s;
    st.wMilliseconds = ms;
    return st;
}

TEST(Date, SystemTimeToVariantTime) {
    const struct {
        SYSTEMTIME st;
        INT ok;
        double expect;
    } cases[] = {
        {at(1980, 1, 1), TRUE, 29221.0},
        {at(1980, 1, 2), TRUE, 29222.0},
        {at(1980, 1, 0), TRUE, 29220.0},   // rolls back to 31 December 1979
        {at(1981, 2, 29), TRUE, 29646.0},  // rolls forward to 1 March
        {at(1980, 1, 1, 24), TRUE, 29222.0},
        {at(1980, 1, 1, 18, 1, 16), TRUE, 29221.75087962963},
        {at(1980, 1, 1, 0, 0, 0, 999), TRUE, 29221.0},  // milliseconds do not count
        {at(1899, 12, 30), TRUE, 0.0},
        {at(1899, 12, 29, 6), TRUE, -1.25},  // before 1899-12-30 the time counts forward
        {at(100, 1, 1), TRUE, -657434.0},
        {at(9999, 12, 31), TRUE, 2958465.0},
        {at(9999, 1, 1), TRUE, 2958101.0},
        {at(90, 12, 31), TRUE, 33238.0},
        {at(0, 1, 1), TRUE, 36526.0},
        {at(49, 1, 1), TRUE, 54424.0},
        {at(50, 1, 1), TRUE, 18264.0},
        {at(1980, 13, 1), FALSE, 0},
        {at(1980, 1, 32), FALSE, 0},
        {at(0xFFFF, 1, 1), FALSE, 0},
        {at(10000, 1, 1), FALSE, 0},
        {at(9999, 12, 32), FALSE, 0},
    };
    for (const auto& c : cases) {
        double out = -1;
        EXPECT_EQ(SystemTimeToVariantTime(&c.st, &out), c.ok) << c.st.wYear << "-" << c.st.wMonth;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(out, c.expect) << c.st.wYear << "-" << c.st.wMonth;
        }
    }
    UDATE u{};
    u.st = at(1980, 13, 1);  // VarDateFromUdate rolls the month instead
    double out;
    ASSERT_EQ(VarDateFromUdate(&u, 0, &out), S_OK);
    EXPECT_EQ(out, 29587.0);
    u.st = at(1980, 1, 1, 18);
    ASSERT_EQ(VarDateFromUdate(&u, VAR_TIMEVALUEONLY, &out), S_OK);
    EXPECT_EQ(out, 0.75);
    ASSERT_EQ(VarDateFromUdate(&u, VAR_DATEVALUEONLY, &out), S_OK);
    EXPECT_EQ(out, 29221.0);
}

TEST(Date, VariantTimeToSystemTimeRoundsToTheSecond) {
    const struct {
        double date;
        INT ok;
        SYSTEMTIME expect;
        WORD dayOfWeek;
    } cases[] = {
        {29221.0, TRUE, at(1980, 1, 1), 2},
        {0.0, TRUE, at(1899, 12, 30), 6},
        {-1.25, TRUE, at(1899, 12, 29, 6), 5},
        {29221.25, TRUE, at(1980, 1, 1, 6), 2},
        {29221.33333333, TRUE, at(1980, 1, 1, 8), 2},
        {29221.9888884444, TRUE, at(1980, 1, 1, 23, 44), 2},
        {29221.7508765432, TRUE, at(1980, 1, 1, 18, 1, 16), 2},
        {29221.0 + 86399.6 / 86400.0, TRUE, at(1980, 1, 2), 3},
        {-1.0 - 86399.6 / 86400.0, TRUE, at(1899, 12, 30), 6},
        {-657434.0, TRUE, at(100, 1, 1), 5},
        {-657434.5, TRUE, at(100, 1, 1, 12), 5},
        {2958465.0, TRUE, at(9999, 12, 31), 5},
        {2958465.999999999, TRUE, at(9999, 12, 31, 23, 59, 59), 5},
        {-657435.0, FALSE, {}, 0},
        {2958466.0, FALSE, {}, 0},
    };
    for (const auto& c : cases) {
        SYSTEMTIME st{};
        st.wMilliseconds = 77;
        ASSERT_EQ(VariantTimeToSystemTime(c.date, &st), c.ok) << c.date;
        if (!c.ok) continue;
        EXPECT_EQ(st.wYear, c.expect.wYear) << c.date;
        EXPECT_EQ(st.wMonth, c.expect.wMonth) << c.date;
        EXPECT_EQ(st.wDay, c.expect.wDay) << c.date;
        EXPECT_EQ(st.wHour, c.expect.wHour) << c.date;
        EXPECT_EQ(st.wMinute, c.expect.wMinute) << c.date;
        EXPECT_EQ(st.wSecond, c.expect.wSecond) << c.date;
        EXPECT_EQ(st.wMilliseconds, 0) << c.date;
        EXPECT_EQ(st.wDayOfWeek, c.dayOfWeek) << c.date;
    }
    UDATE u;
    ASSERT_EQ(VarUdateFromDate(33238.0, 0, &u), S_OK);
    EXPECT_EQ(u.wDayOfYear, 365);
    EXPECT_EQ(VarUdateFromDate(-657435.0, 0, &u), E_INVALIDARG);
}

TEST(Date, DosDates) {
    auto dosDate = [](int d, int m, int y) {
        return static_cast<USHORT>((d & 0x1f) | ((m & 0xf) << 5) | (((y - 1980) & 0x7f) << 9));
    };
    auto dosTime = [](int h, int m, int s) {
        return static_cast<USHORT>(((s >> 1) & 0x1f) | ((m & 0x3f) << 5) | ((h & 0x1f) << 11));
    };
    const struct {
        USHORT date, time;
        INT ok;
        double expect;
    } cases[] = {
        {dosDate(1, 1, 1980), dosTime(0, 0, 0), TRUE, 29221.0},
        {dosDate(31, 12, 2099), dosTime(0, 0, 0), TRUE, 73050.0},
        {dosDate(31, 12, 2100), dosTime(0, 0, 0), FALSE, 0},
        {dosDate(0, 0, 1980), dosTime(0, 0, 0), TRUE, 29189.0},
        {dosDate(2, 13, 1980), dosTime(0, 0, 0), FALSE, 0},
        {dosDate(1, 1, 1980), dosTime(0, 0, 29), TRUE, 29221.00032407407},
        {dosDate(1, 1, 1980), dosTime(0, 60, 0), FALSE, 0},
        {dosDate(1, 1, 1980), dosTime(24, 0, 0), FALSE, 0},
    };
    for (const auto& c : cases) {
        double out = 0;
        EXPECT_EQ(DosDateTimeToVariantTime(c.date, c.time, &out), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(out, c.expect);
        }
    }
    USHORT d = 0, t = 0;
    ASSERT_TRUE(VariantTimeToDosDateTime(29221.04097222222, &d, &t));
    EXPECT_EQ(d, dosDate(1, 1, 1980));
    EXPECT_EQ(t, dosTime(0, 59, 0));
    EXPECT_FALSE(VariantTimeToDosDateTime(29220.0, &d, &t));
}

double dayThisYear(WORD month, WORD day) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    SYSTEMTIME st = at(static_cast<WORD>(utc.tm_year + 1900), month, day);
    double d = 0;
    SystemTimeToVariantTime(&st, &d);
    return d;
}

TEST(Date, FromText) {
    const struct {
        const char16_t* text;
        LCID lcid;
        ULONG flags;
        HRESULT hr;
        double expect;
    } cases[] = {
        {u"1/2/1970", kUS, 0, S_OK, 25570.0},
        {u"1-2-1970", kUS, 0, S_OK, 25570.0},
        {u"1970-01-02", kUS, 0, S_OK, 25570.0},
        {u"2 January, 1970", kUS, 0, S_OK, 25570.0},
        {u"2-Jan-1970", kUS, 0, S_OK, 25570.0},
        {u"Friday, January 2, 1970", kUS, 0, S_OK, 25570.0},
        {u"1/2/1970 6:00 PM", kUS, 0, S_OK, 25570.75},
        {u"1/2/1970 18:00:00", kUS, 0, S_OK, 25570.75},
        {u"1/2/1970 6:00 PM", kUS, VAR_DATEVALUEONLY, S_OK, 25570.0},
        {u"1/2/1970 6:00 PM", kUS, VAR_TIMEVALUEONLY, S_OK, 0.75},
        {u"14 2 3", kUS, 0, S_OK, 41673.0},  // no month 14: read as year, month, day
        {u"2/30/1970", kUS, 0, DISP_E_TYPEMISMATCH, 0},
        {u"1/2/49", kUS, 0, S_OK, 54425.0},
        {u"1/2/50", kUS, 0, S_OK, 18265.0},
        {u"1 am", kUS, 0, S_OK, 1.0 / 24},
        {u"12:59 PM", kUS, 0, S_OK, 0.5409722222222222},
        {u"12:00 AM", kUS, 0, S_OK, 0.0},
        {u"13:00 AM", kUS, 0, S_OK, 0.5416666666666666},
        {u"0:60", kUS, 0, DISP_E_TYPEMISMATCH, 0},
        {u"24:00", kUS, 0, DISP_E_TYPEMISMATCH, 0},
        {u"True", kUS, 0, DISP_E_TYPEMISMATCH, 0},
        {u"0", kUS, 0, DISP_E_TYPEMISMATCH, 0},
        {u"1.2.3.4", kUS, 0, DISP_E_TYPEMISMATCH, 0},
        {u"1/2/1970,", kUS, 0, DISP_E_TYPEMISMATCH, 0},
        {u"", kUS, 0, DISP_E_TYPEMISMATCH, 0},
        {u"1/1/10000", kUS, 0, DISP_E_TYPEMISMATCH, 0},
        {u"02.01.1970 00:00:00", kUS, 0, DISP_E_TYPEMISMATCH, 0},
        {u"02/01/1970", kUK, 0, S_OK, 25570.0},
        {u"13/01/1970 18:00", kUK, 0, S_OK, 25581.75},
        {u"02.01.1970", kGerman, 0, S_OK, 25570.0},
        {u"02.01.1970 18:00:00", kGerman, 0, S_OK, 25570.75},
        {u"2. Januar 1970", kGerman, 0, S_OK, 25570.0},
        {u"1/2/1970", kUS, VAR_DATEVALUEONLY | VAR_TIMEVALUEONLY, E_INVALIDARG, 0},
        {nullptr, kUS, 0, DISP_E_TYPEMISMATCH, 0},
    };
    for (const auto& c : cases) {
        double out = -1;
        const HRESULT hr = VarDateFromStr(c.text, c.lcid, c.flags, &out);
        EXPECT_EQ(hr, c.hr) << (c.text ? std::string(c.text, c.text + std::u16string(c.text).size())
                                       : "null");
        if (c.hr == S_OK && hr == S_OK) {
            EXPECT_NEAR(out, c.expect, 1e-9);
        }
    }
    // Two numbers are a day and a month of the current year.
    double out = 0;
    ASSERT_EQ(VarDateFromStr(u"1/2", kUS, 0, &out), S_OK);
    EXPECT_EQ(out, dayThisYear(1, 2));
    ASSERT_EQ(VarDateFromStr(u"Jan 2", kUS, 0, &out), S_OK);
    EXPECT_EQ(out, dayThisYear(1, 2));
    ASSERT_EQ(VarDateFromStr(u"14 1", kUS, 0, &out), S_OK);
    EXPECT_EQ(out, dayThisYear(1, 14));
}

TEST(Date, AsText) {
    const struct {
        double date;
        LCID lcid;
        ULONG flags;
        const char16_t* expect;
    } cases[] = {
        {0.0, kUS, 0, u"12:00:00 AM"},
        {3.34, kUS, 0, u"1/2/1900 8:09:36 AM"},
        {3339.34, kUS, 0, u"2/20/1909 8:09:36 AM"},
        {365.0, kUS, 0, u"12/30/1900"},
        {365.25, kUS, 0, u"12/30/1900 6:00:00 AM"},
        {1461.5, kUS, 0, u"12/31/1903 12:00:00 PM"},
        {-49192.24, kUS, 0, u"4/24/1765 5:45:36 AM"},
        {-657434.0, kUS, 0, u"1/1/100"},
        {2958465.0, kUS, 0, u"12/31/9999"},
        {25570.75, kUK, 0, u"02/01/1970 18:00:00"},
        {0.25, kGerman, 0, u"06:00:00"},
        {25570.75, kGerman, VAR_DATEVALUEONLY, u"02.01.1970"},
        {25570.75, kUS, VAR_TIMEVALUEONLY, u"6:00:00 PM"},
        {25570.0, LOCALE_USER_DEFAULT, 0, u"1/2/1970"},
    };
    for (const auto& c : cases) {
        BSTR b = nullptr;
        ASSERT_EQ(VarBstrFromDate(c.date, c.lcid, c.flags, &b), S_OK) << c.date;
        EXPECT_EQ(std::u16string(b), c.expect) << c.date;
        SysFreeString(b);
    }
    BSTR b = nullptr;
    EXPECT_EQ(VarBstrFromDate(-657435.0, kUS, 0, &b), E_INVALIDARG);
    EXPECT_EQ(b, nullptr);
}

}  // namespace
