#include "parameter_field.h"

#include <memory>

#include "parameter_values.h"

namespace reportmodel {

namespace {

using persist::MemberKind;

constexpr persist::Member kParameterFieldMembers[] = {
    {u"Name", MemberKind::String, nullptr},
    {u"Description", MemberKind::String, nullptr},
    {u"HeadingText", MemberKind::String, nullptr},
    {u"EditMask", MemberKind::String, nullptr},
    {u"Type", MemberKind::Long, nullptr},
    {u"Length", MemberKind::Long, nullptr},
    {u"DiscreteOrRangeKind", MemberKind::Long, nullptr},
    {u"ValueDisplayOption", MemberKind::Long, nullptr},
    {u"SortKind", MemberKind::Long, nullptr},
    {u"AllowMultipleValues", MemberKind::Bool, nullptr},
    {u"AllowNullValue", MemberKind::Bool, nullptr},
    {u"AllowCustomValues", MemberKind::Bool, nullptr},
    {u"SortByDescription", MemberKind::Bool, nullptr},
    {u"DefaultValues", MemberKind::Object, &IID_ITOVValues},
    {u"MinimumValue", MemberKind::Object, &IID_ITOVValue},
    {u"MaximumValue", MemberKind::Object, &IID_ITOVValue},
    {u"CurrentValues", MemberKind::Object, &IID_ITOVValues},
};

constexpr std::size_t kFirstNumber = 4;
constexpr std::size_t kFirstFlag = 9;
constexpr std::size_t kFirstObject = 13;

}  // namespace

HRESULT CTOVParameterField::FinalConstruct() {
    return guarded(IID_ITOVParameterField, [&]() -> HRESULT {
        throwIfFailed(makeObject<CTOVValues>(&m_defaultValues));
        return makeObject<CTOVValues>(&m_currentValues);
    });
}

HRESULT CTOVParameterField::get_FormulaForm(BSTR* formula) {
    return guarded(IID_ITOVField, [&]() -> HRESULT {
        if (formula == nullptr) return E_POINTER;
        std::u16string text = u"{?";
        {
            ObjectLock lock(this);
            text += bstrView(m_name);
        }
        text += u'}';
        *formula = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return *formula == nullptr ? E_OUTOFMEMORY : S_OK;
    });
}

HRESULT CTOVParameterField::getFlag(const VARIANT_BOOL& member, VARIANT_BOOL* out) {
    if (out == nullptr) return E_POINTER;
    ObjectLock lock(this);
    *out = member;
    return S_OK;
}

HRESULT CTOVParameterField::putFlag(VARIANT_BOOL& member, VARIANT_BOOL value) {
    ObjectLock lock(this);
    member = value != VARIANT_FALSE ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CTOVParameterField::getNumber(const LONG& member, LONG* out) {
    if (out == nullptr) return E_POINTER;
    ObjectLock lock(this);
    *out = member;
    return S_OK;
}

HRESULT CTOVParameterField::putNumber(LONG& member, LONG value) {
    ObjectLock lock(this);
    member = value;
    return S_OK;
}

template <class I>
HRESULT CTOVParameterField::getObject(const ATL::CComPtr<I>& member, I** out) {
    if (out == nullptr) return E_POINTER;
    ObjectLock lock(this);
    return member.CopyTo(out);
}

template <class I>
HRESULT CTOVParameterField::putObject(ATL::CComPtr<I>& member, I* value, bool mayBeNull) {
    if (value == nullptr && !mayBeNull)
        return setError(E_INVALIDARG, IID_ITOVParameterField,
                        u"A parameter's value list cannot be null.");
    ATL::CComPtr<I> previous;  // released outside the lock
    ObjectLock lock(this);
    previous = member;
    member = value;
    return S_OK;
}

HRESULT CTOVParameterField::get_AllowMultipleValues(VARIANT_BOOL* allow) {
    return getFlag(m_allowMultipleValues, allow);
}
HRESULT CTOVParameterField::put_AllowMultipleValues(VARIANT_BOOL allow) {
    return putFlag(m_allowMultipleValues, allow);
}
HRESULT CTOVParameterField::get_AllowNullValue(VARIANT_BOOL* allow) {
    return getFlag(m_allowNullValue, allow);
}
HRESULT CTOVParameterField::put_AllowNullValue(VARIANT_BOOL allow) {
    return putFlag(m_allowNullValue, allow);
}
HRESULT CTOVParameterField::get_EditMask(BSTR* mask) {
    return getText(m_editMask, mask);
}
HRESULT CTOVParameterField::put_EditMask(BSTR mask) {
    return putText(m_editMask, mask);
}
HRESULT CTOVParameterField::get_AllowCustomValues(VARIANT_BOOL* allow) {
    return getFlag(m_allowCustomValues, allow);
}
HRESULT CTOVParameterField::put_AllowCustomValues(VARIANT_BOOL allow) {
    return putFlag(m_allowCustomValues, allow);
}
HRESULT CTOVParameterField::get_DiscreteOrRangeKind(LONG* kind) {
    return getNumber(m_discreteOrRangeKind, kind);
}
HRESULT CTOVParameterField::put_DiscreteOrRangeKind(LONG kind) {
    if (kind < 0 || kind > 2)
        return setError(E_INVALIDARG, IID_ITOVParameterField,
                        u"A discrete-or-range kind is 0, 1 or 2.");
    return putNumber(m_discreteOrRangeKind, kind);
}
HRESULT CTOVParameterField::get_ValueDisplayOption(LONG* option) {
    return getNumber(m_valueDisplayOption, option);
}
HRESULT CTOVParameterField::put_ValueDisplayOption(LONG option) {
    return putNumber(m_valueDisplayOption, option);
}
HRESULT CTOVParameterField::get_SortKind(LONG* kind) {
    return getNumber(m_sortKind, kind);
}
HRESULT CTOVParameterField::put_SortKind(LONG kind) {
    return putNumber(m_sortKind, kind);
}
HRESULT CTOVParameterField::get_SortByDescription(VARIANT_BOOL* byDescription) {
    return getFlag(m_sortByDescription, byDescription);
}
HRESULT CTOVParameterField::put_SortByDescription(VARIANT_BOOL byDescription) {
    return putFlag(m_sortByDescription, byDescription);
}
HRESULT CTOVParameterField::get_DefaultValues(ITOVValues** values) {
    return getObject(m_defaultValues, values);
}
HRESULT CTOVParameterField::put_DefaultValues(ITOVValues* values) {
    return putObject(m_defaultValues, values, false);
}
HRESULT CTOVParameterField::get_MinimumValue(ITOVValue** value) {
    return getObject(m_minimumValue, value);
}
HRESULT CTOVParameterField::put_MinimumValue(ITOVValue* value) {
    return putObject(m_minimumValue, value, true);
}
HRESULT CTOVParameterField::get_MaximumValue(ITOVValue** value) {
    return getObject(m_maximumValue, value);
}
HRESULT CTOVParameterField::put_MaximumValue(ITOVValue* value) {
    return putObject(m_maximumValue, value, true);
}
HRESULT CTOVParameterField::get_CurrentValues(ITOVValues** values) {
    return getObject(m_currentValues, values);
}
HRESULT CTOVParameterField::put_CurrentValues(ITOVValues* values) {
    return putObject(m_currentValues, values, false);
}

// ---- XML persistence ----------------------------------------------------------------------

std::span<const persist::Member> CTOVParameterField::members() const {
    return kParameterFieldMembers;
}

ATL::CComBSTR* CTOVParameterField::textMember(std::size_t index) {
    ATL::CComBSTR* const texts[] = {std::addressof(m_name), std::addressof(m_description),
                                    std::addressof(m_headingText), std::addressof(m_editMask)};
    return texts[index];
}

LONG* CTOVParameterField::numberMember(std::size_t index) {
    LONG* const numbers[] = {std::addressof(m_discreteOrRangeKind),
                             std::addressof(m_valueDisplayOption), std::addressof(m_sortKind)};
    return numbers[index - kFirstNumber - 2];
}

VARIANT_BOOL* CTOVParameterField::flagMember(std::size_t index) {
    VARIANT_BOOL* const flags[] = {
        std::addressof(m_allowMultipleValues), std::addressof(m_allowNullValue),
        std::addressof(m_allowCustomValues), std::addressof(m_sortByDescription)};
    return flags[index - kFirstFlag];
}

ATL::CComBSTR CTOVParameterField::getString(std::size_t index) {
    return textCopy(*textMember(index));
}

void CTOVParameterField::setString(std::size_t index, BSTR value) {
    persist::check(putText(*textMember(index), value));
}

LONG CTOVParameterField::getLong(std::size_t index) {
    ObjectLock lock(this);
    if (index == kFirstNumber) return static_cast<LONG>(m_type);
    if (index == kFirstNumber + 1) return m_length;
    if (index >= kFirstFlag) return *flagMember(index);
    return *numberMember(index);
}

void CTOVParameterField::setLong(std::size_t index, LONG value) {
    if (index == kFirstNumber)
        loadType(value);
    else if (index == kFirstNumber + 1)
        persist::check(put_Length(value));
    else if (index == kFirstNumber + 2)
        persist::check(put_DiscreteOrRangeKind(value));
    else if (index >= kFirstFlag)
        persist::check(putFlag(*flagMember(index), static_cast<VARIANT_BOOL>(value)));
    else
        persist::check(putNumber(*numberMember(index), value));
}

std::vector<ATL::CComPtr<IUnknown>> CTOVParameterField::getObjects(std::size_t index) {
    std::vector<ATL::CComPtr<IUnknown>> result(1);
    ObjectLock lock(this);
    switch (index - kFirstObject) {
        case 0:
            result[0] = m_defaultValues;
            break;
        case 1:
            result[0] = m_minimumValue;
            break;
        case 2:
            result[0] = m_maximumValue;
            break;
        default:
            result[0] = m_currentValues;
            break;
    }
    return result;
}

void CTOVParameterField::setObject(std::size_t index, IUnknown* value) {
    switch (index - kFirstObject) {
        case 0:
        case 3: {
            // A document without the list leaves the parameter with an empty one.
            ATL::CComPtr<ITOVValues> list(static_cast<ITOVValues*>(value));
            if (!list) persist::check(makeObject<CTOVValues>(&list));
            persist::check(index == kFirstObject ? put_DefaultValues(list)
                                                 : put_CurrentValues(list));
            break;
        }
        case 1:
            persist::check(put_MinimumValue(static_cast<ITOVValue*>(value)));
            break;
        default:
            persist::check(put_MaximumValue(static_cast<ITOVValue*>(value)));
            break;
    }
}

}  // namespace reportmodel
