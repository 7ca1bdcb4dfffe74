// The table of locales behind GetLocaleInfo and the locale names.
#pragma once

#include <cstddef>

#include "win32/types.h"

namespace win32::detail {

// Day names start with Monday (LOCALE_SDAYNAME1), as Windows orders them.
struct CalendarNames {
    const char16_t* days[7];
    const char16_t* abbrevDays[7];
    const char16_t* months[12];
    const char16_t* abbrevMonths[12];
};

struct LocaleRecord {
    LCID lcid = 0;
    const char16_t* name = u"";  // BCP 47
    const char16_t* iso639 = u"";
    const char16_t* iso3166 = u"";
    const char16_t* englishLanguage = u"";
    const char16_t* englishCountry = u"";
    UINT ansiCodePage = 1252;
    UINT oemCodePage = 850;
    const char16_t* decimal = u".";
    const char16_t* thousand = u",";
    const char16_t* grouping = u"3;0";
    int digits = 2;
    int leadingZero = 1;
    int negativeNumber = 1;
    const char16_t* negativeSign = u"-";
    const char16_t* positiveSign = u"";
    const char16_t* currency = u"";
    int currencyPosition = 0;
    int negativeCurrency = 0;
    int currencyDigits = 2;
    const char16_t* monetaryDecimal = nullptr;   // the decimal separator when null
    const char16_t* monetaryThousand = nullptr;  // the thousands separator when null
    const char16_t* dateSeparator = u"/";
    const char16_t* timeSeparator = u":";
    const char16_t* shortDate = u"";
    const char16_t* longDate = u"";
    const char16_t* timeFormat = u"";
    const char16_t* am = u"";
    const char16_t* pm = u"";
    const CalendarNames* names = nullptr;
};

// The record of a table locale (exact id), or null.
const LocaleRecord* findLocaleRecord(LCID lcid);
// The primary locale of a language (the first of the table with that primary language).
const LocaleRecord* findPrimaryLocaleRecord(WORD primaryLanguage);
const LocaleRecord* localeRecords(std::size_t& count);

// The user default locale as the registry keeps it, or 0 when it says nothing usable.
LCID userLocaleFromRegistry();

}  // namespace win32::detail
