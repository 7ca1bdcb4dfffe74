#include "vevid/date_time.h"

#include "vevid/numbers.h"
#include "win32/locale.h"
#include "win32/systime.h"

namespace vevid {

namespace {

constexpr LCID kFallbackLocale = 0x0409;

LCID usableLocale(LCID locale) {
    const LCID resolved = win32::resolveLocale(locale);
    return resolved ? resolved : kFallbackLocale;
}

SWCharString localeText(LCID locale, LCTYPE type) {
    char16_t buffer[128];
    const int n = GetLocaleInfoW(locale, type, buffer, 128);
    return n > 1 ? SWCharString(buffer, static_cast<SWCharString::size_type>(n - 1))
                 : SWCharString();
}

bool isLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// 0 for Sunday ... 6 for Saturday, proleptic Gregorian calendar.
int dayOfWeek(int y, int m, int d) {
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (m < 3) y -= 1;
    return (y + y / 4 - y / 100 + y / 400 + offsets[m - 1] + d) % 7;
}

SWCharString number(int value, int digits) {
    SWCharString text = intToText(value);
    while (text.length() < static_cast<SWCharString::size_type>(digits)) text.insert(0, u"0");
    return text;
}

// Walks a Windows date or time picture: runs of one letter are fields, text in single quotes
// is literal ('' is one quote), anything else stands as it is.
template <typename Field>
SWCharString expandPicture(const SWCharString& picture, const char16_t* letters, Field field) {
    SWCharString out;
    const SWCharString fieldLetters(letters);
    for (SWCharString::size_type i = 0; i < picture.length();) {
        const char16_t c = picture[i];
        if (c == u'\'') {
            ++i;
            while (i < picture.length()) {
                if (picture[i] == u'\'') {
                    if (i + 1 < picture.length() && picture[i + 1] == u'\'') {
                        out += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out += picture[i++];
            }
            continue;
        }
        if (fieldLetters.find(c) == SWCharString::npos) {
            out += c;
            ++i;
            continue;
        }
        int count = 0;
        while (i < picture.length() && picture[i] == c) {
            ++count;
            ++i;
        }
        out += field(c, count);
    }
    return out;
}

}  // namespace

SYSTEMTIME currentLocalTime() {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return now;
}

SWCharString formatLocaleDate(int year, int month, int day, LCID locale) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > daysInMonth(year, month))
        return {};
    const LCID lcid = usableLocale(locale);
    SWCharString picture = localeText(lcid, LOCALE_SSHORTDATE);
    if (picture.isEmpty()) picture = u"M/d/yyyy";
    const int weekday = dayOfWeek(year, month, day);
    // The locale's day names begin with Monday.
    const LCTYPE dayIndex = static_cast<LCTYPE>((weekday + 6) % 7);
    return expandPicture(picture, u"dMyg", [&](char16_t c, int count) -> SWCharString {
        switch (c) {
            case u'd':
                if (count <= 2) return number(day, count);
                return localeText(
                    lcid, (count == 3 ? LOCALE_SABBREVDAYNAME1 : LOCALE_SDAYNAME1) + dayIndex);
            case u'M':
                if (count <= 2) return number(month, count);
                return localeText(lcid,
                                  (count == 3 ? LOCALE_SABBREVMONTHNAME1 : LOCALE_SMONTHNAME1) +
                                      static_cast<LCTYPE>(month - 1));
            case u'y':
                if (count == 1) return number(year % 100, 1);
                if (count == 2) return number(year % 100, 2);
                return number(year, 4);
            default:
                return {};  // eras: the Gregorian calendar has none to show
        }
    });
}

SWCharString formatLocaleTime(int hour, int minute, int second, int millisecond, LCID locale) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        millisecond < 0 || millisecond > 999)
        return {};
    const LCID lcid = usableLocale(locale);
    SWCharString picture = localeText(lcid, LOCALE_STIMEFORMAT);
    if (picture.isEmpty()) picture = u"h:mm:ss tt";
    const SWCharString designator = localeText(lcid, hour < 12 ? LOCALE_S1159 : LOCALE_S2359);
    return expandPicture(picture, u"hHmst", [&](char16_t c, int count) -> SWCharString {
        const int digits = count >= 2 ? 2 : 1;
        switch (c) {
            case u'h':
                return number(hour % 12 == 0 ? 12 : hour % 12, digits);
            case u'H':
                return number(hour, digits);
            case u'm':
                return number(minute, digits);
            case u's':
                return number(second, digits);
            default:
                return count == 1 ? designator.left(1) : designator;
        }
    });
}

}  // namespace vevid
