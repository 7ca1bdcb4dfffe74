// The part of the module that every object sees: the module's lock count (objects alive
// and server locks), its type library id, and the pointer through which objects reach it.
#pragma once

#include <vector>

#include "atl/threading.h"

namespace ATL {

struct _ATL_REGMAP_ENTRY;

class CAtlModule {
public:
    CAtlModule() noexcept;
    virtual ~CAtlModule();
    CAtlModule(const CAtlModule&) = delete;
    CAtlModule& operator=(const CAtlModule&) = delete;

    virtual LONG Lock() {
        return static_cast<LONG>(CComGlobalsThreadModel::Increment(&m_nLockCnt));
    }
    virtual LONG Unlock() {
        return static_cast<LONG>(CComGlobalsThreadModel::Decrement(&m_nLockCnt));
    }
    virtual LONG GetLockCount() { return m_nLockCnt; }

    // Runs the module's registrar script resource nResID, registering or unregistering, with
    // the replacements given (and %MODULE%).
    virtual HRESULT UpdateRegistryFromResource(UINT nResID, BOOL bRegister,
                                               _ATL_REGMAP_ENTRY* pMapEntries = nullptr) = 0;
    virtual HRESULT UpdateRegistryFromResource(LPCOLESTR lpszRes, BOOL bRegister,
                                               _ATL_REGMAP_ENTRY* pMapEntries = nullptr) = 0;
    virtual HINSTANCE GetModuleInstance() = 0;
    virtual HINSTANCE GetResourceInstance() = 0;

    // A function that the module's Term runs (after the class objects are gone), the last
    // added first.
    HRESULT AddTermFunc(void (*pFunc)(DWORD_PTR dw), DWORD_PTR dw);

    // The module's type library id, given at Init; the default of IDispatchImpl.
    OVLOV_ATL_LOCAL static GUID m_libid;

    LONG m_nLockCnt = 0;
    // Guards the module's one-time set-ups (cached class objects, type information).
    CComAutoCriticalSection m_csStaticDataInitAndTypeInfo;

protected:
    void runTermFuncs();

private:
    struct TermFunc {
        void (*pFunc)(DWORD_PTR);
        DWORD_PTR dw;
    };
    std::vector<TermFunc> m_termFuncs;
};

// The module object of this module (one per shared library or program), or null before it
// is constructed.
OVLOV_ATL_LOCAL extern CAtlModule* _pAtlModule;

inline void _AtlModuleLock() {
    if (_pAtlModule != nullptr) _pAtlModule->Lock();
}
inline void _AtlModuleUnlock() {
    if (_pAtlModule != nullptr) _pAtlModule->Unlock();
}

}  // namespace ATL
