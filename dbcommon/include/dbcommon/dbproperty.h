// A named, typed property of a database driver: names, description, declared type, value,
// option bits and optional child properties.
#pragma once

#include <cstdint>

#include "dbcommon/dbvalue.h"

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
};
