#include "xmllib/saxpersist.h"

HRESULT GetInterfaceMapIids(const ATL::_ATL_INTMAP_ENTRY* map, ULONG* count, IID** ids) {
    if (count == nullptr || ids == nullptr) return E_POINTER;
    *count = 0;
    *ids = nullptr;
    if (map == nullptr) return S_OK;
    ULONG n = 0;
    for (const ATL::_ATL_INTMAP_ENTRY* entry = map; entry->pFunc != nullptr; ++entry)
        if (entry->piid != nullptr) ++n;
    if (n == 0) return S_OK;
    IID* block = static_cast<IID*>(CoTaskMemAlloc(n * sizeof(IID)));
    if (block == nullptr) return E_OUTOFMEMORY;
    ULONG i = 0;
    for (const ATL::_ATL_INTMAP_ENTRY* entry = map; entry->pFunc != nullptr; ++entry)
        if (entry->piid != nullptr) block[i++] = *entry->piid;
    *count = n;
    *ids = block;
    return S_OK;
}
