/*
 * Holds a point in time as three numbers (day number, second of the day, nanoseconds) and converts
 * it to and from calendar parts, SYSTEMTIME, OLE dates and DECIMAL. Calendar dates come in through
 * checkedJulianDay, which turns an impossible date into kNoDate, and go out through
 * dateFromJulianDay, which undoes the same arithmetic. Date and time are independent, so a value
 * can have one without the other. A year shift from the registry, cached after the first read,
 * enters in toVariantDate and fromVariantDate, which apply it in opposite directions.
 */
#include "dbcommon/dbtypes.h"

#include <atomic>
#include <cmath>

#include "com/varconv.h"
#include "dbassert.h"
#include "ovlov/module_settings.h"
#include "vevid/date_time.h"
#include "win32/wchar16.h"

namespace {

constexpr const char* kSourceFile = "dbtypes.cpp";

// Indexed by the month number itself, so entry 0 is a filler. February's 29th day is added in
// daysInMonth.
constexpr USHORT kMonthLengths[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Day number of 1899-12-30, day 0 of OLE dates.
constexpr std::uint32_t kVariantEpoch = 2415018;
constexpr double kTwoPowMinus53 = 1.1102230246251565e-16;

std::atomic<bool> g_yearShiftRead{false};
std::atomic<int> g_yearShift{0};

std::int64_t trunc64(double v) {
    return static_cast<std::int64_t>(std::trunc(v));
}

// A day number from a computed double, or false when it lies outside the day numbers.
bool dayFromDouble(double v, std::uint32_t& day) {
    // The negated form also rejects NaN, for which both comparisons are false. Casting a double
    // that lies outside the target type is undefined behaviour, so this test has to come before
    // the cast.
    if (!(v >= 0.0 && v < static_cast<double>(DbDateTimeValue::kNoDate))) return false;
    day = static_cast<std::uint32_t>(v);
    return true;
}

}  // namespace

DbDateTimeValue::DbDateTimeValue(short year, USHORT month, USHORT day, int hour, int minute,
                                 int second, std::uint32_t nanos)
    : julianDay(checkedJulianDay(year, month, day)),
      secondsOfDay(secondsOfDayFromTime(hour, minute, second)),
      nanoseconds(nanos) {}

std::uint32_t DbDateTimeValue::julianDayFromDate(short year, USHORT month, USHORT day) {
    std::int64_t y = year;
    if (y < 0) y += 1;
    std::int64_t m = month;
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the counted year.
    if (m <= 2) {
        y -= 1;
        m += 12;
    }
    std::int64_t b = 0;
    // The date as one number yyyymmdd decides the calendar: from 1582-10-15 on, b corrects for the
    // Gregorian century rule. 1582-10-04 gives 2299159 and 1582-10-15 gives 2299160, so the day
    // numbers run on without a gap.
    if (static_cast<double>(m) * 100.0 + static_cast<double>(y) * 10000.0 + day >= 15821015.0) {
        const std::int64_t a = y / 100;
        b = 2 - a + a / 4;
    }
    // Traced for 1899-12-30: 693609 + 397 + 30 + 1720994 - 12 = 2415018, which is kVariantEpoch.
    const std::int64_t result = trunc64(365.25 * static_cast<double>(y)) +
                                trunc64(30.6001 * static_cast<double>(m + 1)) + day + 1720994 + b;
    return static_cast<std::uint32_t>(result);
}

void DbDateTimeValue::dateFromJulianDay(std::uint32_t julianDay, short& year, USHORT& month,
                                        USHORT& day) {
    std::int64_t a = static_cast<std::int64_t>(julianDay) + 1;
    // The same changeover as in julianDayFromDate: a is the day number plus one, and 2299160 is
    // the first Gregorian day.
    if (a >= 2299161) {
        const std::int64_t alpha = trunc64((static_cast<double>(a) - 1867216.25) / 36524.25);
        a = a + 1 + alpha - alpha / 4;
    }
    // The calendar has no year 0. The smaller offset moves the result back a year, so a = 1721423
    // comes out as 31 December of year -1, while a = 1721424 is 1 January of year 1.
    const std::int64_t b = a > 1721423 ? a + 1524 : a + 1158;
    const std::int64_t c = trunc64((static_cast<double>(b) - 122.1) / 365.25);
    const std::int64_t d = trunc64(365.25 * static_cast<double>(c));
    const std::int64_t e = trunc64(static_cast<double>(b - d) / 30.6001);
    day = static_cast<USHORT>(b - d - trunc64(30.6001 * static_cast<double>(e)));
    month = static_cast<USHORT>(e < 14 ? e - 1 : e - 13);
    year = static_cast<short>(month > 2 ? c - 4716 : c - 4715);
}

bool DbDateTimeValue::isLeapYear(short year) {
    DB_ASSERT(year >= -4713, "year >= -4713");
    // Gregorian rule from 1582 on, Julian rule before: 1500 is a leap year, 1900 is not.
    if (year >= 1582) return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return year % 4 == 0;
}

USHORT DbDateTimeValue::daysInMonth(USHORT month, short year) {
    if (month < 1 || month > 12) return 0;
    if (month == 2 && isLeapYear(year)) return 29;
    return kMonthLengths[month];
}

std::uint32_t DbDateTimeValue::checkedJulianDay(short year, USHORT month, USHORT day) {
    // The year is tested first because daysInMonth can reach isLeapYear, which asserts the same
    // lower bound.
    if (year < -4713 || month < 1 || month > 12 || day == 0 || day > daysInMonth(month, year))
        return kNoDate;
    return julianDayFromDate(year, month, day);
}

std::uint32_t DbDateTimeValue::secondsOfDayFromTime(int hour, int minute, int second) {
    return static_cast<std::uint32_t>((hour * 60 + minute) * 60 + second);
}

void DbDateTimeValue::timeFromSecondsOfDay(std::uint32_t seconds, int& hour, int& minute,
                                           int& second) {
    const auto s = static_cast<std::int32_t>(seconds);
    // 45296 seconds give 12:34:56.
    hour = s / 3600;
    minute = (s / 60) % 60;
    second = s % 60;
}

int DbDateTimeValue::getYearShift() {
    // The shift is stored before the flag, so a thread that sees the flag set also sees the shift.
    // Threads that arrive together at the start may each read the registry. A missing or empty
    // entry leaves the shift at 0, and a later change of the entry is not picked up by the running
    // process.
    if (!g_yearShiftRead.load()) {
        WCHAR buffer[200] = {};
        if (ReadRegistryString(u"Software\\Tolvane\\Suite 12.0\\Orvane Reports", u"Database",
                               u"NumberOfYearToShift", buffer, 200) &&
            buffer[0] != 0) {
            g_yearShift.store(static_cast<int>(wcstol(buffer, nullptr, 10)));
        }
        g_yearShiftRead.store(true);
    }
    return g_yearShift.load();
}

std::uint32_t DbDateTimeValue::setDate(short year, USHORT month, USHORT day) {
    // An impossible date replaces the former one with kNoDate, which is also returned so that the
    // caller can test it. The time stays as it was.
    julianDay = checkedJulianDay(year, month, day);
    return julianDay;
}

void DbDateTimeValue::setTime(int hour, int minute, int second) {
    secondsOfDay = secondsOfDayFromTime(hour, minute, second);
}

void DbDateTimeValue::getDate(short& year, USHORT& month, USHORT& day) const {
    dateFromJulianDay(julianDay, year, month, day);
}

void DbDateTimeValue::getTime(int& hour, int& minute, int& second) const {
    timeFromSecondsOfDay(secondsOfDay, hour, minute, second);
}

void DbDateTimeValue::toSystemTime(SYSTEMTIME& st) const {
    // Clearing first leaves wDayOfWeek at 0, the one field that is not filled below.
    st = SYSTEMTIME{};
    short year = 0;
    USHORT month = 0, day = 0;
    getDate(year, month, day);
    int hour = 0, minute = 0, second = 0;
    getTime(hour, minute, second);
    st.wYear = static_cast<WORD>(year);
    st.wMonth = month;
    st.wDay = day;
    st.wHour = static_cast<WORD>(hour);
    st.wMinute = static_cast<WORD>(minute);
    st.wSecond = static_cast<WORD>(second);
    st.wMilliseconds = static_cast<WORD>(getMilliseconds());
}

void DbDateTimeValue::fromSystemTime(const SYSTEMTIME& st) {
    julianDay = checkedJulianDay(static_cast<short>(st.wYear), st.wMonth, st.wDay);
    secondsOfDay = secondsOfDayFromTime(st.wHour, st.wMinute, st.wSecond);
    nanoseconds = static_cast<std::uint32_t>(st.wMilliseconds) * 1000000u;
}

void DbDateTimeValue::setNow() {
    fromSystemTime(vevid::currentLocalTime());
}

void DbDateTimeValue::setToday() {
    setNow();
    secondsOfDay = 0;
    nanoseconds = 0;
}

double DbDateTimeValue::toVariantDate() const {
    double datePart = 0.0;
    if (julianDay == kNoDate) {
        datePart = kNoDateVariant;
    } else {
        // A year counts as 365.25 days and the sum is cut to whole days: a shift of 4 adds 1461
        // days.
        const double shifted = std::trunc(static_cast<double>(getYearShift()) * 365.25 +
                                          static_cast<double>(julianDay));
        if (shifted >= static_cast<double>(kVariantEpoch)) {
            datePart = shifted - static_cast<double>(kVariantEpoch);
        } else if (shifted >= 0.0) {
            // Before 1899-12-30 the OLE date is that of the same calendar date. Years below 100
            // are not handed to the system, which would read them as two-digit years.
            short year = 0;
            USHORT month = 0, day = 0;
            dateFromJulianDay(static_cast<std::uint32_t>(shifted), year, month, day);
            if (year >= 100) {
                SYSTEMTIME st{};
                st.wYear = static_cast<WORD>(year);
                st.wMonth = month;
                st.wDay = day;
                double converted = 0.0;
                if (SystemTimeToVariantTime(&st, &converted)) datePart = converted;
            }
        }
    }
    if (secondsOfDay == kNoTime) return datePart;
    const double t =
        (static_cast<double>(nanoseconds) / 1e9 + static_cast<double>(secondsOfDay)) / 86400.0;
    // In a negative OLE date the time counts away from zero. 1899-12-29 06:00 has the date part -1
    // and the time 0.25, which makes -1.25 and not -0.75.
    return datePart >= 0.0 ? datePart + t : datePart - t;
}

void DbDateTimeValue::fromVariantDate(double date) {
    if (std::isnan(date)) {
        *this = DbDateTimeValue();
        return;
    }
    // toVariantDate writes a missing date as kNoDateVariant and subtracts the time from a negative
    // date part, so a number less than one day below the marker still means a time without a date.
    if (date > kNoDateVariant - 1.0 && date <= kNoDateVariant) {
        julianDay = kNoDate;
    } else {
        std::uint32_t day = kNoDate;
        if (date >= 0.0) {
            if (!dayFromDouble(std::trunc(date + static_cast<double>(kVariantEpoch)), day))
                day = kNoDate;
        } else {
            // The whole days alone, so that the system's rounding of the time to the second
            // cannot move the date as well as the carry below.
            SYSTEMTIME st{};
            if (VariantTimeToSystemTime(std::trunc(date), &st))
                day = checkedJulianDay(static_cast<short>(st.wYear), st.wMonth, st.wDay);
        }
        if (day != kNoDate &&
            !dayFromDouble(
                std::trunc(static_cast<double>(day) - static_cast<double>(getYearShift()) * 365.25),
                day)) {
            day = kNoDate;
        }
        julianDay = day;
    }

    const double fraction = std::fabs(date - std::trunc(date));
    // The tiny addend lifts a fraction that floating-point rounding left just under a whole
    // second.
    const double s = (fraction + kTwoPowMinus53) * 86400.0;
    secondsOfDay = static_cast<std::uint32_t>(s);
    // Rounding can give 1000 milliseconds: 86399.9996 seconds split into 86399 and 1000 ms. The
    // carry below turns that into second 0 of the next day.
    const double millis = std::floor((s - std::trunc(s)) * 1000.0 + 0.5);
    nanoseconds = static_cast<std::uint32_t>(millis) * 1000000u;
    if (nanoseconds >= 1000000000u) {
        secondsOfDay += nanoseconds / 1000000000u;
        nanoseconds %= 1000000000u;
        if (secondsOfDay >= 86400u) {
            // A value without a date keeps having none.
            if (julianDay != kNoDate) julianDay += secondsOfDay / 86400u;
            secondsOfDay %= 86400u;
        }
    }
}

void DbDateTimeValue::toDecimal(DECIMAL& out) const {
    out.wReserved = 0;
    out.signscale = 0;
    // The 96-bit integer is a container for the three fields, not a quantity. fromDecimal relies
    // on the same layout, so the two have to change together.
    out.Hi32 = julianDay;
    out.Mid32 = secondsOfDay;
    out.Lo32 = nanoseconds;
}

void DbDateTimeValue::fromDecimal(const DECIMAL& in) {
    DB_ASSERT(in.scale == 0, "VV_SIGNSCALE(oleDecimal, scale) == 0");
    DB_ASSERT(in.sign == 0, "VV_SIGNSCALE(oleDecimal, sign) == 0");
    julianDay = in.Hi32;
    secondsOfDay = in.Mid32;
    nanoseconds = in.Lo32;
}

bool DbDateTimeValue::equals(const DbDateTimeValue& other) const {
    return julianDay == other.julianDay && secondsOfDay == other.secondsOfDay &&
           nanoseconds == other.nanoseconds;
}

bool DbDateTimeValue::lessThan(const DbDateTimeValue& other) const {
    // Days and seconds compare as signed numbers, so a field with its top bit set sorts before the
    // ordinary ones. The nanoseconds compare unsigned.
    const auto day = static_cast<std::int32_t>(julianDay);
    const auto otherDay = static_cast<std::int32_t>(other.julianDay);
    if (day != otherDay) return day < otherDay;
    const auto secs = static_cast<std::int32_t>(secondsOfDay);
    const auto otherSecs = static_cast<std::int32_t>(other.secondsOfDay);
    if (secs != otherSecs) return secs < otherSecs;
    return nanoseconds < other.nanoseconds;
}
