/*
 * Fills a query definition with one table and a list of parameters, and gives each parameter a
 * value to go in with. buildTableParameterQuery first releases the old tables and parameters, then
 * copies in what the caller passes. The values come from the caller's list or, when there is no
 * list, from setDefaultParameterValue. The DbValue setters share one template that stores a copy
 * of a field or parameter description as the value's data.
 */
#include "dbcommon/dbparameterquery.h"

#include <new>

#include "dbassert.h"
#include "dbcommon/dbtypes.h"

namespace {

constexpr const char* kSourceFile = "dbvalue.cpp";

// Directions that use up an entry of the caller's input list. With such a list, a parameter of any
// other direction gets an undefined value.
enum ParameterDirection : std::uint32_t {
    kInputParameter = 1,
    kInputOutputParameter = 3,
};

// The kind is set before the null test, so a null record succeeds and still leaves its kind
// behind. The type is set last, once the copy exists.
template <class Record>
unsigned setDescription(DbValue& value, const Record* record, unsigned kind, unsigned type) {
    value.clear();
    value.valueKind = kind;
    if (record == nullptr) return kDbSuccess;
    value.value = new (std::nothrow) Record(record);
    if (value.value == nullptr) return kDbNoMemory;
    value.dataType = type;
    return kDbSuccess;
}

}  // namespace

DbValue::DbValue(const DbFieldInfo* field) {
    if (setFieldInfo(field) != kDbSuccess) DB_REPORT("value != NULL");
}

DbValue::DbValue(const DbParameterInfo* parameter) {
    if (setParameterInfo(parameter) != kDbSuccess) DB_REPORT("value != NULL");
}

// The fallback to dataType merely keeps a null field from being dereferenced: setDescription
// returns before it uses the type.
unsigned DbValue::setFieldInfo(const DbFieldInfo* field) {
    return setDescription(*this, field, DbFieldInfoValueKind,
                          field != nullptr ? field->fieldType : dataType);
}

unsigned DbValue::setParameterInfo(const DbParameterInfo* parameter) {
    return setDescription(*this, parameter, DbParameterInfoValueKind,
                          parameter != nullptr ? parameter->dataType : dataType);
}

void setDefaultParameterValue(const DbParameterInfo* parameter, DbValue* destination) {
    if (parameter == nullptr || destination == nullptr) return;
    const unsigned type = parameter->dataType;
    switch (type) {
        case dateValue:
        case timeValue:
        case datetimeValue: {
            DbDateTimeValue origin(1900, 1, 1, 0, 0, 0, 0);
            // The origin is a local, so setSingleValue has to copy it; the last argument asks for
            // that, here and in the other cases.
            destination->setSingleValue(type, &origin, true);
            return;
        }
        case stringValue:
            destination->setSingleValue(type, const_cast<char16_t*>(u" "), true);
            return;
        case decimalValue: {
            DbDecimalValue zero(0.0);
            destination->setSingleValue(type, &zero, true);
            return;
        }
        default: {
            // Eight zero bytes read by the type's own rule: an empty memo, no blob.
            alignas(8) unsigned char zero[8] = {};
            destination->setSingleValue(type, zero, true);
            return;
        }
    }
}

// The old contents are released before the inputs are copied. So table, parameters and inputValues
// must not belong to the definition, and count must not refer to its nParameters, which is zeroed
// on the way.
unsigned buildTableParameterQuery(DbQueryDefinition* definition, const DbTableInfo* table,
                                  std::uint32_t& count, DbParameterInfo* const* parameters,
                                  DbValue* const* inputValues, std::uint32_t nInputValues) {
    if (definition == nullptr) return kDbInvalidArgument;
    if (count > 0 && parameters == nullptr) return kDbInvalidArgument;
    DbQueryDefinition& def = *definition;

    // What the definition held is replaced, so it is released first.
    for (std::uint32_t i = 0; i < def.nTables && def.tables != nullptr; ++i) delete def.tables[i];
    delete[] def.tables;
    def.tables = nullptr;
    def.nTables = 0;
    freeParameterArrays(def.nParameters, def.parameters, def.parameterInputValues);
    def.nParameters = 0;

    def.tables = new (std::nothrow) DbTableInfo*[1]();
    if (def.tables == nullptr) return kDbNoMemory;
    def.nTables = 1;
    def.tables[0] = new (std::nothrow) DbTableInfo(table);
    if (def.tables[0] == nullptr) return kDbNoMemory;

    if (count == 0) return kDbSuccess;
    def.parameters = new (std::nothrow) DbParameterInfo*[count]();
    def.parameterInputValues = new (std::nothrow) DbValue*[count]();
    if (def.parameters == nullptr || def.parameterInputValues == nullptr) {
        delete[] def.parameters;
        delete[] def.parameterInputValues;
        def.parameters = nullptr;
        def.parameterInputValues = nullptr;
        return kDbNoMemory;
    }
    // Set before the entries are made: both arrays start zeroed, so after a failure in the loop
    // freeParameterArrays can still walk them and meets null where nothing was built.
    def.nParameters = count;

    std::uint32_t nextInput = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const DbParameterInfo* parameter = parameters[i];
        def.parameters[i] = new (std::nothrow) DbParameterInfo(parameter);
        if (def.parameters[i] == nullptr) return kDbNoMemory;
        DbValue* value = nullptr;
        if (inputValues != nullptr) {
            const std::uint32_t direction = def.parameters[i]->paramDirection;
            // With directions 1, 2, 3 and two input values, the first parameter takes
            // inputValues[0], the second an undefined value and the third inputValues[1].
            const bool takesInput =
                direction == kInputParameter || direction == kInputOutputParameter;
            // Input values are counted: one that is not there leaves the parameter null.
            if (takesInput && nextInput < nInputValues)
                value = new (std::nothrow) DbValue(inputValues[nextInput++]);
            else
                value = new (std::nothrow) DbValue(undefinedValueType);
        } else {
            value = new (std::nothrow) DbValue(undefinedValueType);
            if (value != nullptr) setDefaultParameterValue(def.parameters[i], value);
        }
        if (value == nullptr) return kDbNoMemory;
        def.parameterInputValues[i] = value;
    }
    return kDbSuccess;
}

// Either array may be null, but count must fit whichever exists. The caller's pointers end up
// null, so a repeated call does nothing.
void freeParameterArrays(std::uint32_t count, DbParameterInfo**& parameters, DbValue**& values) {
    if (parameters == nullptr && values == nullptr) return;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (parameters != nullptr) delete parameters[i];
        if (values != nullptr) delete values[i];
    }
    delete[] parameters;
    delete[] values;
    parameters = nullptr;
    values = nullptr;
}
