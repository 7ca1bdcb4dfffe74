#include "dbcommon/propcoll.h"

#include <new>

DbProperties::DbProperties(const DbProperties* source) {
    if (source == nullptr || source->count == 0 || source->items == nullptr) return;
    items = new (std::nothrow) DbProperty*[source->count]();
    if (items == nullptr) return;
    count = source->count;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (source->items[i] != nullptr) items[i] = new (std::nothrow) DbProperty(source->items[i]);
    }
}

void DbProperties::clear() {
    for (std::uint32_t i = 0; i < count && items != nullptr; ++i) delete items[i];
    delete[] items;
    items = nullptr;
    count = 0;
}

bool DbProperties::addProperty(const DbProperty* property) {
    if (property == nullptr) return false;
    auto* copy = new (std::nothrow) DbProperty(property);
    if (copy == nullptr || copy->value == nullptr) {
        delete copy;
        return false;
    }
    // A value that holds nothing is not carried over: the entry starts with a null value.
    const DbValue* source = property->value;
    if (source == nullptr || source->valueKind == DbNullValueKind || source->value == nullptr) {
        copy->value->clear();
        copy->value->dataType = undefinedValueType;
    }
    auto** grown = new (std::nothrow) DbProperty*[count + 1];
    if (grown == nullptr) {
        delete copy;
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) grown[i] = items[i];
    grown[count] = copy;
    delete[] items;
    items = grown;
    ++count;
    return true;
}
