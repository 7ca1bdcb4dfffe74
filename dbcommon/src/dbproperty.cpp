/*
 * Keeps a property's texts, its typed value and an optional collection of child properties, and
 * deletes them with the property. Both constructors allocate the DbValue up front, and the typed
 * setters check dataType before they hand their data to setValue. The getters cope with a value
 * that could not be allocated.
 */
#include "dbcommon/dbproperty.h"

#include <new>

#include "dbassert.h"
#include "dbcommon/dbstrings.h"
#include "dbcommon/propcoll.h"

namespace {

constexpr const char* kSourceFile = "dbproperty.cpp";

}  // namespace

DbProperty::DbProperty() : value(new (std::nothrow) DbValue(undefinedValueType)) {
    DB_ASSERT(value != nullptr, "value != NULL");
}

// Delegating first means the DbValue already exists, so the source's value is assigned into it. A
// null source gives a default property.
DbProperty::DbProperty(const DbProperty* source) : DbProperty() {
    if (source == nullptr) return;
    propertyName = duplicateWide(source->propertyName);
    localizedName = duplicateWide(source->localizedName);
    description = duplicateWide(source->description);
    dataType = source->dataType;
    options = source->options;
    if (value != nullptr && source->value != nullptr) value->assign(source->value);
    if (source->childProperties != nullptr)
        childProperties = new (std::nothrow) DbProperties(source->childProperties);
}

DbProperty::~DbProperty() {
    delete[] propertyName;
    delete[] localizedName;
    delete[] description;
    delete value;
    delete childProperties;
}

// A null child counts as success and does not create the collection.
unsigned DbProperty::addChildProperty(const DbProperty* child) {
    if (child == nullptr) return kDbSuccess;
    if (childProperties == nullptr) {
        childProperties = new (std::nothrow) DbProperties();
        if (childProperties == nullptr) return kDbNoMemory;
    }
    return childProperties->addProperty(child) ? kDbSuccess : kDbNoMemory;
}

unsigned DbProperty::setValue(void* data, bool copy) {
    if (value == nullptr) {
        DB_REPORT("FALSE");
        value = new (std::nothrow) DbValue(undefinedValueType);
        if (value == nullptr) return kDbNoMemory;
    }
    // The value takes the property's dataType here, so dataType has to be set before the data.
    value->setSingleValue(dataType, data, copy);
    // A copy that could not be made leaves the value without data.
    if (copy && data != nullptr && value->value == nullptr) return kDbNoMemory;
    return kDbSuccess;
}

// Null text is replaced by a literal, so setValue gets a non-null pointer and can notice a failed
// copy.
unsigned DbProperty::setString(const WCHAR* text) {
    if (dataType != stringValue) {
        DB_REPORT("false");
        return kDbInvalidArgument;
    }
    return setValue(const_cast<WCHAR*>(text != nullptr ? text : u""), true);
}

unsigned DbProperty::setBoolean(bool flag) {
    if (dataType != booleanValue) {
        DB_REPORT("false");
        return kDbInvalidArgument;
    }
    // The local dies on return, so setValue must copy it.
    DbBool stored = flag ? 1 : 0;
    return setValue(&stored, true);
}

unsigned DbProperty::setInt32(std::int32_t number) {
    if (dataType != int32sValue && dataType != int32uValue) {
        DB_REPORT("false");
        return kDbInvalidArgument;
    }
    return setValue(&number, true);
}

bool DbProperty::getBoolean(bool defaultValue) const {
    return value != nullptr ? value->getBoolean(defaultValue) : defaultValue;
}

std::int32_t DbProperty::getInt32(std::int32_t defaultValue) const {
    return value != nullptr ? value->getInt32(defaultValue) : defaultValue;
}

SWCharString DbProperty::getString() const {
    return value != nullptr ? value->getString() : SWCharString();
}

bool DbProperty::isNull() const {
    return value == nullptr || isNullValue(*value);
}

unsigned DbProperty::reserved(void*) const {
    return 13;
}

// Either sign is enough: a value of another kind that holds no data is null too.
bool isNullValue(const DbValue& value) {
    return value.valueKind == DbNullValueKind || value.value == nullptr;
}
