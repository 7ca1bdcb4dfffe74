// What every class of the report-model server shares: the platform servers' common support
// (error convention, text copies, internal objects, registration) and this server's names.
#pragma once

#include <vector>

#include "comserver/server_support.h"

namespace reportmodel {

using namespace ::comserver;

// Raises a failed result of a call, for guarded() to return.
inline void throwIfFailed(HRESULT hr) {
    if (FAILED(hr)) throw ATL::CAtlException(hr);
}

// The items of a 0-based collection (Count and Item), in order, as interface I. Throws.
template <class I, class C>
std::vector<ATL::CComPtr<I>> itemsOf(C* collection) {
    LONG count = 0;
    throwIfFailed(collection->get_Count(&count));
    std::vector<ATL::CComPtr<I>> items;
    items.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
    for (LONG i = 0; i < count; ++i) {
        ATL::CComPtr<I> item;
        throwIfFailed(collection->get_Item(i, &item));
        items.push_back(item);
    }
    return items;
}

// A copy of a value, a by-reference value stored as what it points at. Throws.
ATL::CComVariant variantCopy(const VARIANT& value);

// Property bodies over a member of object self (a CComObjectRootEx), under its lock.
template <class T>
HRESULT readText(T* self, REFIID iid, const ATL::CComBSTR& member, BSTR* out) {
    return guarded(iid, [&]() -> HRESULT {
        if (out == nullptr) return E_POINTER;
        typename T::ObjectLock lock(self);
        *out = copyBstr(member);
        return S_OK;
    });
}
template <class T>
HRESULT writeText(T* self, REFIID iid, ATL::CComBSTR& member, BSTR text) {
    return guarded(iid, [&]() -> HRESULT {
        ATL::CComBSTR copy;
        copy.Attach(copyBstr(text));
        typename T::ObjectLock lock(self);
        member.Attach(copy.Detach());
        return S_OK;
    });
}
template <class T>
HRESULT readVariant(T* self, REFIID iid, const ATL::CComVariant& member, VARIANT* out) {
    return guarded(iid, [&]() -> HRESULT {
        if (out == nullptr) return E_POINTER;
        VariantInit(out);
        typename T::ObjectLock lock(self);
        return VariantCopy(out, &member);
    });
}
template <class T>
HRESULT writeVariant(T* self, REFIID iid, ATL::CComVariant& member, const VARIANT& value) {
    return guarded(iid, [&]() -> HRESULT {
        ATL::CComVariant copy = variantCopy(value);
        ATL::CComVariant previous;  // released outside the lock
        typename T::ObjectLock lock(self);
        previous.Attach(&member);
        member.Attach(&copy);
        return S_OK;
    });
}

// The registration of a creatable class: its ProgIDs are "Tolvane.ReportModel.<name>.1" and
// "Tolvane.ReportModel.<name>".
#define REPORTMODEL_REGISTRY(clsid, name) \
    COMSERVER_CLASS_REGISTRY(clsid, "Tolvane.ReportModel", "Report model", name)

}  // namespace reportmodel
