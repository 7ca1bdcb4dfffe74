// Value types of the database-driver layer and their buffers: sizes, release, copies and
// comparisons, with the typed wrappers used for currency and decimal comparisons.
//
// Buffers of the pointer types (100, 101) and of blobs (14, holding one global memory
// handle) are pointer-sized here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "com/oatypes.h"
#include "dbcommon/dbtypes.h"
#include "win32/types.h"

// Result codes of the layer.
inline constexpr unsigned kDbSuccess = 0;
inline constexpr unsigned kDbNoMemory = 10;
inline constexpr unsigned kDbInvalidArgument = 11;
inline constexpr unsigned kDbBadArgument = 12;
inline constexpr unsigned kDbNothingMore = 500;
inline constexpr unsigned kDbNotSupported = 600;
inline constexpr unsigned kDbBufferTooSmall = 601;
// A join-tree operation met a node of the wrong kind or an occupied slot; the same for a link
// tree, or a missing operand; a link leaf holding neither a field nor a constant.
inline constexpr unsigned kDbJoinTreeMisuse = 801;
inline constexpr unsigned kDbLinkTreeMisuse = 802;
inline constexpr unsigned kDbBadLinkLeaf = 803;

// The codes of the driver interface's value types, and three of the layer's own.
enum DbValueType : unsigned {
    int8sValue = 0,
    int8uValue = 1,
    int16sValue = 2,
    int16uValue = 3,
    int32sValue = 4,
    int32uValue = 5,
    numberValue = 6,
    currencyValue = 7,
    booleanValue = 8,
    dateValue = 9,
    timeValue = 10,
    stringValue = 11,
    transitMemoValue = 12,
    memoValue = 13,
    blobValue = 14,
    datetimeValue = 15,
    decimalValue = 16,
    int64sValue = 17,
    int64uValue = 18,
    pointerValue = 19,
    interfacePtrValue = 20,
    sameAsInputValue = 21,
    unknownValue = 22,
    // A pointer kept bit for bit and never dereferenced.
    rawPointerValue = 100,
    // A COM interface pointer (may be null); copies add a reference, release drops one.
    comInterfaceValue = 101,
    // The type of a freshly constructed record that holds nothing.
    undefinedValueType = 255,
};

// A 16-bit boolean of the layer's records.
using DbBool = std::int16_t;

// The fixed buffer size of a type; 0 (with an assertion) for the others.
unsigned getFixedValueSize(unsigned type);

// A zero-filled buffer of at least that many bytes for a value of the type, in the form
// freeValueBuffer releases (strings are arrays of WCHAR, the other types byte arrays); null
// when memory runs out. A buffer handed to a record must have this form.
void* allocValueBuffer(unsigned type, std::size_t bytes);

// Release, copy and copy into a caller's buffer. A string buffer is an array of WCHAR; a blob
// buffer holds one HGLOBAL.
void freeValueBuffer(void* buffer, unsigned type);
void* copyValueBuffer(const void* buffer, unsigned type);
// A string that does not fit destSize / 2 characters with its terminator is cut; nothing is
// written beyond destSize bytes.
void copyValueBufferInto(const void* source, void* dest, std::size_t destSize, unsigned type);

// Negative, 0 or positive as a is before, equal to or after b; a missing operand sorts last.
int compareValueData(const void* a, const void* b, unsigned type, bool caseSensitive);

// Locale collation, falling back to an ordinal comparison when the collation fails. A null
// text counts as the empty text. compareStrings passes on the collation's own result;
// compareStringsNoCase gives -1, 0 or 1.
int compareStrings(const WCHAR* a, const WCHAR* b);
int compareStringsNoCase(const WCHAR* a, const WCHAR* b);

// A currency amount: a signed 64-bit count of ten-thousandths.
struct DbCurrencyValue {
    ULONG low = 0;
    LONG high = 0;

    std::int64_t value() const;
    void setValue(std::int64_t v);
    bool equals(const DbCurrencyValue& other) const;
    bool lessThan(const DbCurrencyValue& other) const;
};
static_assert(sizeof(DbCurrencyValue) == 8);

// An OLE Automation DECIMAL whose reserved word holds the VARIANT type of a decimal (14).
struct DbDecimalValue {
    DECIMAL decimal;

    DbDecimalValue() { clear(); }
    // Decimal zero when the double cannot be converted (NaN, infinity, out of range).
    explicit DbDecimalValue(double v);
    explicit DbDecimalValue(const DECIMAL& d) : decimal(d) {}

    int clear();
    bool equals(const DbDecimalValue& other) const;
    bool lessThan(const DbDecimalValue& other) const;
};
static_assert(sizeof(DbDecimalValue) == 16);
