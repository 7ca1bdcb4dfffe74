// The interface map: a static table per class of (interface id, offset or entry data,
// entry function) triples, closed by an entry whose function is null, and the
// QueryInterface that walks it.
//
//   BEGIN_COM_MAP(CThing)
//       COM_INTERFACE_ENTRY(IThing)                  first entry: a plain base, gives IUnknown
//       COM_INTERFACE_ENTRY2(IDispatch, IThing)      the IDispatch reached through IThing
//       COM_INTERFACE_ENTRY_IID(IID_IOld, IThing)    another id for a base
//       COM_INTERFACE_ENTRY_AGGREGATE(IID_IInner, m_spInner)  delegated to an inner object
//       COM_INTERFACE_ENTRY_CHAIN(CBase)             the map of a base class
//   END_COM_MAP()
#pragma once

#include "atl/atldef.h"

namespace ATL {

struct _ATL_INTMAP_ENTRY {
    const IID* piid;             // null for blind entries (chains, blind delegation)
    DWORD_PTR dw;                // offset of the interface for plain entries; entry data otherwise
    _ATL_CREATORARGFUNC* pFunc;  // _ATL_SIMPLEMAPENTRY for plain entries; null ends the map
};

// The entry function of a plain entry: the interface lies at pThis + dw.
#define _ATL_SIMPLEMAPENTRY (reinterpret_cast<ATL::_ATL_CREATORARGFUNC*>(DWORD_PTR{1}))

// Data of a chain entry: where the base lies in the object, and the base's map.
struct _ATL_CHAINDATA {
    DWORD_PTR dwOffset;
    const _ATL_INTMAP_ENTRY* (*pFunc)();
};

// Data of a cached aggregate: the member that holds the inner object, and its creator.
struct _ATL_CACHEDATA {
    DWORD dwOffsetVar;
    _ATL_CREATORFUNC* pFunc;
};

inline IUnknown* _AtlEntryUnknown(void* pThis, DWORD_PTR dw) {
    return reinterpret_cast<IUnknown*>(static_cast<char*>(pThis) + dw);
}

inline HRESULT AtlInternalQueryInterface(void* pThis, const _ATL_INTMAP_ENTRY* pEntries, REFIID iid,
                                         void** ppvObject) {
    ATLASSERT(pEntries->pFunc == _ATL_SIMPLEMAPENTRY);
    if (ppvObject == nullptr) return E_POINTER;
    *ppvObject = nullptr;
    if (InlineIsEqualUnknown(iid)) {
        IUnknown* pUnk = _AtlEntryUnknown(pThis, pEntries->dw);
        pUnk->AddRef();
        *ppvObject = pUnk;
        return S_OK;
    }
    for (; pEntries->pFunc != nullptr; ++pEntries) {
        const bool blind = pEntries->piid == nullptr;
        if (!blind && !InlineIsEqualGUID(*pEntries->piid, iid)) continue;
        if (pEntries->pFunc == _ATL_SIMPLEMAPENTRY) {
            IUnknown* pUnk = _AtlEntryUnknown(pThis, pEntries->dw);
            pUnk->AddRef();
            *ppvObject = pUnk;
            return S_OK;
        }
        HRESULT hr = pEntries->pFunc(pThis, iid, ppvObject, pEntries->dw);
        // A named entry decides; a blind one that fails lets the walk go on.
        if (hr == S_OK || (!blind && FAILED(hr))) return hr;
    }
    return E_NOINTERFACE;
}

namespace detail {

// Offsets of base subobjects, computed without an object: a pointer to suitably aligned
// storage of the class's size is converted implicitly to its (non-virtual) base, which is
// pure pointer arithmetic and needs no constructed object, no fake address and no cast
// through an integer.
template <class D>
struct OffsetProbe {
    alignas(D) static inline unsigned char storage[sizeof(D)];
    static D* pointer() { return reinterpret_cast<D*>(storage); }
};

template <class D>
DWORD_PTR distance(const void* sub) {
    return static_cast<DWORD_PTR>(static_cast<const unsigned char*>(sub) - OffsetProbe<D>::storage);
}

template <class Base, class D>
DWORD_PTR offsetOfBase() {
    Base* base = OffsetProbe<D>::pointer();
    return distance<D>(base);
}

// The Base reached through Via (for ids that several bases share, such as IDispatch).
template <class Base, class Via, class D>
DWORD_PTR offsetOfBase2() {
    Via* via = OffsetProbe<D>::pointer();
    Base* base = via;
    return distance<D>(base);
}

template <class Base, class D>
const _ATL_CHAINDATA* chainData() {
    static const _ATL_CHAINDATA data{offsetOfBase<Base, D>(), &Base::_GetEntries};
    return &data;
}

inline HRESULT queryInner(IUnknown* inner, REFIID iid, void** ppv) {
    if (inner == nullptr) return E_NOINTERFACE;
    return inner->QueryInterface(iid, ppv);
}

}  // namespace detail

// Entry functions usable in COM_INTERFACE_ENTRY_FUNC and kin.
inline HRESULT _AtlChainEntry(void* pv, REFIID iid, void** ppv, DWORD_PTR dw) {
    const auto* pcd = reinterpret_cast<const _ATL_CHAINDATA*>(dw);
    return AtlInternalQueryInterface(static_cast<char*>(pv) + pcd->dwOffset, pcd->pFunc(), iid,
                                     ppv);
}

inline HRESULT _AtlNoInterfaceEntry(void*, REFIID, void**, DWORD_PTR) {
    return E_NOINTERFACE;
}

}  // namespace ATL

#define BEGIN_COM_MAP(x)                                                            \
public:                                                                             \
    typedef x _ComMapClass;                                                         \
    IUnknown* _GetRawUnknown() {                                                    \
        ATLASSERT(_GetEntries()[0].pFunc == _ATL_SIMPLEMAPENTRY);                   \
        return ATL::_AtlEntryUnknown(this, _GetEntries()[0].dw);                    \
    }                                                                               \
    IUnknown* GetUnknown() {                                                        \
        return _GetRawUnknown();                                                    \
    }                                                                               \
    HRESULT _InternalQueryInterface(REFIID iid, void** ppvObject) {                 \
        return ATL::AtlInternalQueryInterface(this, _GetEntries(), iid, ppvObject); \
    }                                                                               \
    static const ATL::_ATL_INTMAP_ENTRY* _GetEntries() {                            \
        static const ATL::_ATL_INTMAP_ENTRY _entries[] = {
#define COM_INTERFACE_ENTRY(x) \
    {&__uuidof(x), ATL::detail::offsetOfBase<x, _ComMapClass>(), _ATL_SIMPLEMAPENTRY},

#define COM_INTERFACE_ENTRY_IID(iid, x) \
    {&(iid), ATL::detail::offsetOfBase<x, _ComMapClass>(), _ATL_SIMPLEMAPENTRY},

#define COM_INTERFACE_ENTRY2(x, x2) \
    {&__uuidof(x), ATL::detail::offsetOfBase2<x, x2, _ComMapClass>(), _ATL_SIMPLEMAPENTRY},

#define COM_INTERFACE_ENTRY2_IID(iid, x, x2) \
    {&(iid), ATL::detail::offsetOfBase2<x, x2, _ComMapClass>(), _ATL_SIMPLEMAPENTRY},

// func: HRESULT func(void* pv, REFIID riid, LPVOID* ppv, DWORD_PTR dw), pv being the object.
#define COM_INTERFACE_ENTRY_FUNC(iid, dw, func) {&(iid), (dw), (func)},
#define COM_INTERFACE_ENTRY_FUNC_BLIND(dw, func) {nullptr, (dw), (func)},

#define COM_INTERFACE_ENTRY_NOINTERFACE(x) {&__uuidof(x), 0, ATL::_AtlNoInterfaceEntry},

// punk: a member holding the inner object's IUnknown (CComPtr<IUnknown> or IUnknown*).
#define COM_INTERFACE_ENTRY_AGGREGATE(iid, punk)                                          \
    {&(iid), 0, [](void* pv, REFIID riid, LPVOID* ppv, DWORD_PTR) -> HRESULT {            \
         return ATL::detail::queryInner(static_cast<_ComMapClass*>(pv)->punk, riid, ppv); \
     }},

#define COM_INTERFACE_ENTRY_AGGREGATE_BLIND(punk)                                         \
    {nullptr, 0, [](void* pv, REFIID riid, LPVOID* ppv, DWORD_PTR) -> HRESULT {           \
         return ATL::detail::queryInner(static_cast<_ComMapClass*>(pv)->punk, riid, ppv); \
     }},

#define COM_INTERFACE_ENTRY_CHAIN(classname)                                                  \
    {nullptr, reinterpret_cast<DWORD_PTR>(ATL::detail::chainData<classname, _ComMapClass>()), \
     ATL::_AtlChainEntry},

#define END_COM_MAP()                                                     \
    { nullptr, 0, nullptr }                                               \
    }                                                                     \
    ;                                                                     \
    return _entries;                                                      \
    }                                                                     \
    ULONG AddRef() override = 0;                                          \
    ULONG Release() override = 0;                                         \
    HRESULT QueryInterface(REFIID, void**) override = 0;                  \
    template <class Q>                                                    \
    HRESULT QueryInterface(Q** pp) {                                      \
        return QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp)); \
    }
