/*
 * Implements a parameter's value list and its two kinds of element, a single value and a
 * begin-to-end range. Callers and XML loading meet in the same setters: the persistence hooks go
 * through the property methods or putBound, so a bound type read from a document passes the same
 * check as one set by a caller. Those hooks receive a position in the member tables below, which
 * ties their index tests to the order of the table rows. AddRangeValue joins the types by filling
 * a new range completely before the list receives it.
 */
#include "parameter_values.h"

namespace reportmodel {

namespace {

// Takes a LONG, not the enum, so that a raw number can be tested before it is cast. The test
// relies on the enumerators being contiguous from NoBound (0) to Inclusive (2): 2 passes, 3 and -1
// do not.
bool isBoundType(LONG type) {
    return type >= LONG{ovRangeValueBoundTypeNoBound} &&
           type <= LONG{ovRangeValueBoundTypeInclusive};
}

constexpr persist::Member kValuesMembers[] = {
    {u"Value", persist::MemberKind::ObjectItems, &IID_ITOVValue},
};

constexpr persist::Member kDiscreteMembers[] = {
    {u"Value", persist::MemberKind::Variant, nullptr},
    {u"Description", persist::MemberKind::String, nullptr},
};

// Row order matters: getValues and addValue take 0 as BeginValue and otherwise use EndValue, while
// getLong and setLong take 2 as LowerBoundType and otherwise use UpperBoundType. Moving a row
// without changing those tests would swap the members.
constexpr persist::Member kRangeMembers[] = {
    {u"BeginValue", persist::MemberKind::Variant, nullptr},
    {u"EndValue", persist::MemberKind::Variant, nullptr},
    {u"LowerBoundType", persist::MemberKind::Long, nullptr},
    {u"UpperBoundType", persist::MemberKind::Long, nullptr},
    {u"Description", persist::MemberKind::String, nullptr},
};

// Both interfaces count because a value object reports errors under either: the base ITOVValue or
// the derived interface passed as own. S_FALSE is COM's answer for an interface without error
// information.
HRESULT valueErrorInfo(REFIID riid, REFIID own) {
    return InlineIsEqualGUID(riid, IID_ITOVValue) || InlineIsEqualGUID(riid, own) ? S_OK : S_FALSE;
}

}  // namespace

// ---- CTOVValues ---------------------------------------------------------------------------

HRESULT CTOVValues::Insert(LONG index, ITOVValue* value) {
    // Must precede the cast: -1 as size_t is a huge position, which would count as past the end
    // and append the value.
    if (index < 0)
        return setError(E_INVALIDARG, IID_ITOVValues, u"A value's position is not negative.");
    return m_values.insert(static_cast<std::size_t>(index), value);
}

HRESULT CTOVValues::AddRangeValue(VARIANT beginValue, OvRangeValueBoundTypeEnum lowerBoundType,
                                  VARIANT endValue, OvRangeValueBoundTypeEnum upperBoundType) {
    return guarded(IID_ITOVValues, [&]() -> HRESULT {
        // Checked before any object is made, so a wrong bound is reported under ITOVValues, the
        // interface the caller used, and not under that of the range value.
        if (!isBoundType(lowerBoundType) || !isBoundType(upperBoundType))
            fail(E_INVALIDARG, u"A bound type is 0, 1 or 2.");
        ATL::CComPtr<ITOVValue> range;
        // The callback fills the range while nothing else holds it, so readers of the list cannot
        // meet one with only some of its four properties set.
        HRESULT hr = makeObject<CTOVParameterRangeValue>(&range, [&](CTOVParameterRangeValue& r) {
            throwIfFailed(r.put_BeginValue(beginValue));
            throwIfFailed(r.put_EndValue(endValue));
            throwIfFailed(r.put_LowerBoundType(lowerBoundType));
            throwIfFailed(r.put_UpperBoundType(upperBoundType));
        });
        // Returning before the add leaves the list as it was when creation or one of the setters
        // failed.
        if (FAILED(hr)) return hr;
        return m_values.add(range);
    });
}

HRESULT CTOVValues::EnsureCapacity(LONG capacity) {
    return guarded(IID_ITOVValues, [&]() -> HRESULT {
        // A negative number cast to size_t would ask for an enormous reservation.
        if (capacity < 0) fail(E_INVALIDARG, u"A capacity is not negative.");
        m_values.reserve(static_cast<std::size_t>(capacity));
        return S_OK;
    });
}

std::span<const persist::Member> CTOVValues::members() const {
    return kValuesMembers;
}

// ---- CTOVParameterDiscreteValue -----------------------------------------------------------

HRESULT CTOVParameterDiscreteValue::InterfaceSupportsErrorInfo(REFIID riid) {
    return valueErrorInfo(riid, IID_ITOVParameterDiscreteValue);
}

HRESULT CTOVParameterDiscreteValue::get_Value(VARIANT* value) {
    // Errors name ITOVValue because Value belongs to that base interface; Description, below,
    // names the derived one.
    return readVariant(this, IID_ITOVValue, m_value, value);
}

HRESULT CTOVParameterDiscreteValue::put_Value(VARIANT value) {
    return writeVariant(this, IID_ITOVValue, m_value, value);
}

HRESULT CTOVParameterDiscreteValue::get_Description(BSTR* description) {
    return readText(this, IID_ITOVParameterDiscreteValue, m_description, description);
}

HRESULT CTOVParameterDiscreteValue::put_Description(BSTR description) {
    return writeText(this, IID_ITOVParameterDiscreteValue, m_description, description);
}

std::span<const persist::Member> CTOVParameterDiscreteValue::members() const {
    return kDiscreteMembers;
}

// The index is ignored since Description is the only String row in this class's table. A second
// one would need a test here and in setString.
ATL::CComBSTR CTOVParameterDiscreteValue::getString(std::size_t) {
    ATL::CComBSTR copy;
    persist::check(get_Description(&copy));
    return copy;
}

void CTOVParameterDiscreteValue::setString(std::size_t, BSTR value) {
    persist::check(put_Description(value));
}

std::vector<ATL::CComVariant> CTOVParameterDiscreteValue::getValues(std::size_t) {
    std::vector<ATL::CComVariant> values(1);
    persist::check(get_Value(&values[0]));
    return values;
}

// Replaces the value in spite of the method's name: the row is a single Variant, so after two
// calls the second value remains.
void CTOVParameterDiscreteValue::addValue(std::size_t, const VARIANT& value) {
    persist::check(put_Value(value));
}

// ---- CTOVParameterRangeValue --------------------------------------------------------------

HRESULT CTOVParameterRangeValue::InterfaceSupportsErrorInfo(REFIID riid) {
    return valueErrorInfo(riid, IID_ITOVParameterRangeValue);
}

HRESULT CTOVParameterRangeValue::get_BeginValue(VARIANT* value) {
    return readVariant(this, IID_ITOVParameterRangeValue, m_begin, value);
}

HRESULT CTOVParameterRangeValue::put_BeginValue(VARIANT value) {
    return writeVariant(this, IID_ITOVParameterRangeValue, m_begin, value);
}

HRESULT CTOVParameterRangeValue::get_EndValue(VARIANT* value) {
    return readVariant(this, IID_ITOVParameterRangeValue, m_end, value);
}

HRESULT CTOVParameterRangeValue::put_EndValue(VARIANT value) {
    return writeVariant(this, IID_ITOVParameterRangeValue, m_end, value);
}

HRESULT CTOVParameterRangeValue::get_LowerBoundType(OvRangeValueBoundTypeEnum* type) {
    if (type == nullptr) return E_POINTER;
    ObjectLock lock(this);
    *type = m_lower;
    return S_OK;
}

HRESULT CTOVParameterRangeValue::get_UpperBoundType(OvRangeValueBoundTypeEnum* type) {
    if (type == nullptr) return E_POINTER;
    ObjectLock lock(this);
    *type = m_upper;
    return S_OK;
}

// Shared by both property setters and by setLong, whose number comes straight from the document. A
// refused number, such as 3, leaves the member unchanged, as the check comes before the lock and
// the write.
HRESULT CTOVParameterRangeValue::putBound(OvRangeValueBoundTypeEnum& member, LONG type) {
    if (!isBoundType(type))
        return setError(E_INVALIDARG, IID_ITOVParameterRangeValue, u"A bound type is 0, 1 or 2.");
    ObjectLock lock(this);
    member = static_cast<OvRangeValueBoundTypeEnum>(type);
    return S_OK;
}

HRESULT CTOVParameterRangeValue::put_LowerBoundType(OvRangeValueBoundTypeEnum type) {
    return putBound(m_lower, type);
}

HRESULT CTOVParameterRangeValue::put_UpperBoundType(OvRangeValueBoundTypeEnum type) {
    return putBound(m_upper, type);
}

HRESULT CTOVParameterRangeValue::get_Description(BSTR* description) {
    return readText(this, IID_ITOVParameterRangeValue, m_description, description);
}

HRESULT CTOVParameterRangeValue::put_Description(BSTR description) {
    return writeText(this, IID_ITOVParameterRangeValue, m_description, description);
}

std::span<const persist::Member> CTOVParameterRangeValue::members() const {
    return kRangeMembers;
}

ATL::CComBSTR CTOVParameterRangeValue::getString(std::size_t) {
    ATL::CComBSTR copy;
    persist::check(get_Description(&copy));
    return copy;
}

void CTOVParameterRangeValue::setString(std::size_t, BSTR value) {
    persist::check(put_Description(value));
}

LONG CTOVParameterRangeValue::getLong(std::size_t index) {
    ObjectLock lock(this);
    // LowerBoundType and UpperBoundType are the only Long rows, at 2 and 3, so anything but 2
    // means the upper bound.
    return index == 2 ? LONG{m_lower} : LONG{m_upper};
}

void CTOVParameterRangeValue::setLong(std::size_t index, LONG value) {
    persist::check(putBound(index == 2 ? m_lower : m_upper, value));
}

std::vector<ATL::CComVariant> CTOVParameterRangeValue::getValues(std::size_t index) {
    std::vector<ATL::CComVariant> values(1);
    // The Variant rows are 0 and 1. The result has one element because each holds a single value,
    // not a list.
    persist::check(index == 0 ? get_BeginValue(&values[0]) : get_EndValue(&values[0]));
    return values;
}

void CTOVParameterRangeValue::addValue(std::size_t index, const VARIANT& value) {
    persist::check(index == 0 ? put_BeginValue(value) : put_EndValue(value));
}

}  // namespace reportmodel
