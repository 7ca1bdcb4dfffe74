/*
 * Checks conversion between the database value types: result codes, bytes written, text lengths,
 * allocated buffers, and the helpers for currency, decimal, text, dates and blob handles. Small
 * builders turn numbers and text into the raw bytes of a value buffer, and a table pairs such a
 * source with a destination type, an expected code and expected bytes. One test walks the table,
 * settles each destination size and hands the row to a runner, which converts into a guarded
 * buffer and compares. The other tests call the functions directly for what the rows leave out,
 * such as null pointers, locale settings and ownership of returned memory.
 */
#include "dbcommon/dbconvert.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "com/varconv.h"
#include "dbcommon/dbvalue.h"
#include "dbcommon_fixture.h"
#include "decimal_comma_locale.h"
#include "test_support.h"
#include "win32/registry.h"
#include "win32/text.h"

namespace {

using dbtest::Bytes;
using dbtest::raw;
using dbtest::text;

// Takes size() + 1 bytes so that the terminating zero goes along. Rows built with it must set the
// ansi flag, as the buffer holds one byte per character.
Bytes ansi(const std::string& s) {
    return Bytes(s.c_str(), s.c_str() + s.size() + 1);
}

Bytes cy(std::int64_t v) {
    DbCurrencyValue c;
    c.setValue(v);
    return raw(c);
}

// Passing kNone for the day or the seconds marks that part as absent. Nanoseconds are 0 even when
// there is no time, so a plain date is dt(2415020, kNone). A date converted to a time differs: it
// gives dt(kNone, 0), which is midnight and not an absent time.
Bytes dt(std::uint32_t day, std::uint32_t seconds, std::uint32_t nanos = 0) {
    return raw(dbtest::dateTime(day, seconds, nanos));
}

Bytes dec(double v) {
    return raw(DbDecimalValue(v).decimal);
}

// Builds from the integer directly, because a double has 53 bits of precision and cannot hold 2^64
// - 1 exactly, as going through dec() would require.
Bytes decU64(std::uint64_t v) {
    // Zeroed so that every byte raw() copies has a defined value, whichever members the call below
    // sets.
    DECIMAL d{};
    unsignedToDecimal(v, d);
    return raw(d);
}

// Marks an absent day or absent seconds in a DbDateTimeValue.
constexpr std::uint32_t kNone = 0xFFFFFFFFu;
// Divided by 10000 it gives 922337203685477, the largest whole amount a currency can hold; the
// table tries that amount and the next one.
constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
// One more than kMax64, so the smallest unsigned value that does not fit a signed 64-bit integer.
// The table expects it to reach int64u, number and decimal, but to be refused for int64s, currency
// and date.
constexpr std::uint64_t kTwo63 = 0x8000000000000000ull;
// Ordered comparisons with NaN are false, so a range check that asks only "below the minimum or
// above the maximum" would let it through. The rows using it expect 600.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Stops at the first zero unit, so whatever follows the text is not compared. The buffer has to
// hold a terminator; the runner's 0xAB filler cannot act as one.
std::u16string textIn(const Bytes& buffer) {
    return std::u16string(reinterpret_cast<const char16_t*>(buffer.data()));
}

// One row of the matrix: a source buffer with its type, and what converting it to destType has to
// give. Rows are filled by position, so the order of the fields matters, and the last two can be
// left out.
struct Conversion {
    // Printed with each failed check. All rows run inside one test, so this text is what tells
    // them apart.
    const char* what;
    unsigned sourceType;
    Bytes source;
    unsigned destType;
    unsigned result;
    // Empty in rows that expect a failure, since the runner returns before it reads this field.
    Bytes out;             // the destination's bytes (text for string destinations)
    // Counted in bytes for text too. 8 bytes hold three characters and a terminator, so "abcdef"
    // is cut to "abc"; 3 bytes hold one whole unit, which goes to the terminator; 1 byte cannot
    // hold even that and gives 601.
    std::size_t size = 0;  // 0: the fixed size, or 64 bytes for text
    // Describes a text source only: true means one byte per character. The text written to the
    // destination is wide either way.
    bool ansi = false;
};

// The matrix at its edges, ordered by result code.
const std::vector<Conversion>& conversions() {
    // clang-format off
    static const std::vector<Conversion> table = {
        // ---- 0: success ----
        {"int8s -1 to int16s", int8sValue, raw(std::int8_t(-1)), int16sValue, 0, raw(std::int16_t(-1))},
        {"int8u 255 to int16s", int8uValue, raw(std::uint8_t(255)), int16sValue, 0, raw(std::int16_t(255))},
        {"int32 -128 to int8s", int32sValue, raw(-128), int8sValue, 0, raw(std::int8_t(-128))},
        {"int32 255 to int8u", int32sValue, raw(255), int8uValue, 0, raw(std::uint8_t(255))},
        {"int32 -32768 to int16s", int32sValue, raw(-32768), int16sValue, 0, raw(std::int16_t(-32768))},
        {"int32 65535 to int16u", int32sValue, raw(65535), int16uValue, 0, raw(std::uint16_t(65535))},
        {"int64 4294967295 to int32u", int64sValue, raw(std::int64_t(4294967295)), int32uValue, 0, raw(4294967295u)},
        {"int32u max to int64s", int32uValue, raw(4294967295u), int64sValue, 0, raw(std::int64_t(4294967295))},
        {"int64u 2^63 to int64u", int64uValue, raw(kTwo63), int64uValue, 0, raw(kTwo63)},
        {"int64u 2^63 to number", int64uValue, raw(kTwo63), numberValue, 0, raw(9223372036854775808.0)},
        {"int64u 2^63 to boolean", int64uValue, raw(kTwo63), booleanValue, 0, raw(std::int16_t(1))},
        {"int64u 2^63 to decimal", int64uValue, raw(kTwo63), decimalValue, 0, decU64(kTwo63)},
        {"int64u max to text", int64uValue, raw(~0ull), stringValue, 0, text(u"18446744073709551615")},
        {"int32 7 to boolean", int32sValue, raw(7), booleanValue, 0, raw(std::int16_t(1))},
        {"int32 0 to boolean", int32sValue, raw(0), booleanValue, 0, raw(std::int16_t(0))},
        {"int32 -3 to number", int32sValue, raw(-3), numberValue, 0, raw(-3.0)},
        {"int32 -3 to currency", int32sValue, raw(-3), currencyValue, 0, cy(-30000)},
        {"int64 max/10000 to currency", int64sValue, raw(kMax64 / 10000), currencyValue, 0, cy(kMax64 / 10000 * 10000)},
        {"int16u to decimal", int16uValue, raw(std::uint16_t(65535)), decimalValue, 0, dec(65535)},
        {"int32 to date", int32sValue, raw(2415020), dateValue, 0, dt(2415020, kNone)},
        {"int32 to time", int32sValue, raw(3600), timeValue, 0, dt(kNone, 3600)},
        {"int32 to date-time", int32sValue, raw(2415020), datetimeValue, 0, dt(2415020, kNone)},
        {"int8s -5 to text", int8sValue, raw(std::int8_t(-5)), stringValue, 0, text(u"-5")},
        {"int16s -300 to text", int16sValue, raw(std::int16_t(-300)), stringValue, 0, text(u"-300")},
        {"int8u 200 to text", int8uValue, raw(std::uint8_t(200)), stringValue, 0, text(u"200")},
        {"int64s min to text", int64sValue, raw(std::numeric_limits<std::int64_t>::min()), stringValue, 0, text(u"-9223372036854775808")},
        {"number 2.9 to int32", numberValue, raw(2.9), int32sValue, 0, raw(2)},
        {"number -2.9 to int32", numberValue, raw(-2.9), int32sValue, 0, raw(-2)},
        {"number 1e19 to int64u", numberValue, raw(1e19), int64uValue, 0, raw(10000000000000000000ull)},
        {"number 2.5 to currency", numberValue, raw(2.5), currencyValue, 0, cy(25000)},
        {"number -2.5 to currency", numberValue, raw(-2.5), currencyValue, 0, cy(-25000)},
        {"number .00005 rounds up", numberValue, raw(0.00005), currencyValue, 0, cy(1)},
        {"number -.00005 rounds up", numberValue, raw(-0.00005), currencyValue, 0, cy(0)},
        {"number -.00015 rounds up", numberValue, raw(-0.00015), currencyValue, 0, cy(-1)},
        {"number to date", numberValue, raw(2415020.75), dateValue, 0, dt(2415020, kNone)},
        {"number to time", numberValue, raw(43200.9), timeValue, 0, dt(kNone, 43200)},
        {"number to decimal", numberValue, raw(-1.5), decimalValue, 0, dec(-1.5)},
        {"number 2.5 to text", numberValue, raw(2.5), stringValue, 0, text(u"2.5")},
        {"number 0 to text", numberValue, raw(0.0), stringValue, 0, text(u"0")},
        {"number 1e75 to text", numberValue, raw(1e75), stringValue, 0, text(u"1e+75")},
        {"currency 12.3456 to int32", currencyValue, cy(123456), int32sValue, 0, raw(12)},
        {"currency -12.3456 to int32", currencyValue, cy(-123456), int32sValue, 0, raw(-12)},
        {"currency to number", currencyValue, cy(123456), numberValue, 0, raw(12.3456)},
        {"currency to date", currencyValue, cy(24150209999), dateValue, 0, dt(2415020, kNone)},
        {"currency to decimal", currencyValue, cy(123456), decimalValue, 0, dec(12.3456)},
        {"currency to text", currencyValue, cy(123456), stringValue, 0, text(u"12.3456")},
        {"boolean 5 to int8u", booleanValue, raw(std::int16_t(5)), int8uValue, 0, raw(std::uint8_t(1))},
        {"boolean -1 to number", booleanValue, raw(std::int16_t(-1)), numberValue, 0, raw(-1.0)},
        {"boolean 1 to currency", booleanValue, raw(std::int16_t(1)), currencyValue, 0, cy(10000)},
        {"boolean -1 to decimal", booleanValue, raw(std::int16_t(-1)), decimalValue, 0, dec(-1)},
        {"boolean true to text", booleanValue, raw(std::int16_t(-1)), stringValue, 0, text(u"1")},
        {"boolean false to text", booleanValue, raw(std::int16_t(0)), stringValue, 0, text(u"0")},
        {"date to int32", dateValue, dt(2415020, 0), int32sValue, 0, raw(2415020)},
        {"date to currency", dateValue, dt(2415020, 0), currencyValue, 0, cy(24150200000)},
        {"date to time", dateValue, dt(2415020, 5000, 7), timeValue, 0, dt(kNone, 0)},
        {"date to date-time", dateValue, dt(2415020, kNone), datetimeValue, 0, dt(2415020, kNone)},
        {"time to int32", timeValue, dt(kNone, 3600), int32sValue, 0, raw(3600)},
        {"time to date-time", timeValue, dt(kNone, 3600, 5), datetimeValue, 0, dt(kNone, 3600, 5)},
        {"time to date", timeValue, dt(kNone, 3600, 5), dateValue, 0, dt(kNone, kNone)},
        {"date-time to date", datetimeValue, dt(2415020, 3600, 5), dateValue, 0, dt(2415020, kNone)},
        {"date-time to time", datetimeValue, dt(2415020, 3600, 5), timeValue, 0, dt(kNone, 3600, 5)},
        {"date-time to number", datetimeValue, dt(2415020, 3600), numberValue, 0, raw(2415020.0)},
        {"date to text", dateValue, dt(DbDateTimeValue::julianDayFromDate(2005, 3, 4), kNone), stringValue, 0, text(u"3/4/2005")},
        {"time to text", timeValue, dt(kNone, 19 * 3600 + 5 * 60 + 9), stringValue, 0, text(u"7:05:09 PM")},
        {"date-time to text", datetimeValue, dt(DbDateTimeValue::julianDayFromDate(2005, 3, 4), 19 * 3600 + 5 * 60 + 9), stringValue, 0, text(u"3/4/2005 7:05:09 PM")},
        {"no date to text", dateValue, dt(kNone, kNone), stringValue, 0, text(u"")},
        {"date-time without a date", datetimeValue, dt(kNone, 60), stringValue, 0, text(u"12:01:00 AM")},
        {"text to int32", stringValue, text(u"-123"), int32sValue, 0, raw(-123)},
        {"memo to int8u", memoValue, text(u"200"), int8uValue, 0, raw(std::uint8_t(200))},
        {"text to number", stringValue, text(u"1.5e3"), numberValue, 0, raw(1500.0)},
        {"text to currency", stringValue, text(u"12.5"), currencyValue, 0, cy(125000)},
        {"text to decimal", stringValue, text(u"-2.25"), decimalValue, 0, dec(-2.25)},
        {"text to text, cut", stringValue, text(u"abcdef"), stringValue, 0, text(u"abc"), 8},
        {"memo to text", memoValue, text(u"memo"), stringValue, 0, text(u"memo")},
        {"text to memo", stringValue, text(u"memo"), memoValue, 0, text(u"memo")},
        {"ANSI text to text", stringValue, ansi("caf\xE9"), stringValue, 0, text(u"caf\u00E9"), 0, true},
        {"ANSI text to int32", stringValue, ansi(" 42 "), int32sValue, 0, raw(42), 0, true},
        {"ANSI text to number", memoValue, ansi("2.5"), numberValue, 0, raw(2.5), 0, true},
        {"decimal 2.5 to int32", decimalValue, dec(2.5), int32sValue, 0, raw(2)},
        {"decimal -2.5 to int32", decimalValue, dec(-2.5), int32sValue, 0, raw(-3)},
        {"decimal to number", decimalValue, dec(-2.5), numberValue, 0, raw(-2.5)},
        {"decimal to currency", decimalValue, dec(-2.5), currencyValue, 0, cy(-25000)},
        {"decimal to date", decimalValue, dec(2415020.5), dateValue, 0, dt(2415020, kNone)},
        {"decimal to text", decimalValue, dec(-2.5), stringValue, 0, text(u"-2.5")},
        {"int64s to decimal", int64sValue, raw(std::int64_t(-7)), decimalValue, 0, dec(-7)},
        {"int64s to date", int64sValue, raw(std::int64_t(2415020)), dateValue, 0, dt(2415020, kNone)},
        {"pointer to int32", rawPointerValue, raw(std::intptr_t(77)), int32sValue, 0, raw(77)},
        {"pointer to text", rawPointerValue, raw(std::intptr_t(77)), stringValue, 0, text(u"77")},
        {"pointer to currency", rawPointerValue, raw(std::intptr_t(2)), currencyValue, 0, cy(20000)},
        {"same fixed type", int64sValue, raw(kMax64), int64sValue, 0, raw(kMax64)},
        {"text into 2 bytes", int32sValue, raw(12345), stringValue, 0, text(u""), 2},
        {"text into 3 bytes", int32sValue, raw(12345), stringValue, 0, text(u""), 3},
        {"text into 4 bytes", int32sValue, raw(12345), stringValue, 0, text(u"1"), 4},
        // ---- 11: the value cannot be read ----
        // ---- 12: bad argument ----
        {"to blob", int32sValue, raw(1), blobValue, 12, {}},
        {"to unknown", int32sValue, raw(1), undefinedValueType, 12, {}},
        {"to blob before the size", int32sValue, raw(1), blobValue, 12, {}, 1},
        // ---- 600: not supported or out of range ----
        {"int32 300 to int8u", int32sValue, raw(300), int8uValue, 600, {}},
        {"int32 128 to int8s", int32sValue, raw(128), int8sValue, 600, {}},
        {"int32 -129 to int8s", int32sValue, raw(-129), int8sValue, 600, {}},
        {"int32 -1 to int8u", int32sValue, raw(-1), int8uValue, 600, {}},
        {"int32 32768 to int16s", int32sValue, raw(32768), int16sValue, 600, {}},
        {"int32 -1 to int16u", int32sValue, raw(-1), int16uValue, 600, {}},
        {"int32 -1 to int32u", int32sValue, raw(-1), int32uValue, 600, {}},
        {"int64 2^31 to int32s", int64sValue, raw(std::int64_t(2147483648)), int32sValue, 600, {}},
        {"int64 2^32 to int32u", int64sValue, raw(std::int64_t(4294967296)), int32uValue, 600, {}},
        {"int64 -1 to int64u", int64sValue, raw(std::int64_t(-1)), int64uValue, 600, {}},
        {"int64u 2^63 to int64s", int64uValue, raw(kTwo63), int64sValue, 600, {}},
        {"int64u 2^63 to currency", int64uValue, raw(kTwo63), currencyValue, 600, {}},
        {"int64u 2^63 to date", int64uValue, raw(kTwo63), dateValue, 600, {}},
        {"int64 overflows currency", int64sValue, raw(kMax64 / 10000 + 1), currencyValue, 600, {}},
        {"int64 to date beyond 32 bits", int64sValue, raw(std::int64_t(1) << 33), dateValue, 600, {}},
        {"number NaN to int32", numberValue, raw(kNaN), int32sValue, 600, {}},
        {"number 1e20 to int64u", numberValue, raw(1e20), int64uValue, 600, {}},
        {"number -1e19 to int64s", numberValue, raw(-1e19), int64sValue, 600, {}},
        {"number inf to int64s", numberValue, raw(kInf), int64sValue, 600, {}},
        {"number NaN to currency", numberValue, raw(kNaN), currencyValue, 600, {}},
        {"number 1e300 to currency", numberValue, raw(1e300), currencyValue, 600, {}},
        {"number NaN to date", numberValue, raw(kNaN), dateValue, 600, {}},
        {"number 1e10 to date", numberValue, raw(1e10), dateValue, 600, {}},
        {"number NaN to decimal", numberValue, raw(kNaN), decimalValue, 600, {}},
        {"number 1e-80 to text", numberValue, raw(1e-80), stringValue, 600, {}},
        {"number 1e76 to text", numberValue, raw(1e76), stringValue, 600, {}},
        {"number NaN to text", numberValue, raw(kNaN), stringValue, 600, {}},
        {"number inf to text", numberValue, raw(-kInf), stringValue, 600, {}},
        {"currency to int8s", currencyValue, cy(1280000), int8sValue, 600, {}},
        {"boolean to date", booleanValue, raw(std::int16_t(1)), dateValue, 600, {}},
        {"boolean to time", booleanValue, raw(std::int16_t(1)), timeValue, 600, {}},
        {"date to int8s", dateValue, dt(2415020, 0), int8sValue, 600, {}},
        {"text to int32, no number", stringValue, text(u"abc"), int32sValue, 600, {}},
        {"text to int32, trailing", stringValue, text(u"12abc"), int32sValue, 600, {}},
        {"text to int64, too big", stringValue, text(u"99999999999999999999"), int64sValue, 600, {}},
        {"text to int8s, too big", stringValue, text(u"300"), int8sValue, 600, {}},
        {"text to number, no number", stringValue, text(u"abc"), numberValue, 600, {}},
        {"text to currency, no number", stringValue, text(u"abc"), currencyValue, 600, {}},
        {"text to decimal, no number", stringValue, text(u"abc"), decimalValue, 600, {}},
        {"text to date", stringValue, text(u"2005-03-04"), dateValue, 600, {}},
        {"text to time", stringValue, text(u"12:00"), timeValue, 600, {}},
        {"decimal beyond 64 bits to int64", decimalValue, decU64(~0ull), int64sValue, 600, {}},
        {"decimal to int8u", decimalValue, dec(256), int8uValue, 600, {}},
        {"decimal beyond 32 bits to date", decimalValue, dec(5e9), dateValue, 600, {}},
        {"pointer to date", rawPointerValue, raw(std::intptr_t(1)), dateValue, 600, {}},
        {"interface to time", comInterfaceValue, raw(std::intptr_t(0)), timeValue, 600, {}},
        {"transit memo", transitMemoValue, raw(1), int32sValue, 600, {}},
        {"blob to int32", blobValue, raw(std::intptr_t(0)), int32sValue, 600, {}},
        {"blob to text", blobValue, raw(std::intptr_t(0)), stringValue, 600, {}},
        {"pointer kind 19", pointerValue, raw(1), int32sValue, 600, {}},
        {"to transit memo", int32sValue, raw(1), transitMemoValue, 600, {}},
        {"to kind 19", int32sValue, raw(1), pointerValue, 600, {}},
        {"transit memo to itself", transitMemoValue, raw(1), transitMemoValue, 600, {}},
        {"kind 22 to itself", unknownValue, raw(1), unknownValue, 600, {}},
        {"unknown to number", undefinedValueType, raw(1.0), numberValue, 600, {}},
        // ---- 601: the destination is too small ----
        {"number to int8u into 0 bytes", numberValue, raw(1.0), int8uValue, 601, {}, 0},
        {"number to int32 into 3 bytes", numberValue, raw(1.0), int32sValue, 601, {}, 3},
        {"date into 11 bytes", int32sValue, raw(1), dateValue, 601, {}, 11},
        {"same type too small", int64sValue, raw(kMax64), int64sValue, 601, {}, 7},
        {"text into 1 byte", int32sValue, raw(1), stringValue, 601, {}, 1},
        {"text to text into 1 byte", stringValue, text(u"a"), stringValue, 601, {}, 1},
    };
    // clang-format on
    return table;
}

// Runs the case into a buffer with guard bytes after the destination's size.
void runConversion(const Conversion& c, std::size_t size) {
    // Sixteen bytes more than the function is told about, all set to 0xAB, so that both a write
    // past the size and a write during a refused conversion leave a trace.
    Bytes dest(size + 16, 0xAB);
    const unsigned r =
        DbConvertValue(c.source.data(), c.sourceType, c.ansi, dest.data(), c.destType, size);
    // Has to be fatal: the code below reads c.out on success, and a row that expected a failure
    // has no bytes there.
    ASSERT_EQ(r, c.result) << c.what;
    // Done before the split by result, so refused conversions are held to the size as well.
    for (std::size_t i = size; i < dest.size(); ++i)
        ASSERT_EQ(dest[i], 0xAB) << c.what << ": written beyond the size at " << i;
    // A refusal must leave the destination as it was. Converting 300 to int8u gives 600, and the
    // one byte offered must still be 0xAB.
    if (r != kDbSuccess) {
        EXPECT_EQ(dest, Bytes(size + 16, 0xAB)) << c.what << ": destination changed";
        return;
    }
    // The rows fix the text only up to its terminator: "-5" uses 6 of the 64 bytes offered, and
    // the rest may hold anything.
    if (c.destType == stringValue || c.destType == memoValue) {
        EXPECT_EQ(textIn(dest), textIn(c.out)) << c.what;
    } else if (c.destType == decimalValue) {
        // Decimals are compared as numbers, not as bytes, since 2.5 can be stored as 25 with scale
        // 1 or as 250 with scale 2. Copying into locals gives VarDecCmp properly aligned
        // structures.
        DECIMAL got;
        DECIMAL want;
        std::memcpy(&got, dest.data(), sizeof got);
        std::memcpy(&want, c.out.data(), sizeof want);
        EXPECT_EQ(VarDecCmp(&got, &want), VARCMP_EQ) << c.what;
    } else {
        // The length comes from the expected bytes. For a number this means equality to the last
        // bit, so currency 12.3456 must become exactly the double 12.3456, not merely one close to
        // it.
        EXPECT_EQ(Bytes(dest.begin(), dest.begin() + static_cast<long>(c.out.size())), c.out)
            << c.what;
    }
}

// A fatal check inside runConversion leaves only that function, so the loop goes on and a single
// run reports each row that differs.
TEST(DbConvertValue, FollowsTheMatrixAtItsEdges) {
    for (const Conversion& c : conversions()) {
        std::size_t size = c.size;
        // A size given in the row is used as it is. A 0 becomes the fixed size of the destination
        // type, or 64 for text, blob and undefined destinations, which are kept away from
        // getFixedValueSize. Rows expecting 601 are left out of both branches, so "number to int8u
        // into 0 bytes" really offers no room.
        if (size == 0 && c.destType != stringValue && c.destType != memoValue &&
            c.destType != blobValue && c.destType != undefinedValueType && c.result != 601)
            size = getFixedValueSize(c.destType);
        else if (size == 0 && c.result != 601)
            size = 64;
        runConversion(c, size);
    }
}

// The types and the size would suit the value, int32 1 into 2 bytes, so the null pointer is the
// sole reason for the refusal. With a null source the destination must stay untouched, hence the 5
// checked at the end.
TEST(DbConvertValue, RefusesAMissingSourceOrDestination) {
    std::int32_t out = 5;
    const std::int32_t in = 1;
    EXPECT_EQ(DbConvertValue(nullptr, int32sValue, false, &out, int16sValue, 2), kDbBadArgument);
    EXPECT_EQ(DbConvertValue(&in, int32sValue, false, nullptr, int16sValue, 2), kDbBadArgument);
    EXPECT_EQ(out, 5);
}

// The format follows the user's registry setting, which therefore has to be written before the
// conversion. The table expects 3/4/2005 7:05:09 PM for this same value; here the day comes first
// and the clock runs to 24 hours.
TEST(DbConvertValue, WritesDatesAndTimesInTheUsersLocale) {
    testsupport::setRegistryString(HKEY_CURRENT_USER, u"Control Panel\\International", u"Locale",
                                   u"00000407");
    const auto value = dt(DbDateTimeValue::julianDayFromDate(2005, 3, 4), 19 * 3600 + 5 * 60 + 9);
    char16_t out[64];
    ASSERT_EQ(DbConvertValue(value.data(), datetimeValue, false, out, stringValue, sizeof out), 0u);
    EXPECT_EQ(std::u16string(out), u"04.03.2005 19:05:09");
}

// Under a decimal comma, a locale-dependent C library call would print 1234,5, and would stop
// reading "1234.5" at the point and give 1234. Both directions are tried, so two matching errors
// cannot cancel out.
TEST(DbConvertValue, NumbersReadAndWriteTheSameWhateverTheCLocale) {
    testsupport::DecimalCommaLocale comma;
    // Without such a locale on the machine the checks below would pass and prove nothing, so the
    // test is skipped instead.
    if (!comma.active()) GTEST_SKIP() << "no locale with a decimal comma";
    char16_t out[64];
    const double v = 1234.5;
    ASSERT_EQ(DbConvertValue(&v, numberValue, false, out, stringValue, sizeof out), 0u);
    EXPECT_EQ(std::u16string(out), u"1234.5");
    // Starts away from the expected result, so a call that reports success without writing is
    // noticed.
    double back = 0;
    ASSERT_EQ(DbConvertValue(u"1234.5", stringValue, false, &back, numberValue, sizeof back), 0u);
    EXPECT_EQ(back, 1234.5);
}

// Sizes are in bytes and include the terminator for text. Starting at 99 shows that the first call
// really sets the value.
TEST(DbGetConvertedSize, GivesFixedSizesTextSizesOrTheWorkSize) {
    std::size_t size = 99;
    const double number = 2.5;
    // With false as the last argument, a number going to text gets a flat 128 bytes. With true the
    // actual text is measured: three characters and a terminator at two bytes each make 8.
    EXPECT_EQ(DbGetConvertedSize(&number, numberValue, false, stringValue, &size, false), 0u);
    EXPECT_EQ(size, 128u);
    EXPECT_EQ(DbGetConvertedSize(&number, numberValue, false, stringValue, &size, true), 0u);
    EXPECT_EQ(size, 8u);  // "2.5" and its terminator
    EXPECT_EQ(DbGetConvertedSize(&number, numberValue, false, int16sValue, &size, false), 0u);
    EXPECT_EQ(size, 2u);
    EXPECT_EQ(DbGetConvertedSize(&number, numberValue, false, decimalValue, &size, false), 0u);
    EXPECT_EQ(size, 16u);
    // A text source is measured even when the last argument is false: four characters and a
    // terminator give 10. The ANSI text below has only 5 bytes with its terminator but needs 10 as
    // well, because the size is that of the wide result.
    EXPECT_EQ(DbGetConvertedSize(u"four", memoValue, false, stringValue, &size, false), 0u);
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(DbGetConvertedSize("caf\xE9", stringValue, true, memoValue, &size, false), 0u);
    EXPECT_EQ(size, 10u);
    const double tiny = 1e-80;
    // Measuring passes on the conversion's own error: 1e-80 is refused as text in the table too.
    // The size drops from 10 to 0, so a caller that ignores the code does not allocate by a stale
    // figure.
    EXPECT_EQ(DbGetConvertedSize(&tiny, numberValue, false, stringValue, &size, true), 600u);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(DbGetConvertedSize(&number, numberValue, false, blobValue, &size, false), 12u);
    EXPECT_EQ(DbGetConvertedSize(nullptr, numberValue, false, stringValue, &size, false), 12u);
    EXPECT_EQ(size, 0u);
}

// On success the caller owns the buffer and gives it back through freeValueBuffer with the same
// destination type. On failure the pointer is null and there is nothing to free.
TEST(DbConvertValueAlloc, GivesABufferOfTheDestinationTypeWithTheWholeText) {
    void* out = nullptr;
    const double number = -0.125;
    ASSERT_EQ(DbConvertValueAlloc(&number, numberValue, false, &out, stringValue), 0u);
    EXPECT_EQ(std::u16string(static_cast<char16_t*>(out)), u"-0.125");
    freeValueBuffer(out, stringValue);

    // Long texts are never cut, wide or ANSI.
    const std::u16string longText(300, u'x');
    // With its terminator this text needs 602 bytes, well over the 128 that DbGetConvertedSize
    // gives for a number, so a buffer of that flat size would cut it.
    ASSERT_EQ(DbConvertValueAlloc(longText.c_str(), stringValue, false, &out, memoValue), 0u);
    EXPECT_EQ(std::u16string(static_cast<char16_t*>(out)), longText);
    freeValueBuffer(out, memoValue);
    // The source takes 301 bytes and the result 602, so a buffer sized by the source's byte count
    // would be too short.
    const std::string longAnsi(300, '\xE9');
    ASSERT_EQ(DbConvertValueAlloc(longAnsi.c_str(), stringValue, true, &out, stringValue), 0u);
    EXPECT_EQ(std::u16string(static_cast<char16_t*>(out)), std::u16string(300, u'\u00E9'));
    freeValueBuffer(out, stringValue);

    ASSERT_EQ(DbConvertValueAlloc(u"300", stringValue, false, &out, int16sValue), 0u);
    std::int16_t v = 0;
    std::memcpy(&v, out, sizeof v);
    EXPECT_EQ(v, 300);
    freeValueBuffer(out, int16sValue);

    // A marker that is never dereferenced; it lets the check below tell a pointer set to null from
    // one left alone. The text is a valid number, but 300 is beyond the int8s maximum of 127.
    out = reinterpret_cast<void*>(1);
    EXPECT_EQ(DbConvertValueAlloc(u"300", stringValue, false, &out, int8sValue), 600u);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(DbConvertValueAlloc(u"300", stringValue, false, &out, blobValue), 12u);
    EXPECT_EQ(out, nullptr);
}

TEST(TypedReads, ConvertSingleValuesAndFallBackToTheDefault) {
    const std::int32_t seven = 7;
    const double twoPointNine = 2.9;
    const std::int16_t no = 0;
    DbValue int32(int32sValue, const_cast<std::int32_t*>(&seven), true);
    DbValue number(numberValue, const_cast<double*>(&twoPointNine), true);
    DbValue boolean(booleanValue, const_cast<std::int16_t*>(&no), true);
    DbValue word(stringValue, const_cast<char16_t*>(u"word"), true);
    DbValue memo(memoValue, const_cast<char16_t*>(u"-12"), true);
    DbValue empty(int32sValue);
    // Built from two bounds instead of one value, so there is no single value to turn into text
    // and getString gives an empty one below.
    DbValue range(int32sValue, &int32, 1, &int32, 1);

    // Where a conversion should succeed, the default passed is the opposite of the expected
    // answer, so a fallback cannot pass for a result. The word is tried with both defaults,
    // because there the default itself must come back.
    EXPECT_TRUE(int32.getBoolean(false));
    EXPECT_FALSE(boolean.getBoolean(true));
    EXPECT_TRUE(word.getBoolean(true));  // no number: the default
    EXPECT_FALSE(word.getBoolean(false));
    EXPECT_TRUE(range.getBoolean(true));

    // The fraction is cut, 2.9 to 2, as in the table. The last two reads have no number to convert
    // and return the -1 passed in.
    EXPECT_EQ(number.getInt32(-1), 2);
    EXPECT_EQ(memo.getInt32(0), -12);
    EXPECT_EQ(word.getInt32(-1), -1);
    EXPECT_EQ(empty.getInt32(-1), -1);

    EXPECT_EQ(int32.getString(), u"7");
    EXPECT_EQ(number.getString(), u"2.9");
    EXPECT_EQ(memo.getString(), u"-12");
    EXPECT_EQ(word.getString(), u"word");
    // getString takes no default, so a range and a value that was never set both show up as an
    // empty text.
    EXPECT_EQ(range.getString(), u"");
    EXPECT_EQ(empty.getString(), u"");
}

// The handle given out is the one stored in the source, not a copy of the block, so the memory is
// freed once. A null source gives 12 and a type other than blob gives 600, even though the handle
// behind it is good.
TEST(BlobHandle, IsGivenOnlyForAValidBlob) {
    HGLOBAL h = dbtest::blockOf({1, 2});
    HGLOBAL out = reinterpret_cast<HGLOBAL>(1);
    EXPECT_EQ(getBlobHandle(&h, blobValue, &out), 0u);
    EXPECT_EQ(out, h);
    EXPECT_EQ(getBlobHandle(nullptr, blobValue, &out), 12u);
    EXPECT_EQ(getBlobHandle(&h, int32sValue, &out), 600u);
    GlobalFree(h);
    // h still has its old value, but the block behind it is gone. The call has to notice this,
    // answer 11 and clear out, which held the same handle until now, so that no caller goes on
    // with it.
    EXPECT_EQ(getBlobHandle(&h, blobValue, &out), 11u);
    EXPECT_EQ(out, nullptr);
}

// The types are written as plain numbers, which ties the answers to the codes themselves and not
// to the names of the enumerators. The code is printed on failure, as the loop would otherwise
// hide which one it was.
TEST(FixedSizeValues, AreAllButTextAndBlobs) {
    for (unsigned type : {0u, 1u, 5u, 6u, 8u, 10u, 15u, 16u, 18u, 100u, 101u})
        EXPECT_TRUE(IsFixedSizeValue(type)) << type;
    for (unsigned type : {11u, 13u, 14u}) EXPECT_FALSE(IsFixedSizeValue(type)) << type;
}

// The buffer is refilled with # between groups of calls, so that units a call did not touch can be
// recognised.
TEST(TextOperations, CopyBoundedAndConvertAnsiText) {
    char16_t out[8];
    std::fill(std::begin(out), std::end(out), u'#');
    // The limit counts units with the terminator included: 4 leaves room for three characters, and
    // out[4] must keep its filler.
    copyWideStringBounded(out, u"abcdef", 4);
    EXPECT_EQ(std::u16string(out), u"abc");
    EXPECT_EQ(out[4], u'#');
    // A null source is treated as an empty text and still produces a terminator. With a limit of
    // 0, tried next, there is no room even for that, and the buffer stays as it was.
    copyWideStringBounded(out, nullptr, 4);
    EXPECT_EQ(out[0], 0);
    out[0] = u'#';
    copyWideStringBounded(out, u"abc", 0);
    EXPECT_EQ(out[0], u'#');

    // Without a buffer the call returns the units needed, four characters and a terminator. With
    // room for 3 it cuts the text to two characters, ends it with a terminator and returns 3.
    EXPECT_EQ(ansiToWideBuffer(nullptr, 0, "caf\xE9"), 5u);
    std::fill(std::begin(out), std::end(out), u'#');
    EXPECT_EQ(ansiToWideBuffer(out, 3, "caf\xE9"), 3u);
    EXPECT_EQ(std::u16string(out), u"ca");
    EXPECT_EQ(out[3], u'#');

    std::fill(std::begin(out), std::end(out), u'#');
    // Unlike the bounded copy, this one adds no terminator: the third unit is still #. That is why
    // the next line gives an explicit length when it reads the buffer.
    EXPECT_EQ(copyWideChars(out, u"xyz", 2), 0);
    EXPECT_EQ(std::u16string(out, 3), u"xy#");

    EXPECT_EQ(signedToText(-255), u"-255");
    // The second argument is the number base, 10 when left out. Digits above 9 come out in lower
    // case.
    EXPECT_EQ(signedToText(255, 16), u"ff");
    EXPECT_EQ(unsignedToText(255, 2), u"11111111");

    // The first code page that converts wins; an empty list takes the ANSI code page.
    std::unique_ptr<WCHAR[]> wide(ansiToWideTryingCodePages("\xE9t\xE9", {12345, 1252}));
    ASSERT_TRUE(wide);
    EXPECT_EQ(std::u16string(wide.get()), u"\u00E9t\u00E9");
    // In code page 932 these two bytes form one character, so the length of the result cannot be
    // taken from the byte count. reset() also releases the array from the previous call, which
    // belongs to the caller.
    wide.reset(ansiToWideTryingCodePages("\x82\xA0", {932}));
    ASSERT_TRUE(wide);
    EXPECT_EQ(std::u16string(wide.get()), u"\u3042");
    wide.reset(ansiToWideTryingCodePages("abc", {}));
    EXPECT_EQ(std::u16string(wide.get()), u"abc");
    // A list in which nothing converts gives null. The ANSI code page steps in for an empty list
    // only, not as a last resort.
    wide.reset(ansiToWideTryingCodePages("abc", {12345}));
    EXPECT_FALSE(wide);
}

TEST(CurrencyAndDecimal, ConvertWithRangeChecks) {
    DbCurrencyValue c;
    // Scaling by 10000 gives -9223372036854770000, still inside 64 bits. The amount
    // 922337203685478 would scale to 9223372036854780000, above the limit of 9223372036854775807,
    // and must be refused instead of wrapping round.
    EXPECT_TRUE(integerToCurrency(-922337203685477, c));
    EXPECT_EQ(c.value(), -9223372036854770000);
    EXPECT_FALSE(integerToCurrency(922337203685478, c));
    EXPECT_FALSE(integerToCurrency(std::numeric_limits<std::int64_t>::min(), c));
    EXPECT_FALSE(unsignedToCurrency(kTwo63, c));
    EXPECT_FALSE(doubleToCurrency(kNaN, c));
    EXPECT_FALSE(doubleToCurrency(kInf, c));
    // The value lies halfway between two currency units; whichever one is taken, the whole part
    // read back is 1.
    EXPECT_TRUE(doubleToCurrency(1.23455, c));
    EXPECT_EQ(currencyToInteger(c), 1);
    EXPECT_FALSE(textToCurrency(nullptr, c));

    std::int64_t v = 0;
    DECIMAL d{};
    // The minimum has the magnitude 2^63, which no positive signed 64-bit integer can hold, so
    // simply negating it would overflow. A decimal keeps sign and magnitude apart, and the value
    // must survive the round trip. The same magnitude without the sign is refused below.
    integerToDecimal(std::numeric_limits<std::int64_t>::min(), d);
    EXPECT_TRUE(decimalToInteger(d, v));
    EXPECT_EQ(v, std::numeric_limits<std::int64_t>::min());
    unsignedToDecimal(kTwo63, d);
    EXPECT_FALSE(decimalToInteger(d, v));
    // Decimals round down to an integer: -0.5 gives -1, and in the table -2.5 gives -3 while 2.5
    // gives 2. Numbers and currency cut toward zero instead, -2.9 giving -2, so one path cannot
    // stand in for the other.
    EXPECT_TRUE(decimalToInteger(DbDecimalValue(-0.5).decimal, v));
    EXPECT_EQ(v, -1);

    DbCurrencyValue amount;
    amount.setValue(-123456);
    // The scaled integer -123456 has to come out as -12.3456 with all four places, which a detour
    // through whole units would lose.
    currencyToDecimal(amount, d);
    SWCharString s;
    EXPECT_TRUE(decimalToText(d, s));
    EXPECT_EQ(s, u"-12.3456");
    EXPECT_FALSE(textToDecimal(u"1..2", d));
}

// A reset time has absent seconds but 0 nanoseconds, the same form dt() builds for a missing time,
// and the day is kept. Resetting the date afterwards must clear the day as well.
TEST(DateTimeResets, SetTheMembersToNone) {
    DbDateTimeValue v(2000, 1, 1, 1, 2, 3, 4);
    resetTimePart(v);
    EXPECT_EQ(v.secondsOfDay, kNone);
    EXPECT_EQ(v.nanoseconds, 0u);
    EXPECT_NE(v.julianDay, kNone);
    resetDatePart(v);
    EXPECT_EQ(v.julianDay, kNone);
    DbDateTimeValue w(2000, 1, 1, 1, 2, 3, 4);
    resetDateTime(w);
    // Resetting everything equals a default-constructed value, so code may compare with
    // DbDateTimeValue() to find out whether anything is set.
    EXPECT_TRUE(w.equals(DbDateTimeValue()));
}

}  // namespace
