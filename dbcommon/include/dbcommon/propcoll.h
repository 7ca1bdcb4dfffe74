// A collection of properties in insertion order; it owns every property it holds.
#pragma once

#include <cstdint>

#include "dbcommon/dbproperty.h"

class DbProperties {
public:
    std::uint32_t structSize = 12;
    std::uint32_t count = 0;
    // count owned properties; a slot whose copy could not be allocated is null.
    DbProperty** items = nullptr;

    DbProperties() = default;
    // Deep copies of the source's properties, in order; null gives an empty collection.
    explicit DbProperties(const DbProperties* source);
    ~DbProperties() { clear(); }
    DbProperties(const DbProperties&) = delete;
    DbProperties& operator=(const DbProperties&) = delete;

    // Destroys every property and frees the array.
    void clear();
    // Appends a deep copy; false for a null property or when memory runs out.
    bool addProperty(const DbProperty* property);
};
