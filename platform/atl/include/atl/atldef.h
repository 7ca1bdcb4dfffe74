// Basic definitions shared by every ATL header: assertions, class attributes, the
// exception that the holders throw, and the function types of the interface and object
// maps.
#pragma once

#include <cassert>
#include <new>

#include "com/unknwn.h"

#define ATLASSERT(expr) assert(expr)
#define ATL_NO_VTABLE

// Objects of the ATL library that each module must own alone (module pointer, type library
// id): hidden, so that two modules loaded into one process never bind to one copy.
#define OVLOV_ATL_LOCAL __attribute__((visibility("hidden")))

namespace ATL {

// The exception that the text and VARIANT holders throw when they run out of memory (or
// hit another failure they cannot report through a result).
class CAtlException {
public:
    CAtlException() noexcept : m_hr(E_FAIL) {}
    CAtlException(HRESULT hr) noexcept : m_hr(hr) {}
    operator HRESULT() const noexcept { return m_hr; }

    HRESULT m_hr;
};

[[noreturn]] inline void AtlThrow(HRESULT hr) {
    throw CAtlException(hr);
}

inline bool InlineIsEqualGUID(REFGUID a, REFGUID b) {
    return IsEqualGUID(a, b);
}
inline bool InlineIsEqualUnknown(REFGUID riid) {
    return IsEqualGUID(riid, IID_IUnknown);
}

// A creator: makes an object for the outer unknown pv (or none) and queries it for riid.
using _ATL_CREATORFUNC = HRESULT(void* pv, REFIID riid, LPVOID* ppv);
// An interface-map entry function: (object, requested id, out, entry data).
using _ATL_CREATORARGFUNC = HRESULT(void* pv, REFIID riid, LPVOID* ppv, DWORD_PTR dw);
using _ATL_DESCRIPTIONFUNC = LPCOLESTR();

struct _ATL_CATMAP_ENTRY {
    int iType;
    const CLSID* pcatid;
};
using _ATL_CATMAPFUNC = const _ATL_CATMAP_ENTRY*();

}  // namespace ATL
