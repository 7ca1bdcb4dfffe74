// The compiler's COM support classes: the COM exception _com_error with _com_issue_error,
// the shared BSTR holder _bstr_t, the VARIANT holder _variant_t and the interface pointer
// _com_ptr_t with _COM_SMARTPTR_TYPEDEF. Their failures (out of memory, failed conversions,
// a member call through a null pointer) are thrown as _com_error.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "atl/atlconv.h"
#include "com/dispatch.h"
#include "com/errorinfo.h"
#include "com/objbase.h"
#include "com/oleauto.h"
#include "win32/sync.h"

// ---- _com_error -----------------------------------------------------------------------------

class _com_error {
public:
    // perrinfo is taken over unless fAddRef, when a reference of its own is added.
    explicit _com_error(HRESULT hr, IErrorInfo* perrinfo = nullptr, bool fAddRef = false) noexcept
        : m_hresult(hr), m_perrinfo(perrinfo) {
        if (m_perrinfo != nullptr && fAddRef) m_perrinfo->AddRef();
    }
    _com_error(const _com_error& that) noexcept
        : _com_error(that.m_hresult, that.m_perrinfo, true) {}
    _com_error& operator=(const _com_error& that) noexcept {
        if (this != &that) {
            if (that.m_perrinfo != nullptr) that.m_perrinfo->AddRef();
            if (m_perrinfo != nullptr) m_perrinfo->Release();
            m_hresult = that.m_hresult;
            m_perrinfo = that.m_perrinfo;
            m_message.clear();
        }
        return *this;
    }
    virtual ~_com_error() {
        if (m_perrinfo != nullptr) m_perrinfo->Release();
    }

    HRESULT Error() const noexcept { return m_hresult; }
    WORD WCode() const noexcept { return HRESULTToWCode(m_hresult); }
    // The error object, with a reference for the caller (null when there is none).
    IErrorInfo* ErrorInfo() const noexcept {
        if (m_perrinfo != nullptr) m_perrinfo->AddRef();
        return m_perrinfo;
    }

    // The error object's texts as new BSTRs the caller frees (null without error object).
    BSTR Description() const { return text(&IErrorInfo::GetDescription); }
    BSTR Source() const { return text(&IErrorInfo::GetSource); }
    BSTR HelpFile() const { return text(&IErrorInfo::GetHelpFile); }
    DWORD HelpContext() const noexcept {
        DWORD context = 0;
        if (m_perrinfo != nullptr) m_perrinfo->GetHelpContext(&context);
        return context;
    }
    ::GUID GUID() const noexcept {
        ::GUID guid = GUID_NULL;
        if (m_perrinfo != nullptr) m_perrinfo->GetGUID(&guid);
        return guid;
    }
    // A text for the code: "IDispatch error #n" for the codes of wCode, else "Unknown error
    // 0x%08X".
    const char16_t* ErrorMessage() const {
        if (m_message.empty()) {
            static const char hex[] = "0123456789ABCDEF";
            std::string text;
            const WORD wCode = WCode();
            if (wCode != 0) {
                text = "IDispatch error #" + std::to_string(wCode);
            } else {
                text = "Unknown error 0x";
                for (int shift = 28; shift >= 0; shift -= 4)
                    text += hex[(static_cast<DWORD>(m_hresult) >> shift) & 0xF];
            }
            m_message.assign(text.begin(), text.end());
        }
        return m_message.c_str();
    }

    static HRESULT WCodeToHRESULT(WORD wCode) noexcept {
        return wCode >= 0xFE00 ? static_cast<HRESULT>(0x80040200u + wCode - 0xFE00u)
                               : static_cast<HRESULT>(0x80040200u + wCode);
    }
    static WORD HRESULTToWCode(HRESULT hr) noexcept {
        const DWORD code = static_cast<DWORD>(hr);
        return (code >= 0x80040200u && code <= 0x8004FFFFu) ? static_cast<WORD>(code - 0x80040200u)
                                                            : 0;
    }

private:
    BSTR text(HRESULT (IErrorInfo::*get)(BSTR*)) const {
        BSTR b = nullptr;
        if (m_perrinfo != nullptr) (m_perrinfo->*get)(&b);
        return b;
    }

    HRESULT m_hresult;
    IErrorInfo* m_perrinfo;
    mutable std::u16string m_message;
};

// Throws the code with the thread's error object when perrinfo is not given.
[[noreturn]] inline void _com_raise_error(HRESULT hr, IErrorInfo* perrinfo = nullptr) {
    throw _com_error(hr, perrinfo);
}
[[noreturn]] inline void _com_issue_error(HRESULT hr) {
    _com_raise_error(hr, nullptr);
}
// The code with the error object of punk's thread when punk says it sets them for riid.
[[noreturn]] inline void _com_issue_errorex(HRESULT hr, IUnknown* punk, REFIID riid) {
    IErrorInfo* perrinfo = nullptr;
    if (punk != nullptr) {
        ISupportErrorInfo* psei = nullptr;
        if (SUCCEEDED(
                punk->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&psei)))) {
            if (psei->InterfaceSupportsErrorInfo(riid) == S_OK &&
                ::GetErrorInfo(0, &perrinfo) != S_OK)
                perrinfo = nullptr;
            psei->Release();
        }
    }
    _com_raise_error(hr, perrinfo);
}

class _variant_t;

// ---- _bstr_t --------------------------------------------------------------------------------

// A BSTR shared by reference count among copies; the narrow form (ANSI code page) is made
// on first request and kept.
class _bstr_t {
public:
    _bstr_t() noexcept = default;
    _bstr_t(const _bstr_t& s) noexcept : m_data(s.m_data) {
        if (m_data) m_data->addRef();
    }
    _bstr_t(_bstr_t&& s) noexcept : m_data(s.m_data) { s.m_data = nullptr; }
    _bstr_t(const char* s) : m_data(s != nullptr ? Data::fromNarrow(s) : nullptr) {}
    _bstr_t(const char16_t* s) : m_data(s != nullptr ? Data::fromWide(s) : nullptr) {}
    _bstr_t(const _variant_t& var);
    // fCopy false takes bstr over; true copies it.
    _bstr_t(BSTR bstr, bool fCopy)
        : m_data(bstr == nullptr ? nullptr : Data::fromBstr(bstr, fCopy)) {}
    ~_bstr_t() { release(); }

    _bstr_t& operator=(const _bstr_t& s) noexcept {
        if (m_data != s.m_data) {
            if (s.m_data) s.m_data->addRef();
            release();
            m_data = s.m_data;
        }
        return *this;
    }
    _bstr_t& operator=(_bstr_t&& s) noexcept {
        if (this != &s) {
            release();
            m_data = s.m_data;
            s.m_data = nullptr;
        }
        return *this;
    }
    _bstr_t& operator=(const char* s) { return *this = _bstr_t(s); }
    _bstr_t& operator=(const char16_t* s) { return *this = _bstr_t(s); }
    _bstr_t& operator=(const _variant_t& var);

    _bstr_t& operator+=(const _bstr_t& s) {
        *this = *this + s;
        return *this;
    }
    _bstr_t operator+(const _bstr_t& s) const {
        const UINT n1 = length();
        const UINT n2 = s.length();
        if (n1 + n2 == 0) return (m_data || s.m_data) ? _bstr_t(u"") : _bstr_t();
        BSTR b = ::SysAllocStringLen(nullptr, n1 + n2);
        if (b == nullptr) _com_issue_error(E_OUTOFMEMORY);
        if (n1) std::memcpy(b, m_data->wide, n1 * sizeof(OLECHAR));
        if (n2) std::memcpy(b + n1, s.m_data->wide, n2 * sizeof(OLECHAR));
        return _bstr_t(b, false);
    }
    friend _bstr_t operator+(const char* a, const _bstr_t& b) { return _bstr_t(a) + b; }
    friend _bstr_t operator+(const char16_t* a, const _bstr_t& b) { return _bstr_t(a) + b; }

    operator const char16_t*() const noexcept { return m_data ? m_data->wide : nullptr; }
    operator char16_t*() const noexcept { return m_data ? m_data->wide : nullptr; }
    operator const char*() const { return m_data ? m_data->narrowText() : nullptr; }
    operator char*() const { return m_data ? m_data->narrowText() : nullptr; }

    bool operator!() const noexcept { return m_data == nullptr || m_data->wide == nullptr; }
    // Ordinal comparisons; null equals the empty text.
    bool operator==(const _bstr_t& s) const noexcept { return compare(s) == 0; }
    bool operator!=(const _bstr_t& s) const noexcept { return compare(s) != 0; }
    bool operator<(const _bstr_t& s) const noexcept { return compare(s) < 0; }
    bool operator>(const _bstr_t& s) const noexcept { return compare(s) > 0; }
    bool operator<=(const _bstr_t& s) const noexcept { return compare(s) <= 0; }
    bool operator>=(const _bstr_t& s) const noexcept { return compare(s) >= 0; }

    // A new copy (fCopy) or the shared BSTR itself.
    BSTR copy(bool fCopy = true) const {
        if (m_data == nullptr) return nullptr;
        if (!fCopy) return m_data->wide;
        BSTR b = ::SysAllocStringByteLen(reinterpret_cast<LPCSTR>(m_data->wide),
                                         ::SysStringByteLen(m_data->wide));
        if (b == nullptr && m_data->wide != nullptr) _com_issue_error(E_OUTOFMEMORY);
        return b;
    }
    unsigned int length() const noexcept { return m_data ? ::SysStringLen(m_data->wide) : 0; }
    // Replaces the text by a copy of s.
    void Assign(BSTR s) { *this = _bstr_t(s, true); }
    // The held BSTR, for passing as an [out] argument after freeing the old one.
    BSTR& GetBSTR() {
        if (m_data == nullptr) m_data = Data::fromBstr(nullptr, false);
        m_data->dropNarrow();
        return m_data->wide;
    }
    BSTR* GetAddress() {
        *this = _bstr_t();
        return &GetBSTR();
    }
    void Attach(BSTR s) { *this = _bstr_t(s, false); }
    BSTR Detach() {
        if (m_data == nullptr) return nullptr;
        BSTR b = m_data->refs == 1 ? std::exchange(m_data->wide, nullptr) : copy(true);
        release();
        return b;
    }

private:
    struct Data {
        BSTR wide = nullptr;
        mutable char* narrow = nullptr;
        LONG refs = 1;

        static Data* make(BSTR b) {
            Data* d = new (std::nothrow) Data;
            if (d == nullptr) {
                ::SysFreeString(b);
                _com_issue_error(E_OUTOFMEMORY);
            }
            d->wide = b;
            return d;
        }
        static Data* fromWide(const char16_t* s) {
            BSTR b = ::SysAllocString(s);
            if (b == nullptr) _com_issue_error(E_OUTOFMEMORY);
            return make(b);
        }
        static Data* fromNarrow(const char* s) {
            std::u16string text;
            if (!ATL::detail::wideFromNarrow(s, CP_ACP, text)) _com_issue_error(E_INVALIDARG);
            BSTR b = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
            if (b == nullptr) _com_issue_error(E_OUTOFMEMORY);
            return make(b);
        }
        static Data* fromBstr(BSTR s, bool fCopy) {
            if (!fCopy) return make(s);
            BSTR b = ::SysAllocStringByteLen(reinterpret_cast<LPCSTR>(s), ::SysStringByteLen(s));
            if (b == nullptr && s != nullptr) _com_issue_error(E_OUTOFMEMORY);
            return make(b);
        }
        char* narrowText() const {
            if (narrow == nullptr && wide != nullptr) {
                std::string text;
                if (!ATL::detail::narrowFromWide(wide, CP_ACP, text))
                    _com_issue_error(E_INVALIDARG);
                char* copy = new (std::nothrow) char[text.size() + 1];
                if (copy == nullptr) _com_issue_error(E_OUTOFMEMORY);
                std::memcpy(copy, text.c_str(), text.size() + 1);
                narrow = copy;
            }
            return narrow;
        }
        void dropNarrow() {
            delete[] narrow;
            narrow = nullptr;
        }
        void addRef() { InterlockedIncrement(&refs); }
        bool release() { return InterlockedDecrement(&refs) == 0; }
        ~Data() {
            ::SysFreeString(wide);
            delete[] narrow;
        }
    };

    void release() noexcept {
        if (m_data != nullptr && m_data->release()) delete m_data;
        m_data = nullptr;
    }
    int compare(const _bstr_t& s) const noexcept {
        const UINT n1 = length();
        const UINT n2 = s.length();
        const UINT n = n1 < n2 ? n1 : n2;
        for (UINT i = 0; i < n; ++i) {
            const char16_t a = m_data->wide[i];
            const char16_t b = s.m_data->wide[i];
            if (a != b) return a < b ? -1 : 1;
        }
        return n1 == n2 ? 0 : (n1 < n2 ? -1 : 1);
    }

    Data* m_data = nullptr;
};

// ---- _variant_t -----------------------------------------------------------------------------

class _variant_t : public VARIANT {
public:
    _variant_t() noexcept { ::VariantInit(this); }
    _variant_t(const VARIANT& varSrc) {
        ::VariantInit(this);
        check(::VariantCopy(this, &varSrc));
    }
    _variant_t(const VARIANT* pSrc) {
        if (pSrc == nullptr) _com_issue_error(E_POINTER);
        ::VariantInit(this);
        check(::VariantCopy(this, pSrc));
    }
    _variant_t(const _variant_t& varSrc) : _variant_t(static_cast<const VARIANT&>(varSrc)) {}
    _variant_t(_variant_t&& varSrc) noexcept {
        std::memcpy(static_cast<VARIANT*>(this), static_cast<VARIANT*>(&varSrc), sizeof(VARIANT));
        varSrc.vt = VT_EMPTY;
    }
    // fCopy false takes varSrc's content over (varSrc is left VT_EMPTY).
    _variant_t(VARIANT& varSrc, bool fCopy) {
        if (fCopy) {
            ::VariantInit(this);
            check(::VariantCopy(this, &varSrc));
        } else {
            std::memcpy(static_cast<VARIANT*>(this), &varSrc, sizeof(VARIANT));
            varSrc.vt = VT_EMPTY;
        }
    }
    // vtSrc VT_BOOL makes a boolean from a SHORT.
    _variant_t(SHORT sSrc, VARTYPE vtSrc = VT_I2) {
        if (vtSrc != VT_I2 && vtSrc != VT_BOOL) _com_issue_error(E_INVALIDARG);
        vt = vtSrc;
        if (vtSrc == VT_BOOL)
            boolVal = sSrc ? VARIANT_TRUE : VARIANT_FALSE;
        else
            iVal = sSrc;
    }
    // LONG is int on this platform; vtSrc may be VT_I4, VT_INT, VT_ERROR or VT_BOOL.
    _variant_t(LONG lSrc, VARTYPE vtSrc = VT_I4) {
        if (vtSrc != VT_I4 && vtSrc != VT_INT && vtSrc != VT_ERROR && vtSrc != VT_BOOL)
            _com_issue_error(E_INVALIDARG);
        vt = vtSrc;
        if (vtSrc == VT_BOOL)
            boolVal = lSrc ? VARIANT_TRUE : VARIANT_FALSE;
        else
            lVal = lSrc;
    }
    _variant_t(ULONG ulSrc) noexcept {
        vt = VT_UI4;
        ulVal = ulSrc;
    }
    _variant_t(float fltSrc) noexcept {
        vt = VT_R4;
        fltVal = fltSrc;
    }
    // vtSrc VT_DATE makes a date.
    _variant_t(double dblSrc, VARTYPE vtSrc = VT_R8) {
        if (vtSrc != VT_R8 && vtSrc != VT_DATE) _com_issue_error(E_INVALIDARG);
        vt = vtSrc;
        dblVal = dblSrc;
    }
    _variant_t(const CY& cySrc) noexcept {
        vt = VT_CY;
        cyVal = cySrc;
    }
    _variant_t(const _bstr_t& bstrSrc) {
        vt = VT_BSTR;
        bstrVal = bstrSrc.copy();
    }
    _variant_t(const char16_t* pSrc) {
        vt = VT_BSTR;
        bstrVal = ::SysAllocString(pSrc);
        if (bstrVal == nullptr && pSrc != nullptr) failed(E_OUTOFMEMORY);
    }
    _variant_t(const char* pSrc) {
        vt = VT_BSTR;
        bstrVal = pSrc != nullptr ? _bstr_t(pSrc).copy() : nullptr;
    }
    _variant_t(IDispatch* pSrc, bool fAddRef = true) noexcept {
        vt = VT_DISPATCH;
        pdispVal = pSrc;
        if (fAddRef && pSrc != nullptr) pSrc->AddRef();
    }
    _variant_t(IUnknown* pSrc, bool fAddRef = true) noexcept {
        vt = VT_UNKNOWN;
        punkVal = pSrc;
        if (fAddRef && pSrc != nullptr) pSrc->AddRef();
    }
    _variant_t(bool bSrc) noexcept {
        vt = VT_BOOL;
        boolVal = bSrc ? VARIANT_TRUE : VARIANT_FALSE;
    }
    _variant_t(const DECIMAL& decSrc) noexcept {
        decVal = decSrc;
        vt = VT_DECIMAL;
    }
    _variant_t(BYTE bSrc) noexcept {
        vt = VT_UI1;
        bVal = bSrc;
    }
    _variant_t(char cSrc) noexcept {
        vt = VT_I1;
        cVal = cSrc;
    }
    _variant_t(USHORT usSrc) noexcept {
        vt = VT_UI2;
        uiVal = usSrc;
    }
    _variant_t(LONGLONG i8Src) noexcept {
        vt = VT_I8;
        llVal = i8Src;
    }
    _variant_t(ULONGLONG ui8Src) noexcept {
        vt = VT_UI8;
        ullVal = ui8Src;
    }
    ~_variant_t() { ::VariantClear(this); }

    _variant_t& operator=(const _variant_t& varSrc) {
        if (this != &varSrc) check(::VariantCopy(this, &varSrc));
        return *this;
    }
    _variant_t& operator=(const VARIANT& varSrc) {
        if (static_cast<VARIANT*>(this) != &varSrc) check(::VariantCopy(this, &varSrc));
        return *this;
    }
    _variant_t& operator=(_variant_t&& varSrc) noexcept {
        if (this != &varSrc) {
            ::VariantClear(this);
            std::memcpy(static_cast<VARIANT*>(this), static_cast<VARIANT*>(&varSrc),
                        sizeof(VARIANT));
            varSrc.vt = VT_EMPTY;
        }
        return *this;
    }
    template <class T>
    requires std::is_constructible_v<_variant_t, T> _variant_t& operator=(const T& value) {
        return *this = _variant_t(value);
    }

    // The value converted to each type (VariantChangeType); a failure is thrown.
    operator SHORT() const { return converted(VT_I2).iVal; }
    operator LONG() const { return converted(VT_I4).lVal; }
    operator ULONG() const { return converted(VT_UI4).ulVal; }
    operator float() const { return converted(VT_R4).fltVal; }
    operator double() const { return converted(VT_R8).dblVal; }
    operator CY() const { return converted(VT_CY).cyVal; }
    operator bool() const { return converted(VT_BOOL).boolVal != VARIANT_FALSE; }
    operator DECIMAL() const { return converted(VT_DECIMAL).decVal; }
    operator BYTE() const { return converted(VT_UI1).bVal; }
    operator char() const { return converted(VT_I1).cVal; }
    operator USHORT() const { return converted(VT_UI2).uiVal; }
    operator LONGLONG() const { return converted(VT_I8).llVal; }
    operator ULONGLONG() const { return converted(VT_UI8).ullVal; }
    operator _bstr_t() const {
        if (vt == VT_BSTR) return _bstr_t(bstrVal, true);
        _variant_t text = converted(VT_BSTR);
        return _bstr_t(std::exchange(text.bstrVal, nullptr), false);
    }
    // A reference for the caller.
    operator IDispatch*() const {
        _variant_t v = converted(VT_DISPATCH);
        return std::exchange(v.pdispVal, nullptr);
    }
    operator IUnknown*() const {
        _variant_t v = converted(VT_UNKNOWN);
        return std::exchange(v.punkVal, nullptr);
    }

    void Clear() { check(::VariantClear(this)); }
    void Attach(VARIANT& varSrc) {
        Clear();
        std::memcpy(static_cast<VARIANT*>(this), &varSrc, sizeof(VARIANT));
        varSrc.vt = VT_EMPTY;
    }
    VARIANT Detach() noexcept {
        VARIANT out;
        std::memcpy(&out, static_cast<VARIANT*>(this), sizeof(VARIANT));
        vt = VT_EMPTY;
        return out;
    }
    VARIANT& GetVARIANT() noexcept {
        ::VariantClear(this);
        return *this;
    }
    VARIANT* GetAddress() noexcept { return &GetVARIANT(); }
    void ChangeType(VARTYPE vartype, const _variant_t* pSrc = nullptr) {
        const VARIANT* from = pSrc != nullptr ? static_cast<const VARIANT*>(pSrc) : this;
        check(::VariantChangeType(this, from, 0, vartype));
    }
    void SetString(const char* pSrc) { *this = _variant_t(pSrc); }

private:
    _variant_t converted(VARTYPE to) const {
        _variant_t out;
        if (vt == to) {
            out = *this;
        } else {
            HRESULT hr = ::VariantChangeType(&out, this, 0, to);
            if (FAILED(hr)) _com_issue_error(hr);
        }
        return out;
    }
    static void check(HRESULT hr) {
        if (FAILED(hr)) _com_issue_error(hr);
    }
    [[noreturn]] void failed(HRESULT hr) {
        vt = VT_EMPTY;
        _com_issue_error(hr);
    }
};

inline _bstr_t::_bstr_t(const _variant_t& var) : _bstr_t(var.operator _bstr_t()) {}
inline _bstr_t& _bstr_t::operator=(const _variant_t& var) {
    return *this = var.operator _bstr_t();
}

// ---- _com_ptr_t -----------------------------------------------------------------------------

template <class _Interface, const IID* _IID>
class _com_IIID {
public:
    typedef _Interface Interface;
    static const IID& GetIID() noexcept { return *_IID; }
};

template <class _IIID>
class _com_ptr_t {
public:
    typedef _IIID ThisIIID;
    typedef typename _IIID::Interface Interface;

    static const IID& GetIID() noexcept { return ThisIIID::GetIID(); }

    _com_ptr_t() noexcept = default;
    _com_ptr_t(std::nullptr_t) noexcept {}
    _com_ptr_t(Interface* pInterface) noexcept : m_pInterface(pInterface) { _AddRef(); }
    _com_ptr_t(Interface* pInterface, bool fAddRef) noexcept : m_pInterface(pInterface) {
        if (fAddRef) _AddRef();
    }
    _com_ptr_t(const _com_ptr_t& cp) noexcept : m_pInterface(cp.m_pInterface) { _AddRef(); }
    _com_ptr_t(_com_ptr_t&& cp) noexcept : m_pInterface(cp.m_pInterface) {
        cp.m_pInterface = nullptr;
    }
    // Another interface (or smart pointer) by QueryInterface: null when the object lacks the
    // interface, any other failure thrown.
    template <class Q>
    requires(!std::is_same_v<std::remove_cv_t<Q>, Interface>) _com_ptr_t(Q* p) { queryFrom(p); }
    template <class I2>
    requires(!std::is_same_v<I2, _IIID>) _com_ptr_t(const _com_ptr_t<I2>& p) {
        queryFrom(p.GetInterfacePtr());
    }
    _com_ptr_t(const _variant_t& varSrc) { fromVariant(varSrc); }
    explicit _com_ptr_t(const CLSID& clsid, IUnknown* pOuter = nullptr,
                        DWORD dwClsContext = CLSCTX_ALL) {
        HRESULT hr = CreateInstance(clsid, pOuter, dwClsContext);
        if (FAILED(hr) && hr != E_NOINTERFACE) _com_issue_error(hr);
    }
    explicit _com_ptr_t(LPCOLESTR str, IUnknown* pOuter = nullptr,
                        DWORD dwClsContext = CLSCTX_ALL) {
        HRESULT hr = CreateInstance(str, pOuter, dwClsContext);
        if (FAILED(hr) && hr != E_NOINTERFACE) _com_issue_error(hr);
    }
    ~_com_ptr_t() { _Release(); }

    _com_ptr_t& operator=(Interface* pInterface) noexcept {
        if (m_pInterface != pInterface) {
            Interface* old = m_pInterface;
            m_pInterface = pInterface;
            _AddRef();
            if (old != nullptr) old->Release();
        }
        return *this;
    }
    _com_ptr_t& operator=(const _com_ptr_t& cp) noexcept { return *this = cp.m_pInterface; }
    _com_ptr_t& operator=(_com_ptr_t&& cp) noexcept {
        if (this != std::addressof(cp)) {
            _Release();
            m_pInterface = std::exchange(cp.m_pInterface, nullptr);
        }
        return *this;
    }
    _com_ptr_t& operator=(std::nullptr_t) noexcept {
        _Release();
        return *this;
    }
    template <class Q>
    requires(!std::is_same_v<std::remove_cv_t<Q>, Interface>) _com_ptr_t& operator=(Q* p) {
        _com_ptr_t(p).Swap(*this);
        return *this;
    }
    template <class I2>
    requires(!std::is_same_v<I2, _IIID>) _com_ptr_t& operator=(const _com_ptr_t<I2>& p) {
        _com_ptr_t(p).Swap(*this);
        return *this;
    }
    _com_ptr_t& operator=(const _variant_t& varSrc) {
        _com_ptr_t(varSrc).Swap(*this);
        return *this;
    }

    HRESULT CreateInstance(const CLSID& rclsid, IUnknown* pOuter = nullptr,
                           DWORD dwClsContext = CLSCTX_ALL) noexcept {
        _Release();
        if (pOuter != nullptr) {
            // An aggregated object is made as IUnknown, then asked for the interface.
            IUnknown* pUnknown = nullptr;
            HRESULT hr = ::CoCreateInstance(rclsid, pOuter, dwClsContext, IID_IUnknown,
                                            reinterpret_cast<void**>(&pUnknown));
            if (FAILED(hr)) return hr;
            hr = pUnknown->QueryInterface(GetIID(), reinterpret_cast<void**>(&m_pInterface));
            pUnknown->Release();
            return hr;
        }
        return ::CoCreateInstance(rclsid, nullptr, dwClsContext, GetIID(),
                                  reinterpret_cast<void**>(&m_pInterface));
    }
    // A ProgID, or a class id in its braced text form.
    HRESULT CreateInstance(LPCOLESTR clsidString, IUnknown* pOuter = nullptr,
                           DWORD dwClsContext = CLSCTX_ALL) noexcept {
        if (clsidString == nullptr) return E_INVALIDARG;
        CLSID clsid;
        HRESULT hr = clsidString[0] == u'{' ? ::CLSIDFromString(clsidString, &clsid)
                                            : ::CLSIDFromProgID(clsidString, &clsid);
        if (FAILED(hr)) return hr;
        return CreateInstance(clsid, pOuter, dwClsContext);
    }
    HRESULT CreateInstance(LPCSTR clsidStringA, IUnknown* pOuter = nullptr,
                           DWORD dwClsContext = CLSCTX_ALL) noexcept {
        if (clsidStringA == nullptr) return E_INVALIDARG;
        std::u16string wide;
        try {
            if (!ATL::detail::wideFromNarrow(clsidStringA, CP_ACP, wide)) return E_INVALIDARG;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return CreateInstance(wide.c_str(), pOuter, dwClsContext);
    }

    template <class Q>
    HRESULT QueryInterface(const IID& iid, Q*& p) noexcept {
        if (m_pInterface == nullptr) return E_POINTER;
        return m_pInterface->QueryInterface(iid, reinterpret_cast<void**>(&p));
    }
    template <class Q>
    HRESULT QueryInterface(const IID& iid, Q** p) noexcept {
        return QueryInterface(iid, *p);
    }

    void Attach(Interface* pInterface) noexcept {
        _Release();
        m_pInterface = pInterface;
    }
    void Attach(Interface* pInterface, bool fAddRef) noexcept {
        _Release();
        m_pInterface = pInterface;
        if (fAddRef) _AddRef();
    }
    Interface* Detach() noexcept { return std::exchange(m_pInterface, nullptr); }
    void AddRef() {
        if (m_pInterface == nullptr) _com_issue_error(E_POINTER);
        m_pInterface->AddRef();
    }
    void Release() {
        if (m_pInterface == nullptr) _com_issue_error(E_POINTER);
        m_pInterface->Release();
        m_pInterface = nullptr;
    }
    Interface* GetInterfacePtr() const noexcept { return m_pInterface; }
    Interface*& GetInterfacePtr() noexcept { return m_pInterface; }

    operator Interface*() const noexcept { return m_pInterface; }
    Interface& operator*() const {
        if (m_pInterface == nullptr) _com_issue_error(E_POINTER);
        return *m_pInterface;
    }
    // Releases the pointer first: for out arguments.
    Interface** operator&() noexcept {
        _Release();
        return &m_pInterface;
    }
    Interface* operator->() const {
        if (m_pInterface == nullptr) _com_issue_error(E_POINTER);
        return m_pInterface;
    }
    explicit operator bool() const noexcept { return m_pInterface != nullptr; }
    bool operator!() const noexcept { return m_pInterface == nullptr; }

    // Compared by the objects' identities (their IUnknown).
    template <class Q>
    bool operator==(Q* p) const {
        return compareUnknown(p) == 0;
    }
    template <class I2>
    bool operator==(const _com_ptr_t<I2>& p) const {
        return compareUnknown(p.GetInterfacePtr()) == 0;
    }
    bool operator==(std::nullptr_t) const noexcept { return m_pInterface == nullptr; }

    void Swap(_com_ptr_t& other) noexcept { std::swap(m_pInterface, other.m_pInterface); }

private:
    void _AddRef() noexcept {
        if (m_pInterface != nullptr) m_pInterface->AddRef();
    }
    void _Release() noexcept {
        if (m_pInterface != nullptr) std::exchange(m_pInterface, nullptr)->Release();
    }
    template <class Q>
    void queryFrom(Q* p) {
        if (p == nullptr) return;
        HRESULT hr = p->QueryInterface(GetIID(), reinterpret_cast<void**>(&m_pInterface));
        if (FAILED(hr)) {
            m_pInterface = nullptr;
            if (hr != E_NOINTERFACE) _com_issue_error(hr);
        }
    }
    void fromVariant(const _variant_t& varSrc) {
        _variant_t v;
        if (varSrc.vt == VT_UNKNOWN || varSrc.vt == VT_DISPATCH) {
            v = varSrc;
        } else {
            HRESULT hr = ::VariantChangeType(&v, &varSrc, 0, VT_UNKNOWN);
            if (FAILED(hr)) _com_issue_error(hr);
        }
        queryFrom(v.punkVal);
    }
    template <class Q>
    int compareUnknown(Q* p) const {
        if (m_pInterface == nullptr || p == nullptr)
            return m_pInterface == nullptr && p == nullptr ? 0 : 1;
        IUnknown* a = nullptr;
        IUnknown* b = nullptr;
        m_pInterface->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
        p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
        const int result = a == b ? 0 : 1;
        if (a) a->Release();
        if (b) b->Release();
        return result;
    }

    Interface* m_pInterface = nullptr;
};

// typedef _com_ptr_t<...> IThingPtr;
#define _COM_SMARTPTR_TYPEDEF(Interface, IID) \
    typedef _com_ptr_t<_com_IIID<Interface, &(IID)>> Interface##Ptr

_COM_SMARTPTR_TYPEDEF(IUnknown, IID_IUnknown);
_COM_SMARTPTR_TYPEDEF(IDispatch, IID_IDispatch);
_COM_SMARTPTR_TYPEDEF(IErrorInfo, IID_IErrorInfo);
_COM_SMARTPTR_TYPEDEF(ICreateErrorInfo, IID_ICreateErrorInfo);
_COM_SMARTPTR_TYPEDEF(ISupportErrorInfo, IID_ISupportErrorInfo);
