// Object roots: the reference count (or, inside an aggregate, the outer unknown), the
// hooks that run after construction and before destruction, and the object's own lock.
#pragma once

#include <limits>

#include "atl/intmap.h"
#include "atl/threading.h"

namespace ATL {

template <class ThreadModel>
class CComObjectLockT;

class CComObjectRootBase {
public:
    CComObjectRootBase() noexcept { m_dwRef = 0; }

    // Hooks that a class may hide with its own: FinalConstruct runs once the object is
    // complete (a failure destroys it again), FinalRelease just before it is destroyed.
    HRESULT FinalConstruct() { return S_OK; }
    void FinalRelease() {}
    HRESULT _AtlInitialConstruct() { return S_OK; }
    HRESULT _AtlFinalConstruct() { return S_OK; }
    void _AtlFinalRelease() {}

    // Per-class start-up and stop of the module, component categories (none).
    static void ObjectMain(bool /*bStarting*/) {}
    static const _ATL_CATMAP_ENTRY* GetCategoryMap() { return nullptr; }

    static HRESULT InternalQueryInterface(void* pThis, const _ATL_INTMAP_ENTRY* pEntries,
                                          REFIID iid, void** ppvObject) {
        return AtlInternalQueryInterface(pThis, pEntries, iid, ppvObject);
    }

    // The controlling unknown of an aggregated object.
    ULONG OuterAddRef() { return m_pOuterUnknown->AddRef(); }
    ULONG OuterRelease() { return m_pOuterUnknown->Release(); }
    HRESULT OuterQueryInterface(REFIID iid, void** ppvObject) {
        return m_pOuterUnknown->QueryInterface(iid, ppvObject);
    }

    void SetVoid(void*) {}
    // Without DECLARE_PROTECT_FINAL_CONSTRUCT the count stays 0 during FinalConstruct.
    void InternalFinalConstructAddRef() {}
    void InternalFinalConstructRelease() { ATLASSERT(m_dwRef == 0); }

    union {
        LONG m_dwRef;
        IUnknown* m_pOuterUnknown;
    };
};

template <class ThreadModel>
class CComObjectRootEx : public CComObjectRootBase {
public:
    typedef ThreadModel _ThreadModel;
    typedef typename _ThreadModel::AutoCriticalSection _CritSec;
    typedef typename _ThreadModel::AutoDeleteCriticalSection _AutoDelCritSec;
    typedef CComObjectLockT<_ThreadModel> ObjectLock;

    ULONG InternalAddRef() {
        ATLASSERT(m_dwRef != -1);
        return _ThreadModel::Increment(&m_dwRef);
    }
    ULONG InternalRelease() { return _ThreadModel::Decrement(&m_dwRef); }

    // The creators set the object's lock up before FinalConstruct.
    HRESULT _AtlInitialConstruct() { return m_critsec.Init(); }

    // The object's own lock, for the methods that want one.
    HRESULT Lock() { return m_critsec.Lock(); }
    void Unlock() { m_critsec.Unlock(); }

private:
    _AutoDelCritSec m_critsec;
};

template <>
class CComObjectRootEx<CComSingleThreadModel> : public CComObjectRootBase {
public:
    typedef CComSingleThreadModel _ThreadModel;
    typedef _ThreadModel::AutoCriticalSection _CritSec;
    typedef _ThreadModel::AutoDeleteCriticalSection _AutoDelCritSec;
    typedef CComObjectLockT<_ThreadModel> ObjectLock;

    ULONG InternalAddRef() { return _ThreadModel::Increment(&m_dwRef); }
    ULONG InternalRelease() { return _ThreadModel::Decrement(&m_dwRef); }
    HRESULT Lock() { return S_OK; }
    void Unlock() {}
};

typedef CComObjectRootEx<CComObjectThreadModel> CComObjectRoot;

// Holds an object's own lock for a scope: ObjectLock lock(this);
template <class ThreadModel>
class CComObjectLockT {
public:
    explicit CComObjectLockT(CComObjectRootEx<ThreadModel>* p) : m_p(p) {
        if (m_p) m_p->Lock();
    }
    ~CComObjectLockT() {
        if (m_p) m_p->Unlock();
    }
    CComObjectLockT(const CComObjectLockT&) = delete;
    CComObjectLockT& operator=(const CComObjectLockT&) = delete;

private:
    CComObjectRootEx<ThreadModel>* m_p;
};

// A count set during destruction so that a stray AddRef/Release pair there cannot delete the
// object a second time.
inline constexpr LONG _AtlDestructionRefCount = -(std::numeric_limits<LONG>::max() / 2);

}  // namespace ATL

// The count is 1 during FinalConstruct, so that handing out and releasing references to
// the object there cannot destroy it.
#define DECLARE_PROTECT_FINAL_CONSTRUCT()  \
    void InternalFinalConstructAddRef() {  \
        InternalAddRef();                  \
    }                                      \
    void InternalFinalConstructRelease() { \
        InternalRelease();                 \
    }
