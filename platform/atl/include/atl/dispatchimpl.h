// IDispatch for dual interfaces, and ISupportErrorInfo.
//
// A dual interface states its late-bound members once, next to its declaration, in a
// dispatch map: name, dispatch id, kind, and the method that serves it. Arguments are
// converted to the method's parameter types (VariantChangeType); a last parameter that is
// a pointer to a value (BSTR*, LONG*, VARIANT*, an interface pointer's address, ...) is the
// result.
//
//   BEGIN_DISPATCH_MAP(IThing)
//       DISP_PROPGET("Name", 1, get_Name)
//       DISP_PROPPUT("Name", 1, put_Name)
//       DISP_METHOD("Add", 2, Add)
//       DISP_PROPGET_VT("Visible", 3, get_Visible, VT_BOOL)   a VARIANT_BOOL result
//   END_DISPATCH_MAP()
//
//   class CThing : ..., public IDispatchImpl<IThing, &IID_IThing, &LIBID_ThingLib, 1, 0>
//
// GetIDsOfNames finds names without regard to case (DISP_E_UNKNOWNNAME for any other,
// parameter names included). Invoke calls through the map: DISP_E_MEMBERNOTFOUND for an
// id or kind it does not list, DISP_E_BADPARAMCOUNT, DISP_E_TYPEMISMATCH (with the
// argument's index), DISP_E_NONAMEDARGS; a failing method gives DISP_E_EXCEPTION with the
// EXCEPINFO filled from the thread's error object (its own code when no EXCEPINFO is given).
// Optional parameters are not supported: every argument must be passed. GetTypeInfo gives
// the interface's type information from the registered type library (the result of
// LoadRegTypeLib, such as TYPE_E_LIBNOTREGISTERED, when it is not registered).
#pragma once

#include <cstring>
#include <tuple>
#include <type_traits>
#include <utility>

#include "atl/comptr.h"
#include "atl/comvariant.h"
#include "atl/moduleroot.h"
#include "com/errorinfo.h"
#include "com/typelib.h"

namespace ATL {

// Invokes one member: converts the arguments, calls, stores the result. Returns S_OK with
// the method's own result in *pCallResult once the call was made, else the dispatch error.
using _ATL_DISPINVOKEFUNC = HRESULT(void* pItf, DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                    UINT* puArgErr, HRESULT* pCallResult);

struct _ATL_DISPMAP_ENTRY {
    LPCOLESTR szName;  // null ends the map
    DISPID dispid;
    WORD wFlags;  // DISPATCH_METHOD, DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT(REF)
    _ATL_DISPINVOKEFUNC* pfnInvoke;
};

// The dispatch map of a dual interface; interfaces without one have no late-bound members.
template <class T>
struct CComDispatchMap {
    static const _ATL_DISPMAP_ENTRY* entries() { return nullptr; }
};

namespace detail {

HRESULT dispGetIDsOfNames(const _ATL_DISPMAP_ENTRY* entries, REFIID riid, LPOLESTR* rgszNames,
                          UINT cNames, DISPID* rgdispid);
HRESULT dispInvoke(const _ATL_DISPMAP_ENTRY* entries, void* pItf, DISPID dispidMember, REFIID riid,
                   WORD wFlags, DISPPARAMS* pdispparams, VARIANT* pvarResult, EXCEPINFO* pexcepinfo,
                   UINT* puArgErr);

// The argument as a VARIANT of type vt (by-reference arguments are read through).
inline HRESULT dispLoad(const VARIANT& src, VARTYPE vt, CComVariant& out) {
    CComVariant direct;
    HRESULT hr = ::VariantCopyInd(&direct, &src);
    if (FAILED(hr)) return hr;
    if (direct.vt == vt) {
        out.Attach(&direct);
        return S_OK;
    }
    return ::VariantChangeType(&out, &direct, 0, vt);
}

template <class P>
struct ScalarTraits;
#define OVLOV_ATL_DISP_SCALAR(type, vtype, member)              \
    template <>                                                 \
    struct ScalarTraits<type> {                                 \
        static constexpr VARTYPE vt = vtype;                    \
        static type read(const VARIANT& v) { return v.member; } \
        static void write(VARIANT& v, type x) { v.member = x; } \
    }
OVLOV_ATL_DISP_SCALAR(LONG, VT_I4, lVal);
OVLOV_ATL_DISP_SCALAR(ULONG, VT_UI4, ulVal);
OVLOV_ATL_DISP_SCALAR(SHORT, VT_I2, iVal);
OVLOV_ATL_DISP_SCALAR(USHORT, VT_UI2, uiVal);
OVLOV_ATL_DISP_SCALAR(BYTE, VT_UI1, bVal);
OVLOV_ATL_DISP_SCALAR(CHAR, VT_I1, cVal);
OVLOV_ATL_DISP_SCALAR(LONGLONG, VT_I8, llVal);
OVLOV_ATL_DISP_SCALAR(ULONGLONG, VT_UI8, ullVal);
OVLOV_ATL_DISP_SCALAR(FLOAT, VT_R4, fltVal);
OVLOV_ATL_DISP_SCALAR(DOUBLE, VT_R8, dblVal);
OVLOV_ATL_DISP_SCALAR(CY, VT_CY, cyVal);
#undef OVLOV_ATL_DISP_SCALAR

template <class I>
inline constexpr bool isInterface = std::is_class_v<I>&& std::is_base_of_v<IUnknown, I>;

// An input parameter of type P.
template <class P, class = void>
struct InArg;

template <class P>
struct InArg<P, std::void_t<decltype(ScalarTraits<P>::vt)>> {
    CComVariant v;
    // A VARIANT_BOOL parameter is a SHORT: a boolean converts to -1 or 0.
    HRESULT load(const VARIANT& src) { return dispLoad(src, ScalarTraits<P>::vt, v); }
    P get() { return ScalarTraits<P>::read(v); }
};

template <>
struct InArg<BSTR> {
    CComVariant v;
    HRESULT load(const VARIANT& src) { return dispLoad(src, VT_BSTR, v); }
    BSTR get() { return v.bstrVal; }
};
template <>
struct InArg<LPCOLESTR> : InArg<BSTR> {};

template <>
struct InArg<VARIANT> {
    CComVariant v;
    HRESULT load(const VARIANT& src) { return ::VariantCopyInd(&v, &src); }
    VARIANT get() { return v; }
};
template <>
struct InArg<VARIANT*> {
    CComVariant v;
    HRESULT load(const VARIANT& src) { return ::VariantCopyInd(&v, &src); }
    VARIANT* get() { return &v; }
};
template <>
struct InArg<const VARIANT*> : InArg<VARIANT*> {};

template <class I>
struct InArg<I*, std::enable_if_t<isInterface<I>>> {
    CComPtr<I> p;
    HRESULT load(const VARIANT& src) {
        CComVariant v;
        HRESULT hr = ::VariantCopyInd(&v, &src);
        if (FAILED(hr)) return hr;
        if (v.vt == VT_EMPTY || v.vt == VT_NULL) return S_OK;
        if (v.vt != VT_UNKNOWN && v.vt != VT_DISPATCH) return DISP_E_TYPEMISMATCH;
        if (v.punkVal == nullptr) return S_OK;
        if (FAILED(v.punkVal->QueryInterface(__uuidof(I), reinterpret_cast<void**>(&p))))
            return DISP_E_TYPEMISMATCH;
        return S_OK;
    }
    I* get() { return p; }
};

// The result parameter of type P* (resultVt overrides the result's type when not VT_EMPTY).
template <class P, VARTYPE resultVt, class = void>
struct RetArg;

template <class P, VARTYPE resultVt>
struct RetArg<P, resultVt, std::void_t<decltype(ScalarTraits<P>::vt)>> {
    P value{};
    P* get() { return &value; }
    void store(VARIANT* out) {
        if (out == nullptr) return;
        if constexpr (resultVt == VT_BOOL && std::is_integral_v<P>) {
            out->vt = VT_BOOL;
            out->boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
        } else {
            out->vt = resultVt != VT_EMPTY ? resultVt : ScalarTraits<P>::vt;
            ScalarTraits<P>::write(*out, value);
        }
    }
    void discard() {}
};

template <VARTYPE resultVt>
struct RetArg<BSTR, resultVt> {
    BSTR value = nullptr;
    ~RetArg() { ::SysFreeString(value); }
    BSTR* get() { return &value; }
    void store(VARIANT* out) {
        if (out == nullptr) return;
        out->vt = VT_BSTR;
        out->bstrVal = value;
        value = nullptr;
    }
    void discard() {}
};

template <VARTYPE resultVt>
struct RetArg<VARIANT, resultVt> {
    CComVariant value;
    VARIANT* get() { return &value; }
    void store(VARIANT* out) {
        if (out != nullptr) {
            std::memcpy(out, static_cast<VARIANT*>(&value), sizeof(VARIANT));
            value.vt = VT_EMPTY;
        }
    }
    void discard() { value.Clear(); }
};

template <class I, VARTYPE resultVt>
struct RetArg<I*, resultVt, std::enable_if_t<isInterface<I>>> {
    I* value = nullptr;
    ~RetArg() {
        if (value != nullptr) value->Release();
    }
    I** get() { return &value; }
    void store(VARIANT* out) {
        if (out == nullptr) return;
        out->vt = std::is_base_of_v<IDispatch, I> ? VT_DISPATCH : VT_UNKNOWN;
        out->punkVal = value;
        value = nullptr;
    }
    void discard() {}
};

template <class P, class = void>
inline constexpr bool isResult = false;
template <class P>
inline constexpr bool isResult<P*, std::void_t<decltype(sizeof(RetArg<P, VT_EMPTY>))>> = true;

template <class... Args>
struct LastIsResult {
    static constexpr bool value = false;
};
template <class A, class... Rest>
struct LastIsResult<A, Rest...> {
    static constexpr bool value = sizeof...(Rest) == 0 ? isResult<A> : LastIsResult<Rest...>::value;
};

template <class P, bool result, VARTYPE resultVt>
struct HolderFor {
    using type = InArg<P>;
};
template <class P, VARTYPE resultVt>
struct HolderFor<P*, true, resultVt> {
    using type = RetArg<P, resultVt>;
};

// Calls member f (of Itf or one of its bases) on the interface pointer pItf.
template <class Itf, class F, F f, VARTYPE resultVt>
struct DispInvoker;

template <class Itf, class I, class... Args, HRESULT (I::*f)(Args...), VARTYPE resultVt>
struct DispInvoker<Itf, HRESULT (I::*)(Args...), f, resultVt> {
    static constexpr std::size_t kCount = sizeof...(Args);
    static constexpr bool kHasResult = LastIsResult<Args...>::value;
    static constexpr std::size_t kInputs = kHasResult ? kCount - 1 : kCount;

    static HRESULT invoke(void* pItf, DISPPARAMS* dp, VARIANT* result, UINT* argErr,
                          HRESULT* callResult) {
        return run(static_cast<Itf*>(pItf), dp, result, argErr, callResult,
                   std::index_sequence_for<Args...>{});
    }

    template <std::size_t... Is>
    static HRESULT run(Itf* itf, DISPPARAMS* dp, VARIANT* result, [[maybe_unused]] UINT* argErr,
                       HRESULT* callResult, std::index_sequence<Is...>) {
        if (dp->cArgs != kInputs) return DISP_E_BADPARAMCOUNT;
        std::tuple<typename HolderFor<Args, kHasResult && Is == kCount - 1, resultVt>::type...>
            holders;
        HRESULT hr = S_OK;
        // Arguments come last first: rgvarg[cArgs - 1] is the first parameter.
        (void)((loadOne<Is>(holders, dp, argErr, hr)) && ...);
        if (FAILED(hr)) return hr;
        *callResult = (itf->*f)(std::get<Is>(holders).get()...);
        if constexpr (kHasResult) {
            auto& ret = std::get<kCount - 1>(holders);
            if (SUCCEEDED(*callResult))
                ret.store(result);
            else
                ret.discard();
        }
        return S_OK;
    }

    template <std::size_t Index, class Tuple>
    static bool loadOne(Tuple& holders, DISPPARAMS* dp, UINT* argErr, HRESULT& hr) {
        if constexpr (kHasResult && Index == kCount - 1) {
            return true;
        } else {
            const UINT position = dp->cArgs - 1 - static_cast<UINT>(Index);
            HRESULT loaded = std::get<Index>(holders).load(dp->rgvarg[position]);
            if (SUCCEEDED(loaded)) return true;
            hr = loaded == E_OUTOFMEMORY ? loaded : DISP_E_TYPEMISMATCH;
            if (argErr != nullptr) *argErr = position;
            return false;
        }
    }
};

}  // namespace detail

// The type information of one interface from its registered type library, loaded on first
// use and kept.
class CComTypeInfoHolder {
public:
    CComTypeInfoHolder(const GUID* pguid, const GUID* plibid, WORD wMajor, WORD wMinor)
        : m_pguid(pguid), m_plibid(plibid), m_wMajor(wMajor), m_wMinor(wMinor) {}
    ~CComTypeInfoHolder() {
        if (m_pInfo != nullptr) m_pInfo->Release();
    }
    CComTypeInfoHolder(const CComTypeInfoHolder&) = delete;
    CComTypeInfoHolder& operator=(const CComTypeInfoHolder&) = delete;

    HRESULT GetTI(LCID lcid, ITypeInfo** ppInfo) {
        if (ppInfo == nullptr) return E_POINTER;
        *ppInfo = nullptr;
        CComCritSecLock<CComAutoCriticalSection> lock(m_cs);
        if (m_pInfo == nullptr) {
            CComPtr<ITypeLib> typeLib;
            HRESULT hr = ::LoadRegTypeLib(*m_plibid, m_wMajor, m_wMinor, lcid, &typeLib);
            if (FAILED(hr)) return hr;
            hr = typeLib->GetTypeInfoOfGuid(*m_pguid, &m_pInfo);
            if (FAILED(hr)) return hr;
        }
        *ppInfo = m_pInfo;
        m_pInfo->AddRef();
        return S_OK;
    }

    const GUID* m_pguid;
    const GUID* m_plibid;
    WORD m_wMajor;
    WORD m_wMinor;
    ITypeInfo* m_pInfo = nullptr;

private:
    CComAutoCriticalSection m_cs;
};

template <class T, const IID* piid = &__uuidof(T), const GUID* plibid = &CAtlModule::m_libid,
          WORD wMajor = 1, WORD wMinor = 0, class tihclass = CComTypeInfoHolder>
class ATL_NO_VTABLE IDispatchImpl : public T {
public:
    typedef tihclass _tihclass;

    HRESULT GetTypeInfoCount(UINT* pctinfo) override {
        if (pctinfo == nullptr) return E_POINTER;
        *pctinfo = 1;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT itinfo, LCID lcid, ITypeInfo** pptinfo) override {
        if (pptinfo == nullptr) return E_POINTER;
        *pptinfo = nullptr;
        if (itinfo != 0) return DISP_E_BADINDEX;
        return _tih().GetTI(lcid, pptinfo);
    }
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID,
                          DISPID* rgdispid) override {
        return detail::dispGetIDsOfNames(CComDispatchMap<T>::entries(), riid, rgszNames, cNames,
                                         rgdispid);
    }
    HRESULT Invoke(DISPID dispidMember, REFIID riid, LCID, WORD wFlags, DISPPARAMS* pdispparams,
                   VARIANT* pvarResult, EXCEPINFO* pexcepinfo, UINT* puArgErr) override {
        return detail::dispInvoke(CComDispatchMap<T>::entries(), static_cast<T*>(this),
                                  dispidMember, riid, wFlags, pdispparams, pvarResult, pexcepinfo,
                                  puArgErr);
    }

    static tihclass& _tih() {
        static tihclass holder(piid, plibid, wMajor, wMinor);
        return holder;
    }
};

// S_OK for the one interface whose methods set error objects, S_FALSE for any other.
template <const IID* piid>
class ATL_NO_VTABLE ISupportErrorInfoImpl : public ISupportErrorInfo {
public:
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
        return InlineIsEqualGUID(riid, *piid) ? S_OK : S_FALSE;
    }
};

}  // namespace ATL

#define BEGIN_DISPATCH_MAP(itf)                           \
    template <>                                           \
    struct ATL::CComDispatchMap<itf> {                    \
        typedef itf _DispatchItf;                         \
        static const ATL::_ATL_DISPMAP_ENTRY* entries() { \
            static const ATL::_ATL_DISPMAP_ENTRY _entries[] = {
#define OVLOV_ATL_DISP_ENTRY(name, id, flags, method, vt)                     \
    {u"" name, (id), (flags),                                                 \
     &ATL::detail::DispInvoker<_DispatchItf, decltype(&_DispatchItf::method), \
                               &_DispatchItf::method, (vt)>::invoke},
#define DISP_METHOD(name, id, method) \
    OVLOV_ATL_DISP_ENTRY(name, id, DISPATCH_METHOD, method, VT_EMPTY)
#define DISP_METHOD_VT(name, id, method, vt) \
    OVLOV_ATL_DISP_ENTRY(name, id, DISPATCH_METHOD, method, vt)
#define DISP_PROPGET(name, id, method) \
    OVLOV_ATL_DISP_ENTRY(name, id, DISPATCH_PROPERTYGET, method, VT_EMPTY)
#define DISP_PROPGET_VT(name, id, method, vt) \
    OVLOV_ATL_DISP_ENTRY(name, id, DISPATCH_PROPERTYGET, method, vt)
#define DISP_PROPPUT(name, id, method) \
    OVLOV_ATL_DISP_ENTRY(name, id, DISPATCH_PROPERTYPUT, method, VT_EMPTY)
#define DISP_PROPPUTREF(name, id, method) \
    OVLOV_ATL_DISP_ENTRY(name, id, DISPATCH_PROPERTYPUTREF, method, VT_EMPTY)
#define END_DISPATCH_MAP()     \
    { nullptr, 0, 0, nullptr } \
    }                          \
    ;                          \
    return _entries;           \
    }                          \
    }                          \
    ;
