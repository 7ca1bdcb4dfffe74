// SAFEARRAY. Each descriptor is allocated with 16 bytes in front of it that hold the element
// type: the interface id for arrays of interfaces, or the VARTYPE in the last four bytes.

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "com/dispatch.h"
#include "variant_internal.h"

namespace {

constexpr std::size_t kPrefix = 16;
constexpr ULONG kMaxLocks = 65535;
constexpr USHORT kForeignData = FADF_AUTO | FADF_STATIC | FADF_EMBEDDED;

std::size_t descriptorSize(UINT cDims) {
    return kPrefix + sizeof(SAFEARRAY) + (cDims - 1) * sizeof(SAFEARRAYBOUND);
}

char* baseOf(SAFEARRAY* psa) {
    return reinterpret_cast<char*>(psa) - kPrefix;
}

void storeVartype(SAFEARRAY* psa, VARTYPE vt) {
    const DWORD v = vt;
    std::memcpy(baseOf(psa) + kPrefix - sizeof(DWORD), &v, sizeof v);
}

VARTYPE loadVartype(SAFEARRAY* psa) {
    DWORD v;
    std::memcpy(&v, baseOf(psa) + kPrefix - sizeof(DWORD), sizeof v);
    return static_cast<VARTYPE>(v);
}

ULONG elementSize(VARTYPE vt) {
    switch (vt) {
        case VT_I1:
        case VT_UI1:
            return 1;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL:
            return 2;
        case VT_I4:
        case VT_UI4:
        case VT_R4:
        case VT_ERROR:
        case VT_INT:
        case VT_UINT:
            return 4;
        case VT_R8:
        case VT_I8:
        case VT_UI8:
        case VT_CY:
        case VT_DATE:
            return 8;
        case VT_INT_PTR:
        case VT_UINT_PTR:
            return sizeof(INT_PTR);
        case VT_BSTR:
        case VT_DISPATCH:
        case VT_UNKNOWN:
            return sizeof(void*);
        case VT_VARIANT:
            return sizeof(VARIANT);
        case VT_DECIMAL:
            return sizeof(DECIMAL);
        default:
            return 0;
    }
}

enum class Kind { Plain, Bstr, Interface, Variant, Record };

Kind kindOf(const SAFEARRAY* psa) {
    if (psa->fFeatures & FADF_BSTR) return Kind::Bstr;
    if (psa->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) return Kind::Interface;
    if (psa->fFeatures & FADF_VARIANT) return Kind::Variant;
    if (psa->fFeatures & FADF_RECORD) return Kind::Record;
    return Kind::Plain;
}

bool elementCount(const SAFEARRAY* psa, std::size_t& count) {
    std::size_t n = 1;
    for (USHORT i = 0; i < psa->cDims; ++i)
        if (__builtin_mul_overflow(n, static_cast<std::size_t>(psa->rgsabound[i].cElements), &n))
            return false;
    count = n;
    return true;
}

bool dataBytes(const SAFEARRAY* psa, std::size_t& bytes) {
    std::size_t n;
    return elementCount(psa, n) && !__builtin_mul_overflow(n, std::size_t{psa->cbElements}, &bytes);
}

// The byte offset of an element; false for an index outside the bounds.
bool cellOffset(const SAFEARRAY* psa, const LONG* indices, std::size_t& offset) {
    std::size_t cell = 0, stride = 1;
    for (USHORT i = 0; i < psa->cDims; ++i) {
        // indices[0] belongs to the first dimension, which is stored last.
        const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - 1 - i];
        const long long rel = static_cast<long long>(indices[i]) - b.lLbound;
        if (rel < 0 || rel >= static_cast<long long>(b.cElements)) return false;
        cell += static_cast<std::size_t>(rel) * stride;
        stride *= b.cElements;
    }
    offset = cell * psa->cbElements;
    return true;
}

void releaseElements(SAFEARRAY* psa, std::size_t first, std::size_t last) {
    char* data = static_cast<char*>(psa->pvData);
    if (!data) return;
    const Kind kind = kindOf(psa);
    for (std::size_t i = first; i < last; ++i) {
        void* cell = data + i * psa->cbElements;
        switch (kind) {
            case Kind::Bstr:
                SysFreeString(*static_cast<BSTR*>(cell));
                break;
            case Kind::Interface: {
                IUnknown* unknown = *static_cast<IUnknown**>(cell);
                if (unknown) unknown->Release();
                break;
            }
            case Kind::Variant:
                VariantClear(static_cast<VARIANT*>(cell));
                break;
            default:
                break;
        }
    }
    if (last > first)
        std::memset(data + first * psa->cbElements, 0, (last - first) * psa->cbElements);
}

// Copies one element of `kind` over an existing one.
HRESULT copyElement(Kind kind, void* target, const void* source, ULONG size) {
    switch (kind) {
        case Kind::Bstr: {
            BSTR from = *static_cast<const BSTR*>(source);
            BSTR copy = nullptr;
            if (from) {
                copy =
                    SysAllocStringByteLen(reinterpret_cast<LPCSTR>(from), SysStringByteLen(from));
                if (!copy) return E_OUTOFMEMORY;
            }
            SysFreeString(*static_cast<BSTR*>(target));
            *static_cast<BSTR*>(target) = copy;
            return S_OK;
        }
        case Kind::Interface: {
            IUnknown* from = *static_cast<IUnknown* const*>(source);
            if (from) from->AddRef();
            IUnknown* old = *static_cast<IUnknown**>(target);
            *static_cast<IUnknown**>(target) = from;
            if (old) old->Release();
            return S_OK;
        }
        case Kind::Variant:
            return VariantCopy(static_cast<VARIANT*>(target), static_cast<const VARIANT*>(source));
        case Kind::Record:
            return E_NOTIMPL;  // records are not supported
        case Kind::Plain:
            std::memcpy(target, source, size);
            return S_OK;
    }
    return E_UNEXPECTED;
}

HRESULT allocDescriptor(UINT cDims, SAFEARRAY** ppsaOut) {
    if (!ppsaOut) return E_POINTER;
    if (cDims == 0 || cDims > 65535) return E_INVALIDARG;
    char* base = static_cast<char*>(std::calloc(1, descriptorSize(cDims)));
    if (!base) return E_OUTOFMEMORY;
    SAFEARRAY* psa = reinterpret_cast<SAFEARRAY*>(base + kPrefix);
    psa->cDims = static_cast<USHORT>(cDims);
    *ppsaOut = psa;
    return S_OK;
}

}  // namespace

HRESULT SafeArrayAllocDescriptor(UINT cDims, SAFEARRAY** ppsaOut) {
    return allocDescriptor(cDims, ppsaOut);
}

HRESULT SafeArrayAllocDescriptorEx(VARTYPE vt, UINT cDims, SAFEARRAY** ppsaOut) {
    HRESULT hr = allocDescriptor(cDims, ppsaOut);
    if (FAILED(hr)) return hr;
    SAFEARRAY* psa = *ppsaOut;
    psa->cbElements = elementSize(vt);
    if (vt == VT_RECORD) {
        psa->fFeatures = FADF_RECORD;
    } else if (vt == VT_UNKNOWN || vt == VT_DISPATCH) {
        psa->fFeatures = FADF_HAVEIID;
        const GUID& iid = vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown;
        std::memcpy(baseOf(psa), &iid, sizeof iid);
    } else {
        psa->fFeatures = FADF_HAVEVARTYPE;
        storeVartype(psa, vt);
    }
    return S_OK;
}

HRESULT SafeArrayAllocData(SAFEARRAY* psa) {
    if (!psa) return E_INVALIDARG;
    std::size_t bytes;
    if (!dataBytes(psa, bytes)) return E_OUTOFMEMORY;
    void* data = std::calloc(1, bytes ? bytes : 1);
    if (!data) return E_OUTOFMEMORY;
    psa->pvData = data;
    return S_OK;
}

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT cDims, SAFEARRAYBOUND* rgsabound) {
    if (!rgsabound || elementSize(vt) == 0) return nullptr;
    SAFEARRAY* psa = nullptr;
    if (FAILED(SafeArrayAllocDescriptorEx(vt, cDims, &psa))) return nullptr;
    switch (vt) {
        case VT_BSTR:
            psa->fFeatures |= FADF_BSTR;
            break;
        case VT_UNKNOWN:
            psa->fFeatures |= FADF_UNKNOWN;
            break;
        case VT_DISPATCH:
            psa->fFeatures |= FADF_DISPATCH;
            break;
        case VT_VARIANT:
            psa->fFeatures |= FADF_VARIANT;
            break;
        default:
            break;
    }
    // The bounds are kept in reverse order.
    for (UINT i = 0; i < cDims; ++i) psa->rgsabound[i] = rgsabound[cDims - 1 - i];
    if (FAILED(SafeArrayAllocData(psa))) {
        SafeArrayDestroyDescriptor(psa);
        return nullptr;
    }
    return psa;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lLbound, ULONG cElements) {
    SAFEARRAYBOUND bound{cElements, lLbound};
    return SafeArrayCreate(vt, 1, &bound);
}

HRESULT SafeArrayDestroyData(SAFEARRAY* psa) {
    if (!psa) return E_INVALIDARG;
    if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
    if (!psa->pvData) return S_OK;
    std::size_t count;
    if (elementCount(psa, count)) releaseElements(psa, 0, count);
    // Data that this layer did not allocate are cleared, not freed.
    if (!(psa->fFeatures & kForeignData)) {
        std::free(psa->pvData);
        psa->pvData = nullptr;
    }
    return S_OK;
}

HRESULT SafeArrayDestroyDescriptor(SAFEARRAY* psa) {
    if (!psa) return S_OK;
    if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
    std::free(baseOf(psa));
    return S_OK;
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
    if (!psa) return S_OK;
    if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
    HRESULT hr = SafeArrayDestroyData(psa);
    if (FAILED(hr)) return hr;
    return SafeArrayDestroyDescriptor(psa);
}

UINT SafeArrayGetDim(SAFEARRAY* psa) {
    return psa ? psa->cDims : 0;
}

UINT SafeArrayGetElemsize(SAFEARRAY* psa) {
    return psa ? psa->cbElements : 0;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT nDim, LONG* plLbound) {
    if (!psa || !plLbound) return E_INVALIDARG;
    if (nDim == 0 || nDim > psa->cDims) return DISP_E_BADINDEX;
    *plLbound = psa->rgsabound[psa->cDims - nDim].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT nDim, LONG* plUbound) {
    if (!psa || !plUbound) return E_INVALIDARG;
    if (nDim == 0 || nDim > psa->cDims) return DISP_E_BADINDEX;
    const SAFEARRAYBOUND& b = psa->rgsabound[psa->cDims - nDim];
    *plUbound = static_cast<LONG>(static_cast<long long>(b.lLbound) + b.cElements - 1);
    return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* pvt) {
    if (!psa || !pvt) return E_INVALIDARG;
    if (psa->fFeatures & FADF_RECORD)
        *pvt = VT_RECORD;
    else if (psa->fFeatures & FADF_HAVEIID)
        *pvt = (psa->fFeatures & FADF_DISPATCH) ? VT_DISPATCH : VT_UNKNOWN;
    else if (psa->fFeatures & FADF_HAVEVARTYPE)
        *pvt = loadVartype(psa);
    else
        return E_INVALIDARG;
    return S_OK;
}

HRESULT SafeArrayGetIID(SAFEARRAY* psa, GUID* pguid) {
    if (!psa || !pguid || !(psa->fFeatures & FADF_HAVEIID)) return E_INVALIDARG;
    std::memcpy(pguid, baseOf(psa), sizeof *pguid);
    return S_OK;
}

HRESULT SafeArraySetIID(SAFEARRAY* psa, REFGUID guid) {
    if (!psa || !(psa->fFeatures & FADF_HAVEIID)) return E_INVALIDARG;
    std::memcpy(baseOf(psa), &guid, sizeof guid);
    return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* psa) {
    if (!psa) return E_INVALIDARG;
    std::atomic_ref<ULONG> locks(psa->cLocks);
    ULONG n = locks.load();
    do {
        if (n >= kMaxLocks) return E_UNEXPECTED;
    } while (!locks.compare_exchange_weak(n, n + 1));
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* psa) {
    if (!psa) return E_INVALIDARG;
    std::atomic_ref<ULONG> locks(psa->cLocks);
    ULONG n = locks.load();
    do {
        if (n == 0) return E_UNEXPECTED;
    } while (!locks.compare_exchange_weak(n, n - 1));
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** ppvData) {
    if (!psa || !ppvData) return E_INVALIDARG;
    HRESULT hr = SafeArrayLock(psa);
    if (FAILED(hr)) return hr;
    *ppvData = psa->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) {
    return SafeArrayUnlock(psa);
}

HRESULT SafeArrayPtrOfIndex(SAFEARRAY* psa, const LONG* rgIndices, void** ppvData) {
    if (!psa || !rgIndices || !ppvData) return E_INVALIDARG;
    std::size_t offset;
    if (!cellOffset(psa, rgIndices, offset)) return DISP_E_BADINDEX;
    if (!psa->pvData) return E_UNEXPECTED;
    *ppvData = static_cast<char*>(psa->pvData) + offset;
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* psa, const LONG* rgIndices, void* pv) {
    if (!psa || !rgIndices || !pv) return E_INVALIDARG;
    std::size_t offset;
    if (!cellOffset(psa, rgIndices, offset)) return DISP_E_BADINDEX;
    if (!psa->pvData) return E_UNEXPECTED;
    HRESULT hr = SafeArrayLock(psa);
    if (FAILED(hr)) return hr;
    const void* cell = static_cast<const char*>(psa->pvData) + offset;
    const Kind kind = kindOf(psa);
    // The destination is an output: it holds nothing to release.
    if (kind == Kind::Bstr)
        *static_cast<BSTR*>(pv) = nullptr;
    else if (kind == Kind::Interface)
        *static_cast<IUnknown**>(pv) = nullptr;
    else if (kind == Kind::Variant)
        VariantInit(static_cast<VARIANT*>(pv));
    hr = copyElement(kind, pv, cell, psa->cbElements);
    SafeArrayUnlock(psa);
    return hr;
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, const LONG* rgIndices, void* pv) {
    if (!psa || !rgIndices) return E_INVALIDARG;
    std::size_t offset;
    if (!cellOffset(psa, rgIndices, offset)) return DISP_E_BADINDEX;
    if (!psa->pvData) return E_UNEXPECTED;
    const Kind kind = kindOf(psa);
    // BSTRs and interfaces are passed as the pointer itself, and may be null.
    if (!pv && kind != Kind::Bstr && kind != Kind::Interface) return E_INVALIDARG;
    HRESULT hr = SafeArrayLock(psa);
    if (FAILED(hr)) return hr;
    void* cell = static_cast<char*>(psa->pvData) + offset;
    if (kind == Kind::Bstr || kind == Kind::Interface)
        hr = copyElement(kind, cell, &pv, psa->cbElements);
    else
        hr = copyElement(kind, cell, pv, psa->cbElements);
    SafeArrayUnlock(psa);
    return hr;
}

HRESULT SafeArrayCopyData(SAFEARRAY* psaSource, SAFEARRAY* psaTarget) {
    if (!psaSource || !psaTarget) return E_INVALIDARG;
    if (psaSource->cDims != psaTarget->cDims || psaSource->cbElements != psaTarget->cbElements)
        return E_INVALIDARG;
    for (USHORT i = 0; i < psaSource->cDims; ++i)
        if (psaSource->rgsabound[i].cElements != psaTarget->rgsabound[i].cElements)
            return E_INVALIDARG;
    std::size_t count;
    if (!elementCount(psaSource, count)) return E_INVALIDARG;
    if (count == 0) return S_OK;
    if (!psaSource->pvData || !psaTarget->pvData) return E_INVALIDARG;
    const Kind kind = kindOf(psaSource);
    if (kind == Kind::Plain) {
        std::memmove(psaTarget->pvData, psaSource->pvData, count * psaSource->cbElements);
        return S_OK;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = i * psaSource->cbElements;
        HRESULT hr =
            copyElement(kind, static_cast<char*>(psaTarget->pvData) + at,
                        static_cast<const char*>(psaSource->pvData) + at, psaSource->cbElements);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* psa, SAFEARRAY** ppsaOut) {
    if (!ppsaOut) return E_INVALIDARG;
    *ppsaOut = nullptr;
    if (!psa) return S_OK;
    if (!psa->cbElements) return E_INVALIDARG;
    SAFEARRAY* copy = nullptr;
    HRESULT hr = allocDescriptor(psa->cDims, &copy);
    if (FAILED(hr)) return hr;
    std::memcpy(baseOf(copy), baseOf(psa), kPrefix);
    copy->fFeatures = psa->fFeatures & ~(kForeignData | FADF_FIXEDSIZE | FADF_CREATEVECTOR);
    copy->cbElements = psa->cbElements;
    for (USHORT i = 0; i < psa->cDims; ++i) copy->rgsabound[i] = psa->rgsabound[i];
    hr = SafeArrayAllocData(copy);
    if (SUCCEEDED(hr) && psa->pvData) hr = SafeArrayCopyData(psa, copy);
    if (FAILED(hr)) {
        SafeArrayDestroy(copy);
        return hr;
    }
    *ppsaOut = copy;
    return S_OK;
}

HRESULT SafeArrayRedim(SAFEARRAY* psa, SAFEARRAYBOUND* psaboundNew) {
    if (!psa || !psaboundNew || !psa->cDims) return E_INVALIDARG;
    if (psa->cLocks || (psa->fFeatures & (FADF_FIXEDSIZE | kForeignData)))
        return DISP_E_ARRAYISLOCKED;
    // The last dimension varies slowest, so its elements form the end of the data.
    std::size_t others = 1;
    for (USHORT i = 1; i < psa->cDims; ++i)
        if (__builtin_mul_overflow(others, std::size_t{psa->rgsabound[i].cElements}, &others))
            return E_OUTOFMEMORY;
    std::size_t oldCount, newCount, newBytes;
    if (__builtin_mul_overflow(others, std::size_t{psa->rgsabound[0].cElements}, &oldCount) ||
        __builtin_mul_overflow(others, std::size_t{psaboundNew->cElements}, &newCount) ||
        __builtin_mul_overflow(newCount, std::size_t{psa->cbElements}, &newBytes))
        return E_OUTOFMEMORY;
    if (newCount < oldCount) releaseElements(psa, newCount, oldCount);
    const std::size_t kept = psa->pvData ? oldCount : 0;
    void* data = std::realloc(psa->pvData, newBytes ? newBytes : 1);
    if (!data) return E_OUTOFMEMORY;
    if (newCount > kept)
        std::memset(static_cast<char*>(data) + kept * psa->cbElements, 0,
                    (newCount - kept) * psa->cbElements);
    psa->pvData = data;
    psa->rgsabound[0] = *psaboundNew;
    return S_OK;
}
