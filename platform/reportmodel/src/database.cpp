#include "database.h"

#include "fields.h"
#include "win32/text.h"

namespace reportmodel {

namespace {

constexpr persist::Member kDatabaseMembers[] = {
    {u"Table", persist::MemberKind::ObjectItems, &IID_ITOVTable},
};

constexpr persist::Member kTableMembers[] = {
    {u"Alias", persist::MemberKind::String, nullptr},
    {u"Name", persist::MemberKind::String, nullptr},
    {u"Field", persist::MemberKind::ObjectItems, &IID_ITOVField},
    {u"ConnectionInfo", persist::MemberKind::Object, &IID_ITOVConnectionInfo},
};

constexpr persist::Member kRowsetMetadataMembers[] = {
    {u"Fields", persist::MemberKind::Object, &IID_ITOVFields},
};

// A copy of a collection member taken under the owner's lock, so that a load that replaces
// the collection does not pull it away from a reader.
template <class T, class I>
ATL::CComPtr<I> held(T* self, const ATL::CComPtr<I>& member) {
    typename T::ObjectLock lock(self);
    return member;
}

// Replaces a collection member with a new empty one of class C.
template <class C, class T, class I>
void renew(T* self, ATL::CComPtr<I>& member) {
    ATL::CComPtr<I> fresh;
    persist::check(makeObject<C>(&fresh));
    ATL::CComPtr<I> previous;  // released outside the lock
    typename T::ObjectLock lock(self);
    previous = member;
    member = fresh;
}

}  // namespace

// ---- CTOVTables ---------------------------------------------------------------------------

HRESULT CTOVTables::get_Count(LONG* count) {
    if (count == nullptr) return E_POINTER;
    ObjectLock lock(this);
    *count = static_cast<LONG>(m_tables.size());
    return S_OK;
}

HRESULT CTOVTables::get_Item(LONG index, ITOVTable** table) {
    if (table == nullptr) return E_POINTER;
    *table = nullptr;
    ObjectLock lock(this);
    if (index < 0 || static_cast<std::size_t>(index) >= m_tables.size())
        return setError(DISP_E_BADINDEX, IID_ITOVTables, u"No table at that index.");
    return m_tables[static_cast<std::size_t>(index)].CopyTo(table);
}

HRESULT CTOVTables::Add(ITOVTable* table) {
    return guarded(IID_ITOVTables, [&]() -> HRESULT {
        if (table == nullptr) fail(E_INVALIDARG, u"A tables collection holds tables, not nulls.");
        ObjectLock lock(this);
        m_tables.emplace_back(table);
        return S_OK;
    });
}

HRESULT CTOVTables::FindByAlias(BSTR alias, LONG* index) {
    return guarded(IID_ITOVTables, [&]() -> HRESULT {
        if (index == nullptr) return E_POINTER;
        *index = -1;
        std::vector<ATL::CComPtr<ITOVTable>> tables;
        {
            ObjectLock lock(this);
            tables = m_tables;
        }
        const std::u16string_view wanted = bstrView(alias);
        for (std::size_t i = 0; i < tables.size(); ++i) {
            ATL::CComBSTR text;
            const HRESULT hr = tables[i]->get_Alias(&text);
            if (FAILED(hr)) return hr;
            const std::u16string_view have = bstrView(text);
            if (CompareStringOrdinal(have.data(), static_cast<int>(have.size()), wanted.data(),
                                     static_cast<int>(wanted.size()), TRUE) == CSTR_EQUAL) {
                *index = static_cast<LONG>(i);
                return S_OK;
            }
        }
        return S_OK;
    });
}

// ---- CTOVDatabase -------------------------------------------------------------------------

HRESULT CTOVDatabase::FinalConstruct() {
    return guarded(IID_ITOVDatabase, [&]() { return makeObject<CTOVTables>(&m_tables); });
}

HRESULT CTOVDatabase::get_Tables(ITOVTables** tables) {
    if (tables == nullptr) return E_POINTER;
    ObjectLock lock(this);
    return m_tables.CopyTo(tables);
}

std::span<const persist::Member> CTOVDatabase::members() const {
    return kDatabaseMembers;
}

std::vector<ATL::CComPtr<IUnknown>> CTOVDatabase::getObjects(std::size_t) {
    const auto tables = itemsOf<ITOVTable>(held(this, m_tables).p);
    return std::vector<ATL::CComPtr<IUnknown>>(tables.begin(), tables.end());
}

void CTOVDatabase::setObject(std::size_t, IUnknown* value) {
    persist::check(held(this, m_tables)->Add(static_cast<ITOVTable*>(value)));
}

void CTOVDatabase::clearItems(std::size_t) {
    renew<CTOVTables>(this, m_tables);
}

// ---- CTOVTable ----------------------------------------------------------------------------

HRESULT CTOVTable::FinalConstruct() {
    return guarded(IID_ITOVTable, [&]() { return makeObject<CTOVFields>(&m_fields); });
}

HRESULT CTOVTable::get_Alias(BSTR* alias) {
    return guarded(IID_ITOVTable, [&]() -> HRESULT {
        if (alias == nullptr) return E_POINTER;
        ObjectLock lock(this);
        *alias = copyBstr(m_alias);
        return S_OK;
    });
}

HRESULT CTOVTable::put_Alias(BSTR alias) {
    return guarded(IID_ITOVTable, [&]() -> HRESULT {
        ObjectLock lock(this);
        assignBstr(m_alias, alias);
        return S_OK;
    });
}

HRESULT CTOVTable::get_Name(BSTR* name) {
    return guarded(IID_ITOVTable, [&]() -> HRESULT {
        if (name == nullptr) return E_POINTER;
        ObjectLock lock(this);
        *name = copyBstr(m_name);
        return S_OK;
    });
}

HRESULT CTOVTable::put_Name(BSTR name) {
    return guarded(IID_ITOVTable, [&]() -> HRESULT {
        ObjectLock lock(this);
        assignBstr(m_name, name);
        return S_OK;
    });
}

HRESULT CTOVTable::get_Fields(ITOVFields** fields) {
    if (fields == nullptr) return E_POINTER;
    ObjectLock lock(this);
    return m_fields.CopyTo(fields);
}

HRESULT CTOVTable::get_ConnectionInfo(ITOVConnectionInfo** info) {
    if (info == nullptr) return E_POINTER;
    ObjectLock lock(this);
    return m_connectionInfo.CopyTo(info);
}

HRESULT CTOVTable::put_ConnectionInfo(ITOVConnectionInfo* info) {
    ATL::CComPtr<ITOVConnectionInfo> previous;
    ObjectLock lock(this);
    previous = m_connectionInfo;
    m_connectionInfo = info;
    return S_OK;
}

std::span<const persist::Member> CTOVTable::members() const {
    return kTableMembers;
}

ATL::CComBSTR CTOVTable::getString(std::size_t index) {
    ATL::CComBSTR text;
    persist::check(index == 0 ? get_Alias(&text) : get_Name(&text));
    return text;
}

void CTOVTable::setString(std::size_t index, BSTR value) {
    persist::check(index == 0 ? put_Alias(value) : put_Name(value));
}

std::vector<ATL::CComPtr<IUnknown>> CTOVTable::getObjects(std::size_t index) {
    if (index == 3) return {ATL::CComPtr<IUnknown>(held(this, m_connectionInfo))};
    const auto fields = itemsOf<ITOVField>(held(this, m_fields).p);
    return std::vector<ATL::CComPtr<IUnknown>>(fields.begin(), fields.end());
}

void CTOVTable::setObject(std::size_t index, IUnknown* value) {
    if (index == 3)
        persist::check(put_ConnectionInfo(static_cast<ITOVConnectionInfo*>(value)));
    else
        persist::check(held(this, m_fields)->Add(static_cast<ITOVField*>(value)));
}

void CTOVTable::clearItems(std::size_t index) {
    if (index == 2) renew<CTOVFields>(this, m_fields);
}

// ---- CTOVRowsetMetadata -------------------------------------------------------------------

HRESULT CTOVRowsetMetadata::FinalConstruct() {
    return guarded(IID_ITOVRowsetMetadata, [&]() { return makeObject<CTOVFields>(&m_fields); });
}

HRESULT CTOVRowsetMetadata::get_Fields(ITOVFields** fields) {
    if (fields == nullptr) return E_POINTER;
    ObjectLock lock(this);
    return m_fields.CopyTo(fields);
}

HRESULT CTOVRowsetMetadata::put_Fields(ITOVFields* fields) {
    if (fields == nullptr)
        return setError(E_INVALIDARG, IID_ITOVRowsetMetadata, u"Rowset metadata needs fields.");
    ATL::CComPtr<ITOVFields> previous;
    ObjectLock lock(this);
    previous = m_fields;
    m_fields = fields;
    return S_OK;
}

std::span<const persist::Member> CTOVRowsetMetadata::members() const {
    return kRowsetMetadataMembers;
}

std::vector<ATL::CComPtr<IUnknown>> CTOVRowsetMetadata::getObjects(std::size_t) {
    return {ATL::CComPtr<IUnknown>(held(this, m_fields))};
}

void CTOVRowsetMetadata::setObject(std::size_t, IUnknown* value) {
    ATL::CComPtr<ITOVFields> fields(static_cast<ITOVFields*>(value));
    if (!fields) persist::check(makeObject<CTOVFields>(&fields));
    persist::check(put_Fields(fields));
}

}  // namespace reportmodel
