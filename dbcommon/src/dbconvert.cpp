/*
 * Converts a value in an untyped buffer, described by a type tag, into another type, and gives
 * typed reads of a value record. DbConvertValue is the centre: it checks arguments and destination
 * size, widens ANSI text, then picks a helper by destination type; the result goes into a local
 * and reaches the destination only on success. Integer destinations share one 64-bit intermediate
 * followed by a range check. DbConvertValueAlloc measures with DbGetConvertedSize, allocates, then
 * converts. The DbValue getters fall back to a default or to empty text when conversion fails, and
 * the currency and decimal helpers lean on the OLE Automation routines.
 */
#include "dbcommon/dbconvert.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "com/oleauto.h"
#include "com/varconv.h"
#include "dbassert.h"
#include "dbcommon/dbstrings.h"
#include "dbcommon/dbvalue.h"
#include "vevid/date_time.h"
#include "vevid/numbers.h"
#include "win32/memory.h"
#include "win32/text.h"
#include "win32/wchar16.h"

namespace {

constexpr const char* kSourceFile = "dbconvert.cpp";
// Counted in bytes, not characters: room for 64 two-byte characters including the terminator.
// DbGetConvertedSize returns it for text when the caller does not ask for an exact size.
constexpr std::size_t kNotExactTextSize = 128;
constexpr LCID kUserLocale = 1024;
// Currency is a 64-bit count of ten-thousandths, so 1.5 is held as 15000.
constexpr std::int64_t kCurrencyScale = 10000;
// 2^63 and 2^64 as doubles.
constexpr double kTwo63 = 9223372036854775808.0;
// Both powers of two are exact as doubles, while 2^63 - 1 is not and would round up to 2^63. Range
// tests therefore use a strict less-than against these constants.
constexpr double kTwo64 = 18446744073709551616.0;

// Memo and string buffers have the same layout, so folding memo into string lets the switches
// below handle one text type. It also makes memo to string count as a same-type copy in
// DbConvertValue.
unsigned canonical(unsigned type) {
    return type == memoValue ? stringValue : type;
}

// Buffers arrive as raw bytes with no promise of alignment, so values are copied out with memcpy
// rather than read through a cast pointer. T must be trivially copyable.
template <class T>
T load(const void* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The counterpart of load. It does not know the size of the destination; DbConvertValue has
// checked that before any call.
template <class T>
void store(void* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// An integer read from a source: a signed value, or an unsigned one of 2^63 and above.
struct Integer {
    // When huge is set this field looks negative, so code that may meet such a value must test
    // huge first or go through asUnsigned(). Example: 2^63 is kept as the bits of -2^63 with huge
    // set.
    std::int64_t value = 0;
    bool huge = false;  // value holds the bits of an unsigned number >= 2^63
    std::uint64_t asUnsigned() const { return static_cast<std::uint64_t>(value); }
};

// The integer reading of the integer-like sources; false for the others.
bool readInteger(const void* src, unsigned type, Integer& out) {
    // Sets huge where needed but never clears it, so callers pass a freshly constructed Integer.
    // Booleans, text and the fractional types are left to the callers, which each treat them
    // differently.
    switch (type) {
        case int8sValue:
            out.value = load<std::int8_t>(src);
            return true;
        case int8uValue:
            out.value = load<std::uint8_t>(src);
            return true;
        case int16sValue:
            out.value = load<std::int16_t>(src);
            return true;
        case int16uValue:
            out.value = load<std::uint16_t>(src);
            return true;
        case int32sValue:
            out.value = load<std::int32_t>(src);
            return true;
        case int32uValue:
            out.value = load<std::uint32_t>(src);
            return true;
        case rawPointerValue:
        case comInterfaceValue:
            // The pointer is read as signed, so one with its top bit set becomes a negative number
            // here, whereas toText prints the same pointer as unsigned.
            out.value = static_cast<std::int64_t>(load<std::intptr_t>(src));
            return true;
        case dateValue:
        case datetimeValue:
            // Only the day number of a date-time survives; the time of day is dropped. The cast to
            // 32-bit signed turns a day field of 0xFFFFFFFF into -1, and toCount32 accepts -1 and
            // turns it back into the same bits.
            out.value = static_cast<std::int32_t>(load<DbDateTimeValue>(src).julianDay);
            return true;
        case timeValue:
            out.value = static_cast<std::int32_t>(load<DbDateTimeValue>(src).secondsOfDay);
            return true;
        case int64sValue:
            out.value = load<std::int64_t>(src);
            return true;
        case int64uValue: {
            const auto u = load<std::uint64_t>(src);
            out.value = static_cast<std::int64_t>(u);
            // Anything above 2^63 - 1 is marked, because value alone could not be told apart from
            // a negative number.
            out.huge = u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
            return true;
        }
        default:
            return false;
    }
}

// A double truncated toward zero to an integer; false for NaN and values beyond 64 bits.
bool truncDouble(double v, Integer& out) {
    // NaN is turned away first, since converting it to an integer is undefined behaviour in C++.
    // The same holds for values out of range, hence the tests before each cast below.
    if (std::isnan(v)) return false;
    const double t = std::trunc(v);
    // The range is tested after truncation, so a fraction cannot spoil a value that fits. Example:
    // -0.5 truncates to zero and can then go even into an unsigned destination.
    if (t >= -kTwo63 && t < kTwo63) {
        out.value = static_cast<std::int64_t>(t);
        return true;
    }
    // The upper half of the unsigned 64-bit range. The cast goes through uint64_t because the
    // number does not fit a signed one; 2^63 itself ends up here with huge set.
    if (t >= kTwo63 && t < kTwo64) {
        out.value = static_cast<std::int64_t>(static_cast<std::uint64_t>(t));
        out.huge = true;
        return true;
    }
    return false;
}

// The integer of any source that has one (integers, numbers, currency, boolean, dates, text,
// decimals): kDbSuccess or kDbNotSupported.
unsigned toInteger(const void* src, unsigned type, Integer& out) {
    // The plain integer types are tried first; the switch then sees only types that need parsing,
    // scaling or normalising. out is meaningful only when kDbSuccess comes back.
    if (readInteger(src, type, out)) return kDbSuccess;
    switch (type) {
        case numberValue:
            return truncDouble(load<double>(src), out) ? kDbSuccess : kDbNotSupported;
        case currencyValue:
            out.value = currencyToInteger(load<DbCurrencyValue>(src));
            return kDbSuccess;
        case booleanValue:
            // A stored boolean may be any non-zero 16-bit value, such as -1; it is normalised to 1
            // here, so that it also fits the unsigned destinations.
            out.value = load<std::int16_t>(src) != 0 ? 1 : 0;
            return kDbSuccess;
        case stringValue: {
            std::int64_t v = 0;
            // The parser yields a signed 64-bit number, so text can never produce a huge value:
            // digits above 2^63 - 1 do not reach even an unsigned 64-bit destination.
            if (!vevid::textToInt64(static_cast<const WCHAR*>(src), v)) return kDbNotSupported;
            out.value = v;
            return kDbSuccess;
        }
        case decimalValue:
            // Like text, a decimal only delivers the signed 64-bit range; huge stays clear.
            return decimalToInteger(load<DECIMAL>(src), out.value) ? kDbSuccess : kDbNotSupported;
        default:
            return kDbNotSupported;
    }
}

// Decides whether storeInteger may narrow the value without loss. Out-of-range numbers are
// refused, not wrapped or clamped: 300 for an int8uValue destination gives false, and
// DbConvertValue then returns kDbNotSupported.
bool fitsDestination(const Integer& v, unsigned destType) {
    // This test must come before value is looked at, because a huge number would otherwise pass as
    // a negative one. Only the unsigned 64-bit type can hold it, while a boolean merely needs to
    // know that it is not zero.
    if (v.huge) return destType == int64uValue || destType == booleanValue;
    const std::int64_t x = v.value;
    switch (destType) {
        case int8sValue:
            return x >= -128 && x <= 127;
        case int8uValue:
            return x >= 0 && x <= 255;
        case int16sValue:
            return x >= -32768 && x <= 32767;
        case int16uValue:
            return x >= 0 && x <= 65535;
        case int32sValue:
            return x >= -2147483648LL && x <= 2147483647LL;
        case int32uValue:
            return x >= 0 && x <= 4294967295LL;
        case int64sValue:
        case booleanValue:
            return true;
        case int64uValue:
            return x >= 0;
        default:
            return false;
    }
}

// Expects a value that fitsDestination has accepted; the casts here narrow without any check of
// their own.
void storeInteger(void* dest, unsigned destType, const Integer& v) {
    switch (destType) {
        case int8sValue:
            store(dest, static_cast<std::int8_t>(v.value));
            break;
        case int8uValue:
            store(dest, static_cast<std::uint8_t>(v.value));
            break;
        case int16sValue:
            store(dest, static_cast<std::int16_t>(v.value));
            break;
        case int16uValue:
            store(dest, static_cast<std::uint16_t>(v.value));
            break;
        case int32sValue:
            store(dest, static_cast<std::int32_t>(v.value));
            break;
        case int32uValue:
            store(dest, static_cast<std::uint32_t>(v.value));
            break;
        case int64sValue:
            store(dest, v.value);
            break;
        case int64uValue:
            store(dest, v.asUnsigned());
            break;
        case booleanValue:
            // Booleans are written as 16-bit 1 or 0, whatever the number was: 7 and -7 both give
            // 1.
            store(dest, static_cast<std::int16_t>(v.value != 0 || v.huge ? 1 : 0));
            break;
        default:
            break;
    }
}

// Precision may be lost for 64-bit integers, since a double holds integers exactly only up to
// 2^53. Dates arrive through the default branch as their day number, and times as their seconds
// count.
unsigned toNumber(const void* src, unsigned type, double& out) {
    Integer v;
    switch (type) {
        case numberValue:
            out = load<double>(src);
            return kDbSuccess;
        case currencyValue:
            out = currencyToDouble(load<DbCurrencyValue>(src));
            return kDbSuccess;
        case booleanValue:
            // The stored 16-bit number is passed on as it is, so a boolean kept as -1 gives -1.0,
            // not 1.0.
            out = load<std::int16_t>(src);
            return kDbSuccess;
        case stringValue:
            return vevid::textToDouble(static_cast<const WCHAR*>(src), out) ? kDbSuccess
                                                                            : kDbNotSupported;
        case decimalValue:
            return decimalToDouble(load<DECIMAL>(src), out) ? kDbSuccess : kDbNotSupported;
        case int64uValue: {
            const auto u = load<std::uint64_t>(src);
            DB_ASSERT(u < std::numeric_limits<std::uint64_t>::max(),
                      "*(Int64u *) srcBuffer < MaxInt64u");
            // Unsigned 64-bit values are converted from their own type instead of through
            // readInteger, so those of 2^63 and above stay positive. This is also why the default
            // branch does not have to look at huge.
            out = static_cast<double>(u);
            return kDbSuccess;
        }
        default:
            if (!readInteger(src, type, v)) return kDbNotSupported;
            out = static_cast<double>(v.value);
            return kDbSuccess;
    }
}

// Fractions beyond four places cannot be kept, and each helper refuses numbers outside the
// currency range. Integer-like sources, dates included, count as whole units: 3 becomes the raw
// value 30000.
unsigned toCurrency(const void* src, unsigned type, DbCurrencyValue& out) {
    switch (type) {
        case numberValue:
            return doubleToCurrency(load<double>(src), out) ? kDbSuccess : kDbNotSupported;
        case currencyValue:
            out = load<DbCurrencyValue>(src);
            return kDbSuccess;
        case booleanValue:
            return integerToCurrency(load<std::int16_t>(src), out) ? kDbSuccess : kDbNotSupported;
        case stringValue:
            return textToCurrency(static_cast<const WCHAR*>(src), out) ? kDbSuccess
                                                                       : kDbNotSupported;
        case decimalValue:
            return decimalToCurrency(load<DECIMAL>(src), out) ? kDbSuccess : kDbNotSupported;
        default: {
            Integer v;
            if (!readInteger(src, type, v)) return kDbNotSupported;
            // A huge value goes to the unsigned helper, which refuses it as too large for a
            // currency. Passed as signed it would look like a negative amount.
            const bool ok =
                v.huge ? unsignedToCurrency(v.asUnsigned(), out) : integerToCurrency(v.value, out);
            return ok ? kDbSuccess : kDbNotSupported;
        }
    }
}

// A day or seconds count from a value that must fit 32 bits (as a signed or an unsigned
// number).
bool toCount32(const Integer& v, std::uint32_t& out) {
    // Signed and unsigned 32-bit readings are both welcome, so the accepted range runs from -2^31
    // to 2^32 - 1. Example: -1 and 4294967295 both store 0xFFFFFFFF, while 4294967296 is refused.
    if (v.huge || v.value < -2147483648LL || v.value > 4294967295LL) return false;
    out = static_cast<std::uint32_t>(v.value);
    return true;
}

// The day (forTime clear) or seconds count of the numeric sources.
unsigned toCount(const void* src, unsigned type, std::uint32_t& out) {
    // Only numbers are taken as counts; booleans, text and pointers give kDbNotSupported. The
    // fraction of a double or currency is dropped and not turned into a time of day: 2.75 as a
    // date source is day 2.
    Integer v;
    switch (type) {
        case numberValue:
            if (!truncDouble(load<double>(src), v)) return kDbNotSupported;
            break;
        case currencyValue:
            v.value = currencyToInteger(load<DbCurrencyValue>(src));
            break;
        case decimalValue:
            if (!decimalToInteger(load<DECIMAL>(src), v.value)) return kDbNotSupported;
            break;
        case int8sValue:
        case int8uValue:
        case int16sValue:
        case int16uValue:
        case int32sValue:
        case int32uValue:
        case int64sValue:
        case int64uValue:
            // The result needs no check, because readInteger handles each of the types listed
            // above.
            readInteger(src, type, v);
            break;
        default:
            return kDbNotSupported;
    }
    return toCount32(v, out) ? kDbSuccess : kDbNotSupported;
}

// A number means a day for date and date-time destinations but a seconds count for a time
// destination. Starting from a default value leaves the parts that the source does not supply in
// their default state.
unsigned toDateTime(const void* src, unsigned type, unsigned destType, DbDateTimeValue& out) {
    out = DbDateTimeValue();
    if (destType == timeValue) {
        switch (type) {
            case dateValue:
                // A date taken as a time is midnight, a real time of zero seconds, rather than a
                // value without a time.
                out.secondsOfDay = 0;
                return kDbSuccess;
            case timeValue:
            case datetimeValue:
                out.secondsOfDay = load<DbDateTimeValue>(src).secondsOfDay;
                out.nanoseconds = load<DbDateTimeValue>(src).nanoseconds;
                return kDbSuccess;
            default:
                return toCount(src, type, out.secondsOfDay);
        }
    }
    unsigned result = kDbSuccess;
    switch (type) {
        case dateValue:
        case timeValue:
        case datetimeValue:
            out = load<DbDateTimeValue>(src);
            break;
        default:
            result = toCount(src, type, out.julianDay);
            break;
    }
    // A date destination must not carry the time copied from a date-time source, so that part is
    // cleared. For a date-time destination the loaded value stays whole.
    if (result == kDbSuccess && destType == dateValue) resetTimePart(out);
    return result;
}

// Refuses doubles that VarDecFromR8 cannot represent and text that does not parse. The currency
// and integer branches report success without a check, as 64-bit values fit the 96-bit magnitude
// of a DECIMAL.
unsigned toDecimal(const void* src, unsigned type, DECIMAL& out) {
    switch (type) {
        case numberValue:
            return SUCCEEDED(VarDecFromR8(load<double>(src), &out)) ? kDbSuccess : kDbNotSupported;
        case currencyValue:
            currencyToDecimal(load<DbCurrencyValue>(src), out);
            return kDbSuccess;
        case booleanValue:
            integerToDecimal(load<std::int16_t>(src), out);
            return kDbSuccess;
        case stringValue:
            return textToDecimal(static_cast<const WCHAR*>(src), out) ? kDbSuccess
                                                                      : kDbNotSupported;
        case decimalValue:
            out = load<DECIMAL>(src);
            return kDbSuccess;
        default: {
            Integer v;
            if (!readInteger(src, type, v)) return kDbNotSupported;
            if (v.huge)
                unsignedToDecimal(v.asUnsigned(), out);
            else
                integerToDecimal(v.value, out);
            return kDbSuccess;
        }
    }
}

SWCharString dateText(const DbDateTimeValue& v) {
    // The marker for a missing date has to be caught before getDate, since it is not a calendar
    // day to be split. The empty text is what the date-time branch of toText tests for.
    if (v.julianDay == DbDateTimeValue::kNoDate) return SWCharString();
    short year = 0;
    USHORT month = 0, day = 0;
    v.getDate(year, month, day);
    return vevid::formatLocaleDate(year, month, day, kUserLocale);
}

SWCharString timeText(const DbDateTimeValue& v) {
    // Same rule as for dates: a missing time gives empty text, while midnight is a real time and
    // is formatted.
    if (v.secondsOfDay == DbDateTimeValue::kNoTime) return SWCharString();
    int hour = 0, minute = 0, second = 0;
    v.getTime(hour, minute, second);
    return vevid::formatLocaleTime(hour, minute, second, static_cast<int>(v.getMilliseconds()),
                                   kUserLocale);
}

// The text of a value; a value without a date or time gives no text for that part.
unsigned toText(const void* src, unsigned type, SWCharString& out) {
    switch (type) {
        case int8sValue:
        case int16sValue:
        case int32sValue:
        case int64sValue: {
            Integer v;
            readInteger(src, type, v);
            // Signed and unsigned types are kept in separate branches so that each prints in its
            // own reading. The byte 0xFF gives -1 as int8sValue and 255 as int8uValue.
            out = signedToText(v.value);
            return kDbSuccess;
        }
        case int8uValue:
        case int16uValue:
        case int32uValue:
        case int64uValue: {
            Integer v;
            readInteger(src, type, v);
            // asUnsigned() restores the bits of large values: the maximum of int64uValue sits in
            // value as -1 and prints as 18446744073709551615.
            out = unsignedToText(v.asUnsigned());
            return kDbSuccess;
        }
        case rawPointerValue:
        case comInterfaceValue:
            out = unsignedToText(load<std::uintptr_t>(src));
            return kDbSuccess;
        case booleanValue:
            out = load<std::int16_t>(src) != 0 ? u"1" : u"0";
            return kDbSuccess;
        case numberValue: {
            const double v = load<double>(src);
            const double a = std::fabs(v);
            // Magnitudes outside 1e-75 to 1e75 have no text here, and infinity falls out with
            // them. Zero needs its own exemption because it lies below the lower limit.
            if (std::isnan(v) || (v != 0.0 && (a < 1e-75 || a > 1e75))) return kDbNotSupported;
            out = vevid::doubleToText(v, vevid::kDoubleShortest);
            return kDbSuccess;
        }
        case currencyValue:
            return currencyToText(load<DbCurrencyValue>(src), out) ? kDbSuccess : kDbNotSupported;
        case decimalValue:
            return decimalToText(load<DECIMAL>(src), out) ? kDbSuccess : kDbNotSupported;
        case dateValue:
            out = dateText(load<DbDateTimeValue>(src));
            return kDbSuccess;
        case timeValue:
            out = timeText(load<DbDateTimeValue>(src));
            return kDbSuccess;
        case datetimeValue: {
            const auto v = load<DbDateTimeValue>(src);
            const SWCharString date = dateText(v);
            const SWCharString time = timeText(v);
            out = date;
            // The space is written only between two present parts. A value with just a date has no
            // trailing blank, and one with neither part gives empty text with success.
            if (!date.isEmpty() && !time.isEmpty()) out += u' ';
            out += time;
            return kDbSuccess;
        }
        case stringValue:
            // Both callers deal with text sources before they come here, so reaching this branch
            // means a caller has broken that rule.
            DB_REPORT("FALSE");
            return kDbInvalidArgument;
        default:
            return kDbNotSupported;
    }
}

// Writes text into a string destination of size bytes, cut to what fits.
unsigned storeText(const SWCharString& text, void* dest, std::size_t size) {
    // size is in bytes and an odd last byte is ignored: 7 bytes hold three characters, the last
    // being the terminator. Cutting the text still counts as success; callers who need it whole
    // ask DbGetConvertedSize first.
    const std::size_t capacity = size / sizeof(WCHAR);
    if (capacity == 0) return kDbBufferTooSmall;
    copyWideStringBounded(static_cast<WCHAR*>(dest), text.c_str(), capacity);
    return kDbSuccess;
}

// The types that hold a value this file can read (a blob is read as a handle and converts to
// nothing).
bool isKnownSource(unsigned type) {
    // Relies on the numeric order of the type tags. A new tag at or below int64uValue is accepted
    // here automatically, so check the helpers when adding one.
    return (type <= int64uValue && type != transitMemoValue) || type == rawPointerValue ||
           type == comInterfaceValue;
}

// The source as wide text when it is ANSI text; otherwise source itself.
struct WideSource {
    const void* buffer = nullptr;
    // Owns the widened copy that buffer points to, so the WideSource must outlive each use of
    // buffer. For sources that are not ANSI text it stays empty and buffer is just borrowed.
    std::unique_ptr<WCHAR[]> converted;
};

unsigned widenSource(const void* source, unsigned type, bool ansi, WideSource& out) {
    out.buffer = source;
    if (type != stringValue || !ansi) return kDbSuccess;
    // The conversion always makes a new wide copy; the caller's ANSI buffer is only read.
    out.converted.reset(duplicateAnsiAsWide(static_cast<const char*>(source)));
    if (!out.converted) return kDbNoMemory;
    out.buffer = out.converted.get();
    return kDbSuccess;
}

}  // namespace

bool IsFixedSizeValue(unsigned type) {
    // The ranges depend on the order of the type tags, and the text and blob types must stay
    // outside them. An unknown tag is reported and treated as fixed.
    if (type <= timeValue || (type >= datetimeValue && type <= int64uValue) ||
        type == rawPointerValue || type == comInterfaceValue)
        return true;
    if (type == stringValue || type == memoValue || type == blobValue) return false;
    DB_REPORT("FALSE");
    return true;
}

// On failure the destination is left untouched, as results are built in locals first. ansi matters
// only when the source is text. An interface pointer copied to its own type gains a reference,
// which the owner of dest must release.
unsigned DbConvertValue(const void* source, unsigned sourceType, bool ansi, void* dest,
                        unsigned destType, std::size_t destSize) {
    if (source == nullptr || dest == nullptr || destType == blobValue ||
        destType == undefinedValueType) {
        DB_REPORT("FALSE");
        return kDbBadArgument;
    }
    // Folding comes before the comparison of the two types, so memo to string takes the same-type
    // path below.
    sourceType = canonical(sourceType);
    destType = canonical(destType);
    const bool fixed = destType != stringValue && IsFixedSizeValue(destType);
    // This one check covers the later store calls, which write without looking at destSize. Text
    // is left out because it may be cut to fit; storeText does its own check.
    if (fixed && destSize < getFixedValueSize(destType)) return kDbBufferTooSmall;

    // Types without a value of their own (transit memo, pointer kinds) convert to nothing, not
    // even to themselves.
    if (!isKnownSource(sourceType)) {
        if (sourceType > int64uValue) DB_REPORT("FALSE");
        return kDbNotSupported;
    }
    // Declared at function level because src may point into the copy it owns until the conversion
    // ends.
    WideSource wide;
    if (sourceType == destType) {
        if (destType != stringValue) {
            copyValueBufferInto(source, dest, destSize, destType);
            // The size was checked above, so the copy cannot stop short for lack of room. Text
            // does not go this way, since it may still need widening from ANSI.
            return kDbSuccess;
        }
        if (const unsigned r = widenSource(source, sourceType, ansi, wide); r != kDbSuccess)
            return r;
        return storeText(static_cast<const WCHAR*>(wide.buffer), dest, destSize);
    }
    if (const unsigned r = widenSource(source, sourceType, ansi, wide); r != kDbSuccess) return r;
    const void* src = wide.buffer;

    switch (destType) {
        case int8sValue:
        case int8uValue:
        case int16sValue:
        case int16uValue:
        case int32sValue:
        case int32uValue:
        case booleanValue:
        case int64sValue:
        case int64uValue: {
            Integer v;
            if (const unsigned r = toInteger(src, sourceType, v); r != kDbSuccess) return r;
            // The check sits between reading and storing because storeInteger would silently drop
            // high bits. Without it 65536 would be stored as 0 in an int16uValue.
            if (!fitsDestination(v, destType)) return kDbNotSupported;
            storeInteger(dest, destType, v);
            return kDbSuccess;
        }
        case numberValue: {
            double v = 0;
            if (const unsigned r = toNumber(src, sourceType, v); r != kDbSuccess) return r;
            store(dest, v);
            return kDbSuccess;
        }
        case currencyValue: {
            DbCurrencyValue v;
            if (const unsigned r = toCurrency(src, sourceType, v); r != kDbSuccess) return r;
            store(dest, v);
            return kDbSuccess;
        }
        case dateValue:
        case timeValue:
        case datetimeValue: {
            DbDateTimeValue v;
            if (const unsigned r = toDateTime(src, sourceType, destType, v); r != kDbSuccess)
                return r;
            store(dest, v);
            return kDbSuccess;
        }
        case decimalValue: {
            DECIMAL v{};
            if (const unsigned r = toDecimal(src, sourceType, v); r != kDbSuccess) return r;
            store(dest, v);
            return kDbSuccess;
        }
        case stringValue: {
            SWCharString text;
            if (const unsigned r = toText(src, sourceType, text); r != kDbSuccess) return r;
            return storeText(text, dest, destSize);
        }
        default:
            DB_REPORT("false");
            return kDbNotSupported;
    }
}

// The size is in bytes and, for text, includes the terminator. *size is set to 0 before the
// arguments are checked, so a failure never leaves an old number behind.
unsigned DbGetConvertedSize(const void* source, unsigned sourceType, bool ansi, unsigned destType,
                            std::size_t* size, bool exact) {
    if (size != nullptr) *size = 0;
    if (source == nullptr || size == nullptr || destType == blobValue ||
        destType == undefinedValueType)
        return kDbBadArgument;
    sourceType = canonical(sourceType);
    destType = canonical(destType);
    if (destType != stringValue && IsFixedSizeValue(destType)) {
        *size = getFixedValueSize(destType);
        return kDbSuccess;
    }
    DB_ASSERT(destType == stringValue, "destType == stringValue");
    if (sourceType == stringValue) {
        // Text is measured in both modes, exact or not. The ANSI call with a null destination
        // counts the terminator, hence the - 1: "abc" gives 4, length 3 and finally 8 bytes.
        const std::size_t length =
            ansi ? ansiToWideBuffer(nullptr, 0, static_cast<const char*>(source)) - 1
                 : wcslen(static_cast<const WCHAR*>(source));
        *size = (length + 1) * sizeof(WCHAR);
        return kDbSuccess;
    }
    // The estimate is given without looking at the source, so success here does not promise that
    // the conversion will work.
    if (!exact) {
        *size = kNotExactTextSize;
        return kDbSuccess;
    }
    if (!isKnownSource(sourceType)) return kDbNotSupported;
    SWCharString text;
    // The exact size is found by really producing the text, so a value that cannot be converted
    // already fails here. The text is then built a second time by DbConvertValue.
    if (const unsigned r = toText(source, sourceType, text); r != kDbSuccess) return r;
    *size = (text.length() + 1) * sizeof(WCHAR);
    return kDbSuccess;
}

// On success the caller owns *dest and gives it back through freeValueBuffer with the same
// destType. On failure *dest is null, provided dest itself was not.
unsigned DbConvertValueAlloc(const void* source, unsigned sourceType, bool ansi, void** dest,
                             unsigned destType) {
    if (dest == nullptr) return kDbBadArgument;
    *dest = nullptr;
    // Wide text to wide text needs only a duplicate, so measuring and converting are skipped.
    if (source != nullptr && canonical(sourceType) == stringValue &&
        canonical(destType) == stringValue && !ansi) {
        *dest = copyValueBuffer(source, stringValue);
        return *dest != nullptr ? kDbSuccess : kDbNoMemory;
    }
    // The exact size for text, so that nothing is cut.
    std::size_t size = 0;
    if (const unsigned r = DbGetConvertedSize(source, sourceType, ansi, destType, &size, true);
        r != kDbSuccess)
        return r;
    void* buffer = allocValueBuffer(destType, size);
    if (buffer == nullptr) return kDbNoMemory;
    const unsigned r = DbConvertValue(source, sourceType, ansi, buffer, destType, size);
    if (r != kDbSuccess) {
        // The buffer is not yet visible to the caller, so it has to be released here.
        freeValueBuffer(buffer, destType);
        return r;
    }
    *dest = buffer;
    return kDbSuccess;
}

// Lends out the handle stored in the buffer without copying the memory block; the buffer still
// owns it, so the caller must not free it.
unsigned getBlobHandle(const void* buffer, unsigned type, HGLOBAL* handle) {
    if (buffer == nullptr || handle == nullptr) return kDbBadArgument;
    if (type != blobValue) return kDbNotSupported;
    const HGLOBAL h = load<HGLOBAL>(buffer);
    // GlobalFlags returns GMEM_INVALID_HANDLE for something that is no live global handle. Such a
    // value is reported, and the caller gets null.
    if (h == nullptr || GlobalFlags(h) == GMEM_INVALID_HANDLE) {
        DB_REPORT("FALSE");
        *handle = nullptr;
        return kDbInvalidArgument;
    }
    *handle = h;
    return kDbSuccess;
}

// ---- Typed reads of a value record ----------------------------------------------------------

bool DbValue::getBoolean(bool defaultValue) const {
    // A record without a single value gives the default, as does one whose conversion fails. Text
    // in a record is read as wide, since ansi is passed as false.
    if (!hasSingleValue() || value == nullptr) return defaultValue;
    if (dataType == booleanValue) return load<std::int16_t>(value) != 0;
    std::int16_t converted = 0;
    if (DbConvertValue(value, dataType, false, &converted, booleanValue, sizeof converted) !=
        kDbSuccess)
        return defaultValue;
    return converted != 0;
}

std::int32_t DbValue::getInt32(std::int32_t defaultValue) const {
    if (!hasSingleValue() || value == nullptr) return defaultValue;
    // An unsigned 32-bit value is returned by its bits without a range check, so 4294967295 comes
    // back as -1. The other types go through the checked conversion and give the default when out
    // of range.
    if (dataType == int32sValue || dataType == int32uValue) return load<std::int32_t>(value);
    std::int32_t converted = 0;
    if (DbConvertValue(value, dataType, false, &converted, int32sValue, sizeof converted) !=
        kDbSuccess)
        return defaultValue;
    return converted;
}

SWCharString DbValue::getString() const {
    if (!hasSingleValue() || value == nullptr) return SWCharString();
    // Only the exact string tag takes this shortcut; a memo goes through DbConvertValueAlloc,
    // which duplicates it.
    if (dataType == stringValue) return SWCharString(static_cast<const WCHAR*>(value));
    void* converted = nullptr;
    if (DbConvertValueAlloc(value, dataType, false, &converted, stringValue) != kDbSuccess)
        return SWCharString();
    // The text must be copied into the string object before the temporary buffer is freed.
    SWCharString text(static_cast<const WCHAR*>(converted));
    freeValueBuffer(converted, stringValue);
    return text;
}

// ---- Text -----------------------------------------------------------------------------------

WCHAR* ansiToWideTryingCodePages(const char* text, std::vector<UINT> codePages) {
    // An empty list means the default conversion. Otherwise the order of the list decides, as the
    // first code page that converts the text wins; null means that none did.
    if (codePages.empty()) return duplicateAnsiAsWide(text);
    for (const UINT codePage : codePages) {
        if (WCHAR* wide = ansiToWideWithCodePage(text, codePage)) return wide;
    }
    return nullptr;
}

void copyWideStringBounded(WCHAR* dest, const WCHAR* source, std::size_t capacity) {
    if (dest == nullptr || capacity == 0) return;
    if (source == nullptr) source = u"";
    std::size_t length = wcslen(source);
    // One place is kept for the terminator. With a capacity of 4, "abcdef" becomes "abc" and a
    // zero.
    if (length > capacity - 1) length = capacity - 1;
    std::memmove(dest, source, length * sizeof(WCHAR));
    dest[length] = 0;
}

// With a null dest this returns the needed length in characters, terminator included; otherwise it
// returns the length written, which may be shorter than needed. A failed conversion is treated as
// empty text and so measures 1.
std::size_t ansiToWideBuffer(WCHAR* dest, std::size_t capacity, const char* source) {
    const std::unique_ptr<WCHAR[]> wide(duplicateAnsiAsWide(source != nullptr ? source : ""));
    const WCHAR* text = wide ? wide.get() : u"";
    if (dest == nullptr) return wcslen(text) + 1;
    copyWideStringBounded(dest, text, capacity);
    return capacity == 0 ? 0 : wcslen(dest) + 1;
}

int copyWideChars(WCHAR* dest, const WCHAR* source, std::size_t count) {
    // Copies exactly count characters and adds no terminator. Overlapping ranges are allowed
    // because of memmove.
    if (dest != nullptr && source != nullptr && count > 0)
        std::memmove(dest, source, count * sizeof(WCHAR));
    return 0;
}

SWCharString signedToText(std::int64_t value, int radix) {
    return vevid::int64ToText(value, radix);
}

SWCharString unsignedToText(std::uint64_t value, int radix) {
    return vevid::uint64ToText(value, radix);
}

// ---- Currency -------------------------------------------------------------------------------

std::int64_t currencyToInteger(const DbCurrencyValue& cy) {
    // Integer division drops the fraction toward zero: raw 19999 (1.9999) gives 1, and raw -15000
    // (-1.5) gives -1.
    return cy.value() / kCurrencyScale;
}

double currencyToDouble(const DbCurrencyValue& cy) {
    return static_cast<double>(cy.value()) / static_cast<double>(kCurrencyScale);
}

bool currencyToText(const DbCurrencyValue& cy, SWCharString& text) {
    CY c;
    c.int64 = cy.value();
    BSTR out = nullptr;
    if (FAILED(VarBstrFromCy(c, 0, 0, &out))) return false;
    text = SWCharString(out);
    // The BSTR belongs to the caller of VarBstrFromCy, so it is freed once its text has been
    // copied.
    SysFreeString(out);
    return true;
}

bool integerToCurrency(std::int64_t value, DbCurrencyValue& cy) {
    // The largest whole amount whose scaled value still fits, 922337203685477. Testing before the
    // multiplication avoids signed overflow, which is undefined.
    constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / kCurrencyScale;
    if (value > kLimit || value < -kLimit) return false;
    cy.setValue(value * kCurrencyScale);
    return true;
}

bool unsignedToCurrency(std::uint64_t value, DbCurrencyValue& cy) {
    // Must precede the cast, which would turn larger values into negative amounts.
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return false;
    return integerToCurrency(static_cast<std::int64_t>(value), cy);
}

bool doubleToCurrency(double value, DbCurrencyValue& cy) {
    // Rounds to the nearest ten-thousandth, with halves going up: 1.23456 scales to 12345.6 and
    // becomes 12346, or 1.2346.
    const double scaled = std::floor(value * static_cast<double>(kCurrencyScale) + 0.5);
    // Written as a negated range test so that NaN, for which each comparison is false, is refused
    // as well.
    if (!(scaled >= -kTwo63 && scaled < kTwo63)) return false;
    cy.setValue(static_cast<std::int64_t>(scaled));
    return true;
}

bool decimalToCurrency(const DECIMAL& dec, DbCurrencyValue& cy) {
    CY c;
    if (FAILED(VarCyFromDec(&dec, &c))) return false;
    cy.setValue(c.int64);
    return true;
}

bool textToCurrency(const WCHAR* text, DbCurrencyValue& cy) {
    CY c;
    if (text == nullptr || FAILED(VarCyFromStr(text, 0, 0, &c))) return false;
    cy.setValue(c.int64);
    return true;
}

// ---- Decimal --------------------------------------------------------------------------------

bool decimalToText(const DECIMAL& dec, SWCharString& text) {
    BSTR out = nullptr;
    if (FAILED(VarBstrFromDec(&dec, 0, 0, &out))) return false;
    text = SWCharString(out);
    SysFreeString(out);
    return true;
}

bool decimalToInteger(const DECIMAL& dec, std::int64_t& value) {
    DECIMAL integer;
    // A DECIMAL has a 96-bit magnitude; a non-zero Hi32 means the number is past 64 bits, so Lo64
    // alone would be wrong.
    if (FAILED(VarDecInt(&dec, &integer)) || integer.Hi32 != 0) return false;
    const bool negative = (integer.sign & DECIMAL_NEG) != 0;
    const std::uint64_t magnitude = integer.Lo64;
    if (negative) {
        // The negative side reaches one further than the positive: a magnitude of 2^63 is allowed
        // and gives the smallest int64_t. Subtracting from 0 in unsigned arithmetic avoids the
        // overflow of negating that number.
        if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1)
            return false;
        value = static_cast<std::int64_t>(0 - magnitude);
        return true;
    }
    if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return false;
    value = static_cast<std::int64_t>(magnitude);
    return true;
}

bool decimalToDouble(const DECIMAL& dec, double& value) {
    return SUCCEEDED(VarR8FromDec(&dec, &value));
}

void integerToDecimal(std::int64_t value, DECIMAL& dec) {
    VarDecFromI8(value, &dec);
}

void unsignedToDecimal(std::uint64_t value, DECIMAL& dec) {
    VarDecFromUI8(value, &dec);
}

void currencyToDecimal(const DbCurrencyValue& cy, DECIMAL& dec) {
    CY c;
    c.int64 = cy.value();
    VarDecFromCy(c, &dec);
}

bool textToDecimal(const WCHAR* text, DECIMAL& dec) {
    return text != nullptr && SUCCEEDED(VarDecFromStr(text, 0, 0, &dec));
}

// ---- Date-time resets -----------------------------------------------------------------------

void resetDateTime(DbDateTimeValue& value) {
    value = DbDateTimeValue();
}

void resetDatePart(DbDateTimeValue& value) {
    value.julianDay = DbDateTimeValue::kNoDate;
}

void resetTimePart(DbDateTimeValue& value) {
    // The marker means no time at all, which is not the same as 0 for midnight; timeText gives
    // empty text for it. The nanoseconds are cleared too, so that no remnant of the old time
    // stays.
    value.secondsOfDay = DbDateTimeValue::kNoTime;
    value.nanoseconds = 0;
}
