// The coclass base: the class id, the default class object and creators, the Error
// helpers that set the thread's error object, and CreateInstance helpers.
#pragma once

#include <cstring>

#include "atl/classfactory.h"
#include "atl/comptr.h"
#include "com/errorinfo.h"
#include "win32/resource.h"

namespace ATL {

// Sets the thread's error object: GUID iid, source the ProgID registered for clsid (none
// when it has none), the description, and the help file and context when both are given.
// Returns hRes, or DISP_E_EXCEPTION for 0.
inline HRESULT AtlSetErrorInfo(const CLSID& clsid, LPCOLESTR lpszDesc, DWORD dwHelpID,
                               LPCOLESTR lpszHelpFile, const IID& iid, HRESULT hRes) {
    CComPtr<ICreateErrorInfo> pICEI;
    if (SUCCEEDED(::CreateErrorInfo(&pICEI))) {
        pICEI->SetGUID(iid);
        LPOLESTR lpsz = nullptr;
        if (SUCCEEDED(::ProgIDFromCLSID(clsid, &lpsz)) && lpsz != nullptr) pICEI->SetSource(lpsz);
        ::CoTaskMemFree(lpsz);
        if (dwHelpID != 0 && lpszHelpFile != nullptr) {
            pICEI->SetHelpContext(dwHelpID);
            pICEI->SetHelpFile(const_cast<LPOLESTR>(lpszHelpFile));
        }
        pICEI->SetDescription(const_cast<LPOLESTR>(lpszDesc));
        CComPtr<IErrorInfo> pErrorInfo;
        if (SUCCEEDED(pICEI->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&pErrorInfo))))
            ::SetErrorInfo(0, pErrorInfo);
    }
    return hRes == 0 ? DISP_E_EXCEPTION : hRes;
}

inline HRESULT AtlReportError(const CLSID& clsid, LPCOLESTR lpszDesc, const IID& iid = GUID_NULL,
                              HRESULT hRes = 0) {
    return AtlSetErrorInfo(clsid, lpszDesc, 0, nullptr, iid, hRes);
}

inline HRESULT AtlReportError(const CLSID& clsid, LPCOLESTR lpszDesc, DWORD dwHelpID,
                              LPCOLESTR lpszHelpFile, const IID& iid = GUID_NULL,
                              HRESULT hRes = 0) {
    return AtlSetErrorInfo(clsid, lpszDesc, dwHelpID, lpszHelpFile, iid, hRes);
}

// The module's resource instance (the program's when there is no module object).
inline HINSTANCE _AtlResourceInstance() {
    return _pAtlModule != nullptr ? _pAtlModule->GetResourceInstance() : nullptr;
}

// The description is string resource nID of hInst ("Unknown Error" when it has none); a
// code of 0 becomes the interface-specific code of nID.
inline HRESULT AtlReportError(const CLSID& clsid, UINT nID, const IID& iid = GUID_NULL,
                              HRESULT hRes = 0, HINSTANCE hInst = _AtlResourceInstance()) {
    OLECHAR text[1024];
    if (::LoadStringW(hInst, nID, text, 1024) <= 0) {
        static const char16_t unknown[] = u"Unknown Error";
        std::memcpy(text, unknown, sizeof(unknown));
    }
    if (hRes == 0) hRes = MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, nID);
    return AtlSetErrorInfo(clsid, text, 0, nullptr, iid, hRes);
}

template <class T, const CLSID* pclsid = &CLSID_NULL>
class CComCoClass {
public:
    DECLARE_CLASSFACTORY()
    DECLARE_AGGREGATABLE(T)
    typedef T _CoClass;

    static const CLSID& GetObjectCLSID() { return *pclsid; }
    static LPCOLESTR GetObjectDescription() { return nullptr; }

    static HRESULT Error(LPCOLESTR lpszDesc, const IID& iid = GUID_NULL, HRESULT hRes = 0) {
        return AtlReportError(GetObjectCLSID(), lpszDesc, iid, hRes);
    }
    static HRESULT Error(LPCOLESTR lpszDesc, DWORD dwHelpID, LPCOLESTR lpszHelpFile,
                         const IID& iid = GUID_NULL, HRESULT hRes = 0) {
        return AtlReportError(GetObjectCLSID(), lpszDesc, dwHelpID, lpszHelpFile, iid, hRes);
    }
    static HRESULT Error(UINT nID, const IID& iid = GUID_NULL, HRESULT hRes = 0,
                         HINSTANCE hInst = _AtlResourceInstance()) {
        return AtlReportError(GetObjectCLSID(), nID, iid, hRes, hInst);
    }

    // A new object of the class (aggregated into punkOuter when given), queried for Q.
    template <class Q>
    static HRESULT CreateInstance(IUnknown* punkOuter, Q** pp) {
        return T::_CreatorClass::CreateInstance(punkOuter, __uuidof(Q),
                                                reinterpret_cast<void**>(pp));
    }
    template <class Q>
    static HRESULT CreateInstance(Q** pp) {
        return T::_CreatorClass::CreateInstance(nullptr, __uuidof(Q), reinterpret_cast<void**>(pp));
    }
};

}  // namespace ATL
