// Date, time and date-time values of the database-driver layer: a continuous day number
// (the Julian calendar up to 1582-10-04, the Gregorian from 1582-10-15, no year 0; for dates
// of the Christian era the Julian day number less one, so 1900-01-01 is day 2415020), the
// seconds of the day and the nanoseconds of the second.
#pragma once

#include <cstdint>

#include "com/oatypes.h"
#include "win32/types.h"

struct DbDateTimeValue {
    // julianDay of a value without a date, secondsOfDay of a value without a time.
    static constexpr std::uint32_t kNoDate = 0xFFFFFFFFu;
    static constexpr std::uint32_t kNoTime = 0xFFFFFFFFu;
    // The OLE date that stands for "no date" (0102-04-15).
    static constexpr double kNoDateVariant = -656600.0;

    std::uint32_t julianDay = kNoDate;
    std::uint32_t secondsOfDay = kNoTime;
    std::uint32_t nanoseconds = 0;

    // No date and no time.
    DbDateTimeValue() = default;
    // The date is checked (an invalid one gives no date); the time is taken as given.
    DbDateTimeValue(short year, USHORT month, USHORT day, int hour, int minute, int second,
                    std::uint32_t nanos);

    // The day number of the date; no validation.
    static std::uint32_t julianDayFromDate(short year, USHORT month, USHORT day);
    static void dateFromJulianDay(std::uint32_t julianDay, short& year, USHORT& month, USHORT& day);
    // The day number of a valid date, else kNoDate.
    static std::uint32_t checkedJulianDay(short year, USHORT month, USHORT day);
    static bool isLeapYear(short year);
    // month 1 to 12.
    static USHORT daysInMonth(USHORT month, short year);
    static std::uint32_t secondsOfDayFromTime(int hour, int minute, int second);
    static void timeFromSecondsOfDay(std::uint32_t seconds, int& hour, int& minute, int& second);
    // "NumberOfYearToShift" of the database settings, read once per process (0 when unset).
    static int getYearShift();

    // The checked day number, also the result; the time stays.
    std::uint32_t setDate(short year, USHORT month, USHORT day);
    void setTime(int hour, int minute, int second);
    void getDate(short& year, USHORT& month, USHORT& day) const;
    void getTime(int& hour, int& minute, int& second) const;
    std::uint32_t getMilliseconds() const { return nanoseconds / 1000000u; }

    void toSystemTime(SYSTEMTIME& st) const;
    void fromSystemTime(const SYSTEMTIME& st);
    // The current local date and time; setToday keeps the date alone, at 00:00:00.
    void setNow();
    void setToday();

    // OLE Automation dates, with the year shift applied to dated values.
    double toVariantDate() const;
    void fromVariantDate(double date);

    // Packed into a DECIMAL whose 96-bit integer orders like the values: Hi32 the day,
    // Mid32 the seconds, Lo32 the nanoseconds.
    void toDecimal(DECIMAL& out) const;
    void fromDecimal(const DECIMAL& in);

    bool equals(const DbDateTimeValue& other) const;
    // By day (signed, so that "no date" comes first), seconds (signed), nanoseconds.
    bool lessThan(const DbDateTimeValue& other) const;
};

static_assert(sizeof(DbDateTimeValue) == 12);
