// Small driver-API records for the tests of the common layer; the caller owns what it gets.
#pragma once

#include "dbcommon/dbapi.h"
#include "dbcommon/dbstrings.h"

namespace dbtest {

// A base table with the name, the alias and the qualified name "db." + name.
inline DbTableInfo* newTable(const char16_t* name, const char16_t* alias) {
    auto* t = new DbTableInfo();
    t->tableName = duplicateWide(name);
    t->alias = duplicateWide(alias);
    t->fullyQualifiedName = duplicateWide((SWCharString(u"db.") + name).c_str());
    return t;
}

// A string field of 8 bytes that refers to the table.
inline DbFieldInfo* newField(const char16_t* name, DbTableInfo* owner) {
    auto* f = new DbFieldInfo();
    f->name = duplicateWide(name);
    f->table = owner;
    f->fieldType = stringValue;
    f->nBytesInField = 8;
    return f;
}

// A value of kind field info that holds such a field.
inline DbValue* newFieldValue(const char16_t* name, DbTableInfo* owner) {
    auto* value = new DbValue(stringValue);
    value->valueKind = DbFieldInfoValueKind;
    value->value = newField(name, owner);
    return value;
}

}  // namespace dbtest
