// DATE: days since 30 December 1899 in the proleptic Gregorian calendar; the fraction is the
// time of day, counted forward from midnight also for days before 1899-12-30.

#include <cmath>
#include <ctime>

#include "variant_internal.h"

namespace com::oa {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (the usual era arithmetic).
long daysFromCivil(long y, long m, long d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(long z, long& y, long& m, long& d) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yoe + era * 400 + (m <= 2);
}

const long kEpoch = daysFromCivil(1899, 12, 30);
constexpr long kLastDay = 2958465;   // 9999-12-31
constexpr long kFirstDay = -657434;  // 0100-01-01

bool isLeapYear(long y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

long daysInMonth(long y, long m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return (m == 2 && isLeapYear(y)) ? 29 : days[m - 1];
}

// Two-digit years: 0-49 are 2000-2049, 50-99 are 1950-1999.
long fullYear(long y) {
    return y < 50 ? y + 2000 : (y < 100 ? y + 1900 : y);
}

// The date of a UDATE-style record; out-of-range parts roll into the next larger unit.
HRESULT dateFromParts(long y, long m, long d, long h, long mi, long s, ULONG flags, DATE& out) {
    if (y > 9999) return E_INVALIDARG;
    y = fullYear(y);
    mi += s / 60;
    s %= 60;
    h += mi / 60;
    mi %= 60;
    d += h / 24;
    h %= 24;
    y += m / 12;
    m %= 12;
    if (m <= 0) {
        m += 12;
        --y;
    }
    while (d > daysInMonth(y, m)) {
        d -= daysInMonth(y, m);
        if (++m > 12) {
            m = 1;
            ++y;
        }
    }
    while (d <= 0) {
        if (--m <= 0) {
            m = 12;
            --y;
        }
        d += daysInMonth(y, m);
    }
    if (y < 100 || y > 9999) return E_INVALIDARG;
    double value =
        (flags & VAR_TIMEVALUEONLY) ? 0.0 : static_cast<double>(daysFromCivil(y, m, d) - kEpoch);
    if (!(flags & VAR_DATEVALUEONLY) || (flags & VAR_TIMEVALUEONLY)) {
        const double time = static_cast<double>(h * 3600 + mi * 60 + s) / 86400.0;
        value += value < 0 ? -time : time;
    }
    out = value;
    return S_OK;
}

// The calendar day (days from 1899-12-30) and the second of the day, rounded to the nearest
// second. False outside the range of DATE.
bool splitDate(double date, long& day, long& second) {
    if (!(date > kFirstDay - 1.0 && date < kLastDay + 1.0)) return false;
    const double whole = std::trunc(date);
    const double fraction = std::fabs(date - whole);
    day = static_cast<long>(whole);
    second = static_cast<long>(fraction * 86400.0 + 0.5);
    if (second >= 86400) {
        // Rounding reached midnight: the next calendar day, which the last day has not.
        if (day >= kLastDay) {
            second = 86399;
        } else {
            second -= 86400;
            day += 1;
        }
    }
    return true;
}

// ---- Writing ----------------------------------------------------------------------------------

void appendNumber(std::u16string& out, long value, int width) {
    std::string d = std::to_string(value);
    if (static_cast<int>(d.size()) < width)
        out.append(static_cast<std::size_t>(width) - d.size(), u'0');
    out.append(d.begin(), d.end());
}

// Copies a quoted literal ('...', with '' for a quote) starting at pattern[i] == '\''.
std::size_t appendQuoted(std::u16string_view pattern, std::size_t i, std::u16string& out) {
    ++i;
    while (i < pattern.size()) {
        if (pattern[i] == u'\'') {
            if (i + 1 < pattern.size() && pattern[i + 1] == u'\'') {
                out += u'\'';
                i += 2;
                continue;
            }
            return i + 1;
        }
        out += pattern[i++];
    }
    return i;
}

std::size_t runLength(std::u16string_view pattern, std::size_t i) {
    std::size_t n = 1;
    while (i + n < pattern.size() && pattern[i + n] == pattern[i]) ++n;
    return n;
}

std::u16string formatDatePart(std::u16string_view pattern, const SYSTEMTIME& st, LCID lcid,
                              ULONG flags) {
    std::u16string out;
    for (std::size_t i = 0; i < pattern.size();) {
        const char16_t c = pattern[i];
        if (c == u'\'') {
            i = appendQuoted(pattern, i, out);
            continue;
        }
        if (c != u'd' && c != u'M' && c != u'y' && c != u'g') {
            out += c;
            ++i;
            continue;
        }
        const std::size_t n = runLength(pattern, i);
        i += n;
        // Day names start with Monday in the locale data; wDayOfWeek counts from Sunday.
        const LCTYPE weekday = static_cast<LCTYPE>((st.wDayOfWeek + 6) % 7);
        if (c == u'd') {
            if (n >= 4)
                out += localeText(lcid, LOCALE_SDAYNAME1 + weekday, flags);
            else if (n == 3)
                out += localeText(lcid, LOCALE_SABBREVDAYNAME1 + weekday, flags);
            else
                appendNumber(out, st.wDay, static_cast<int>(n));
        } else if (c == u'M') {
            if (n >= 4)
                out += localeText(lcid, LOCALE_SMONTHNAME1 + st.wMonth - 1u, flags);
            else if (n == 3)
                out += localeText(lcid, LOCALE_SABBREVMONTHNAME1 + st.wMonth - 1u, flags);
            else
                appendNumber(out, st.wMonth, static_cast<int>(n));
        } else if (c == u'y') {
            if (n >= 3)
                appendNumber(out, st.wYear, 0);
            else
                appendNumber(out, st.wYear % 100, static_cast<int>(n));
        }
        // 'g' (the era) is left out: the Gregorian calendar has only the one.
    }
    return out;
}

std::u16string formatTimePart(std::u16string_view pattern, const SYSTEMTIME& st, LCID lcid,
                              ULONG flags) {
    std::u16string out;
    const std::u16string designator =
        localeText(lcid, st.wHour < 12 ? LOCALE_S1159 : LOCALE_S2359, flags);
    for (std::size_t i = 0; i < pattern.size();) {
        const char16_t c = pattern[i];
        if (c == u'\'') {
            i = appendQuoted(pattern, i, out);
            continue;
        }
        if (c != u'h' && c != u'H' && c != u'm' && c != u's' && c != u't') {
            out += c;
            ++i;
            continue;
        }
        const std::size_t n = runLength(pattern, i);
        i += n;
        const int width = n >= 2 ? 2 : 1;
        switch (c) {
            case u'h': {
                int h = st.wHour % 12;
                appendNumber(out, h == 0 ? 12 : h, width);
                break;
            }
            case u'H':
                appendNumber(out, st.wHour, width);
                break;
            case u'm':
                appendNumber(out, st.wMinute, width);
                break;
            case u's':
                appendNumber(out, st.wSecond, width);
                break;
            default:
                if (n == 1)
                    out += designator.substr(0, 1);
                else
                    out += designator;
                break;
        }
    }
    return out;
}

// ---- Reading ----------------------------------------------------------------------------------

constexpr DWORD kTimeSep = 0x01;
constexpr DWORD kDateSep = 0x02;
constexpr DWORD kMonth = 0x04;
constexpr DWORD kAm = 0x08;
constexpr DWORD kPm = 0x10;
constexpr DWORD kAmPm = kAm | kPm;

struct DateFields {
    int count = 0;
    DWORD parseFlags = 0;
    DWORD flags[6] = {};
    DWORD values[6] = {};
};

constexpr DWORD kOrderMDY = 0x01;
constexpr DWORD kOrderYMD = 0x02;
constexpr DWORD kOrderYDM = 0x04;
constexpr DWORD kOrderDMY = 0x08;
constexpr DWORD kOrderMYD = 0x10;  // only for two numbers read as month and year

bool validMonthDay(DWORD day, DWORD month, DWORD year) {
    if (!day || !month || month > 12) return false;
    return day <= static_cast<DWORD>(daysInMonth(static_cast<long>(year), month));
}

int currentYear() {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    return utc.tm_year + 1900;
}

// Chooses day, month and year among the date numbers: the locale's order first, then the
// orders that agree with it, then any order that gives a valid date.
HRESULT makeDate(DateFields& f, DWORD localeOrder, int offset, SYSTEMTIME& st) {
    DWORD v1, v2, v3;
    if (!f.count) {
        v1 = 30;
        v2 = 12;
        v3 = 1899;
    } else {
        v1 = f.values[offset];
        v2 = f.values[offset + 1];
        v3 = f.count == 2 ? static_cast<DWORD>(currentYear()) : f.values[offset + 2];
        DWORD allowed;
        if (f.flags[offset] & kMonth)
            allowed = kOrderMDY;
        else if (f.flags[offset + 1] & kMonth)
            allowed = kOrderDMY | (f.count > 2 ? kOrderYMD : 0);
        else if (f.count > 2 && (f.flags[offset + 2] & kMonth))
            allowed = kOrderYDM;
        else
            allowed = kOrderMDY | kOrderDMY | (f.count > 2 ? kOrderYMD | kOrderYDM : 0);

        bool found = false;
        for (int pass = 0; !found; ++pass) {
            for (int attempt = 0; allowed && !found; ++attempt) {
                DWORD tryOrders;
                if (attempt == 0)
                    tryOrders = allowed & (localeOrder == 0   ? kOrderMDY
                                           : localeOrder == 1 ? kOrderDMY
                                                              : kOrderYMD);
                else if (attempt == 1)
                    tryOrders = allowed & (localeOrder == 0   ? ~(kOrderDMY | kOrderYDM)
                                           : localeOrder == 1 ? ~(kOrderMDY | kOrderYDM | kOrderMYD)
                                                              : ~(kOrderDMY | kOrderYDM));
                else
                    tryOrders = allowed;
                auto attemptOrder = [&](DWORD order, DWORD day, DWORD month, DWORD year) {
                    if (found || !(tryOrders & order)) return;
                    if (validMonthDay(day, month, year)) {
                        v1 = day;
                        v2 = month;
                        v3 = year;
                        found = true;
                    } else {
                        allowed &= ~order;
                    }
                };
                const DWORD a = v1, b = v2, c = v3;
                attemptOrder(kOrderMDY, b, a, c);
                attemptOrder(kOrderYMD, c, b, a);
                attemptOrder(kOrderYDM, b, c, a);
                attemptOrder(kOrderDMY, a, b, c);
                attemptOrder(kOrderMYD, c, a, b);
            }
            if (found) break;
            if (pass > 0 || f.count != 2) return DISP_E_TYPEMISMATCH;
            // Two numbers that are no day and month: a month and a year, on the 1st.
            v3 = 1;
            allowed = kOrderYMD | kOrderMYD;
        }
    }
    if (st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59) return DISP_E_TYPEMISMATCH;
    if (st.wHour < 12 && (f.parseFlags & kPm))
        st.wHour += 12;
    else if (st.wHour == 12 && (f.parseFlags & kAm))
        st.wHour = 0;
    st.wDay = static_cast<WORD>(v1);
    st.wMonth = static_cast<WORD>(v2);
    st.wYear = static_cast<WORD>(fullYear(static_cast<long>(v3 > 65535 ? 65535 : v3)));
    return S_OK;
}

bool isLetter(char16_t c) {
    return ((c | 0x20) >= u'a' && (c | 0x20) <= u'z') ||
           (c >= 0xC0 && c != 0xD7 && c != 0xF7 && !isBlank(c));
}

// The locale's order of day, month and year: 0 month first, 1 day first, 2 year first.
DWORD localeDateOrder(LCID lcid, ULONG flags) {
    std::u16string order = localeText(lcid, LOCALE_IDATE, flags);
    if (!order.empty() && order[0] >= u'0' && order[0] <= u'2') return order[0] - u'0';
    std::u16string pattern = localeText(lcid, LOCALE_SSHORTDATE, flags);
    bool quoted = false;
    for (char16_t c : pattern) {
        if (c == u'\'') quoted = !quoted;
        if (quoted) continue;
        if (c == u'M') return 0;
        if (c == u'd') return 1;
        if (c == u'y') return 2;
    }
    return 0;
}

HRESULT parseDate(std::u16string_view s, LCID lcid, ULONG flags, DATE& out) {
    // Month names (full, then abbreviated), day names (skipped), AM and PM.
    std::u16string months[24], days[14];
    for (int i = 0; i < 12; ++i) {
        months[i] = localeText(lcid, LOCALE_SMONTHNAME1 + static_cast<LCTYPE>(i), flags);
        months[12 + i] = localeText(lcid, LOCALE_SABBREVMONTHNAME1 + static_cast<LCTYPE>(i), flags);
    }
    for (int i = 0; i < 7; ++i) {
        days[i] = localeText(lcid, LOCALE_SDAYNAME1 + static_cast<LCTYPE>(i), flags);
        days[7 + i] = localeText(lcid, LOCALE_SABBREVDAYNAME1 + static_cast<LCTYPE>(i), flags);
    }
    const std::u16string am = localeText(lcid, LOCALE_S1159, flags);
    const std::u16string pm = localeText(lcid, LOCALE_S2359, flags);
    const std::u16string dateSeparator = localeText(lcid, LOCALE_SDATE, flags);
    const DWORD order = localeDateOrder(lcid, flags);

    DateFields f;
    int dateSeparators = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        const bool last = i + 1 >= s.size();
        if (c >= u'0' && c <= u'9') {
            if (f.count >= 6) return DISP_E_TYPEMISMATCH;
            unsigned long long v = 0;
            while (i < s.size() && s[i] >= u'0' && s[i] <= u'9') {
                v = v * 10 + (s[i] - u'0');
                if (v > 0xFFFFFFFFull) v = 0xFFFFFFFFull;
                ++i;
            }
            --i;
            f.values[f.count++] = static_cast<DWORD>(v);
        } else if (isLetter(c)) {
            const std::u16string_view rest = s.substr(i);
            std::size_t matched = 0;
            for (int k = 0; k < 24 && !matched; ++k) {
                if (!months[k].empty() && startsWithNoCase(rest, months[k])) {
                    if (f.count >= 6) return DISP_E_TYPEMISMATCH;
                    f.values[f.count] = static_cast<DWORD>(k % 12 + 1);
                    f.flags[f.count++] |= kMonth | kDateSep;
                    matched = months[k].size();
                }
            }
            for (int k = 0; k < 14 && !matched; ++k)
                if (!days[k].empty() && startsWithNoCase(rest, days[k])) matched = days[k].size();
            DWORD designator = 0;
            if (!matched && !am.empty() && startsWithNoCase(rest, am)) {
                designator = kAm;
                matched = am.size();
            }
            if (!matched && !pm.empty() && startsWithNoCase(rest, pm)) {
                designator = kPm;
                matched = pm.size();
            }
            if (!matched && (foldCase(c) == u'a' || foldCase(c) == u'p')) {
                // "a" and "p" stand for the designators too.
                designator = foldCase(c) == u'a' ? kAm : kPm;
                matched = 1;
            }
            if (!matched) return DISP_E_TYPEMISMATCH;
            if (designator) {
                if (!f.count || (f.parseFlags & kAmPm)) return DISP_E_TYPEMISMATCH;
                f.flags[f.count - 1] |= designator;
                f.parseFlags |= designator;
            }
            i += matched - 1;
        } else if (c == u':' || c == u'.') {
            if (!f.count || last) return DISP_E_TYPEMISMATCH;
            if (!dateSeparator.empty() && dateSeparator[0] == c) {
                if (++dateSeparators > 2) return DISP_E_TYPEMISMATCH;
                f.flags[f.count - 1] |= kDateSep;
            } else {
                f.flags[f.count - 1] |= kTimeSep;
            }
        } else if (c == u'-' || c == u'/') {
            if (++dateSeparators > 2 || !f.count || last) return DISP_E_TYPEMISMATCH;
            f.flags[f.count - 1] |= kDateSep;
        } else if (c == u',' || isBlank(c)) {
            if (c == u',' && last) return DISP_E_TYPEMISMATCH;
        } else {
            return DISP_E_TYPEMISMATCH;
        }
    }
    if (!f.count || (f.count == 1 && !(f.parseFlags & kAmPm))) return DISP_E_TYPEMISMATCH;

    // Which numbers are the time: the fields followed by a time separator, as a bit mask.
    SYSTEMTIME st{};
    int offset = 0;
    DWORD mask = 0;
    for (int k = 0; k < 5; ++k)
        if (f.flags[k] & kTimeSep) mask |= 1u << k;
    auto amPm = [&f](int k) { return (f.flags[k] & kAmPm) != 0; };
    auto hms = [&](int h, int m, int sec) {
        st.wHour = static_cast<WORD>(f.values[h] > 0xFFFF ? 0xFFFF : f.values[h]);
        st.wMinute = static_cast<WORD>(f.values[m] > 0xFFFF ? 0xFFFF : f.values[m]);
        if (sec >= 0)
            st.wSecond = static_cast<WORD>(f.values[sec] > 0xFFFF ? 0xFFFF : f.values[sec]);
    };
    const bool anyAmPm = (f.parseFlags & kAmPm) != 0;
    switch (mask) {
        case 0x1:  // T T [D D [D]]
            if ((f.count > 3 && (amPm(2) || amPm(3) || amPm(4))) ||
                (f.count != 2 && f.count != 4 && f.count != 5))
                return DISP_E_TYPEMISMATCH;
            hms(0, 1, -1);
            f.count -= 2;
            offset = 2;
            break;
        case 0x3:  // T T T [D D [D]]
            if ((f.count > 4 && (amPm(3) || amPm(4) || amPm(5))) ||
                (f.count != 3 && f.count != 5 && f.count != 6))
                return DISP_E_TYPEMISMATCH;
            hms(0, 1, 2);
            f.count -= 3;
            offset = 3;
            break;
        case 0x4:  // D D T T
            if (f.count != 4 || amPm(0) || amPm(1)) return DISP_E_TYPEMISMATCH;
            hms(2, 3, -1);
            f.count -= 2;
            break;
        case 0x0:  // T, D D, D D D, with an hour marked by a designator before or after
            if (f.count == 1 && anyAmPm) {
                hms(0, 5, -1);  // values[5] is 0 here
                f.count = 0;
                break;
            }
            if (f.count > 4 || (f.count < 3 && anyAmPm)) return DISP_E_TYPEMISMATCH;
            if (f.count == 3) {
                if (amPm(0)) {
                    hms(0, 5, -1);
                    f.count = 2;
                    offset = 1;
                    break;
                }
                if (amPm(2)) {
                    hms(2, 5, -1);
                    f.count = 2;
                    break;
                }
                if (anyAmPm) return DISP_E_TYPEMISMATCH;
            } else if (f.count == 4) {
                f.count = 3;
                if (amPm(0)) {
                    hms(0, 5, -1);
                    offset = 1;
                } else if (amPm(3)) {
                    hms(3, 5, -1);
                } else {
                    return DISP_E_TYPEMISMATCH;
                }
                break;
            }
            break;  // a plain date of two or three numbers
        case 0x8:   // D D D T T
            if ((f.count == 5 && (amPm(0) || amPm(1) || amPm(2))) || f.count != 5)
                return DISP_E_TYPEMISMATCH;
            hms(3, 4, -1);
            f.count -= 2;
            break;
        case 0xC:  // D D T T T
            if (f.count != 5 || amPm(0) || amPm(1)) return DISP_E_TYPEMISMATCH;
            hms(2, 3, 4);
            f.count -= 3;
            break;
        case 0x18:  // D D D T T T
            if (amPm(0) || amPm(1) || amPm(2)) return DISP_E_TYPEMISMATCH;
            hms(3, 4, 5);
            f.count -= 3;
            break;
        default:
            return DISP_E_TYPEMISMATCH;
    }
    HRESULT hr = makeDate(f, order, offset, st);
    if (FAILED(hr)) return hr;
    if (flags & VAR_TIMEVALUEONLY) {
        st.wYear = 1899;
        st.wMonth = 12;
        st.wDay = 30;
    } else if (flags & VAR_DATEVALUEONLY) {
        st.wHour = st.wMinute = st.wSecond = 0;
    }
    DATE value;
    if (!SystemTimeToVariantTime(&st, &value)) return DISP_E_TYPEMISMATCH;
    out = value;
    return S_OK;
}

}  // namespace

}  // namespace com::oa

using namespace com::oa;

HRESULT VarDateFromUdate(UDATE* pudateIn, ULONG dwFlags, DATE* pdateOut) {
    if (!pudateIn || !pdateOut) return E_INVALIDARG;
    const SYSTEMTIME& st = pudateIn->st;
    DATE value;
    HRESULT hr = dateFromParts(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond,
                               dwFlags, value);
    if (SUCCEEDED(hr)) *pdateOut = value;
    return hr;
}

HRESULT VarUdateFromDate(DATE dateIn, ULONG /*dwFlags*/, UDATE* pudateOut) {
    if (!pudateOut) return E_INVALIDARG;
    long day, second;
    if (!splitDate(dateIn, day, second)) return E_INVALIDARG;
    long y, m, d;
    const long z = day + kEpoch;
    civilFromDays(z, y, m, d);
    UDATE u{};
    u.st.wYear = static_cast<WORD>(y);
    u.st.wMonth = static_cast<WORD>(m);
    u.st.wDay = static_cast<WORD>(d);
    u.st.wDayOfWeek = static_cast<WORD>(((z % 7) + 7 + 4) % 7);  // 1970-01-01 was a Thursday
    u.st.wHour = static_cast<WORD>(second / 3600);
    u.st.wMinute = static_cast<WORD>(second / 60 % 60);
    u.st.wSecond = static_cast<WORD>(second % 60);
    u.st.wMilliseconds = 0;
    u.wDayOfYear = static_cast<USHORT>(z - daysFromCivil(y, 1, 1) + 1);
    *pudateOut = u;
    return S_OK;
}

INT SystemTimeToVariantTime(const SYSTEMTIME* lpSystemTime, DOUBLE* pvtime) {
    if (!lpSystemTime || !pvtime) return FALSE;
    const SYSTEMTIME& st = *lpSystemTime;
    if (st.wMonth > 12 || st.wDay > 31 || static_cast<SHORT>(st.wYear) < 0) return FALSE;
    DATE value;
    if (FAILED(dateFromParts(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, 0,
                             value)))
        return FALSE;
    *pvtime = value;
    return TRUE;
}

INT VariantTimeToSystemTime(DOUBLE vtime, LPSYSTEMTIME lpSystemTime) {
    if (!lpSystemTime) return FALSE;
    UDATE u;
    if (FAILED(VarUdateFromDate(vtime, 0, &u))) return FALSE;
    *lpSystemTime = u.st;
    return TRUE;
}

INT DosDateTimeToVariantTime(USHORT wDosDate, USHORT wDosTime, DOUBLE* pvtime) {
    if (!pvtime) return FALSE;
    const long year = 1980 + (wDosDate >> 9);
    const long month = (wDosDate >> 5) & 0xF;
    const long day = wDosDate & 0x1F;
    const long hour = wDosTime >> 11;
    const long minute = (wDosTime >> 5) & 0x3F;
    const long second = (wDosTime & 0x1F) * 2;
    if (year > 2099 || month > 12 || hour > 23 || minute > 59 || second > 59) return FALSE;
    DATE value;
    if (FAILED(dateFromParts(year, month, day, hour, minute, second, 0, value))) return FALSE;
    *pvtime = value;
    return TRUE;
}

INT VariantTimeToDosDateTime(DOUBLE vtime, USHORT* pwDosDate, USHORT* pwDosTime) {
    if (!pwDosDate || !pwDosTime) return FALSE;
    UDATE u;
    if (FAILED(VarUdateFromDate(vtime, 0, &u))) return FALSE;
    if (u.st.wYear < 1980 || u.st.wYear > 2099) return FALSE;
    *pwDosDate = static_cast<USHORT>(u.st.wDay | (u.st.wMonth << 5) | ((u.st.wYear - 1980) << 9));
    *pwDosTime =
        static_cast<USHORT>((u.st.wSecond >> 1) | (u.st.wMinute << 5) | (u.st.wHour << 11));
    return TRUE;
}

HRESULT VarDateFromStr(LPCOLESTR strIn, LCID lcid, ULONG dwFlags, DATE* pdateOut) {
    if (!pdateOut) return E_INVALIDARG;
    if ((dwFlags & (VAR_TIMEVALUEONLY | VAR_DATEVALUEONLY)) ==
        (VAR_TIMEVALUEONLY | VAR_DATEVALUEONLY))
        return E_INVALIDARG;
    if (!strIn) return DISP_E_TYPEMISMATCH;
    DATE value;
    HRESULT hr = parseDate(strIn, lcid, dwFlags, value);
    if (SUCCEEDED(hr)) *pdateOut = value;
    return hr;
}

HRESULT VarBstrFromDate(DATE dateIn, LCID lcid, ULONG dwFlags, BSTR* pbstrOut) {
    if (!pbstrOut) return E_INVALIDARG;
    UDATE u;
    if (FAILED(VarUdateFromDate(dateIn, 0, &u))) return E_INVALIDARG;
    const double whole = std::trunc(dateIn);
    const double partial = dateIn - whole;
    bool timeOnly = (dwFlags & VAR_TIMEVALUEONLY) != 0;
    bool dateOnly = (dwFlags & VAR_DATEVALUEONLY) != 0;
    if (!timeOnly && !dateOnly) {
        if (whole == 0.0)
            timeOnly = true;
        else if (partial > -1e-12 && partial < 1e-12)
            dateOnly = true;
    }
    std::u16string text;
    if (!timeOnly) {
        const std::u16string pattern = localeText(lcid, LOCALE_SSHORTDATE, dwFlags);
        if (pattern.empty()) return E_INVALIDARG;
        text = formatDatePart(pattern, u.st, lcid, dwFlags);
    }
    if (!dateOnly) {
        const std::u16string pattern = localeText(lcid, LOCALE_STIMEFORMAT, dwFlags);
        if (pattern.empty()) return E_INVALIDARG;
        if (!text.empty()) text += u' ';
        text += formatTimePart(pattern, u.st, lcid, dwFlags);
    }
    return storeBstr(text, pbstrOut);
}
