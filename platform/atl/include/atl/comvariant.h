// CComVariant: an owned VARIANT. Constructors and assignments throw CAtlException when a
// copy cannot be made (E_OUTOFMEMORY, or the copy's failure; the variant is then VT_ERROR
// holding that code); the other operations return their HRESULT.
#pragma once

#include <cstring>

#include "atl/combstr.h"

namespace ATL {

class CComVariant : public VARIANT {
public:
    CComVariant() noexcept { ::VariantInit(this); }
    ~CComVariant() { Clear(); }

    CComVariant(const VARIANT& varSrc) {
        vt = VT_EMPTY;
        internalCopy(&varSrc);
    }
    CComVariant(const CComVariant& varSrc) : CComVariant(static_cast<const VARIANT&>(varSrc)) {}
    CComVariant(CComVariant&& varSrc) noexcept {
        std::memcpy(static_cast<VARIANT*>(this), static_cast<VARIANT*>(&varSrc), sizeof(VARIANT));
        varSrc.vt = VT_EMPTY;
    }
    CComVariant(LPCOLESTR lpszSrc) {
        vt = VT_EMPTY;
        *this = lpszSrc;
    }
    CComVariant(LPCSTR lpszSrc) {
        vt = VT_EMPTY;
        *this = lpszSrc;
    }
    CComVariant(const CComBSTR& bstrSrc) : CComVariant(static_cast<LPCOLESTR>(bstrSrc.m_str)) {}
    CComVariant(bool bSrc) noexcept {
        vt = VT_BOOL;
        boolVal = bSrc ? VARIANT_TRUE : VARIANT_FALSE;
    }
    // LONG is int on this platform; vtSrc may be VT_I4, VT_INT or VT_ERROR (an SCODE).
    CComVariant(int nSrc, VARTYPE vtSrc = VT_I4) noexcept {
        ATLASSERT(vtSrc == VT_I4 || vtSrc == VT_INT || vtSrc == VT_ERROR);
        vt = vtSrc;
        lVal = nSrc;
    }
    CComVariant(unsigned int nSrc, VARTYPE vtSrc = VT_UI4) noexcept {
        ATLASSERT(vtSrc == VT_UI4 || vtSrc == VT_UINT);
        vt = vtSrc;
        ulVal = nSrc;
    }
    CComVariant(BYTE nSrc) noexcept {
        vt = VT_UI1;
        bVal = nSrc;
    }
    CComVariant(char cSrc) noexcept {
        vt = VT_I1;
        cVal = cSrc;
    }
    CComVariant(short nSrc) noexcept {
        vt = VT_I2;
        iVal = nSrc;
    }
    CComVariant(unsigned short nSrc) noexcept {
        vt = VT_UI2;
        uiVal = nSrc;
    }
    CComVariant(LONGLONG nSrc) noexcept {
        vt = VT_I8;
        llVal = nSrc;
    }
    CComVariant(ULONGLONG nSrc) noexcept {
        vt = VT_UI8;
        ullVal = nSrc;
    }
    CComVariant(float fltSrc) noexcept {
        vt = VT_R4;
        fltVal = fltSrc;
    }
    // vtSrc VT_DATE makes a date.
    CComVariant(double dblSrc, VARTYPE vtSrc = VT_R8) noexcept {
        ATLASSERT(vtSrc == VT_R8 || vtSrc == VT_DATE);
        vt = vtSrc;
        dblVal = dblSrc;
    }
    CComVariant(CY cySrc) noexcept {
        vt = VT_CY;
        cyVal = cySrc;
    }
    CComVariant(IDispatch* pSrc) noexcept {
        vt = VT_DISPATCH;
        pdispVal = pSrc;
        if (pdispVal != nullptr) pdispVal->AddRef();
    }
    CComVariant(IUnknown* pSrc) noexcept {
        vt = VT_UNKNOWN;
        punkVal = pSrc;
        if (punkVal != nullptr) punkVal->AddRef();
    }

    CComVariant& operator=(const CComVariant& varSrc) {
        if (this != &varSrc) internalCopy(&varSrc);
        return *this;
    }
    CComVariant& operator=(const VARIANT& varSrc) {
        if (static_cast<VARIANT*>(this) != &varSrc) internalCopy(&varSrc);
        return *this;
    }
    CComVariant& operator=(CComVariant&& varSrc) noexcept {
        if (this != &varSrc) {
            Clear();
            std::memcpy(static_cast<VARIANT*>(this), static_cast<VARIANT*>(&varSrc),
                        sizeof(VARIANT));
            varSrc.vt = VT_EMPTY;
        }
        return *this;
    }
    CComVariant& operator=(LPCOLESTR lpszSrc) {
        BSTR copy = nullptr;
        if (lpszSrc != nullptr) {
            copy = ::SysAllocString(lpszSrc);
            if (copy == nullptr) outOfMemory();
        }
        Clear();
        vt = VT_BSTR;
        bstrVal = copy;
        return *this;
    }
    CComVariant& operator=(LPCSTR lpszSrc) {
        CComBSTR text(lpszSrc);
        Clear();
        vt = VT_BSTR;
        bstrVal = text.Detach();
        return *this;
    }
    CComVariant& operator=(const CComBSTR& bstrSrc) {
        BSTR copy = bstrSrc.Copy();
        if (copy == nullptr && bstrSrc.m_str != nullptr) outOfMemory();
        Clear();
        vt = VT_BSTR;
        bstrVal = copy;
        return *this;
    }
    CComVariant& operator=(bool bSrc) { return assignSimple(CComVariant(bSrc)); }
    CComVariant& operator=(int nSrc) { return assignSimple(CComVariant(nSrc)); }
    CComVariant& operator=(unsigned int nSrc) { return assignSimple(CComVariant(nSrc)); }
    CComVariant& operator=(BYTE nSrc) { return assignSimple(CComVariant(nSrc)); }
    CComVariant& operator=(char cSrc) { return assignSimple(CComVariant(cSrc)); }
    CComVariant& operator=(short nSrc) { return assignSimple(CComVariant(nSrc)); }
    CComVariant& operator=(unsigned short nSrc) { return assignSimple(CComVariant(nSrc)); }
    CComVariant& operator=(LONGLONG nSrc) { return assignSimple(CComVariant(nSrc)); }
    CComVariant& operator=(ULONGLONG nSrc) { return assignSimple(CComVariant(nSrc)); }
    CComVariant& operator=(float fltSrc) { return assignSimple(CComVariant(fltSrc)); }
    CComVariant& operator=(double dblSrc) { return assignSimple(CComVariant(dblSrc)); }
    CComVariant& operator=(CY cySrc) { return assignSimple(CComVariant(cySrc)); }
    CComVariant& operator=(IDispatch* pSrc) {
        if (pSrc != nullptr) pSrc->AddRef();
        Clear();
        vt = VT_DISPATCH;
        pdispVal = pSrc;
        return *this;
    }
    CComVariant& operator=(IUnknown* pSrc) {
        if (pSrc != nullptr) pSrc->AddRef();
        Clear();
        vt = VT_UNKNOWN;
        punkVal = pSrc;
        return *this;
    }

    // Same type and same value (texts byte for byte, interfaces by pointer); VT_EMPTY and
    // VT_NULL equal only themselves.
    bool operator==(const VARIANT& varSrc) const noexcept {
        if (this == &varSrc) return true;
        if (vt != varSrc.vt) return false;
        switch (vt) {
            case VT_EMPTY:
            case VT_NULL:
                return true;
            case VT_BOOL:
                return boolVal == varSrc.boolVal;
            case VT_I1:
            case VT_UI1:
                return bVal == varSrc.bVal;
            case VT_I2:
            case VT_UI2:
                return iVal == varSrc.iVal;
            case VT_I4:
            case VT_UI4:
            case VT_INT:
            case VT_UINT:
            case VT_ERROR:
                return lVal == varSrc.lVal;
            case VT_I8:
            case VT_UI8:
            case VT_CY:
                return llVal == varSrc.llVal;
            case VT_R4:
                return fltVal == varSrc.fltVal;
            case VT_R8:
            case VT_DATE:
                return dblVal == varSrc.dblVal;
            case VT_BSTR: {
                const UINT n = ::SysStringByteLen(bstrVal);
                return n == ::SysStringByteLen(varSrc.bstrVal) &&
                       (n == 0 || std::memcmp(bstrVal, varSrc.bstrVal, n) == 0);
            }
            case VT_UNKNOWN:
            case VT_DISPATCH:
                return punkVal == varSrc.punkVal;
            case VT_DECIMAL:
                return std::memcmp(&decVal, &varSrc.decVal, sizeof(DECIMAL)) == 0;
            default:
                return (vt & VT_BYREF) != 0 && byref == varSrc.byref;
        }
    }
    bool operator!=(const VARIANT& varSrc) const noexcept { return !(*this == varSrc); }

    HRESULT Clear() { return ::VariantClear(this); }
    HRESULT Copy(const VARIANT* pSrc) { return ::VariantCopy(this, pSrc); }
    // A text form of the value in a new BSTR.
    HRESULT CopyTo(BSTR* pstrDest) const {
        if (pstrDest == nullptr) return E_POINTER;
        *pstrDest = nullptr;
        if (vt == VT_BSTR) {
            *pstrDest = ::SysAllocStringByteLen(reinterpret_cast<LPCSTR>(bstrVal),
                                                ::SysStringByteLen(bstrVal));
            return (*pstrDest == nullptr && bstrVal != nullptr) ? E_OUTOFMEMORY : S_OK;
        }
        CComVariant text;
        HRESULT hr = ::VariantChangeType(&text, this, 0, VT_BSTR);
        if (SUCCEEDED(hr)) {
            *pstrDest = text.bstrVal;
            text.vt = VT_EMPTY;
        }
        return hr;
    }
    // Takes over pSrc's content (pSrc is left VT_EMPTY).
    HRESULT Attach(VARIANT* pSrc) {
        if (pSrc == nullptr) return E_INVALIDARG;
        HRESULT hr = Clear();
        if (FAILED(hr)) return hr;
        std::memcpy(static_cast<VARIANT*>(this), pSrc, sizeof(VARIANT));
        pSrc->vt = VT_EMPTY;
        return S_OK;
    }
    // Hands the content to pDest (cleared first); this one is left VT_EMPTY.
    HRESULT Detach(VARIANT* pDest) {
        if (pDest == nullptr) return E_POINTER;
        HRESULT hr = ::VariantClear(pDest);
        if (FAILED(hr)) return hr;
        std::memcpy(pDest, static_cast<VARIANT*>(this), sizeof(VARIANT));
        vt = VT_EMPTY;
        return S_OK;
    }
    HRESULT ChangeType(VARTYPE vtNew, const VARIANT* pSrc = nullptr) {
        VARIANT* pVar = const_cast<VARIANT*>(pSrc);
        if (pVar == nullptr) pVar = this;
        return ::VariantChangeType(this, pVar, 0, vtNew);
    }
    // The value into a VARIANT the caller owns (which is overwritten, not cleared).
    HRESULT CopyTo(VARIANT* pDest) const {
        if (pDest == nullptr) return E_POINTER;
        ::VariantInit(pDest);
        return ::VariantCopy(pDest, this);
    }

private:
    CComVariant& assignSimple(CComVariant&& value) {
        Clear();
        std::memcpy(static_cast<VARIANT*>(this), static_cast<VARIANT*>(&value), sizeof(VARIANT));
        value.vt = VT_EMPTY;
        return *this;
    }
    void internalCopy(const VARIANT* pSrc) {
        HRESULT hr = Copy(pSrc);
        if (FAILED(hr)) {
            vt = VT_ERROR;
            scode = hr;
            AtlThrow(hr);
        }
    }
    [[noreturn]] void outOfMemory() {
        Clear();
        vt = VT_ERROR;
        scode = E_OUTOFMEMORY;
        AtlThrow(E_OUTOFMEMORY);
    }
};

}  // namespace ATL
