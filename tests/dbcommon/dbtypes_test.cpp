/*
 * Checks how DbDateTimeValue converts between calendar dates, day numbers, OLE dates, SYSTEMTIME
 * and DECIMAL. The calendar tests read a day number back as a Date through dateOf, and the
 * full-range test compares that with nextDay, a calendar walk that only takes the month lengths
 * from the class under test. The value tests state what they expect as a day number, seconds of
 * the day and nanoseconds, and kNoDate stands for a missing day or a missing time. The tests share
 * no state, so they can run in any order.
 */
#include "dbcommon/dbtypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "dbcommon_fixture.h"

namespace {

using dbtest::dateTime;
constexpr std::uint32_t kNoDate = DbDateTimeValue::kNoDate;

struct Date {
    short year;
    USHORT month;
    USHORT day;
};

bool operator==(const Date& a, const Date& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day;
}

Date dateOf(std::uint32_t julianDay) {
    Date d{};
    DbDateTimeValue::dateFromJulianDay(julianDay, d.year, d.month, d.day);
    return d;
}

// The calendar day after d: no year 0, and 1582-10-04 is followed by 1582-10-15.
Date nextDay(Date d) {
    // The jump is tested before the general rule, which would step on to 1582-10-05, a date inside
    // the gap.
    if (d.year == 1582 && d.month == 10 && d.day == 4) return {1582, 10, 15};
    if (d.day < DbDateTimeValue::daysInMonth(d.month, d.year))
        return {d.year, d.month, USHORT(d.day + 1)};
    if (d.month < 12) return {d.year, USHORT(d.month + 1), 1};
    // Year -1 steps straight to year 1: -1-12-31 is day 1721422 and 1-01-01 is day 1721423.
    return {static_cast<short>(d.year == -1 ? 1 : d.year + 1), 1, 1};
}

TEST(DayNumber, ReferenceDatesHaveTheirDayNumbers) {
    // Several rows are neighbours across an awkward boundary and differ by one: the missing year
    // 0, the jump of October 1582, and 1700-02-28 to 1700-03-01, since 1700 has no leap day.
    const struct {
        Date date;
        std::uint32_t day;
    } cases[] = {
        {{-4713, 1, 1}, 0},       {{-1, 12, 31}, 1721422},   {{1, 1, 1}, 1721423},
        {{1582, 10, 4}, 2299159}, {{1582, 10, 15}, 2299160}, {{1700, 2, 28}, 2342030},
        {{1700, 3, 1}, 2342031},  {{1899, 12, 30}, 2415018}, {{1900, 1, 1}, 2415020},
        {{1970, 1, 1}, 2440587},  {{2000, 2, 29}, 2451603},  {{9999, 12, 31}, 5373483},
    };
    for (const auto& c : cases) {
        const Date& d = c.date;
        EXPECT_EQ(DbDateTimeValue::julianDayFromDate(d.year, d.month, d.day), c.day) << d.year;
        EXPECT_EQ(DbDateTimeValue::checkedJulianDay(d.year, d.month, d.day), c.day) << d.year;
        EXPECT_TRUE(dateOf(c.day) == d) << c.day;
    }
}

TEST(DayNumber, IsInverseToTheDateAndCountsConsecutiveDaysOverTheWholeRange) {
    Date expected{-4713, 1, 1};
    for (std::uint32_t day = 0; day <= 5373483; ++day) {
        const Date d = dateOf(day);
        // Stops at the first wrong day, because one slip would shift the dates after it and could
        // report millions of failures.
        if (!(d == expected)) {
            ADD_FAILURE() << "day " << day << " reads as " << d.year << "-" << d.month << "-"
                          << d.day << ", expected " << expected.year << "-" << expected.month << "-"
                          << expected.day;
            return;
        }
        ASSERT_EQ(DbDateTimeValue::checkedJulianDay(d.year, d.month, d.day), day);
        // d equals expected at this point, so the walk goes on from a checked date.
        expected = nextDay(d);
    }
    // The last day was 9999-12-31, so the walk must now stand one day past it.
    EXPECT_TRUE(expected == (Date{10000, 1, 1}));
}

TEST(DayNumber, DatesInTheCalendarGapShareTheDayTenDaysLater) {
    // A gap date is counted on from 1582-10-04 by the Julian calendar: 2299159 + 10 = 2299169.
    // Read back, that is nine days after 1582-10-15, which is 1582-10-24.
    EXPECT_EQ(DbDateTimeValue::julianDayFromDate(1582, 10, 14), 2299169u);
    EXPECT_TRUE(dateOf(2299169) == (Date{1582, 10, 24}));
    EXPECT_EQ(DbDateTimeValue::julianDayFromDate(1582, 10, 5),
              DbDateTimeValue::julianDayFromDate(1582, 10, 15));
}

TEST(DayNumber, LeapYearsFollowTheJulianRuleBefore1582AndTheGregorianAfter) {
    // Negative years are tested for divisibility by four as written, with no shift for the missing
    // year 0: -4712 is a leap year, -4713 and -1 are not.
    const struct {
        short year;
        bool leap;
    } cases[] = {{-4, true},   {-8, true},    {-1, false},   {4, true},      {100, true},
                 {1500, true}, {1582, false}, {1600, true},  {1700, false},  {1900, false},
                 {2000, true}, {2004, true},  {2100, false}, {-4713, false}, {-4712, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(DbDateTimeValue::isLeapYear(c.year), c.leap) << c.year;
        EXPECT_EQ(DbDateTimeValue::daysInMonth(2, c.year), c.leap ? 29 : 28) << c.year;
    }
}

TEST(DayNumber, InvalidDatesHaveNoDayNumber) {
    // The first row lies one year before the range. -1 and 1900 fail on 29 February because
    // neither is a leap year.
    const Date invalid[] = {{-4714, 1, 1}, {2000, 13, 1}, {2000, 0, 1},  {2000, 4, 31},
                            {2000, 1, 0},  {-1, 2, 29},   {1900, 2, 29}, {2001, 2, 29}};
    for (const Date& d : invalid)
        EXPECT_EQ(DbDateTimeValue::checkedJulianDay(d.year, d.month, d.day), kNoDate) << d.year;
    // 100-02-29 exists only under the Julian rule; the Gregorian one would refuse it.
    const Date valid[] = {{-4, 2, 29}, {100, 2, 29}, {1600, 2, 29}, {2000, 2, 29}};
    for (const Date& d : valid)
        EXPECT_NE(DbDateTimeValue::checkedJulianDay(d.year, d.month, d.day), kNoDate) << d.year;
}

TEST(DateTimeValue, PartsSetAndGiveBackDateTimeAndMilliseconds) {
    DbDateTimeValue v(1900, 1, 1, 0, 0, 0, 0);
    EXPECT_TRUE(v.equals(dateTime(2415020, 0, 0)));

    DbDateTimeValue w(2024, 2, 29, 13, 45, 30, 123456789);
    EXPECT_EQ(w.secondsOfDay, 13u * 3600 + 45 * 60 + 30);
    // 123456789 nanoseconds are cut down to 123 whole milliseconds.
    EXPECT_EQ(w.getMilliseconds(), 123u);
    int h = 0, m = 0, s = 0;
    w.getTime(h, m, s);
    EXPECT_EQ(h * 10000 + m * 100 + s, 134530);

    SYSTEMTIME st{};
    w.toSystemTime(st);
    EXPECT_EQ(st.wYear, 2024);
    EXPECT_EQ(st.wMonth, 2);
    EXPECT_EQ(st.wDay, 29);
    EXPECT_EQ(st.wHour, 13);
    EXPECT_EQ(st.wMinute, 45);
    EXPECT_EQ(st.wSecond, 30);
    EXPECT_EQ(st.wMilliseconds, 123);
    // The weekday is not worked out: 2024-02-29 was a Thursday, yet the field reads 0.
    EXPECT_EQ(st.wDayOfWeek, 0);
    DbDateTimeValue back;
    back.fromSystemTime(st);
    // SYSTEMTIME holds no more than milliseconds, so 123456789 nanoseconds come back as 123000000.
    EXPECT_TRUE(back.equals(dateTime(w.julianDay, w.secondsOfDay, 123000000)));

    // An invalid date clears the day alone.
    EXPECT_EQ(w.setDate(2023, 2, 29), kNoDate);
    EXPECT_EQ(w.secondsOfDay, 13u * 3600 + 45 * 60 + 30);
}

TEST(DateTimeValue, TodayHasADateAndNoTimeOfDay) {
    DbDateTimeValue v;
    v.setToday();
    EXPECT_NE(v.julianDay, kNoDate);
    EXPECT_GE(v.julianDay, DbDateTimeValue::julianDayFromDate(2020, 1, 1));
    EXPECT_EQ(v.secondsOfDay, 0u);
    EXPECT_EQ(v.nanoseconds, 0u);
}

TEST(DateTimeValue, OrdersByDayThenSecondsThenNanosecondsWithNoDateFirst) {
    // The list is strictly ascending, so comparing two indices gives the expected result for each
    // pair, including a value against itself.
    const DbDateTimeValue ordered[] = {dateTime(kNoDate, 0), dateTime(0, 0),
                                       dateTime(0, 1),       dateTime(0, 1, 5),
                                       dateTime(2415018, 0), dateTime(5373483, 86399)};
    for (std::size_t i = 0; i < std::size(ordered); ++i) {
        for (std::size_t j = 0; j < std::size(ordered); ++j) {
            EXPECT_EQ(ordered[i].lessThan(ordered[j]), i < j) << i << " " << j;
            EXPECT_EQ(ordered[i].equals(ordered[j]), i == j) << i << " " << j;
        }
    }
}

TEST(DateTimeValue, ConvertsToOleDates) {
    // The whole part counts days from 1899-12-30, day 2415018, and the fraction adds to the
    // magnitude even for negative dates: day 2415017 at 21600 seconds is one day back and a
    // quarter day, so -1.25. A missing date is written as -656600, with a time subtracted in the
    // same way.
    const struct {
        DbDateTimeValue value;
        double date;
    } cases[] = {
        {dateTime(2415020, 0), 2.0},
        {dateTime(2415018, 0), 0.0},
        {dateTime(2415019, 43200), 1.5},
        {dateTime(2415017, 21600), -1.25},
        {dateTime(2451544, kNoDate), 36526.0},  // no time: a whole number
        {dateTime(kNoDate, 3600), -656600.0 - 1.0 / 24},
        {dateTime(kNoDate, kNoDate), -656600.0},
        // Before 1899-12-30 through the calendar date: Gregorian 1800-01-01.
        {dateTime(DbDateTimeValue::julianDayFromDate(1800, 1, 1), 0), -36522.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.value.toVariantDate(), c.date) << c.value.julianDay;
}

TEST(DateTimeValue, ReadsOleDatesRoundingTheTimeToTheMillisecond) {
    // A missing time does not survive the trip: it is written as -656600.0, which reads back as
    // second 0. NaN gives neither date nor time, while 1e300 gives no date but second 0.
    const struct {
        double date;
        DbDateTimeValue value;
    } cases[] = {
        {0.0, dateTime(2415018, 0)},
        {1.5, dateTime(2415019, 43200)},
        {-1.25, dateTime(2415017, 21600)},
        {2.0 + 0.5 / 86400, dateTime(2415020, 0, 500000000)},
        // 23:59:59.9996 rounds up to midnight of the next day.
        {1.0 + 86399.9996 / 86400, dateTime(2415020, 0, 0)},
        {-656600.0 - 1.0 / 24, dateTime(kNoDate, 3600)},
        {-656600.0, dateTime(kNoDate, 0)},
        {-36522.0, dateTime(DbDateTimeValue::julianDayFromDate(1800, 1, 1), 0)},
        {std::numeric_limits<double>::quiet_NaN(), dateTime(kNoDate, kNoDate)},
        {1e300, dateTime(kNoDate, 0)},
    };
    for (const auto& c : cases) {
        DbDateTimeValue v;
        v.fromVariantDate(c.date);
        EXPECT_TRUE(v.equals(c.value))
            << c.date << ": " << v.julianDay << " " << v.secondsOfDay << " " << v.nanoseconds;
    }
}

TEST(DateTimeValue, OleDatesKeepTheDayNumberBothWaysFromTheYear100On) {
    // Julian-calendar days become the OLE date of the same calendar date and come back.
    const Date dates[] = {{100, 3, 1},    {1000, 6, 15},  {1582, 10, 4},  {1582, 10, 15},
                          {1899, 12, 29}, {1899, 12, 30}, {1999, 12, 31}, {9999, 12, 31}};
    for (const Date& d : dates) {
        // The time is a whole number of milliseconds. Near 9999-12-31 neighbouring doubles lie
        // about 40 microseconds apart, so rounding to the millisecond restores it exactly.
        const DbDateTimeValue v(d.year, d.month, d.day, 6, 30, 15, 250000000);
        DbDateTimeValue back;
        back.fromVariantDate(v.toVariantDate());
        EXPECT_TRUE(back.equals(v))
            << d.year << "-" << d.month << "-" << d.day << ": " << back.julianDay << " "
            << back.secondsOfDay << " " << back.nanoseconds;
    }
}

TEST(DateTimeValue, PacksIntoADecimalThatOrdersLikeTheValues) {
    const DbDateTimeValue v = dateTime(2451603, 86399, 999000000);
    DECIMAL d{};
    // Preset to a non-zero number, so that the check for 0 below proves that toDecimal writes the
    // field.
    d.wReserved = 14;
    v.toDecimal(d);
    EXPECT_EQ(d.wReserved, 0);
    EXPECT_EQ(d.signscale, 0);
    // The day sits in the highest word, then the seconds, then the nanoseconds, so comparing the
    // 96-bit integers orders by day first.
    EXPECT_EQ(d.Hi32, 2451603u);
    EXPECT_EQ(d.Mid32, 86399u);
    EXPECT_EQ(d.Lo32, 999000000u);
    DbDateTimeValue back;
    back.fromDecimal(d);
    EXPECT_TRUE(back.equals(v));
}

}  // namespace
