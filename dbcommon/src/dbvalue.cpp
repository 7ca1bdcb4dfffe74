/*
 * Implements a tagged value: valueKind tells what the untyped pointer holds, and copying,
 * releasing and comparing all branch on it. Ranges and lists hold further values of the same type,
 * so these operations work their way down through them. A value owns what it points to; assign
 * makes copies of its own and clear releases by kind. Allocation does not throw, so running out of
 * memory shows as a null pointer, an emptied list or an error code, depending on the function.
 */
#include "dbcommon/dbvalue.h"

#include <new>

#include "dbassert.h"
#include "dbcommon/dbapi.h"

namespace {

constexpr const char* kSourceFile = "dbvalue.cpp";

// Field and parameter names compare case-sensitively whatever the caller asked; a null name
// equals only a null name.
bool namesEqual(const WCHAR* a, const WCHAR* b) {
    if (a == nullptr || b == nullptr) {
        if (a != b) DB_REPORT("false");
        return a == b;
    }
    return compareStrings(a, b) == 0;
}

// Fields are equal if their names and the full names of their tables match. A field without a
// table equals just another one without a table.
bool fieldsEqual(const DbFieldInfo* a, const DbFieldInfo* b) {
    if (!namesEqual(a->name, b->name)) return false;
    if (a->table == nullptr || b->table == nullptr) return a->table == b->table;
    return compareStrings(a->table->fullyQualifiedName, b->table->fullyQualifiedName) == 0;
}

}  // namespace

DbValue::DbValue(unsigned type, void* data, bool copy) : dataType(type) {
    // Without copy the value takes over the caller's buffer, and clear later hands it to
    // freeValueBuffer. The buffer must suit that function and must not be released by the caller
    // as well.
    value = copy ? copyValueBuffer(data, type) : data;
    valueKind = data != nullptr ? DbSingleValueKind : DbNullValueKind;
    // A copy that gave nothing leaves a single value without data, as assign does.
}

DbValue::DbValue(const DbValue* source) {
    // assign begins with clear, which reads the kind and the pointer, so the members' default
    // initializers have to describe a null value before this call.
    assign(source);
}

DbValue::DbValue(unsigned type, const DbValue* start, DbBool includeStart, const DbValue* end,
                 DbBool includeEnd)
    : valueKind(DbRangeValueKind), dataType(type) {
    // The kind is already set to range here, so after a failed allocation hasRangeValue and the
    // pointer disagree; getRangeValue then returns null.
    value = new (std::nothrow) DbRangeValue(type, start, includeStart, end, includeEnd);
}

DbRangeValue* DbValue::getRangeValue() const {
    return hasRangeValue() ? static_cast<DbRangeValue*>(value) : nullptr;
}

DbMultipleValues* DbValue::getMultipleValues() const {
    return hasMultipleValues() ? static_cast<DbMultipleValues*>(value) : nullptr;
}

void DbValue::clear() {
    switch (valueKind) {
        case DbNullValueKind:
            // A null record holds nothing; anything found here is released all the same, so
            // that it cannot leak.
            DB_ASSERT(value == nullptr, "value == NULL");
            if (value != nullptr) freeValueBuffer(value, dataType);
            break;
        case DbSingleValueKind:
            // The buffer is released by its type, so dataType must still be the old one when clear
            // runs. That is why assign and setSingleValue call clear before they set the new type.
            freeValueBuffer(value, dataType);
            break;
        case DbRangeValueKind:
            delete static_cast<DbRangeValue*>(value);
            break;
        case DbMultipleValuesKind:
            delete static_cast<DbMultipleValues*>(value);
            break;
        case DbFieldInfoValueKind:
            delete static_cast<DbFieldInfo*>(value);
            break;
        case DbParameterInfoValueKind:
            delete static_cast<DbParameterInfo*>(value);
            break;
        default:
            DB_REPORT("FALSE");
            break;
    }
    // Resetting both members makes a second clear harmless. dataType keeps its last value.
    valueKind = DbNullValueKind;
    value = nullptr;
}

unsigned DbValue::assign(const DbValue* source) {
    // Without this test, assigning a value to itself would release the data before copying it. For
    // the same reason source must not be a value nested inside this one, such as a bound of its
    // range.
    if (source == this) return kDbSuccess;
    clear();
    if (source == nullptr) return kDbSuccess;
    dataType = source->dataType;
    switch (source->valueKind) {
        case DbNullValueKind:
            return kDbSuccess;
        case DbSingleValueKind:
            value = copyValueBuffer(source->value, dataType);
            valueKind = DbSingleValueKind;
            return kDbSuccess;
        case DbRangeValueKind: {
            const auto* range = static_cast<const DbRangeValue*>(source->value);
            if (range != nullptr) {
                value = new (std::nothrow)
                    DbRangeValue(dataType, range->startValue, range->includeStart, range->endValue,
                                 range->includeEnd);
                // The kind is set after the allocation has succeeded, so on this return the object
                // is a proper null value.
                if (value == nullptr) return kDbNoMemory;
            }
            valueKind = DbRangeValueKind;
            return kDbSuccess;
        }
        case DbMultipleValuesKind: {
            const auto* multiple = static_cast<const DbMultipleValues*>(source->value);
            if (multiple != nullptr) {
                // Created empty and filled by hand, since the other form would first create
                // default elements that are replaced at once.
                auto* copy = new (std::nothrow) DbMultipleValues(0);
                if (copy == nullptr) return kDbNoMemory;
                if (multiple->count > 0) {
                    // The trailing parentheses set the pointers to null, so the array can be
                    // released at any stage of filling.
                    copy->values = new (std::nothrow) DbValue*[multiple->count]();
                    if (copy->values == nullptr) {
                        delete copy;
                        return kDbNoMemory;
                    }
                    // count is set once the array exists, because release deletes that many
                    // entries.
                    copy->count = multiple->count;
                    for (std::uint32_t i = 0; i < multiple->count; ++i)
                        copy->values[i] = new (std::nothrow) DbValue(multiple->values[i]);
                }
                value = copy;
            }
            valueKind = DbMultipleValuesKind;
            return kDbSuccess;
        }
        case DbFieldInfoValueKind:
            if (source->value != nullptr)
                value =
                    new (std::nothrow) DbFieldInfo(static_cast<const DbFieldInfo*>(source->value));
            valueKind = DbFieldInfoValueKind;
            return kDbSuccess;
        case DbParameterInfoValueKind:
            if (source->value != nullptr)
                value = new (std::nothrow)
                    DbParameterInfo(static_cast<const DbParameterInfo*>(source->value));
            valueKind = DbParameterInfoValueKind;
            return kDbSuccess;
        default:
            // The old content is already gone at this point, so a failed assign does not keep the
            // former value.
            DB_REPORT("FALSE");
            return kDbInvalidArgument;
    }
}

void* DbValue::setSingleValue(unsigned type, void* data, bool copy) {
    // data must not be the buffer that this object already holds, since clear releases it before
    // it is copied or stored.
    clear();
    dataType = type;
    value = copy ? copyValueBuffer(data, type) : data;
    // The kind follows the stored pointer and not the argument, so a copy that gave nothing
    // becomes a null value. The constructor with the same parameters decides by the argument
    // instead.
    valueKind = value != nullptr ? DbSingleValueKind : DbNullValueKind;
    return value;
}

DbRangeValue::DbRangeValue(unsigned type, const DbValue* start, DbBool includeStartFlag,
                           const DbValue* end, DbBool includeEndFlag)
    : includeStart(includeStartFlag), includeEnd(includeEndFlag) {
    // A missing bound becomes a value made from the type alone, so an open end is still an object
    // that can be read and compared. Given bounds are copied and stay with the caller.
    startValue =
        start != nullptr ? new (std::nothrow) DbValue(start) : new (std::nothrow) DbValue(type);
    endValue = end != nullptr ? new (std::nothrow) DbValue(end) : new (std::nothrow) DbValue(type);
    // Bounds must be plain values; a range or a list inside a range is not expected.
    DB_ASSERT(
        startValue != nullptr && !startValue->hasRangeValue() && !startValue->hasMultipleValues(),
        "startValue != NULL && !startValue->hasRangeValue () && "
        "!startValue->hasMultipleValues ()");
    DB_ASSERT(endValue != nullptr && !endValue->hasRangeValue() && !endValue->hasMultipleValues(),
              "endValue != NULL && !endValue->hasRangeValue () && "
              "!endValue->hasMultipleValues ()");
}

DbRangeValue::~DbRangeValue() {
    delete startValue;
    delete endValue;
}

DbMultipleValues::DbMultipleValues(std::uint32_t n) {
    if (n == 0) return;
    values = new (std::nothrow) DbValue*[n]();
    if (values == nullptr) return;
    // count is set before the loop so that release covers the whole array if an element cannot be
    // created. Entries not yet filled are null, and deleting null does nothing. Afterwards the
    // list has count 0, which is how a caller notices the failure.
    count = n;
    for (std::uint32_t i = 0; i < n; ++i) {
        values[i] = new (std::nothrow) DbValue(undefinedValueType);
        if (values[i] == nullptr) {
            release();
            return;
        }
    }
}

void DbMultipleValues::release() {
    // delete[] frees just the array of pointers, so the elements have to go first. The reset below
    // makes a repeated call harmless.
    for (std::uint32_t i = 0; i < count && values != nullptr; ++i) delete values[i];
    delete[] values;
    values = nullptr;
    count = 0;
}

bool valuesEqual(const DbValue* a, const DbValue* b, bool caseSensitive) {
    if (a == nullptr || b == nullptr) return a == b;
    // Two values without data are equal whatever their kinds and types, because this test comes
    // before the comparison of kinds. It also spares the casts below from null pointers.
    if (a->value == nullptr || b->value == nullptr) return a->value == b->value;
    // Nothing is converted: the number 5 and the text "5" have different types and are unequal.
    if (a->valueKind != b->valueKind || a->dataType != b->dataType) return false;
    switch (a->valueKind) {
        case DbNullValueKind:
            return true;
        case DbSingleValueKind:
            return compareValueData(a->value, b->value, a->dataType, caseSensitive) == 0;
        case DbRangeValueKind: {
            const auto* x = static_cast<const DbRangeValue*>(a->value);
            const auto* y = static_cast<const DbRangeValue*>(b->value);
            // Whether a bound is included is part of the value: 1 to 5 with both ends differs from
            // 1 to 5 without the 5.
            return x->includeStart == y->includeStart && x->includeEnd == y->includeEnd &&
                   valuesEqual(x->startValue, y->startValue, caseSensitive) &&
                   valuesEqual(x->endValue, y->endValue, caseSensitive);
        }
        case DbMultipleValuesKind: {
            const auto* x = static_cast<const DbMultipleValues*>(a->value);
            const auto* y = static_cast<const DbMultipleValues*>(b->value);
            if (x->count != y->count) return false;
            // Elements are compared by position, so the lists 1, 2 and 2, 1 are different.
            for (std::uint32_t i = 0; i < x->count; ++i) {
                if (!valuesEqual(x->values[i], y->values[i], caseSensitive)) return false;
            }
            return true;
        }
        case DbFieldInfoValueKind:
            return fieldsEqual(static_cast<const DbFieldInfo*>(a->value),
                               static_cast<const DbFieldInfo*>(b->value));
        case DbParameterInfoValueKind:
            return namesEqual(static_cast<const DbParameterInfo*>(a->value)->name,
                              static_cast<const DbParameterInfo*>(b->value)->name);
        default:
            DB_REPORT("false");
            return false;
    }
}
