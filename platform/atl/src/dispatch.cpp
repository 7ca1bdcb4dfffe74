#include "atl/dispatchimpl.h"
#include "win32/text.h"

namespace ATL::detail {

namespace {

bool sameName(LPCOLESTR a, LPCOLESTR b) {
    return CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL;
}

// Whether an entry of kind entryFlags serves a call of kind wFlags. A call may ask for a
// method or a property get at once, as late-bound callers do.
bool serves(WORD entryFlags, WORD wFlags) {
    if (entryFlags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) return (wFlags & entryFlags) != 0;
    return (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) == entryFlags;
}

void fillExcepInfo(EXCEPINFO* info, HRESULT hr) {
    std::memset(info, 0, sizeof(*info));
    info->scode = hr;
    IErrorInfo* error = nullptr;
    if (GetErrorInfo(0, &error) != S_OK || error == nullptr) return;
    error->GetSource(&info->bstrSource);
    error->GetDescription(&info->bstrDescription);
    error->GetHelpFile(&info->bstrHelpFile);
    error->GetHelpContext(&info->dwHelpContext);
    error->Release();
}

}  // namespace

HRESULT dispGetIDsOfNames(const _ATL_DISPMAP_ENTRY* entries, REFIID riid, LPOLESTR* rgszNames,
                          UINT cNames, DISPID* rgdispid) {
    if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (rgszNames == nullptr || rgdispid == nullptr) return E_POINTER;
    if (cNames == 0) return E_INVALIDARG;
    for (UINT i = 0; i < cNames; ++i) rgdispid[i] = DISPID_UNKNOWN;
    HRESULT hr = cNames > 1 ? DISP_E_UNKNOWNNAME : S_OK;  // parameter names are not known
    if (rgszNames[0] == nullptr) return DISP_E_UNKNOWNNAME;
    for (const _ATL_DISPMAP_ENTRY* e = entries; e != nullptr && e->szName != nullptr; ++e) {
        if (sameName(e->szName, rgszNames[0])) {
            rgdispid[0] = e->dispid;
            return hr;
        }
    }
    return DISP_E_UNKNOWNNAME;
}

HRESULT dispInvoke(const _ATL_DISPMAP_ENTRY* entries, void* pItf, DISPID dispidMember, REFIID riid,
                   WORD wFlags, DISPPARAMS* pdispparams, VARIANT* pvarResult, EXCEPINFO* pexcepinfo,
                   UINT* puArgErr) {
    if (!IsEqualIID(riid, IID_NULL)) return DISP_E_UNKNOWNINTERFACE;
    if (pdispparams == nullptr) return E_INVALIDARG;
    if (pdispparams->cArgs > 0 && pdispparams->rgvarg == nullptr) return E_INVALIDARG;
    const _ATL_DISPMAP_ENTRY* found = nullptr;
    for (const _ATL_DISPMAP_ENTRY* e = entries; e != nullptr && e->szName != nullptr; ++e) {
        if (e->dispid == dispidMember && serves(e->wFlags, wFlags)) {
            found = e;
            break;
        }
    }
    if (found == nullptr) return DISP_E_MEMBERNOTFOUND;

    // Only a property put names its one argument (DISPID_PROPERTYPUT).
    DISPPARAMS params = *pdispparams;
    if (params.cNamedArgs != 0) {
        const bool put = (found->wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
        if (!put || params.cNamedArgs != 1 || params.rgdispidNamedArgs == nullptr ||
            params.rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_NONAMEDARGS;
    }
    HRESULT callResult = S_OK;
    HRESULT hr = found->pfnInvoke(pItf, &params, pvarResult, puArgErr, &callResult);
    if (FAILED(hr)) return hr;
    if (FAILED(callResult)) {
        if (pexcepinfo == nullptr) return callResult;
        fillExcepInfo(pexcepinfo, callResult);
        return DISP_E_EXCEPTION;
    }
    return callResult;
}

}  // namespace ATL::detail
