#include "fields.h"

#include <memory>

#include "win32/locale.h"
#include "win32/text.h"

namespace reportmodel {

// ---- CTOVFields ---------------------------------------------------------------------------

HRESULT CTOVFields::get_Count(LONG* count) {
    if (count == nullptr) return E_POINTER;
    ObjectLock lock(this);
    *count = static_cast<LONG>(m_fields.size());
    return S_OK;
}

HRESULT CTOVFields::get_Item(LONG index, ITOVField** field) {
    if (field == nullptr) return E_POINTER;
    *field = nullptr;
    ObjectLock lock(this);
    if (index < 0 || static_cast<std::size_t>(index) >= m_fields.size())
        return setError(DISP_E_BADINDEX, IID_ITOVFields, u"No field at that index.");
    return m_fields[static_cast<std::size_t>(index)].CopyTo(field);
}

HRESULT CTOVFields::Add(ITOVField* field) {
    return guarded(IID_ITOVFields, [&]() -> HRESULT {
        if (field == nullptr) fail(E_INVALIDARG, u"A field collection holds fields, not nulls.");
        ObjectLock lock(this);
        m_fields.emplace_back(field);
        return S_OK;
    });
}

HRESULT CTOVFields::Find(BSTR displayName, OvFieldDisplayNameTypeEnum kind, LONG locale,
                         LONG* index) {
    return guarded(IID_ITOVFields, [&]() -> HRESULT {
        if (index == nullptr) return E_POINTER;
        *index = -1;
        if (kind != ovFieldDisplayNameFormula)
            fail(E_INVALIDARG, u"Fields are found by their formula form only.");
        // The fields are asked outside the lock: they are other objects.
        std::vector<ATL::CComPtr<ITOVField>> fields;
        {
            ObjectLock lock(this);
            fields = m_fields;
        }
        const LCID lcid =
            locale == oxLocaleUserDefault ? LOCALE_USER_DEFAULT : static_cast<LCID>(locale);
        const std::u16string_view wanted = bstrView(displayName);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            ATL::CComBSTR formula;
            if (FAILED(fields[i]->get_FormulaForm(&formula))) continue;
            const std::u16string_view text = bstrView(formula);
            const int result =
                CompareStringW(lcid, NORM_IGNORECASE, text.data(), static_cast<int>(text.size()),
                               wanted.data(), static_cast<int>(wanted.size()));
            if (result == 0) fail(E_INVALIDARG, u"The locale is not known.");
            if (result == CSTR_EQUAL) {
                *index = static_cast<LONG>(i);
                return S_OK;
            }
        }
        return S_OK;
    });
}

// ---- CTOVDatabaseField --------------------------------------------------------------------

HRESULT CTOVDatabaseField::get_TableAlias(BSTR* alias) {
    return getText(m_tableAlias, alias);
}
HRESULT CTOVDatabaseField::put_TableAlias(BSTR alias) {
    return putText(m_tableAlias, alias);
}
HRESULT CTOVDatabaseField::get_DatabaseFieldName(BSTR* name) {
    return getText(m_databaseFieldName, name);
}
HRESULT CTOVDatabaseField::put_DatabaseFieldName(BSTR name) {
    return putText(m_databaseFieldName, name);
}

HRESULT CTOVDatabaseField::get_FormulaForm(BSTR* formula) {
    return guarded(IID_ITOVField, [&]() -> HRESULT {
        if (formula == nullptr) return E_POINTER;
        std::u16string text = u"{";
        {
            ObjectLock lock(this);
            if (m_tableAlias.Length() > 0) {
                text += bstrView(m_tableAlias);
                text += u'.';
            }
            text += bstrView(m_name);
        }
        text += u'}';
        *formula = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return *formula == nullptr ? E_OUTOFMEMORY : S_OK;
    });
}

namespace {

constexpr persist::Member kFieldsMembers[] = {
    {u"Field", persist::MemberKind::ObjectItems, &IID_ITOVField},
};

constexpr persist::Member kDatabaseFieldMembers[] = {
    {u"Name", persist::MemberKind::String, nullptr},
    {u"Description", persist::MemberKind::String, nullptr},
    {u"HeadingText", persist::MemberKind::String, nullptr},
    {u"TableAlias", persist::MemberKind::String, nullptr},
    {u"DatabaseFieldName", persist::MemberKind::String, nullptr},
    {u"Type", persist::MemberKind::Long, nullptr},
    {u"Length", persist::MemberKind::Long, nullptr},
};

}  // namespace

std::span<const persist::Member> CTOVFields::members() const {
    return kFieldsMembers;
}

std::vector<ATL::CComPtr<IUnknown>> CTOVFields::getObjects(std::size_t) {
    ObjectLock lock(this);
    return std::vector<ATL::CComPtr<IUnknown>>(m_fields.begin(), m_fields.end());
}

void CTOVFields::setObject(std::size_t, IUnknown* value) {
    persist::check(Add(static_cast<ITOVField*>(value)));
}

void CTOVFields::clearItems(std::size_t) {
    std::vector<ATL::CComPtr<ITOVField>> previous;
    ObjectLock lock(this);
    previous.swap(m_fields);
}

std::span<const persist::Member> CTOVDatabaseField::members() const {
    return kDatabaseFieldMembers;
}

ATL::CComBSTR* CTOVDatabaseField::textMember(std::size_t index) {
    ATL::CComBSTR* const texts[] = {std::addressof(m_name), std::addressof(m_description),
                                    std::addressof(m_headingText), std::addressof(m_tableAlias),
                                    std::addressof(m_databaseFieldName)};
    return texts[index];
}

ATL::CComBSTR CTOVDatabaseField::getString(std::size_t index) {
    return textCopy(*textMember(index));
}

void CTOVDatabaseField::setString(std::size_t index, BSTR value) {
    persist::check(putText(*textMember(index), value));
}

LONG CTOVDatabaseField::getLong(std::size_t index) {
    ObjectLock lock(this);
    return index == 5 ? static_cast<LONG>(m_type) : m_length;
}

void CTOVDatabaseField::setLong(std::size_t index, LONG value) {
    if (index == 6)
        persist::check(put_Length(value));
    else
        loadType(value);
}

}  // namespace reportmodel
