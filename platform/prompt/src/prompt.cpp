/*
 * Holds single prompts and ordered lists of them, saves and loads them as XML, and makes deep
 * copies. A prompt is a set of independent properties behind one object lock; apart from the range
 * of the value type, no rule between them is enforced here. XML persistence names a property by
 * its position in kPromptMembers, which textMember and flagMember turn into the field to read or
 * write. The copy functions instead go through the interfaces, from copyPrompts to copyPrompt and
 * on to the values and the pick list.
 */
#include "prompt.h"

#include <memory>

#include "picklist.h"
#include "values.h"

namespace prompt {

namespace {

constexpr persist::Member kPromptsMembers[] = {
    {u"Prompt", persist::MemberKind::ObjectItems, &IID_IPrompt},
};

// These two positions must match the "Values" and "pickList" rows below, counted from 0.
constexpr std::size_t kValuesIndex = 8;
constexpr std::size_t kPickListIndex = 11;

// The switches in textMember and flagMember, the index 2 in getLong and setLong, and the two
// constants above all count rows of this table. A row inserted at position 5, say, moves
// AllowRangeValue to 6 and every later number by one, so new rows are simplest to add at the end.
constexpr persist::Member kPromptMembers[] = {
    {u"Name", persist::MemberKind::String, nullptr},
    {u"Description", persist::MemberKind::String, nullptr},
    {u"ValueType", persist::MemberKind::Long, nullptr},
    {u"AllowMultipleValues", persist::MemberKind::Bool, nullptr},
    {u"AllowDiscreteValue", persist::MemberKind::Bool, nullptr},
    {u"AllowRangeValue", persist::MemberKind::Bool, nullptr},
    {u"AllowCustomValue", persist::MemberKind::Bool, nullptr},
    {u"EditMask", persist::MemberKind::String, nullptr},
    {u"Values", persist::MemberKind::Object, &IID_IValues},
    {u"IsPassword", persist::MemberKind::Bool, nullptr},
    {u"Nullable", persist::MemberKind::Bool, nullptr},
    {u"pickList", persist::MemberKind::Object, &IID_IPromptPickList},
    {u"Min", persist::MemberKind::String, nullptr},
    {u"Max", persist::MemberKind::String, nullptr},
    {u"FieldID", persist::MemberKind::String, nullptr},
    {u"HasRangeLimit", persist::MemberKind::Bool, nullptr},
    {u"ValueRequired", persist::MemberKind::Bool, nullptr},
};

}  // namespace

// ---- CPrompts -------------------------------------------------------------------------------

HRESULT CPrompts::get_Count(LONG* count) {
    ObjectLock lock(this);
    return m_prompts.count(count);
}

HRESULT CPrompts::get_Item(LONG index, IPrompt** prompt) {
    ObjectLock lock(this);
    return m_prompts.item(index, prompt, IID_IPrompts);
}

HRESULT CPrompts::Add(IPrompt* prompt) {
    ObjectLock lock(this);
    return m_prompts.add(prompt, IID_IPrompts);
}

std::span<const persist::Member> CPrompts::members() const {
    return kPromptsMembers;
}

std::vector<ATL::CComPtr<IUnknown>> CPrompts::getObjects(std::size_t) {
    // Taken under the lock as a separate vector, so the caller can call into the prompts without
    // holding this list's lock.
    ObjectLock lock(this);
    return m_prompts.unknowns();
}

void CPrompts::setObject(std::size_t, IUnknown* value) {
    // Loading appends through Add, so prompts keep the order in which they are handed in. The cast
    // needs a pointer obtained for IID_IPrompt, as the member table asks.
    persist::check(Add(static_cast<IPrompt*>(value)));
}

void CPrompts::clearItems(std::size_t) {
    // Outlives the lock because it is declared first: the old prompts are released when the list
    // is already empty and unlocked.
    std::vector<ATL::CComPtr<IPrompt>> previous;
    ObjectLock lock(this);
    previous = m_prompts.take();
}

// ---- CPrompt --------------------------------------------------------------------------------

HRESULT CPrompt::get_Name(BSTR* name) {
    // The text, flag and object properties from here on share helpers that get this object and the
    // one field concerned, so setting one of them leaves the others as they are.
    return getText(this, m_name, name, IID_IPrompt);
}
HRESULT CPrompt::put_Name(BSTR name) {
    return putText(this, m_name, name, IID_IPrompt);
}
HRESULT CPrompt::get_Description(BSTR* description) {
    return getText(this, m_description, description, IID_IPrompt);
}
HRESULT CPrompt::put_Description(BSTR description) {
    return putText(this, m_description, description, IID_IPrompt);
}

HRESULT CPrompt::get_ValueType(ParameterValueType* type) {
    return getNumber(this, m_valueType, type);
}

HRESULT CPrompt::put_ValueType(ParameterValueType type) {
    // An out-of-range type is refused before the lock, and the prompt keeps the type it had.
    if (!isValueType(type))
        return setError(E_INVALIDARG, IID_IPrompt, u"A prompt value type is 0 to 6.");
    ObjectLock lock(this);
    // Only the type changes: Values, Min, Max and the pick list are neither converted nor cleared,
    // so a caller that changes the type has to bring them into line.
    m_valueType = type;
    return S_OK;
}

HRESULT CPrompt::get_AllowMultipleValues(VARIANT_BOOL* allow) {
    return getFlag(this, m_allowMultipleValues, allow);
}
HRESULT CPrompt::put_AllowMultipleValues(VARIANT_BOOL allow) {
    // The four Allow flags do not affect each other; a prompt can have discrete and range values
    // both allowed or both refused.
    return putFlag(this, m_allowMultipleValues, allow);
}
HRESULT CPrompt::get_AllowDiscreteValue(VARIANT_BOOL* allow) {
    return getFlag(this, m_allowDiscreteValue, allow);
}
HRESULT CPrompt::put_AllowDiscreteValue(VARIANT_BOOL allow) {
    return putFlag(this, m_allowDiscreteValue, allow);
}
HRESULT CPrompt::get_AllowRangeValue(VARIANT_BOOL* allow) {
    return getFlag(this, m_allowRangeValue, allow);
}
HRESULT CPrompt::put_AllowRangeValue(VARIANT_BOOL allow) {
    return putFlag(this, m_allowRangeValue, allow);
}
HRESULT CPrompt::get_AllowCustomValue(VARIANT_BOOL* allow) {
    return getFlag(this, m_allowCustomValue, allow);
}
HRESULT CPrompt::put_AllowCustomValue(VARIANT_BOOL allow) {
    return putFlag(this, m_allowCustomValue, allow);
}
HRESULT CPrompt::get_EditMask(BSTR* mask) {
    return getText(this, m_editMask, mask, IID_IPrompt);
}
HRESULT CPrompt::put_EditMask(BSTR mask) {
    return putText(this, m_editMask, mask, IID_IPrompt);
}
HRESULT CPrompt::get_Values(IValues** values) {
    return getObject(this, m_values, values);
}
HRESULT CPrompt::put_Values(IValues* values) {
    return putObject(this, m_values, values);
}
HRESULT CPrompt::get_IsPassword(VARIANT_BOOL* isPassword) {
    return getFlag(this, m_isPassword, isPassword);
}
HRESULT CPrompt::put_IsPassword(VARIANT_BOOL isPassword) {
    return putFlag(this, m_isPassword, isPassword);
}
HRESULT CPrompt::get_Nullable(VARIANT_BOOL* nullable) {
    return getFlag(this, m_nullable, nullable);
}
HRESULT CPrompt::put_Nullable(VARIANT_BOOL nullable) {
    return putFlag(this, m_nullable, nullable);
}
HRESULT CPrompt::get_pickList(IPromptPickList** pickList) {
    return getObject(this, m_pickList, pickList);
}
HRESULT CPrompt::put_pickList(IPromptPickList* pickList) {
    return putObject(this, m_pickList, pickList);
}
HRESULT CPrompt::get_Min(BSTR* min) {
    return getText(this, m_min, min, IID_IPrompt);
}
HRESULT CPrompt::put_Min(BSTR min) {
    // Min and Max are plain texts here, not compared with each other or read as the value type, so
    // they can be set in any order and before the type.
    return putText(this, m_min, min, IID_IPrompt);
}
HRESULT CPrompt::get_Max(BSTR* max) {
    return getText(this, m_max, max, IID_IPrompt);
}
HRESULT CPrompt::put_Max(BSTR max) {
    return putText(this, m_max, max, IID_IPrompt);
}
HRESULT CPrompt::get_FieldID(BSTR* id) {
    return getText(this, m_fieldId, id, IID_IPrompt);
}
HRESULT CPrompt::put_FieldID(BSTR id) {
    return putText(this, m_fieldId, id, IID_IPrompt);
}
HRESULT CPrompt::get_HasRangeLimit(VARIANT_BOOL* has) {
    return getFlag(this, m_hasRangeLimit, has);
}
HRESULT CPrompt::put_HasRangeLimit(VARIANT_BOOL has) {
    // Stands apart from Min and Max: setting a limit does not turn this flag on, and turning it
    // off does not erase the limits.
    return putFlag(this, m_hasRangeLimit, has);
}
HRESULT CPrompt::get_ValueRequired(VARIANT_BOOL* required) {
    return getFlag(this, m_valueRequired, required);
}
HRESULT CPrompt::put_ValueRequired(VARIANT_BOOL required) {
    return putFlag(this, m_valueRequired, required);
}

std::span<const persist::Member> CPrompt::members() const {
    return kPromptMembers;
}

// Maps a String row of kPromptMembers to its field, for example 12 to m_min. std::addressof is
// needed because CComBSTR overloads operator& to give a BSTR*, not a pointer to the object.
ATL::CComBSTR* CPrompt::textMember(std::size_t index) {
    switch (index) {
        case 0:
            return std::addressof(m_name);
        case 1:
            return std::addressof(m_description);
        case 7:
            return std::addressof(m_editMask);
        case 12:
            return std::addressof(m_min);
        case 13:
            return std::addressof(m_max);
        // Stands for position 14, FieldID. Any index that is not a text row would land here as
        // well, so callers must pass only String positions.
        default:
            return std::addressof(m_fieldId);
    }
}

// The same mapping for the Bool rows, for example 9 to m_isPassword. VARIANT_BOOL is a plain
// integer type, so the ordinary & is enough.
VARIANT_BOOL* CPrompt::flagMember(std::size_t index) {
    switch (index) {
        case 3:
            return &m_allowMultipleValues;
        case 4:
            return &m_allowDiscreteValue;
        case 5:
            return &m_allowRangeValue;
        case 6:
            return &m_allowCustomValue;
        case 9:
            return &m_isPassword;
        case 10:
            return &m_nullable;
        case 15:
            return &m_hasRangeLimit;
        // Stands for position 16, ValueRequired, and catches every other index too; getLong and
        // setLong therefore deal with 2, the value type, before calling this.
        default:
            return &m_valueRequired;
    }
}

ATL::CComBSTR CPrompt::getString(std::size_t index) {
    ATL::CComBSTR copy;
    // One path serves all six texts: textMember picks the field, and the helper copies it just as
    // the public getters do.
    persist::check(getText(this, *textMember(index), &copy, IID_IPrompt));
    return copy;
}

void CPrompt::setString(std::size_t index, BSTR value) {
    persist::check(putText(this, *textMember(index), value, IID_IPrompt));
}

LONG CPrompt::getLong(std::size_t index) {
    ObjectLock lock(this);
    // A set flag comes out as -1, since VARIANT_TRUE keeps its sign when widened to LONG.
    return index == 2 ? static_cast<LONG>(m_valueType) : *flagMember(index);
}

void CPrompt::setLong(std::size_t index, LONG value) {
    // Position 2 is the only Long row; the other rows that arrive here are flags.
    if (index != 2) {
        persist::check(putFlag(this, *flagMember(index), static_cast<VARIANT_BOOL>(value)));
        return;
    }
    // Checked before the cast: a number outside the enumeration is no value of it.
    if (!isValueType(value)) fail(E_INVALIDARG, u"A prompt value type is 0 to 6.");
    persist::check(put_ValueType(static_cast<ParameterValueType>(value)));
}

std::vector<ATL::CComPtr<IUnknown>> CPrompt::getObjects(std::size_t index) {
    // Held over both tests, so the password flag and the values returned belong to the same
    // moment.
    ObjectLock lock(this);
    if (index == kPickListIndex) return {ATL::CComPtr<IUnknown>(m_pickList)};
    // A password prompt's answer stays out of every document.
    if (m_isPassword != VARIANT_FALSE) return {};
    // A prompt without values gives one null entry here, while a password prompt gives no entry at
    // all.
    return {ATL::CComPtr<IUnknown>(m_values)};
}

void CPrompt::setObject(std::size_t index, IUnknown* value) {
    // Each cast needs a pointer of the interface its table row names: IID_IValues for Values,
    // IID_IPromptPickList for the pick list.
    if (index == kValuesIndex)
        persist::check(put_Values(static_cast<IValues*>(value)));
    else
        persist::check(put_pickList(static_cast<IPromptPickList*>(value)));
}

// ---- Copies ---------------------------------------------------------------------------------

ATL::CComPtr<IPrompt> copyPrompt(IPrompt* source) {
    ATL::CComPtr<IPrompt> copy;
    check(makeObject<CPrompt>(&copy.p));
    using TextGet = HRESULT (IPrompt::*)(BSTR*);
    using TextPut = HRESULT (IPrompt::*)(BSTR);
    // Pairs of getter and setter, called through the interface, so the right override runs
    // whatever class the source is. These 6 texts, the 8 flags below and the type, values and pick
    // list make up the 17 rows of kPromptMembers; a new property must be added here too or copies
    // lose it.
    const std::pair<TextGet, TextPut> texts[] = {
        {&IPrompt::get_Name, &IPrompt::put_Name},
        {&IPrompt::get_Description, &IPrompt::put_Description},
        {&IPrompt::get_EditMask, &IPrompt::put_EditMask},
        {&IPrompt::get_Min, &IPrompt::put_Min},
        {&IPrompt::get_Max, &IPrompt::put_Max},
        {&IPrompt::get_FieldID, &IPrompt::put_FieldID},
    };
    for (const auto& [get, put] : texts) {
        // A fresh string for each pass: the getter overwrites the pointer it is given, so a reused
        // one would leak the text before it.
        ATL::CComBSTR text;
        check((source->*get)(&text));
        check((copy->*put)(text));
    }
    using FlagGet = HRESULT (IPrompt::*)(VARIANT_BOOL*);
    using FlagPut = HRESULT (IPrompt::*)(VARIANT_BOOL);
    const std::pair<FlagGet, FlagPut> flags[] = {
        {&IPrompt::get_AllowMultipleValues, &IPrompt::put_AllowMultipleValues},
        {&IPrompt::get_AllowDiscreteValue, &IPrompt::put_AllowDiscreteValue},
        {&IPrompt::get_AllowRangeValue, &IPrompt::put_AllowRangeValue},
        {&IPrompt::get_AllowCustomValue, &IPrompt::put_AllowCustomValue},
        {&IPrompt::get_IsPassword, &IPrompt::put_IsPassword},
        {&IPrompt::get_Nullable, &IPrompt::put_Nullable},
        {&IPrompt::get_HasRangeLimit, &IPrompt::put_HasRangeLimit},
        {&IPrompt::get_ValueRequired, &IPrompt::put_ValueRequired},
    };
    for (const auto& [get, put] : flags) {
        VARIANT_BOOL flag = VARIANT_FALSE;
        check((source->*get)(&flag));
        check((copy->*put)(flag));
    }
    ParameterValueType type = ParameterValueType_String;
    check(source->get_ValueType(&type));
    // put_ValueType checks the range again, so a source that reports a type such as 7 makes the
    // copy fail.
    check(copy->put_ValueType(type));
    ATL::CComPtr<IValues> values;
    check(source->get_Values(&values));
    // Gives the copy its own values instead of a share in the source's. IsPassword is not
    // consulted here: unlike XML, a copy carries a password prompt's values along.
    check(copy->put_Values(copyValues(values)));
    ATL::CComPtr<IPromptPickList> pickList;
    check(source->get_pickList(&pickList));
    check(copy->put_pickList(copyPickList(pickList)));
    return copy;
}

ATL::CComPtr<IPrompts> copyPrompts(IPrompts* source) {
    ATL::CComPtr<IPrompts> copy;
    // An unset list is valid input, and copyGroup relies on getting null back for it.
    if (source == nullptr) return copy;
    LONG count = 0;
    // Read once, so prompts added to the source while the loop runs are not copied.
    check(source->get_Count(&count));
    check(makeObject<CPrompts>(&copy.p));
    for (LONG i = 0; i < count; ++i) {
        ATL::CComPtr<IPrompt> prompt;
        check(source->get_Item(i, &prompt));
        // Appending in index order keeps the prompts' order. If one copy fails, the new list is
        // dropped and the caller gets no partial result.
        check(copy->Add(copyPrompt(prompt)));
    }
    return copy;
}

}  // namespace prompt
