// What every class of the report engine's server shares: the platform servers' common
// support and persistence, and this server's registration names.
#pragma once

#include <vector>

#include "atl/atlcom.h"
#include "comserver/persist_xml.h"
#include "comserver/server_support.h"
#include "item_list.h"
#include "reportengine/reportengine.h"

namespace reportengine {

using namespace ::comserver;
using ::reportmodel::ItemList;
namespace persist = ::comserver::persist;

// Raises a failed result of a call, with the callee's error object kept.
inline void check(HRESULT hr) {
    persist::check(hr);
}

// The items of a 0-based collection (Count and Item), in order, as interface I. Throws.
template <class I, class C>
std::vector<ATL::CComPtr<I>> itemsOf(C* collection) {
    LONG count = 0;
    check(collection->get_Count(&count));
    std::vector<ATL::CComPtr<I>> items;
    for (LONG i = 0; i < count; ++i) {
        ATL::CComPtr<I> item;
        check(collection->get_Item(i, &item));
        items.push_back(item);
    }
    return items;
}

// A new object of a registered class of another server, by class id. Throws.
template <class I>
ATL::CComPtr<I> createObject(REFCLSID clsid) {
    ATL::CComPtr<I> object;
    check(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, __uuidof(I),
                           reinterpret_cast<void**>(&object)));
    return object;
}

// A member of object self read under its lock.
template <class T, class M>
M held(T* self, const M& member) {
    typename T::ObjectLock lock(self);
    return member;
}

// Property bodies over a member of object self (a CComObjectRootEx), under its lock; iid
// names the interface for error objects.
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
        typename T::ObjectLock lock(self);
        assignBstr(member, text);
        return S_OK;
    });
}
template <class T, class I>
HRESULT readObject(T* self, const ATL::CComPtr<I>& member, I** out) {
    if (out == nullptr) return E_POINTER;
    typename T::ObjectLock lock(self);
    return member.CopyTo(out);
}
template <class T, class I>
HRESULT writeObject(T* self, ATL::CComPtr<I>& member, I* value) {
    ATL::CComPtr<I> previous;  // released outside the lock
    typename T::ObjectLock lock(self);
    previous = member;
    member = value;
    return S_OK;
}
template <class T, class V>
HRESULT readValue(T* self, const V& member, V* out) {
    if (out == nullptr) return E_POINTER;
    typename T::ObjectLock lock(self);
    *out = member;
    return S_OK;
}
template <class T, class V>
HRESULT writeValue(T* self, V& member, V value) {
    typename T::ObjectLock lock(self);
    member = value;
    return S_OK;
}

#define REPORTENGINE_REGISTRY(clsid, name) \
    COMSERVER_CLASS_REGISTRY(clsid, "Tolvane.ReportEngine", "Report engine", name)

}  // namespace reportengine
