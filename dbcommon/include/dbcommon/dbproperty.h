// A named, typed property of a database driver: names, description, declared type, value,
// option bits and optional child properties.
#pragma once

#include <cstdint>

#include "dbcommon/dbvalue.h"
#include "vevid/swcharstring.h"

class DbProperties;

struct DbProperty {
    std::uint32_t structSize = 32;
    WCHAR* propertyName = nullptr;
    WCHAR* localizedName = nullptr;
    WCHAR* description = nullptr;
    std::uint32_t dataType = undefinedValueType;
    // Never null after a successful construction: a fresh property holds a null value.
    DbValue* value = nullptr;
    std::uint32_t options = 0;
    DbProperties* childProperties = nullptr;

    DbProperty();
    // A deep copy; null gives a default property.
    explicit DbProperty(const DbProperty* source);
    ~DbProperty();
    DbProperty(const DbProperty&) = delete;
    DbProperty& operator=(const DbProperty&) = delete;

    // Appends a deep copy of the child (null: nothing); kDbSuccess or kDbNoMemory.
    unsigned addChildProperty(const DbProperty* child);
    // A single value of the declared type from data, copied or (copy clear) taken over;
    // kDbSuccess or kDbNoMemory.
    unsigned setValue(void* data, bool copy);
    // kDbInvalidArgument when the declared type does not fit (string 11; boolean 8; 32-bit
    // integers 4 and 5), else setValue with a copy.
    unsigned setString(const WCHAR* text);
    unsigned setBoolean(bool flag);
    unsigned setInt32(std::int32_t number);

    // The value's typed reads; the default (the empty text) without a value object.
    bool getBoolean(bool defaultValue) const;
    std::int32_t getInt32(std::int32_t defaultValue) const;
    SWCharString getString() const;

    // No value object, or a value of kind null or without data.
    bool isNull() const;
    // Reserved: always 13.
    unsigned reserved(void* argument) const;
};

// The value is of kind null or has no data.
bool isNullValue(const DbValue& value);
