// VARIANT lifetime: initialising, clearing and copying.

#include <cstring>

#include "variant_internal.h"

namespace com::oa {

HRESULT validateVarType(VARTYPE vt) {
    const VARTYPE extra = vt & static_cast<VARTYPE>(~VT_TYPEMASK);
    const VARTYPE base = vt & VT_TYPEMASK;
    if (extra & (VT_VECTOR | VT_RESERVED)) return DISP_E_BADVARTYPE;
    if (!(base < VT_VOID || base == VT_RECORD || base == VT_CLSID)) return DISP_E_BADVARTYPE;
    if (base == 15) return DISP_E_BADVARTYPE;
    // Arrays and references of nothing do not exist.
    if ((extra & (VT_BYREF | VT_ARRAY)) && base <= VT_NULL) return DISP_E_BADVARTYPE;
    return S_OK;
}

namespace {

// The size of the value a by-reference scalar points at.
std::size_t scalarSize(VARTYPE base) {
    switch (base) {
        case VT_I1:
        case VT_UI1:
            return 1;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL:
            return 2;
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_R4:
        case VT_ERROR:
            return 4;
        case VT_I8:
        case VT_UI8:
        case VT_R8:
        case VT_DATE:
        case VT_CY:
            return 8;
        default:
            return 0;
    }
}

}  // namespace

}  // namespace com::oa

using namespace com::oa;

void VariantInit(VARIANTARG* pvarg) {
    if (pvarg) pvarg->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANTARG* pvarg) {
    if (!pvarg) return E_INVALIDARG;
    HRESULT hr = validateVarType(pvarg->vt);
    if (FAILED(hr)) return hr;
    const VARTYPE vt = pvarg->vt;
    if (!(vt & VT_BYREF)) {
        if (vt & VT_ARRAY) {
            if (pvarg->parray) {
                // A locked array cannot go; the variant keeps it rather than losing it.
                hr = SafeArrayDestroy(pvarg->parray);
                if (FAILED(hr)) return hr;
            }
        } else {
            switch (vt) {
                case VT_BSTR:
                    SysFreeString(pvarg->bstrVal);
                    break;
                case VT_UNKNOWN:
                case VT_DISPATCH:
                    if (pvarg->punkVal) pvarg->punkVal->Release();
                    break;
                case VT_RECORD:
                    // Records are not supported: one holding data cannot be released here.
                    if (pvarg->pRecInfo) return DISP_E_BADVARTYPE;
                    break;
                default:
                    break;
            }
        }
    }
    pvarg->vt = VT_EMPTY;
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* pvargDest, const VARIANTARG* pvargSrc) {
    if (!pvargDest || !pvargSrc) return E_INVALIDARG;
    if ((pvargSrc->vt & VT_TYPEMASK) == VT_CLSID || FAILED(validateVarType(pvargSrc->vt)))
        return DISP_E_BADVARTYPE;
    if (pvargDest == pvargSrc) return S_OK;

    // Make the copy first, so that a source that lives inside the destination survives.
    VARIANT copy = *pvargSrc;
    const VARTYPE vt = pvargSrc->vt;
    if (!(vt & VT_BYREF)) {
        if (vt & VT_ARRAY) {
            if (pvargSrc->parray) {
                HRESULT hr = SafeArrayCopy(pvargSrc->parray, &copy.parray);
                if (FAILED(hr)) return hr;
            }
        } else if (vt == VT_BSTR) {
            // A null BSTR is copied as an empty one, as the platform does.
            copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(pvargSrc->bstrVal),
                                                 SysStringByteLen(pvargSrc->bstrVal));
            if (!copy.bstrVal) return E_OUTOFMEMORY;
        } else if (vt == VT_RECORD) {
            if (pvargSrc->pRecInfo || pvargSrc->pvRecord) return DISP_E_BADVARTYPE;
        } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
            if (copy.punkVal) copy.punkVal->AddRef();
        }
    }
    HRESULT hr = VariantClear(pvargDest);
    if (FAILED(hr)) {
        VariantClear(&copy);
        return hr;
    }
    *pvargDest = copy;
    return S_OK;
}

HRESULT VariantCopyInd(VARIANT* pvarDest, const VARIANTARG* pvargSrc) {
    if (!pvarDest || !pvargSrc) return E_INVALIDARG;
    const VARTYPE vt = pvargSrc->vt;
    if (!(vt & VT_BYREF)) return VariantCopy(pvarDest, pvargSrc);

    const VARTYPE base = vt & VT_TYPEMASK;
    if ((vt & (VT_VECTOR | VT_RESERVED)) ||
        !((vt & VT_ARRAY) || (base > VT_NULL && base != 15 && base < VT_VOID)) || !pvargSrc->byref)
        return E_INVALIDARG;

    if (!(vt & VT_ARRAY) && base == VT_VARIANT) {
        // One level of reference to a VARIANT is followed, not two.
        const VARIANT* target = pvargSrc->pvarVal;
        if (target->vt == (VT_VARIANT | VT_BYREF)) return E_INVALIDARG;
        return VariantCopyInd(pvarDest, target);
    }

    VARIANT copy;
    std::memset(&copy, 0, sizeof copy);
    if (vt & VT_ARRAY) {
        HRESULT hr = SafeArrayCopy(*pvargSrc->pparray, &copy.parray);
        if (FAILED(hr)) return hr;
    } else {
        switch (base) {
            case VT_BSTR:
                copy.bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(*pvargSrc->pbstrVal),
                                                     SysStringByteLen(*pvargSrc->pbstrVal));
                if (!copy.bstrVal) return E_OUTOFMEMORY;
                break;
            case VT_UNKNOWN:
            case VT_DISPATCH:
                copy.punkVal = *pvargSrc->ppunkVal;
                if (copy.punkVal) copy.punkVal->AddRef();
                break;
            case VT_DECIMAL:
                copy.decVal = *pvargSrc->pdecVal;
                break;
            default:
                std::memcpy(&copy.llVal, pvargSrc->byref, scalarSize(base));
                break;
        }
    }
    copy.vt = vt & static_cast<VARTYPE>(~VT_BYREF);

    // A reference owns nothing, so in place the source can simply be overwritten.
    if (pvarDest != pvargSrc) {
        HRESULT hr = VariantClear(pvarDest);
        if (FAILED(hr)) {
            VariantClear(&copy);
            return hr;
        }
    }
    *pvarDest = copy;
    return S_OK;
}
