#include "collections.h"

namespace reportmodel {

namespace {

bool sameKey(BSTR a, BSTR b) {
    return bstrView(a) == bstrView(b);
}

}  // namespace

// ---- CTOVStrings --------------------------------------------------------------------------

HRESULT CTOVStrings::get_Count(LONG* count) {
    if (count == nullptr) return E_POINTER;
    ObjectLock lock(this);
    *count = static_cast<LONG>(m_texts.size());
    return S_OK;
}

HRESULT CTOVStrings::get_Item(LONG index, BSTR* text) {
    return guarded(IID_ITOVStrings, [&]() -> HRESULT {
        if (text == nullptr) return E_POINTER;
        *text = nullptr;
        ObjectLock lock(this);
        if (index < 0 || static_cast<std::size_t>(index) >= m_texts.size())
            fail(DISP_E_BADINDEX, u"No text at that index.");
        *text = copyBstr(m_texts[static_cast<std::size_t>(index)]);
        return S_OK;
    });
}

HRESULT CTOVStrings::Add(BSTR text) {
    return guarded(IID_ITOVStrings, [&]() -> HRESULT {
        ATL::CComBSTR copy;
        copy.Attach(copyBstr(text));
        ObjectLock lock(this);
        m_texts.push_back(std::move(copy));
        return S_OK;
    });
}

// ---- CTOVPropertyBag ----------------------------------------------------------------------

bool CTOVPropertyBag::lookup(BSTR key, ATL::CComVariant& value) {
    ObjectLock lock(this);
    for (auto& [k, v] : m_entries)
        if (sameKey(k, key)) {
            value = v;
            return true;
        }
    return false;
}

void CTOVPropertyBag::store(BSTR key, const VARIANT& value) {
    // A by-reference argument is stored as the value it points at.
    ATL::CComVariant copy;
    const HRESULT hr = VariantCopyInd(&copy, &value);
    if (FAILED(hr)) throw ATL::CAtlException(hr);
    ATL::CComBSTR keyCopy;
    keyCopy.Attach(copyBstr(key));
    ATL::CComVariant previous;
    ObjectLock lock(this);
    for (auto& entry : m_entries)
        if (sameKey(entry.first, key)) {
            previous.Attach(&entry.second);  // released outside the lock
            entry.second.Attach(&copy);
            return;
        }
    m_entries.emplace_back(std::move(keyCopy), std::move(copy));
}

HRESULT CTOVPropertyBag::converted(BSTR key, VARTYPE vt, ATL::CComVariant& out) {
    ATL::CComVariant value;
    // An absent key converts as an empty value: to the empty text.
    if (!lookup(key, value) && vt != VT_BSTR)
        fail(E_INVALIDARG, u"The bag holds no value with that key.");
    return VariantChangeType(&out, &value, 0, vt);
}

HRESULT CTOVPropertyBag::get_Count(LONG* count) {
    if (count == nullptr) return E_POINTER;
    ObjectLock lock(this);
    *count = static_cast<LONG>(m_entries.size());
    return S_OK;
}

HRESULT CTOVPropertyBag::get_Item(BSTR key, VARIANT* value) {
    return guarded(IID_ITOVPropertyBag, [&]() -> HRESULT {
        if (value == nullptr) return E_POINTER;
        VariantInit(value);
        ATL::CComVariant found;
        if (!lookup(key, found)) return S_FALSE;
        return found.Detach(value);
    });
}

HRESULT CTOVPropertyBag::put_Item(BSTR key, VARIANT value) {
    return guarded(IID_ITOVPropertyBag, [&]() -> HRESULT {
        store(key, value);
        return S_OK;
    });
}

HRESULT CTOVPropertyBag::get_StringValue(BSTR key, BSTR* value) {
    return guarded(IID_ITOVPropertyBag, [&]() -> HRESULT {
        if (value == nullptr) return E_POINTER;
        *value = nullptr;
        ATL::CComVariant text;
        const HRESULT hr = converted(key, VT_BSTR, text);
        if (FAILED(hr)) return setError(hr, IID_ITOVPropertyBag, u"The value is not a text.");
        *value = text.bstrVal;
        text.vt = VT_EMPTY;
        return S_OK;
    });
}

HRESULT CTOVPropertyBag::put_StringValue(BSTR key, BSTR value) {
    return guarded(IID_ITOVPropertyBag, [&]() -> HRESULT {
        ATL::CComVariant text;
        text.vt = VT_BSTR;
        text.bstrVal = copyBstr(value);
        store(key, text);
        return S_OK;
    });
}

HRESULT CTOVPropertyBag::get_LongValue(BSTR key, LONG* value) {
    return guarded(IID_ITOVPropertyBag, [&]() -> HRESULT {
        if (value == nullptr) return E_POINTER;
        ATL::CComVariant number;
        const HRESULT hr = converted(key, VT_I4, number);
        if (FAILED(hr))
            return setError(hr, IID_ITOVPropertyBag, u"The value is not a 32-bit integer.");
        *value = number.lVal;
        return S_OK;
    });
}

HRESULT CTOVPropertyBag::put_LongValue(BSTR key, LONG value) {
    return guarded(IID_ITOVPropertyBag, [&]() -> HRESULT {
        ATL::CComVariant number(static_cast<int>(value));
        store(key, number);
        return S_OK;
    });
}

HRESULT CTOVPropertyBag::Contains(BSTR key, VARIANT_BOOL* contains) {
    if (contains == nullptr) return E_POINTER;
    ObjectLock lock(this);
    *contains = VARIANT_FALSE;
    for (auto& entry : m_entries)
        if (sameKey(entry.first, key)) *contains = VARIANT_TRUE;
    return S_OK;
}

namespace {

constexpr persist::Member kPropertyBagMembers[] = {
    {u"Property", persist::MemberKind::Entries, nullptr},
};

constexpr persist::Member kIndexedCollectionMembers[] = {
    {u"Item", persist::MemberKind::ObjectItems, &IID_IUnknown},
};

}  // namespace

std::span<const persist::Member> CTOVPropertyBag::members() const {
    return kPropertyBagMembers;
}

void CTOVPropertyBag::clearItems(std::size_t) {
    std::vector<std::pair<ATL::CComBSTR, ATL::CComVariant>> previous;
    ObjectLock lock(this);
    previous.swap(m_entries);
}

std::vector<std::pair<ATL::CComBSTR, ATL::CComVariant>> CTOVPropertyBag::getEntries(std::size_t) {
    ObjectLock lock(this);
    return m_entries;
}

void CTOVPropertyBag::addEntry(std::size_t, BSTR key, const VARIANT& value) {
    store(key, value);
}

// ---- CTOVIndexedCollection ----------------------------------------------------------------

std::span<const persist::Member> CTOVIndexedCollection::members() const {
    return kIndexedCollectionMembers;
}

}  // namespace reportmodel
