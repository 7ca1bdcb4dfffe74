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
