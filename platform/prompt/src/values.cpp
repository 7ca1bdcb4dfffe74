#include "values.h"

namespace prompt {

namespace {

constexpr persist::Member kValuesMembers[] = {
    {u"Value", persist::MemberKind::ObjectItems, &IID_IValue},
};
constexpr persist::Member kDiscreteMembers[] = {
    {u"Value", persist::MemberKind::String, nullptr},
};
constexpr persist::Member kRangeMembers[] = {
    {u"BeginValue", persist::MemberKind::String, nullptr},
    {u"EndValue", persist::MemberKind::String, nullptr},
    {u"LowerBoundType", persist::MemberKind::Long, nullptr},
    {u"UpperBoundType", persist::MemberKind::Long, nullptr},
};

}  // namespace

// ---- CPromptValues --------------------------------------------------------------------------

HRESULT CPromptValues::get_Count(LONG* count) {
    ObjectLock lock(this);
    return m_values.count(count);
}

HRESULT CPromptValues::get_Item(LONG index, IValue** value) {
    ObjectLock lock(this);
    return m_values.item(index, value, IID_IValues);
}

HRESULT CPromptValues::Add(IValue* value) {
    ObjectLock lock(this);
    return m_values.add(value, IID_IValues);
}

HRESULT CPromptValues::Insert(LONG index, IValue* value) {
    ObjectLock lock(this);
    return m_values.insert(index, value, IID_IValues);
}

std::span<const persist::Member> CPromptValues::members() const {
    return kValuesMembers;
}

std::vector<ATL::CComPtr<IUnknown>> CPromptValues::getObjects(std::size_t) {
    ObjectLock lock(this);
    return m_values.unknowns();
}

void CPromptValues::setObject(std::size_t, IUnknown* value) {
    persist::check(Add(static_cast<IValue*>(value)));
}

void CPromptValues::clearItems(std::size_t) {
    std::vector<ATL::CComPtr<IValue>> previous;
    ObjectLock lock(this);
    previous = m_values.take();
}

// ---- CDiscreteValue -------------------------------------------------------------------------

HRESULT CDiscreteValue::InterfaceSupportsErrorInfo(REFIID riid) {
    return InlineIsEqualGUID(riid, IID_IDiscreteValue) ? S_OK : S_FALSE;
}

HRESULT CDiscreteValue::get_Value(BSTR* text) {
    return getText(this, m_value, text, IID_IDiscreteValue);
}

HRESULT CDiscreteValue::put_Value(BSTR text) {
    return putText(this, m_value, text, IID_IDiscreteValue);
}

std::span<const persist::Member> CDiscreteValue::members() const {
    return kDiscreteMembers;
}

ATL::CComBSTR CDiscreteValue::getString(std::size_t) {
    ATL::CComBSTR copy;
    persist::check(get_Value(&copy));
    return copy;
}

void CDiscreteValue::setString(std::size_t, BSTR value) {
    persist::check(put_Value(value));
}

// ---- CRangeValue ----------------------------------------------------------------------------

HRESULT CRangeValue::InterfaceSupportsErrorInfo(REFIID riid) {
    return InlineIsEqualGUID(riid, IID_IRangeValue) ? S_OK : S_FALSE;
}

HRESULT CRangeValue::get_BeginValue(BSTR* text) {
    return getText(this, m_begin, text, IID_IRangeValue);
}
HRESULT CRangeValue::put_BeginValue(BSTR text) {
    return putText(this, m_begin, text, IID_IRangeValue);
}
HRESULT CRangeValue::get_EndValue(BSTR* text) {
    return getText(this, m_end, text, IID_IRangeValue);
}
HRESULT CRangeValue::put_EndValue(BSTR text) {
    return putText(this, m_end, text, IID_IRangeValue);
}
HRESULT CRangeValue::get_LowerBoundType(LONG* type) {
    return getNumber(this, m_lower, type);
}
HRESULT CRangeValue::put_LowerBoundType(LONG type) {
    return putBound(m_lower, type);
}
HRESULT CRangeValue::get_UpperBoundType(LONG* type) {
    return getNumber(this, m_upper, type);
}
HRESULT CRangeValue::put_UpperBoundType(LONG type) {
    return putBound(m_upper, type);
}

HRESULT CRangeValue::putBound(LONG& member, LONG type) {
    if (type < 0 || type > 2)
        return setError(E_INVALIDARG, IID_IRangeValue,
                        u"A bound type is 0 (no bound), 1 (exclusive) or 2 (inclusive).");
    ObjectLock lock(this);
    member = type;
    return S_OK;
}

std::span<const persist::Member> CRangeValue::members() const {
    return kRangeMembers;
}

ATL::CComBSTR CRangeValue::getString(std::size_t index) {
    ATL::CComBSTR copy;
    persist::check(index == 0 ? get_BeginValue(&copy) : get_EndValue(&copy));
    return copy;
}

void CRangeValue::setString(std::size_t index, BSTR value) {
    persist::check(index == 0 ? put_BeginValue(value) : put_EndValue(value));
}

LONG CRangeValue::getLong(std::size_t index) {
    ObjectLock lock(this);
    return index == 2 ? m_lower : m_upper;
}

void CRangeValue::setLong(std::size_t index, LONG value) {
    persist::check(index == 2 ? put_LowerBoundType(value) : put_UpperBoundType(value));
}

// ---- Copies ---------------------------------------------------------------------------------

ATL::CComPtr<IValue> copyValue(IValue* source) {
    ATL::CComPtr<IValue> copy;
    if (ATL::CComQIPtr<IDiscreteValue> discrete{source}) {
        ATL::CComBSTR text;
        check(discrete->get_Value(&text));
        check(makeObject<CDiscreteValue>(&copy.p, [&](CDiscreteValue& v) {
            check(v.put_Value(text));
        }));
        return copy;
    }
    if (ATL::CComQIPtr<IRangeValue> range{source}) {
        ATL::CComBSTR begin, end;
        LONG lower = 0, upper = 0;
        check(range->get_BeginValue(&begin));
        check(range->get_EndValue(&end));
        check(range->get_LowerBoundType(&lower));
        check(range->get_UpperBoundType(&upper));
        check(makeObject<CRangeValue>(&copy.p, [&](CRangeValue& v) {
            check(v.put_BeginValue(begin));
            check(v.put_EndValue(end));
            check(v.put_LowerBoundType(lower));
            check(v.put_UpperBoundType(upper));
        }));
        return copy;
    }
    fail(E_NOINTERFACE, u"A prompt value is neither a discrete nor a range value.");
}

ATL::CComPtr<IValues> copyValues(IValues* source) {
    ATL::CComPtr<IValues> copy;
    if (source == nullptr) return copy;
    LONG count = 0;
    check(source->get_Count(&count));
    check(makeObject<CPromptValues>(&copy.p));
    for (LONG i = 0; i < count; ++i) {
        ATL::CComPtr<IValue> value;
        check(source->get_Item(i, &value));
        check(copy->Add(copyValue(value)));
    }
    return copy;
}

}  // namespace prompt
