// The standard class object: makes instances through the class's creator and keeps the
// module loaded while a client holds a server lock.
#pragma once

#include "atl/comobject.h"

namespace ATL {

class CComClassFactory : public IClassFactory, public CComObjectRootEx<CComGlobalsThreadModel> {
public:
    BEGIN_COM_MAP(CComClassFactory)
    COM_INTERFACE_ENTRY(IClassFactory)
    END_COM_MAP()

    virtual ~CComClassFactory() = default;

    // An outer object may only ask for IUnknown (the inner unknown of the aggregate).
    HRESULT CreateInstance(LPUNKNOWN pUnkOuter, REFIID riid, void** ppvObj) override {
        if (ppvObj == nullptr) return E_POINTER;
        *ppvObj = nullptr;
        if (pUnkOuter != nullptr && !InlineIsEqualUnknown(riid)) return CLASS_E_NOAGGREGATION;
        if (m_pfnCreateInstance == nullptr) return E_UNEXPECTED;
        return m_pfnCreateInstance(pUnkOuter, riid, ppvObj);
    }
    HRESULT LockServer(BOOL fLock) override {
        if (fLock)
            _AtlModuleLock();
        else
            _AtlModuleUnlock();
        return S_OK;
    }

    // The creator hands over the instance creator of the class (its _CreatorClass).
    void SetVoid(void* pv) { m_pfnCreateInstance = reinterpret_cast<_ATL_CREATORFUNC*>(pv); }

    _ATL_CREATORFUNC* m_pfnCreateInstance = nullptr;
};

}  // namespace ATL

#define DECLARE_CLASSFACTORY_EX(cf) \
    typedef ATL::CComCreator<ATL::CComObjectCached<cf>> _ClassFactoryCreatorClass;
#define DECLARE_CLASSFACTORY() DECLARE_CLASSFACTORY_EX(ATL::CComClassFactory)
