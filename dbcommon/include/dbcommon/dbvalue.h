// The value record of the database-driver layer: nothing, one value, a range, several values,
// a field description or a parameter description, with its owned data.
#pragma once

#include <cstdint>

#include "dbcommon/dbdllcommon.h"
#include "vevid/swcharstring.h"

struct DbFieldInfo;
struct DbParameterInfo;
struct DbRangeValue;
struct DbMultipleValues;

enum DbValueKind : unsigned {
    DbNullValueKind = 0,
    DbSingleValueKind = 1,
    DbRangeValueKind = 2,
    DbMultipleValuesKind = 3,
    DbFieldInfoValueKind = 4,
    DbParameterInfoValueKind = 5,
};

struct DbValue {
    std::uint32_t structSize = 16;
    std::uint32_t valueKind = DbNullValueKind;
    std::uint32_t dataType = undefinedValueType;
    // By kind: null; a value buffer of dataType; a DbRangeValue; a DbMultipleValues; a
    // DbFieldInfo; a DbParameterInfo. Owned.
    void* value = nullptr;

    explicit DbValue(unsigned type = undefinedValueType) : dataType(type) {}
    // A single value when data is not null: a copy of it, or (copy clear) data itself, whose
    // ownership passes to the record; it must then be allocated as allocValueBuffer does.
    DbValue(unsigned type, void* data, bool copy);
    // A deep copy; null gives a null record of type 255.
    explicit DbValue(const DbValue* source);
    // A range of the type: copies of the bounds, a null record of the type for a missing one.
    DbValue(unsigned type, const DbValue* start, DbBool includeStart, const DbValue* end,
            DbBool includeEnd);
    // Kind field info (parameter info): a copy of the description, dataType its type; kind
    // only, of type 255, for null.
    explicit DbValue(const DbFieldInfo* field);
    explicit DbValue(const DbParameterInfo* parameter);
    ~DbValue() { clear(); }
    DbValue(const DbValue&) = delete;
    DbValue& operator=(const DbValue&) = delete;

    // Releases the data; the kind becomes null and dataType stays.
    void clear();
    // A deep copy of the source (null empties the record): kDbSuccess, kDbNoMemory or
    // kDbInvalidArgument.
    unsigned assign(const DbValue* source);
    void* setSingleValue(unsigned type, void* data, bool copy);
    // The record becomes one of kind field info (parameter info) holding a copy of the
    // description, none for null: kDbSuccess, or kDbNoMemory with no description.
    unsigned setFieldInfo(const DbFieldInfo* field);
    unsigned setParameterInfo(const DbParameterInfo* parameter);

    bool hasSingleValue() const { return valueKind == DbSingleValueKind; }
    bool hasRangeValue() const { return valueKind == DbRangeValueKind; }
    bool hasMultipleValues() const { return valueKind == DbMultipleValuesKind; }
    void* getSingleValue() const { return hasSingleValue() ? value : nullptr; }
    DbRangeValue* getRangeValue() const;
    DbMultipleValues* getMultipleValues() const;

    // Typed reads of a single value, converted where its type differs; the default (the
    // empty text) for anything else or a failed conversion.
    bool getBoolean(bool defaultValue) const;
    std::int32_t getInt32(std::int32_t defaultValue) const;
    SWCharString getString() const;
};

struct DbRangeValue {
    std::uint32_t structSize = 24;
    // Never null once built: a null record of the range's type stands for a missing bound.
    DbValue* startValue = nullptr;
    DbBool includeStart = 0;
    DbValue* endValue = nullptr;
    DbBool includeEnd = 0;

    DbRangeValue(unsigned type, const DbValue* start, DbBool includeStart, const DbValue* end,
                 DbBool includeEnd);
    ~DbRangeValue();
    DbRangeValue(const DbRangeValue&) = delete;
    DbRangeValue& operator=(const DbRangeValue&) = delete;
};

struct DbMultipleValues {
    std::uint32_t structSize = 12;
    std::uint32_t count = 0;
    // count owned records; a slot whose copy could not be allocated is null.
    DbValue** values = nullptr;

    // count null records of type 255; none (count 0) when memory runs out.
    explicit DbMultipleValues(std::uint32_t count);
    ~DbMultipleValues() { release(); }
    DbMultipleValues(const DbMultipleValues&) = delete;
    DbMultipleValues& operator=(const DbMultipleValues&) = delete;

    // Destroys the elements and frees the array.
    void release();
};

bool valuesEqual(const DbValue* a, const DbValue* b, bool caseSensitive);
