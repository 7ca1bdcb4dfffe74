// Owning interface pointers: CComPtr<T> holds one reference; CComQIPtr<T> also takes any
// other interface by QueryInterface.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

#include "atl/atldef.h"
#include "com/dispatch.h"
#include "com/objbase.h"

namespace ATL {

template <class T>
class CComPtr {
public:
    typedef T _PtrClass;

    CComPtr() noexcept : p(nullptr) {}
    CComPtr(std::nullptr_t) noexcept : p(nullptr) {}
    CComPtr(T* lp) noexcept : p(lp) {
        if (p != nullptr) p->AddRef();
    }
    CComPtr(const CComPtr& lp) noexcept : CComPtr(lp.p) {}
    CComPtr(CComPtr&& lp) noexcept : p(lp.p) { lp.p = nullptr; }
    ~CComPtr() {
        if (p != nullptr) p->Release();
    }

    T* operator=(T* lp) noexcept {
        if (lp != p) CComPtr(lp).Swap(*this);
        return p;
    }
    T* operator=(const CComPtr& lp) noexcept { return *this = lp.p; }
    T* operator=(CComPtr&& lp) noexcept {
        if (this != std::addressof(lp)) CComPtr(std::move(lp)).Swap(*this);
        return p;
    }

    operator T*() const noexcept { return p; }
    T& operator*() const {
        ATLASSERT(p != nullptr);
        return *p;
    }
    // For out arguments: the pointer must be empty, or its reference would be lost.
    T** operator&() noexcept {
        ATLASSERT(p == nullptr);
        return &p;
    }
    T* operator->() const noexcept {
        ATLASSERT(p != nullptr);
        return p;
    }
    bool operator!() const noexcept { return p == nullptr; }
    bool operator<(T* pT) const noexcept { return p < pT; }
    bool operator==(T* pT) const noexcept { return p == pT; }
    bool operator!=(T* pT) const noexcept { return p != pT; }
    bool operator==(std::nullptr_t) const noexcept { return p == nullptr; }
    bool operator!=(std::nullptr_t) const noexcept { return p != nullptr; }

    void Release() noexcept {
        T* pTemp = p;
        if (pTemp != nullptr) {
            p = nullptr;
            pTemp->Release();
        }
    }
    // Takes over a reference without adding one.
    void Attach(T* p2) noexcept {
        if (p != nullptr) p->Release();
        p = p2;
    }
    // Gives the reference up to the caller.
    T* Detach() noexcept {
        T* pt = p;
        p = nullptr;
        return pt;
    }
    HRESULT CopyTo(T** ppT) const noexcept {
        if (ppT == nullptr) return E_POINTER;
        *ppT = p;
        if (p != nullptr) p->AddRef();
        return S_OK;
    }
    void Swap(CComPtr& other) noexcept {
        T* t = p;
        p = other.p;
        other.p = t;
    }

    // Whether both point to the same object (compared by their IUnknown).
    bool IsEqualObject(IUnknown* pOther) const {
        if (p == nullptr && pOther == nullptr) return true;
        if (p == nullptr || pOther == nullptr) return false;
        CComPtr<IUnknown> punk1;
        CComPtr<IUnknown> punk2;
        p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&punk1));
        pOther->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&punk2));
        return punk1.p == punk2.p;
    }

    HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter = nullptr,
                             DWORD dwClsContext = CLSCTX_ALL) {
        ATLASSERT(p == nullptr);
        return ::CoCreateInstance(rclsid, pUnkOuter, dwClsContext, __uuidof(T),
                                  reinterpret_cast<void**>(&p));
    }
    HRESULT CoCreateInstance(LPCOLESTR szProgID, LPUNKNOWN pUnkOuter = nullptr,
                             DWORD dwClsContext = CLSCTX_ALL) {
        CLSID clsid;
        HRESULT hr = ::CLSIDFromProgID(szProgID, &clsid);
        ATLASSERT(p == nullptr);
        if (SUCCEEDED(hr))
            hr = ::CoCreateInstance(clsid, pUnkOuter, dwClsContext, __uuidof(T),
                                    reinterpret_cast<void**>(&p));
        return hr;
    }
    template <class Q>
    HRESULT QueryInterface(Q** pp) const {
        ATLASSERT(pp != nullptr);
        return p->QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
    }

    T* p;
};

template <class T, const IID* piid = &__uuidof(T)>
class CComQIPtr : public CComPtr<T> {
public:
    CComQIPtr() noexcept = default;
    CComQIPtr(std::nullptr_t) noexcept {}
    CComQIPtr(T* lp) noexcept : CComPtr<T>(lp) {}
    CComQIPtr(const CComQIPtr& lp) noexcept : CComPtr<T>(lp.p) {}
    CComQIPtr(IUnknown* lp) noexcept {
        if (lp != nullptr) lp->QueryInterface(*piid, reinterpret_cast<void**>(&this->p));
    }
    template <class Q>
    requires(!std::is_same_v<Q, T> && !std::is_same_v<Q, IUnknown>) CComQIPtr(Q* lp)
    noexcept : CComQIPtr(static_cast<IUnknown*>(lp)) {}

    T* operator=(T* lp) noexcept { return CComPtr<T>::operator=(lp); }
    T* operator=(const CComQIPtr& lp) noexcept { return CComPtr<T>::operator=(lp.p); }
    T* operator=(IUnknown* lp) noexcept {
        CComQIPtr(lp).Swap(*this);
        return this->p;
    }
    template <class Q>
    requires(!std::is_same_v<Q, T> && !std::is_same_v<Q, IUnknown>) T* operator=(Q* lp) noexcept {
        return *this = static_cast<IUnknown*>(lp);
    }
};

// From any interface the object's identity: its IUnknown, by QueryInterface.
template <>
class CComQIPtr<IUnknown, &IID_IUnknown> : public CComPtr<IUnknown> {
public:
    CComQIPtr() noexcept = default;
    CComQIPtr(IUnknown* lp) noexcept {
        if (lp != nullptr) lp->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&p));
    }
    CComQIPtr(const CComQIPtr& lp) noexcept : CComPtr<IUnknown>(lp.p) {}
    IUnknown* operator=(IUnknown* lp) noexcept {
        CComQIPtr(lp).Swap(*this);
        return p;
    }
    IUnknown* operator=(const CComQIPtr& lp) noexcept { return CComPtr<IUnknown>::operator=(lp.p); }
};

typedef CComQIPtr<IDispatch, &IID_IDispatch> CComDispatchQIPtr;

}  // namespace ATL
