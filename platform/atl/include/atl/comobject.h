// The classes that complete an object class into a COM object (reference counting,
// QueryInterface, destruction), and the creators that make and construct them.
//
//   CComObject<T>           a plain object; holds a lock on the module while it lives
//   CComObjectNoLock<T>     the same without the module lock
//   CComObjectCached<T>     locks the module only while someone besides the module holds it
//   CComAggObject<T>        an object aggregated into an outer object: its IUnknown is the
//                           inner, non-delegating one; every interface delegates to the outer
//   CComPolyObject<T>       aggregated or plain, decided at creation
//   CComContainedObject<T>  the delegating part of the last two
#pragma once

#include <exception>

#include "atl/exceptioncode.h"
#include "atl/moduleroot.h"
#include "atl/objectroot.h"
#include "com/objbase.h"

namespace ATL {

namespace detail {

// Runs the construction steps of a new object p (count 0): the protected count, the
// initial construction, FinalConstruct and the final construction hook.
template <class T>
HRESULT constructObject(T* p, void* pv) {
    try {
        p->SetVoid(pv);
        p->InternalFinalConstructAddRef();
        HRESULT hr = p->_AtlInitialConstruct();
        if (SUCCEEDED(hr)) hr = p->FinalConstruct();
        if (SUCCEEDED(hr)) hr = p->_AtlFinalConstruct();
        p->InternalFinalConstructRelease();
        return hr;
    } catch (...) {
        return ATL::hresultOfCurrentException();
    }
}

// Makes a T1 for pv and constructs it; null (with the code) on any failure.
template <class T1>
T1* makeObject(void* pv, HRESULT& hr) {
    T1* p = nullptr;
    try {
        p = new (std::nothrow) T1(pv);
    } catch (...) {
        hr = ATL::hresultOfCurrentException();
        return nullptr;
    }
    if (p == nullptr) {
        hr = E_OUTOFMEMORY;
        return nullptr;
    }
    hr = constructObject(p, pv);
    if (FAILED(hr)) {
        delete p;
        return nullptr;
    }
    return p;
}

}  // namespace detail

template <class Base>
class CComObject : public Base {
public:
    typedef Base _BaseClass;

    CComObject(void* = nullptr) { _AtlModuleLock(); }
    virtual ~CComObject() {
        this->m_dwRef = _AtlDestructionRefCount;
        this->FinalRelease();
        this->_AtlFinalRelease();
        _AtlModuleUnlock();
    }

    ULONG AddRef() override { return this->InternalAddRef(); }
    ULONG Release() override {
        ULONG l = this->InternalRelease();
        if (l == 0) delete this;
        return l;
    }
    HRESULT QueryInterface(REFIID iid, void** ppvObject) override {
        return this->_InternalQueryInterface(iid, ppvObject);
    }
    template <class Q>
    HRESULT QueryInterface(Q** pp) {
        return QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
    }

    // A new, constructed object with a count of 0 (the caller adds the first reference),
    // or null and the failure; a failing FinalConstruct destroys the object again.
    static HRESULT CreateInstance(CComObject<Base>** pp) {
        if (pp == nullptr) return E_POINTER;
        HRESULT hr = S_OK;
        *pp = detail::makeObject<CComObject<Base>>(nullptr, hr);
        return hr;
    }
};

template <class Base>
class CComObjectNoLock : public Base {
public:
    typedef Base _BaseClass;

    CComObjectNoLock(void* = nullptr) {}
    virtual ~CComObjectNoLock() {
        this->m_dwRef = _AtlDestructionRefCount;
        this->FinalRelease();
        this->_AtlFinalRelease();
    }

    ULONG AddRef() override { return this->InternalAddRef(); }
    ULONG Release() override {
        ULONG l = this->InternalRelease();
        if (l == 0) delete this;
        return l;
    }
    HRESULT QueryInterface(REFIID iid, void** ppvObject) override {
        return this->_InternalQueryInterface(iid, ppvObject);
    }
    template <class Q>
    HRESULT QueryInterface(Q** pp) {
        return QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
    }
};

// For objects that the module itself keeps (class objects): the module holds the first
// reference, and only the references beyond it keep the module locked.
template <class Base>
class CComObjectCached : public Base {
public:
    typedef Base _BaseClass;

    CComObjectCached(void* = nullptr) {}
    virtual ~CComObjectCached() {
        this->m_dwRef = _AtlDestructionRefCount;
        this->FinalRelease();
        this->_AtlFinalRelease();
    }

    ULONG AddRef() override {
        CComCritSecLock<typename Base::_CritSec> lock(m_csCached);
        ULONG l = this->InternalAddRef();
        if (l == 2) _AtlModuleLock();
        return l;
    }
    ULONG Release() override {
        ULONG l;
        {
            CComCritSecLock<typename Base::_CritSec> lock(m_csCached);
            l = this->InternalRelease();
            if (l == 1) _AtlModuleUnlock();
        }
        if (l == 0) delete this;
        return l;
    }
    HRESULT QueryInterface(REFIID iid, void** ppvObject) override {
        return this->_InternalQueryInterface(iid, ppvObject);
    }
    template <class Q>
    HRESULT QueryInterface(Q** pp) {
        return QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
    }

private:
    typename Base::_CritSec m_csCached;
};

// The delegating part of an aggregated object: every IUnknown call goes to the outer
// object, whose pointer takes the place of the count in the root.
template <class Base>
class CComContainedObject : public Base {
public:
    typedef Base _BaseClass;

    CComContainedObject(void* pv) { this->m_pOuterUnknown = static_cast<IUnknown*>(pv); }

    ULONG AddRef() override { return this->OuterAddRef(); }
    ULONG Release() override { return this->OuterRelease(); }
    HRESULT QueryInterface(REFIID iid, void** ppvObject) override {
        return this->OuterQueryInterface(iid, ppvObject);
    }
    template <class Q>
    HRESULT QueryInterface(Q** pp) {
        return QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
    }
    IUnknown* GetControllingUnknown() { return this->m_pOuterUnknown; }
};

// An object aggregated into the outer object pv. It is the inner unknown: its own count,
// its own IUnknown; the contained object answers the other interfaces.
template <class contained>
class CComAggObject : public IUnknown,
                      public CComObjectRootEx<typename contained::_ThreadModel::ThreadModelNoCS> {
public:
    typedef contained _BaseClass;
    typedef CComObjectRootEx<typename contained::_ThreadModel::ThreadModelNoCS> _RootClass;

    CComAggObject(void* pv) : m_contained(pv) { _AtlModuleLock(); }
    virtual ~CComAggObject() {
        this->m_dwRef = _AtlDestructionRefCount;
        FinalRelease();
        _AtlModuleUnlock();
    }

    HRESULT _AtlInitialConstruct() {
        HRESULT hr = m_contained._AtlInitialConstruct();
        if (SUCCEEDED(hr)) hr = _RootClass::_AtlInitialConstruct();
        return hr;
    }
    HRESULT FinalConstruct() {
        _RootClass::FinalConstruct();
        return m_contained.FinalConstruct();
    }
    HRESULT _AtlFinalConstruct() { return m_contained._AtlFinalConstruct(); }
    void FinalRelease() {
        _RootClass::FinalRelease();
        m_contained.FinalRelease();
        m_contained._AtlFinalRelease();
    }

    ULONG AddRef() override { return this->InternalAddRef(); }
    ULONG Release() override {
        ULONG l = this->InternalRelease();
        if (l == 0) delete this;
        return l;
    }
    HRESULT QueryInterface(REFIID iid, void** ppvObject) override {
        if (ppvObject == nullptr) return E_POINTER;
        *ppvObject = nullptr;
        if (InlineIsEqualUnknown(iid)) {
            *ppvObject = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return m_contained._InternalQueryInterface(iid, ppvObject);
    }
    template <class Q>
    HRESULT QueryInterface(Q** pp) {
        return QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
    }

    static HRESULT CreateInstance(LPUNKNOWN pUnkOuter, CComAggObject<contained>** pp) {
        if (pp == nullptr) return E_POINTER;
        *pp = nullptr;
        if (pUnkOuter == nullptr) return CLASS_E_NOAGGREGATION;
        HRESULT hr = S_OK;
        *pp = detail::makeObject<CComAggObject<contained>>(pUnkOuter, hr);
        return hr;
    }

    CComContainedObject<contained> m_contained;
};

// Aggregated when created with an outer object, plain otherwise (then it is its own outer
// object).
template <class contained>
class CComPolyObject : public IUnknown,
                       public CComObjectRootEx<typename contained::_ThreadModel::ThreadModelNoCS> {
public:
    typedef contained _BaseClass;
    typedef CComObjectRootEx<typename contained::_ThreadModel::ThreadModelNoCS> _RootClass;

    CComPolyObject(void* pv) : m_contained(pv ? pv : static_cast<IUnknown*>(this)) {
        _AtlModuleLock();
    }
    virtual ~CComPolyObject() {
        this->m_dwRef = _AtlDestructionRefCount;
        FinalRelease();
        _AtlModuleUnlock();
    }

    HRESULT _AtlInitialConstruct() {
        HRESULT hr = m_contained._AtlInitialConstruct();
        if (SUCCEEDED(hr)) hr = _RootClass::_AtlInitialConstruct();
        return hr;
    }
    HRESULT FinalConstruct() {
        // Calls that the contained object makes on itself here reach this object's count.
        this->InternalAddRef();
        _RootClass::FinalConstruct();
        HRESULT hr = m_contained.FinalConstruct();
        this->InternalRelease();
        return hr;
    }
    HRESULT _AtlFinalConstruct() { return m_contained._AtlFinalConstruct(); }
    void FinalRelease() {
        _RootClass::FinalRelease();
        m_contained.FinalRelease();
        m_contained._AtlFinalRelease();
    }

    ULONG AddRef() override { return this->InternalAddRef(); }
    ULONG Release() override {
        ULONG l = this->InternalRelease();
        if (l == 0) delete this;
        return l;
    }
    HRESULT QueryInterface(REFIID iid, void** ppvObject) override {
        if (ppvObject == nullptr) return E_POINTER;
        *ppvObject = nullptr;
        if (InlineIsEqualUnknown(iid)) {
            *ppvObject = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return m_contained._InternalQueryInterface(iid, ppvObject);
    }
    template <class Q>
    HRESULT QueryInterface(Q** pp) {
        return QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
    }

    static HRESULT CreateInstance(LPUNKNOWN pUnkOuter, CComPolyObject<contained>** pp) {
        if (pp == nullptr) return E_POINTER;
        HRESULT hr = S_OK;
        *pp = detail::makeObject<CComPolyObject<contained>>(pUnkOuter, hr);
        return hr;
    }

    CComContainedObject<contained> m_contained;
};

// ---- Creators: static CreateInstance(void* pUnkOuter, REFIID, LPVOID*) -------------------

// Makes a T1 (CComObject<T>, CComAggObject<T>, ...) for the outer object pv, constructs it
// and queries it; on any failure the object is destroyed and the code returned.
template <class T1>
class CComCreator {
public:
    static HRESULT CreateInstance(void* pv, REFIID riid, LPVOID* ppv) {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        HRESULT hr = S_OK;
        T1* p = detail::makeObject<T1>(pv, hr);
        if (p == nullptr) return hr;
        hr = p->QueryInterface(riid, ppv);
        if (FAILED(hr)) delete p;
        return hr;
    }
};

// T1 without an outer object, T2 with one.
template <class T1, class T2>
class CComCreator2 {
public:
    static HRESULT CreateInstance(void* pv, REFIID riid, LPVOID* ppv) {
        return pv == nullptr ? T1::CreateInstance(nullptr, riid, ppv)
                             : T2::CreateInstance(pv, riid, ppv);
    }
};

template <HRESULT hr>
class CComFailCreator {
public:
    static HRESULT CreateInstance(void*, REFIID, LPVOID* ppv) {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        return hr;
    }
};

// Makes an object of class *pclsid (through activation) aggregated into pv, a T that has
// DECLARE_GET_CONTROLLING_UNKNOWN; hands out its inner unknown.
template <class T, const CLSID* pclsid>
class CComAggregateCreator {
public:
    static HRESULT CreateInstance(void* pv, REFIID, LPVOID* ppv) {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (pv == nullptr) return E_INVALIDARG;
        T* p = static_cast<T*>(pv);
        return ::CoCreateInstance(*pclsid, p->GetControllingUnknown(), CLSCTX_INPROC, IID_IUnknown,
                                  ppv);
    }
};

}  // namespace ATL

// What the class object makes, without and with an outer object.
#define DECLARE_AGGREGATABLE(x)                                        \
public:                                                                \
    typedef ATL::CComCreator2<ATL::CComCreator<ATL::CComObject<x>>,    \
                              ATL::CComCreator<ATL::CComAggObject<x>>> \
        _CreatorClass;

#define DECLARE_NOT_AGGREGATABLE(x)                                        \
public:                                                                    \
    typedef ATL::CComCreator2<ATL::CComCreator<ATL::CComObject<x>>,        \
                              ATL::CComFailCreator<CLASS_E_NOAGGREGATION>> \
        _CreatorClass;

#define DECLARE_ONLY_AGGREGATABLE(x)                                   \
public:                                                                \
    typedef ATL::CComCreator2<ATL::CComFailCreator<E_FAIL>,            \
                              ATL::CComCreator<ATL::CComAggObject<x>>> \
        _CreatorClass;

#define DECLARE_POLY_AGGREGATABLE(x) \
public:                              \
    typedef ATL::CComCreator<ATL::CComPolyObject<x>> _CreatorClass;

// For classes that aggregate inner objects: the outer unknown to hand them.
#define DECLARE_GET_CONTROLLING_UNKNOWN()       \
public:                                         \
    virtual IUnknown* GetControllingUnknown() { \
        return GetUnknown();                    \
    }
