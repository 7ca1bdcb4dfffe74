/*
 * Tests DbValue records and the buffer routines beneath them. A record joins a kind, a data type
 * and a pointer, and kind and type together decide what the pointer leads to and how it is
 * released. The first tests therefore fix size, comparison, copying and freeing of plain buffers
 * by type, and the later ones build on that for whole records. Most helpers let the record copy
 * their bytes, while the blob helper hands its buffer over. The copy tests rely on valuesEqual,
 * whose own rules have separate tests, and Counted objects reveal a lost or surplus reference by
 * their count.
 */
#include "dbcommon/dbvalue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "dbcommon/dbapi.h"
#include "dbcommon/dbstrings.h"
#include "dbcommon_fixture.h"

namespace {

using dbtest::blockOf;
using dbtest::Bytes;
using dbtest::bytesOf;
using dbtest::Counted;
using dbtest::raw;
using dbtest::text;

// v is the raw 64-bit integer, and value() returns it unscaled.
DbCurrencyValue currency(std::int64_t v) {
    DbCurrencyValue c;
    c.setValue(v);
    return c;
}

DbDateTimeValue day(std::uint32_t julianDay) {
    return dbtest::dateTime(julianDay, 0);
}

// A single value of the type holding a copy of the bytes.
std::unique_ptr<DbValue> single(unsigned type, const Bytes& bytes) {
    // The constructor takes a non-const pointer, hence the cast. The final true asks for a copy,
    // so bytes may be a temporary, as it is in the two helpers below.
    return std::make_unique<DbValue>(type, const_cast<unsigned char*>(bytes.data()), true);
}

std::unique_ptr<DbValue> int32Value(std::int32_t v) {
    return single(int32sValue, raw(v));
}

std::unique_ptr<DbValue> textValue(const std::u16string& s) {
    return single(stringValue, text(s));
}

HGLOBAL handleIn(const DbValue& v) {
    HGLOBAL h = nullptr;
    // value points to a buffer that contains the handle; it is not the handle itself.
    std::memcpy(&h, v.value, sizeof h);
    return h;
}

// A single blob value that owns a block holding the bytes.
std::unique_ptr<DbValue> blobValue(const Bytes& bytes) {
    HGLOBAL h = blockOf(bytes);
    // There are two allocations: the block with the bytes, and this small buffer with its handle.
    // The buffer has to come from allocValueBuffer because the record takes it over and frees it.
    // The leading :: picks the type constant, which this function's own name hides.
    void* buffer = allocValueBuffer(::blobValue, sizeof h);
    std::memcpy(buffer, &h, sizeof h);
    return std::make_unique<DbValue>(::blobValue, buffer, false);
}

TEST(ValueBuffers, FixedSizesFollowTheTypeTable) {
    // Size 0 means that the type number has no fixed size. The pointer row uses sizeof(void*), so
    // it holds for 32-bit and 64-bit builds.
    const struct {
        unsigned size;
        std::vector<unsigned> types;
    } rows[] = {
        {1, {0, 1}},
        {2, {2, 3, 8}},
        {8, {6, 7, 17, 18}},
        {12, {9, 10, 15}},
        {16, {16}},
        {sizeof(void*), {14, 100, 101}},
        {0, {11, 12, 13, 19, 20, 21, 22, 99, 102, 255}},
    };
    for (const auto& row : rows)
        for (unsigned type : row.types) EXPECT_EQ(getFixedValueSize(type), row.size) << type;
    EXPECT_EQ(getFixedValueSize(int32sValue), 4u);
    EXPECT_EQ(getFixedValueSize(int32uValue), 4u);
}

TEST(ValueBuffers, CompareByTypeWithMissingOperandsLast) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The integer rows give the signed and unsigned types the same bits: the byte of -1 is below 1
    // as int8s, but is 255 and above 1 as int8u. In the currency low word row the top bit of the
    // low half is set, which must not count as a sign. Booleans compare by truth, so 5 equals 1,
    // and false comes before true. An unknown type compares as equal.
    const struct {
        const char* what;
        unsigned type;
        Bytes a;
        Bytes b;
        int expected;
        bool caseSensitive = true;
    } cases[] = {
        {"int8s", int8sValue, raw(std::int8_t(-1)), raw(std::int8_t(1)), -1},
        {"int8u", int8uValue, raw(std::int8_t(-1)), raw(std::int8_t(1)), 1},
        {"int16s", int16sValue, raw(std::int16_t(-1)), raw(std::int16_t(1)), -1},
        {"int16u", int16uValue, raw(std::int16_t(-1)), raw(std::int16_t(1)), 1},
        {"int32s", int32sValue, raw(std::int32_t(-1)), raw(std::int32_t(1)), -1},
        {"int32u", int32uValue, raw(std::int32_t(-1)), raw(std::int32_t(1)), 1},
        {"int64s", int64sValue, raw(std::int64_t(-1)), raw(std::int64_t(1)), -1},
        {"int64u", int64uValue, raw(std::int64_t(-1)), raw(std::int64_t(1)), 1},
        {"int64s equal", int64sValue, raw(std::int64_t(7)), raw(std::int64_t(7)), 0},
        {"pointer", rawPointerValue, raw(std::uintptr_t(-1)), raw(std::uintptr_t(1)), 1},
        {"number", numberValue, raw(-0.5), raw(0.25), -1},
        {"number zeros", numberValue, raw(-0.0), raw(0.0), 0},
        {"number inf", numberValue, raw(inf), raw(1e308), 1},
        // NaN: one order for every pair, after every number, equal to itself.
        {"NaN first", numberValue, raw(nan), raw(1.0), 1},
        {"NaN second", numberValue, raw(1.0), raw(nan), -1},
        {"NaN both", numberValue, raw(nan), raw(-nan), 0},
        {"NaN inf", numberValue, raw(nan), raw(inf), 1},
        {"currency", currencyValue, raw(currency(-1)), raw(currency(1)), -1},
        {"currency low word", currencyValue, raw(currency(0x80000000)), raw(currency(1)), 1},
        {"currency equal", currencyValue, raw(currency(123456)), raw(currency(123456)), 0},
        {"booleans 5 and 1", booleanValue, raw(std::int16_t(5)), raw(std::int16_t(1)), 0},
        {"booleans 0 and 7", booleanValue, raw(std::int16_t(0)), raw(std::int16_t(7)), -1},
        {"booleans -1 and 0", booleanValue, raw(std::int16_t(-1)), raw(std::int16_t(0)), 1},
        {"no date first", datetimeValue, raw(day(DbDateTimeValue::kNoDate)), raw(day(0)), -1},
        {"dates", dateValue, raw(day(2415020)), raw(day(2415019)), 1},
        {"times", timeValue, raw(day(5)), raw(day(5)), 0},
        {"decimal", decimalValue, raw(DbDecimalValue(1.5).decimal),
         raw(DbDecimalValue(2.0).decimal), -1},
        {"decimal negative", decimalValue, raw(DbDecimalValue(-3.25).decimal),
         raw(DbDecimalValue(-3.5).decimal), 1},
        {"decimal equal", decimalValue, raw(DbDecimalValue(10.0).decimal),
         raw(DbDecimalValue(10.0).decimal), 0},
        {"text no case", stringValue, text(u"abc"), text(u"ABC"), 0, false},
        {"memo no case", memoValue, text(u"abd"), text(u"ABC"), 1, false},
        {"text", stringValue, text(u"abc"), text(u"abd"), -1},
        {"text prefix", stringValue, text(u"ab"), text(u"abc"), -1},
        {"unknown type", 12, raw(1), raw(2), 0},
    };
    for (const auto& c : cases) {
        const int r = compareValueData(c.a.data(), c.b.data(), c.type, c.caseSensitive);
        // Only the sign counts for two present operands, so the result is reduced to -1, 0 or 1
        // first.
        EXPECT_EQ((r > 0) - (r < 0), c.expected) << c.what;
    }
    // Case-sensitive text: ABC and abc differ.
    EXPECT_NE(compareValueData(text(u"abc").data(), text(u"ABC").data(), stringValue, true), 0);

    const Bytes one = raw(std::int32_t(1));
    // A null pointer stands for a missing operand and sorts after a present one, whichever side it
    // is on.
    EXPECT_EQ(compareValueData(nullptr, one.data(), int32sValue, true), 1);
    EXPECT_EQ(compareValueData(one.data(), nullptr, int32sValue, true), -1);
    EXPECT_EQ(compareValueData(nullptr, nullptr, int32sValue, true), 0);
}

TEST(ValueBuffers, BlobsCompareByBytesThenLength) {
    // The first differing byte decides before the length does: {2} comes after {1, 0xFF} although
    // it is shorter. Length counts only when one blob is the beginning of the other, as with {1,
    // 2} and {1, 2, 3}.
    const struct {
        Bytes a;
        Bytes b;
        int expected;
    } cases[] = {
        {{1, 2}, {1, 2, 3}, -1},   {{2}, {1, 0xFF}, 1}, {{0x80}, {0x7F}, 1},  // unsigned bytes
        {{1, 2, 3}, {1, 2, 3}, 0}, {{}, {}, 0},
    };
    for (const auto& c : cases) {
        const auto a = blobValue(c.a);
        const auto b = blobValue(c.b);
        EXPECT_EQ(compareValueData(a->value, b->value, ::blobValue, true), c.expected);
        // Swapping the operands must turn the sign exactly, or a sort using this comparison would
        // be inconsistent.
        EXPECT_EQ(compareValueData(b->value, a->value, ::blobValue, true), -c.expected);
    }
    const auto present = blobValue({1});
    // Here the buffer exists but holds a null handle. That counts as missing too, and sorts last.
    HGLOBAL none = nullptr;
    EXPECT_EQ(compareValueData(&none, present->value, ::blobValue, true), 1);
    EXPECT_EQ(compareValueData(present->value, &none, ::blobValue, true), -1);
    EXPECT_EQ(compareValueData(&none, &none, ::blobValue, true), 0);
}

TEST(ValueBuffers, InterfacesCompareByIdentityAndReleaseWhatTheyAsked) {
    Counted first;
    Counted second;
    IUnknown* a = &first;
    // A second interface pointer of the same object. In COM two pointers mean one object when
    // QueryInterface for IUnknown gives the same result for both, so the raw pointers alone do not
    // settle it.
    IUnknown* sameObject = first.face();
    IUnknown* b = &second;
    EXPECT_EQ(compareValueData(&a, &sameObject, comInterfaceValue, true), 0);
    const int r = compareValueData(&a, &b, comInterfaceValue, true);
    // Different objects are ordered by address, which can change from run to run, so the expected
    // sign is worked out from the addresses.
    EXPECT_EQ(r,
              reinterpret_cast<std::uintptr_t>(a) < reinterpret_cast<std::uintptr_t>(b) ? -1 : 1);
    EXPECT_EQ(compareValueData(&b, &a, comInterfaceValue, true), -r);
    IUnknown* none = nullptr;
    EXPECT_EQ(compareValueData(&none, &a, comInterfaceValue, true), 1);
    // Both counts are back at their start, so each reference taken during the comparisons was
    // released.
    EXPECT_EQ(first.refs, 1);
    EXPECT_EQ(second.refs, 1);
}

TEST(ValueBuffers, BlobCopiesOwnANewBlockWithTheSameBytes) {
    const auto source = blobValue({1, 2, 3, 4, 5});
    {
        DbValue copy(source.get());
        ASSERT_NE(copy.value, nullptr);
        EXPECT_NE(handleIn(copy), handleIn(*source));
        EXPECT_EQ(bytesOf(handleIn(copy)), (Bytes{1, 2, 3, 4, 5}));
        EXPECT_TRUE(valuesEqual(&copy, source.get(), true));
    }
    // The copy has been destroyed by now and has freed its block. The source can still be read, so
    // the two never shared one.
    EXPECT_EQ(bytesOf(handleIn(*source)), (Bytes{1, 2, 3, 4, 5}));

    // Into a caller's buffer: a new block as well, which the caller then owns.
    HGLOBAL into = nullptr;
    copyValueBufferInto(source->value, &into, sizeof into, ::blobValue);
    ASSERT_NE(into, nullptr);
    EXPECT_NE(into, handleIn(*source));
    EXPECT_EQ(bytesOf(into), (Bytes{1, 2, 3, 4, 5}));
    GlobalFree(into);

    // A null handle copies to nothing.
    HGLOBAL none = nullptr;
    // No buffer is returned at all, so there is nothing to free.
    EXPECT_EQ(copyValueBuffer(&none, ::blobValue), nullptr);
}

TEST(ValueBuffers, InterfaceCopiesAddOneReferenceAndFreeingReleasesOne) {
    Counted object;
    IUnknown* p = &object;
    // The count goes from 1 to 2 for this copy and to 3 for the one below, then back to 2 and 1 as
    // they are given up.
    void* copy = copyValueBuffer(&p, comInterfaceValue);
    EXPECT_EQ(object.refs, 2);
    IUnknown* into = nullptr;
    copyValueBufferInto(&p, &into, sizeof into, comInterfaceValue);
    EXPECT_EQ(into, p);
    EXPECT_EQ(object.refs, 3);
    // into is a local variable, so only its reference is released. The other copy lives in an
    // allocated buffer, and freeValueBuffer gives up both the reference and the buffer.
    into->Release();
    freeValueBuffer(copy, comInterfaceValue);
    EXPECT_EQ(object.refs, 1);

    IUnknown* none = nullptr;
    void* nullCopy = copyValueBuffer(&none, comInterfaceValue);
    // Unlike a blob with a null handle, a null interface pointer still yields a buffer, and that
    // buffer must be freed.
    ASSERT_NE(nullCopy, nullptr);
    freeValueBuffer(nullCopy, comInterfaceValue);
}

TEST(ValueBuffers, CopiesIntoACallersBufferNeverWriteBeyondItsSize) {
    const Bytes abc = text(u"abcdef");
    // Sizes are in bytes, and the text with its terminator needs 14. Shorter buffers get as many
    // whole characters as fit before a terminator: 13 bytes have room for six characters, so five
    // and the terminator; 2 bytes take the terminator alone.
    const struct {
        std::size_t size;
        std::u16string expected;
    } cases[] = {{16, u"abcdef"}, {14, u"abcdef"}, {13, u"abcde"}, {8, u"abc"}, {2, u""}};
    for (const auto& c : cases) {
        char16_t out[10];
        // The filler shows afterwards which characters were left untouched.
        std::fill(std::begin(out), std::end(out), u'#');
        copyValueBufferInto(abc.data(), out, c.size, stringValue);
        EXPECT_EQ(std::u16string(out), c.expected) << c.size;
        // This is the first character not wholly inside the size. For 13 bytes it is index 6,
        // which covers bytes 12 and 13, so not even its first half may be written.
        EXPECT_EQ(out[c.size / 2], u'#') << c.size;
    }
    // Too small for a fixed type: nothing written.
    std::int64_t big = 0x1122334455667788;
    std::int64_t dest = 0;
    // A number cut to four of its eight bytes would be a different number, so a short buffer gets
    // nothing.
    copyValueBufferInto(&big, &dest, 4, int64sValue);
    EXPECT_EQ(dest, 0);
    copyValueBufferInto(&big, &dest, 8, int64sValue);
    EXPECT_EQ(dest, big);
    // A missing source leaves the destination as it was instead of zeroing it.
    copyValueBufferInto(nullptr, &dest, 8, int64sValue);
    EXPECT_EQ(dest, big);
}

TEST(ValueBuffers, UnknownTypesAreNeitherCopiedNorFreed) {
    const Bytes bytes = raw(std::int32_t(5));
    for (unsigned type : {12u, 19u, 22u, 99u, 102u}) {
        // For a type that is not known there is no telling what the bytes own, so no copy is made,
        // and the destination below keeps its 0.
        EXPECT_EQ(copyValueBuffer(bytes.data(), type), nullptr) << type;
        std::int32_t dest = 0;
        copyValueBufferInto(bytes.data(), &dest, sizeof dest, type);
        EXPECT_EQ(dest, 0) << type;
    }
    // The pointer type is copied bit for bit and freed as the array it was allocated as.
    void* pointer = reinterpret_cast<void*>(0x1234);
    void* copy = copyValueBuffer(&pointer, rawPointerValue);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::memcmp(copy, &pointer, sizeof pointer), 0);
    freeValueBuffer(copy, rawPointerValue);
}

TEST(ValueRecord, StartsNullAndSetsSingleValuesOwnedOrCopied) {
    DbValue v;
    EXPECT_EQ(v.structSize, 16u);
    EXPECT_EQ(v.valueKind, unsigned(DbNullValueKind));
    // 255 is the type of a record that has not been given one.
    EXPECT_EQ(v.dataType, 255u);
    EXPECT_EQ(v.getSingleValue(), nullptr);

    std::int32_t seven = 7;
    // With true the record stores its own copy and returns the address of that copy, not of the
    // source.
    void* copied = v.setSingleValue(int32sValue, &seven, true);
    ASSERT_NE(copied, nullptr);
    EXPECT_NE(copied, &seven);
    EXPECT_TRUE(v.hasSingleValue());
    EXPECT_EQ(v.getInt32(0), 7);

    // The size is in bytes: three characters and the terminator, two bytes each.
    void* owned = allocValueBuffer(stringValue, 8);
    std::memcpy(owned, u"hey", 8);
    // With false the record takes the buffer itself, so the same address comes back. The test must
    // not free it, since the next setSingleValue replaces it.
    EXPECT_EQ(v.setSingleValue(stringValue, owned, false), owned);
    EXPECT_EQ(v.getString(), u"hey");

    // Null data makes a null record, yet the record still takes on the new type.
    EXPECT_EQ(v.setSingleValue(int16sValue, nullptr, true), nullptr);
    EXPECT_EQ(v.valueKind, unsigned(DbNullValueKind));
    EXPECT_EQ(v.dataType, unsigned(int16sValue));

    v.setSingleValue(int32sValue, &seven, true);
    v.clear();
    EXPECT_EQ(v.valueKind, unsigned(DbNullValueKind));
    EXPECT_EQ(v.value, nullptr);
    // Clearing drops the data and the kind but keeps the type, so an emptied record still tells
    // what it is meant to hold.
    EXPECT_EQ(v.dataType, unsigned(int32sValue));
}

TEST(ValueRecord, ClearingANullRecordThatHoldsDataReleasesIt) {
    DbValue v(stringValue);
    v.value = duplicateWide(u"stray data");  // left by a caller against the rule
    // The kind is still null here, so clear must go by the pointer and the data type; trusting the
    // kind would skip the string.
    v.clear();                               // must not leak (sanitizer build)
    EXPECT_EQ(v.value, nullptr);
}

TEST(ValueRecord, AssignFromNullEmptiesTheRecordAndKeepsItsType) {
    auto v = int32Value(5);
    EXPECT_EQ(v->assign(nullptr), kDbSuccess);
    EXPECT_EQ(v->valueKind, unsigned(DbNullValueKind));
    EXPECT_EQ(v->value, nullptr);
    EXPECT_EQ(v->dataType, unsigned(int32sValue));
    // A record assigned from itself keeps what it holds.
    auto w = textValue(u"self");
    // Clearing the target before reading the source would destroy the text here, as both are the
    // same record.
    EXPECT_EQ(w->assign(w.get()), kDbSuccess);
    EXPECT_EQ(w->getString(), u"self");
}

// A field-info value naming the field of the table.
std::unique_ptr<DbValue> fieldValue(const char16_t* name, DbTableInfo* table) {
    auto v = std::make_unique<DbValue>(int32sValue);
    auto* info = new DbFieldInfo();
    info->name = duplicateWide(name);
    // The table is borrowed: the tests pass tables that live on the stack, so the record must not
    // free them, and they must outlive the record.
    info->table = table;
    info->fieldType = int32sValue;
    // Pointer and kind are set by hand and have to match, because the kind decides how the pointer
    // is read and released.
    v->value = info;
    v->valueKind = DbFieldInfoValueKind;
    return v;
}

// One record of every kind, with the data the kind allows.
std::vector<std::unique_ptr<DbValue>> recordsOfEveryKind(Counted& object, DbTableInfo& table) {
    // The order matters: the copy test picks the range, multiple, field and parameter records by
    // the indices 5, 6, 7 and 8. New records belong at the end.
    std::vector<std::unique_ptr<DbValue>> records;
    records.push_back(std::make_unique<DbValue>(int32sValue));
    records.push_back(int32Value(-42));
    records.push_back(textValue(u"Text"));
    records.push_back(blobValue({9, 8, 7}));
    IUnknown* p = &object;
    // Storing a copy of the pointer adds a reference, which brings the object's count from 1 to 2
    // for as long as the records live.
    records.push_back(single(comInterfaceValue, raw(p)));
    {
        const auto start = int32Value(1);
        // The start bound is destroyed at the end of this block, so the range has to keep its own
        // copy of it. The end is left open with a null pointer.
        records.push_back(std::make_unique<DbValue>(int32sValue, start.get(), 1, nullptr, 0));
    }
    {
        auto multiple = std::make_unique<DbValue>(stringValue);
        // Three places but only two are filled, so a null element gets copied and compared as
        // well.
        auto* values = new DbMultipleValues(3);
        values->values[0]->assign(textValue(u"a").get());
        values->values[1]->assign(textValue(u"b").get());
        multiple->value = values;
        multiple->valueKind = DbMultipleValuesKind;
        records.push_back(std::move(multiple));
    }
    records.push_back(fieldValue(u"Amount", &table));
    {
        auto parameter = std::make_unique<DbValue>(stringValue);
        auto* info = new DbParameterInfo();
        info->name = duplicateWide(u"Region");
        info->dataType = stringValue;
        // release gives the default value to the parameter info; keeping it in the unique_ptr as
        // well would free it twice.
        info->defaultValue = textValue(u"North").release();
        parameter->value = info;
        parameter->valueKind = DbParameterInfoValueKind;
        records.push_back(std::move(parameter));
    }
    // Kinds with data that may be missing.
    for (unsigned kind : {DbRangeValueKind, DbMultipleValuesKind, DbFieldInfoValueKind}) {
        auto empty = std::make_unique<DbValue>(int32sValue);
        empty->valueKind = kind;
        records.push_back(std::move(empty));
    }
    return records;
}

TEST(ValueRecord, CopiesOfEveryKindAreDeepAndEqual) {
    Counted object;
    DbTableInfo table;
    table.fullyQualifiedName = duplicateWide(u"db.dbo.Orders");
    const auto records = recordsOfEveryKind(object, table);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const DbValue& source = *records[i];
        // The copy is destroyed at the end of each round, so data shared with the source would be
        // released while the source still points to it.
        DbValue copy(&source);
        EXPECT_EQ(copy.valueKind, source.valueKind) << i;
        EXPECT_EQ(copy.dataType, source.dataType) << i;
        EXPECT_EQ(copy.value == nullptr, source.value == nullptr) << i;
        if (source.value != nullptr) {
            EXPECT_NE(copy.value, source.value) << i;
        }
        EXPECT_TRUE(valuesEqual(&copy, &source, true)) << i;
        // Checked with the operands swapped and the case flag turned off, since equality must not
        // depend on the order of the arguments.
        EXPECT_TRUE(valuesEqual(&source, &copy, false)) << i;

        // Assigning over a record of another kind releases what it held first.
        auto target = textValue(u"to be replaced");
        EXPECT_EQ(target->assign(&source), kDbSuccess) << i;
        EXPECT_TRUE(valuesEqual(target.get(), &source, true)) << i;
    }
    // One reference for the source record; every copy released its own.
    EXPECT_EQ(object.refs, 2);

    const auto* range = records[5]->getRangeValue();
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->structSize, 24u);
    // An open bound is stored as a null record of the range's type, not as a null pointer, so code
    // reading endValue can look at its kind.
    EXPECT_EQ(range->endValue->valueKind, unsigned(DbNullValueKind));
    EXPECT_EQ(range->endValue->dataType, unsigned(int32sValue));
    DbValue rangeCopy(records[5].get());
    EXPECT_NE(rangeCopy.getRangeValue()->startValue, range->startValue);
    EXPECT_EQ(rangeCopy.getRangeValue()->startValue->getInt32(0), 1);
    EXPECT_EQ(rangeCopy.getRangeValue()->includeStart, 1);

    DbValue multipleCopy(records[6].get());
    const auto* values = multipleCopy.getMultipleValues();
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(values->count, 3u);
    EXPECT_EQ(values->values[1]->getString(), u"b");
    EXPECT_EQ(values->values[2]->valueKind, unsigned(DbNullValueKind));

    DbValue parameterCopy(records[8].get());
    const auto* parameter = static_cast<const DbParameterInfo*>(parameterCopy.value);
    EXPECT_EQ(std::u16string(parameter->name), u"Region");
    EXPECT_EQ(parameter->defaultValue->getString(), u"North");
    EXPECT_NE(parameter->defaultValue,
              static_cast<const DbParameterInfo*>(records[8]->value)->defaultValue);
    // A field's table is a reference, shared by the copy.
    DbValue fieldCopy(records[7].get());
    EXPECT_EQ(static_cast<const DbFieldInfo*>(fieldCopy.value)->table, &table);
}

TEST(ValueRecord, AnUnknownKindIsRefusedAndClearedAway) {
    DbValue odd(int32sValue);
    // No kind has this number, so the data cannot be interpreted.
    odd.valueKind = 9;
    DbValue copy;
    // A refused assignment still empties the target, so after an error the caller finds a null
    // record, not a half-made copy.
    EXPECT_EQ(copy.assign(&odd), kDbInvalidArgument);
    EXPECT_EQ(copy.valueKind, unsigned(DbNullValueKind));
    odd.clear();
    EXPECT_EQ(odd.valueKind, unsigned(DbNullValueKind));
}

TEST(ValuesEqual, FollowsTheNullKindTypeAndOrderRules) {
    const auto one = int32Value(1);
    const auto otherOne = int32Value(1);
    const auto two = int32Value(2);
    // The same four bytes as one under another integer type; the types are compared and not just
    // the bits.
    const auto oneAsUnsigned = single(int32uValue, raw(std::int32_t(1)));
    EXPECT_TRUE(valuesEqual(one.get(), otherOne.get(), true));
    EXPECT_FALSE(valuesEqual(one.get(), two.get(), true));
    EXPECT_FALSE(valuesEqual(one.get(), oneAsUnsigned.get(), true));  // other type
    EXPECT_FALSE(valuesEqual(one.get(), nullptr, true));
    EXPECT_TRUE(valuesEqual(nullptr, nullptr, true));

    // Records without data are equal whatever their kinds and types.
    DbValue emptySingle(int32sValue);
    DbValue emptyRange(stringValue);
    emptyRange.valueKind = DbRangeValueKind;
    EXPECT_TRUE(valuesEqual(&emptySingle, &emptyRange, true));
    EXPECT_FALSE(valuesEqual(one.get(), &emptyRange, true));

    // Ranges: the flags and both bounds.
    DbValue range(int32sValue, one.get(), 1, two.get(), 0);
    // The start bound comes from another record with the same number, so bounds are compared by
    // value and not by address.
    DbValue sameRange(int32sValue, otherOne.get(), 1, two.get(), 0);
    DbValue otherFlag(int32sValue, one.get(), 1, two.get(), 1);
    // The open end becomes a null record, which is not equal to the bound 2.
    DbValue openEnd(int32sValue, one.get(), 1, nullptr, 0);
    EXPECT_TRUE(valuesEqual(&range, &sameRange, true));
    EXPECT_FALSE(valuesEqual(&range, &otherFlag, true));
    EXPECT_FALSE(valuesEqual(&range, &openEnd, true));

    // Multiple values: the same elements in another order differ; text follows the flag.
    auto multiple = [](std::initializer_list<const char16_t*> texts) {
        auto v = std::make_unique<DbValue>(stringValue);
        auto* values = new DbMultipleValues(static_cast<std::uint32_t>(texts.size()));
        std::uint32_t i = 0;
        // assign makes a copy, so the temporary record may vanish at the end of the statement.
        for (const char16_t* t : texts) values->values[i++]->assign(textValue(t).get());
        v->value = values;
        v->valueKind = DbMultipleValuesKind;
        return v;
    };
    const auto ab = multiple({u"a", u"b"});
    EXPECT_TRUE(valuesEqual(ab.get(), multiple({u"A", u"B"}).get(), false));
    EXPECT_FALSE(valuesEqual(ab.get(), multiple({u"A", u"B"}).get(), true));
    EXPECT_FALSE(valuesEqual(ab.get(), multiple({u"b", u"a"}).get(), false));
    EXPECT_FALSE(valuesEqual(ab.get(), multiple({u"a"}).get(), false));
    // Both hold an element list of length zero, which counts as equal.
    EXPECT_TRUE(valuesEqual(multiple({}).get(), multiple({}).get(), false));
}

TEST(ValuesEqual, FieldsNeedTheSameNameAndTableAndParametersTheSameName) {
    DbTableInfo orders;
    orders.fullyQualifiedName = duplicateWide(u"db.Orders");
    DbTableInfo archive;
    archive.fullyQualifiedName = duplicateWide(u"db.OrdersArchive");
    const auto field = fieldValue;
    EXPECT_TRUE(valuesEqual(field(u"Id", &orders).get(), field(u"Id", &orders).get(), false));
    // The case flag is false here, yet Id and ID differ: the flag applies to text values, not to
    // field names.
    EXPECT_FALSE(valuesEqual(field(u"Id", &orders).get(), field(u"ID", &orders).get(), false));
    EXPECT_FALSE(valuesEqual(field(u"Id", &orders).get(), field(u"Id", &archive).get(), false));
    // A field with a table never equals one without, although two fields that both lack a table
    // can be equal.
    EXPECT_FALSE(valuesEqual(field(u"Id", &orders).get(), field(u"Id", nullptr).get(), false));
    EXPECT_TRUE(valuesEqual(field(u"Id", nullptr).get(), field(u"Id", nullptr).get(), true));
    EXPECT_FALSE(valuesEqual(field(u"Id", nullptr).get(), field(nullptr, nullptr).get(), true));
}

TEST(ValueRecord, MultipleValuesStartAsNullRecords) {
    DbMultipleValues none(0);
    EXPECT_EQ(none.count, 0u);
    // With no elements no array is allocated, so count must be checked before values is used.
    EXPECT_EQ(none.values, nullptr);
    DbMultipleValues three(3);
    EXPECT_EQ(three.structSize, 12u);
    ASSERT_EQ(three.count, 3u);
    for (std::uint32_t i = 0; i < 3; ++i) {
        // Each place holds a real record from the start, so callers can assign to it without
        // creating it first.
        ASSERT_NE(three.values[i], nullptr);
        EXPECT_EQ(three.values[i]->valueKind, unsigned(DbNullValueKind));
        EXPECT_EQ(three.values[i]->dataType, 255u);
    }
}

TEST(TypedWrappers, CurrencyAndDecimalOrderAsNumbers) {
    EXPECT_TRUE(currency(-1).lessThan(currency(0)));
    EXPECT_FALSE(currency(0).lessThan(currency(-1)));
    // The high word has to decide first: going by the low words, 0xFFFFFFFF would come after 0.
    EXPECT_TRUE(currency(0xFFFFFFFF).lessThan(currency(0x100000000)));
    EXPECT_TRUE(currency(std::numeric_limits<std::int64_t>::min())
                    .lessThan(currency(std::numeric_limits<std::int64_t>::max())));
    EXPECT_EQ(currency(-5).value(), -5);

    DbDecimalValue zero;
    EXPECT_EQ(zero.decimal.wReserved, 14);
    EXPECT_TRUE(zero.equals(DbDecimalValue(0.0)));
    EXPECT_TRUE(DbDecimalValue(-1.5).lessThan(DbDecimalValue(1.25)));
    EXPECT_TRUE(DbDecimalValue(1.25).equals(DbDecimalValue(1.25)));
    // What no decimal holds gives decimal zero.
    for (double v : {std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity(), 1e40}) {
        // A DECIMAL holds a 96-bit integer, at most about 7.9e28, so 1e40 cannot fit, and NaN and
        // infinity have no decimal form at all.
        EXPECT_TRUE(DbDecimalValue(v).equals(zero)) << v;
        EXPECT_EQ(DbDecimalValue(v).decimal.wReserved, 14);
    }
}

}  // namespace
