// Thread locale, default locales, GetLocaleInfo and locale names.
#include "win32/locale.h"

#include <time.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

#include "locale_data.h"
#include "registry_store.h"
#include "win32/registry.h"
#include "win32/text.h"

namespace {

using win32::detail::LocaleRecord;

constexpr LCID kFallbackLocale = 0x0409;
// How long a user default found unchanged may be used without a check of the hive's file.
constexpr std::int64_t kFileCheckInterval = 100'000'000;  // ns

// Nanoseconds of the coarse monotonic clock, which is read without a system call.
std::int64_t coarseClock() {
    struct timespec ts {};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// 0 while the thread follows the user default.
thread_local LCID t_threadLocale = 0;

const LocaleRecord* recordOf(LCID lcid) {
    const LCID resolved = win32::resolveLocale(lcid);
    return resolved == 0 ? nullptr : win32::detail::findLocaleRecord(resolved);
}

// First of the day, month and year fields of a date picture (0 M-D-Y, 1 D-M-Y, 2 Y-M-D).
// Quoted text and the day-of-week fields (ddd, dddd) do not count.
int dateOrder(std::u16string_view picture) {
    for (std::size_t i = 0; i < picture.size();) {
        const char16_t c = picture[i];
        if (c == u'\'') {
            const std::size_t close = picture.find(u'\'', i + 1);
            i = close == std::u16string_view::npos ? picture.size() : close + 1;
            continue;
        }
        std::size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c) ++run;
        if (c == u'M') return 0;
        if (c == u'y') return 2;
        if (c == u'd' && run <= 2) return 1;
        i += run;
    }
    return 0;
}

bool has(std::u16string_view picture, std::u16string_view field) {
    return picture.find(field) != std::u16string_view::npos;
}

std::u16string number(unsigned value) {
    std::u16string s;
    do {
        s.insert(s.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value != 0);
    return s;
}

std::u16string hex4(unsigned value) {
    static const char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string s(4, u'0');
    for (int i = 3; i >= 0; --i) {
        s[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
        value >>= 4;
    }
    return s;
}

enum class Kind { kText, kNumber, kUnknown };

struct InfoValue {
    Kind kind = Kind::kUnknown;
    std::u16string text;  // the text, also for a number (in decimal or hex)
    DWORD number = 0;
};

InfoValue infoOf(const LocaleRecord& r, LCTYPE type) {
    InfoValue v;
    auto text = [&v](std::u16string_view s) {
        v.kind = Kind::kText;
        v.text.assign(s);
    };
    auto num = [&v](DWORD n) {
        v.kind = Kind::kNumber;
        v.number = n;
        v.text = number(n);
    };
    if (type >= LOCALE_SDAYNAME1 && type <= LOCALE_SDAYNAME7) {
        text(r.names->days[type - LOCALE_SDAYNAME1]);
        return v;
    }
    if (type >= LOCALE_SABBREVDAYNAME1 && type <= LOCALE_SABBREVDAYNAME7) {
        text(r.names->abbrevDays[type - LOCALE_SABBREVDAYNAME1]);
        return v;
    }
    if (type >= LOCALE_SMONTHNAME1 && type <= LOCALE_SMONTHNAME12) {
        text(r.names->months[type - LOCALE_SMONTHNAME1]);
        return v;
    }
    if (type >= LOCALE_SABBREVMONTHNAME1 && type <= LOCALE_SABBREVMONTHNAME12) {
        text(r.names->abbrevMonths[type - LOCALE_SABBREVMONTHNAME1]);
        return v;
    }
    switch (type) {
        case LOCALE_ILANGUAGE:
            // Hex, as Windows writes it; as a number it is the language id itself.
            num(LANGIDFROMLCID(r.lcid));
            v.text = hex4(LANGIDFROMLCID(r.lcid));
            break;
        case LOCALE_SENGLANGUAGE:
            text(r.englishLanguage);
            break;
        case LOCALE_SENGCOUNTRY:
            text(r.englishCountry);
            break;
        case LOCALE_IDEFAULTCODEPAGE:
            num(r.oemCodePage);
            break;
        case LOCALE_IDEFAULTANSICODEPAGE:
            num(r.ansiCodePage);
            break;
        case LOCALE_SDECIMAL:
            text(r.decimal);
            break;
        case LOCALE_STHOUSAND:
            text(r.thousand);
            break;
        case LOCALE_SGROUPING:
            text(r.grouping);
            break;
        case LOCALE_IDIGITS:
            num(static_cast<DWORD>(r.digits));
            break;
        case LOCALE_ILZERO:
            num(static_cast<DWORD>(r.leadingZero));
            break;
        case LOCALE_INEGNUMBER:
            num(static_cast<DWORD>(r.negativeNumber));
            break;
        case LOCALE_SNEGATIVESIGN:
            text(r.negativeSign);
            break;
        case LOCALE_SPOSITIVESIGN:
            text(r.positiveSign);
            break;
        case LOCALE_SCURRENCY:
            text(r.currency);
            break;
        case LOCALE_ICURRENCY:
            num(static_cast<DWORD>(r.currencyPosition));
            break;
        case LOCALE_INEGCURR:
            num(static_cast<DWORD>(r.negativeCurrency));
            break;
        case LOCALE_ICURRDIGITS:
            num(static_cast<DWORD>(r.currencyDigits));
            break;
        case LOCALE_SMONDECIMALSEP:
            text(r.monetaryDecimal ? r.monetaryDecimal : r.decimal);
            break;
        case LOCALE_SMONTHOUSANDSEP:
            text(r.monetaryThousand ? r.monetaryThousand : r.thousand);
            break;
        case LOCALE_SDATE:
            text(r.dateSeparator);
            break;
        case LOCALE_STIME:
            text(r.timeSeparator);
            break;
        case LOCALE_SSHORTDATE:
            text(r.shortDate);
            break;
        case LOCALE_SLONGDATE:
            text(r.longDate);
            break;
        case LOCALE_STIMEFORMAT:
            text(r.timeFormat);
            break;
        case LOCALE_IDATE:
            num(static_cast<DWORD>(dateOrder(r.shortDate)));
            break;
        case LOCALE_ILDATE:
            num(static_cast<DWORD>(dateOrder(r.longDate)));
            break;
        case LOCALE_ITIME:
            num(has(r.timeFormat, u"H") ? 1 : 0);
            break;
        case LOCALE_ITLZERO:
            num(has(r.timeFormat, u"HH") || has(r.timeFormat, u"hh") ? 1 : 0);
            break;
        case LOCALE_S1159:
            text(r.am);
            break;
        case LOCALE_S2359:
            text(r.pm);
            break;
        case LOCALE_SNAME:
            text(r.name);
            break;
        case LOCALE_SISO639LANGNAME:
            text(r.iso639);
            break;
        case LOCALE_SISO3166CTRYNAME:
            text(r.iso3166);
            break;
        default:
            break;
    }
    return v;
}

// Looks the value up and checks the flags; null (with the last error set) on failure.
bool lookUp(LCID locale, LCTYPE type, InfoValue& value) {
    const LocaleRecord* r = recordOf(locale);
    if (r == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const LCTYPE base = type & ~(LOCALE_NOUSEROVERRIDE | LOCALE_USE_CP_ACP | LOCALE_RETURN_NUMBER);
    value = infoOf(*r, base);
    if (value.kind == Kind::kUnknown ||
        ((type & LOCALE_RETURN_NUMBER) != 0 && value.kind != Kind::kNumber)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return false;
    }
    return true;
}

bool startsWithNoCase(std::u16string_view s, std::u16string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char16_t a = s[i], b = prefix[i];
        if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a + 32);
        if (b >= u'A' && b <= u'Z') b = static_cast<char16_t>(b + 32);
        if (a != b) return false;
    }
    return true;
}

bool equalsNoCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && startsWithNoCase(a, b);
}

}  // namespace

namespace win32 {

LCID resolveLocale(LCID locale) {
    switch (locale) {
        case LOCALE_NEUTRAL:
        case LOCALE_USER_DEFAULT:
            return GetUserDefaultLCID();
        case LOCALE_SYSTEM_DEFAULT:
            return GetSystemDefaultLCID();
        default:
            break;
    }
    if (SORTIDFROMLCID(locale) != SORT_DEFAULT || (locale >> 16) != 0) return 0;
    if (detail::findLocaleRecord(locale) != nullptr) return locale;
    const WORD lang = LANGIDFROMLCID(locale);
    if (SUBLANGID(lang) == SUBLANG_NEUTRAL && PRIMARYLANGID(lang) != LANG_NEUTRAL) {
        const detail::LocaleRecord* primary = detail::findPrimaryLocaleRecord(PRIMARYLANGID(lang));
        if (primary != nullptr) return primary->lcid;
    }
    return 0;
}

UINT localeAnsiCodePage(LCID locale) {
    const detail::LocaleRecord* r = recordOf(locale);
    return r ? r->ansiCodePage : 1252;
}

UINT localeOemCodePage(LCID locale) {
    const detail::LocaleRecord* r = recordOf(locale);
    return r ? r->oemCodePage : 437;
}

}  // namespace win32

LCID GetUserDefaultLCID() {
    // Read again only when HKEY_CURRENT_USER may have changed since it was last read. A change
    // that the registry's writers make, in this process or another, is announced and found by
    // the next call without asking the file system; a change of the file by other means (an
    // editor, a copy) is found by the check of the file itself, made at least every
    // kFileCheckInterval.
    static std::mutex mutex;
    static std::uint64_t readAt = 0;
    static LCID known = 0;
    static win32::registry_detail::ChangeMark checkedMark;
    static bool marked = false;
    static std::int64_t checkedAt = 0;
    win32::registry_detail::ChangeMark mark;
    if (win32::registry_detail::registryChangeMark(HKEY_CURRENT_USER, mark)) {
        const std::int64_t now = coarseClock();
        std::lock_guard lock(mutex);
        if (marked && checkedMark == mark && now - checkedAt < kFileCheckInterval) return known;
    }
    // The announced count is taken before the file is checked, so that a change announced
    // meanwhile makes the next call check again.
    const bool haveMark = win32::registry_detail::registryChangeMark(HKEY_CURRENT_USER, mark);
    const std::int64_t now = coarseClock();
    const std::uint64_t stamp = win32::registryChangeStamp(HKEY_CURRENT_USER);
    auto remember = [&](LCID lcid) {
        readAt = stamp;
        known = lcid;
        checkedMark = win32::registry_detail::ChangeMark{stamp, mark.announced};
        marked = haveMark;
        checkedAt = now;
        return lcid;
    };
    if (stamp != 0) {
        std::lock_guard lock(mutex);
        if (readAt == stamp) return remember(known);
    }
    LCID lcid = win32::detail::userLocaleFromRegistry();
    if (lcid == 0 || win32::detail::findLocaleRecord(lcid) == nullptr) lcid = kFallbackLocale;
    if (stamp != 0) {
        std::lock_guard lock(mutex);
        remember(lcid);
    }
    return lcid;
}

LCID GetSystemDefaultLCID() {
    return kFallbackLocale;
}

LANGID GetUserDefaultLangID() {
    return LANGIDFROMLCID(GetUserDefaultLCID());
}

LANGID GetSystemDefaultLangID() {
    return LANGIDFROMLCID(GetSystemDefaultLCID());
}

LCID GetThreadLocale() {
    return t_threadLocale != 0 ? t_threadLocale : GetUserDefaultLCID();
}

BOOL SetThreadLocale(LCID locale) {
    // Only real locales: a neutral id names no country, so it cannot be a thread's locale.
    const LCID resolved = win32::resolveLocale(locale);
    if (resolved == 0 ||
        (resolved != locale && locale != LOCALE_USER_DEFAULT && locale != LOCALE_SYSTEM_DEFAULT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    t_threadLocale = resolved;
    return TRUE;
}

BOOL IsValidLocale(LCID locale, DWORD flags) {
    if (flags != LCID_INSTALLED && flags != LCID_SUPPORTED) return FALSE;
    if (locale == LOCALE_NEUTRAL || locale == LOCALE_USER_DEFAULT ||
        locale == LOCALE_SYSTEM_DEFAULT) {
        return FALSE;
    }
    return win32::resolveLocale(locale) != 0 ? TRUE : FALSE;
}

int GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR lpLCData, int cchData) {
    if (cchData < 0 || (cchData > 0 && lpLCData == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    InfoValue value;
    if (!lookUp(locale, type, value)) return 0;
    if ((type & LOCALE_RETURN_NUMBER) != 0) {
        constexpr int kSize = sizeof(DWORD) / sizeof(WCHAR);
        if (cchData == 0) return kSize;
        if (cchData < kSize) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        std::memcpy(lpLCData, &value.number, sizeof(DWORD));
        return kSize;
    }
    const int needed = static_cast<int>(value.text.size()) + 1;
    if (cchData == 0) return needed;
    if (cchData < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpLCData, value.text.c_str(), static_cast<std::size_t>(needed) * sizeof(WCHAR));
    return needed;
}

int GetLocaleInfoA(LCID locale, LCTYPE type, LPSTR lpLCData, int cchData) {
    if (cchData < 0 || (cchData > 0 && lpLCData == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    InfoValue value;
    if (!lookUp(locale, type, value)) return 0;
    if ((type & LOCALE_RETURN_NUMBER) != 0) {
        constexpr int kSize = sizeof(DWORD);
        if (cchData == 0) return kSize;
        if (cchData < kSize) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        std::memcpy(lpLCData, &value.number, sizeof(DWORD));
        return kSize;
    }
    const UINT codePage =
        (type & LOCALE_USE_CP_ACP) != 0 ? CP_ACP : win32::localeAnsiCodePage(locale);
    // -1 takes the terminator along, so the result counts it as the W form does.
    return WideCharToMultiByte(codePage, 0, value.text.c_str(), -1, lpLCData, cchData, nullptr,
                               nullptr);
}

LCID LocaleNameToLCID(LPCWSTR lpName, DWORD dwFlags) {
    if ((dwFlags & ~LOCALE_ALLOW_NEUTRAL_NAMES) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    if (lpName == nullptr) return GetUserDefaultLCID();
    const std::u16string_view name(lpName);
    if (name.empty()) return LOCALE_INVARIANT;
    if (name == LOCALE_NAME_SYSTEM_DEFAULT) return GetSystemDefaultLCID();
    std::size_t count = 0;
    const win32::detail::LocaleRecord* records = win32::detail::localeRecords(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::u16string_view full(records[i].name);
        if (!full.empty() && equalsNoCase(name, full)) return records[i].lcid;
    }
    // A bare language: the first record of that language is its primary locale.
    for (std::size_t i = 0; i < count; ++i) {
        const std::u16string_view lang(records[i].iso639);
        if (records[i].lcid != LOCALE_INVARIANT && equalsNoCase(name, lang)) {
            return (dwFlags & LOCALE_ALLOW_NEUTRAL_NAMES) != 0 ? (records[i].lcid & 0x3ff)
                                                               : records[i].lcid;
        }
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

int LCIDToLocaleName(LCID locale, LPWSTR lpName, int cchName, DWORD dwFlags) {
    if (cchName < 0 || (cchName > 0 && lpName == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if ((dwFlags & ~LOCALE_ALLOW_NEUTRAL_NAMES) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    const LCID resolved = win32::resolveLocale(locale);
    const win32::detail::LocaleRecord* r =
        resolved == 0 ? nullptr : win32::detail::findLocaleRecord(resolved);
    if (r == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A neutral id names its language only.
    const bool neutral = SUBLANGID(LANGIDFROMLCID(locale)) == SUBLANG_NEUTRAL &&
                         locale != LOCALE_INVARIANT && locale != LOCALE_NEUTRAL;
    const std::u16string_view name = neutral ? std::u16string_view(r->iso639) : r->name;
    const int needed = static_cast<int>(name.size()) + 1;
    if (cchName == 0) return needed;
    if (cchName < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpName, name.data(), name.size() * sizeof(WCHAR));
    lpName[name.size()] = 0;
    return needed;
}
