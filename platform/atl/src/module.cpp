#include "atl/module.h"

#include <atomic>

#include "com/typelib.h"
#include "win32/module.h"
#include "win32/registry.h"

namespace ATL {

namespace {

template <class F>
void runHook(F&& f) noexcept {
    try {
        f();
    } catch (...) {
        // A class's start or stop hook must not take the module's load or unload down.
    }
}

}  // namespace

CComModule::~CComModule() {
    if (m_bInitialized) Term();
}

HRESULT CComModule::Init(_ATL_OBJMAP_ENTRY* p, HINSTANCE h, const GUID* plibid) {
    if (m_bInitialized) return E_UNEXPECTED;
    // The code of this library is part of the module that links it.
    if (h == nullptr) h = win32_thisModule();
    HRESULT hr = m_csObjMap.Init();
    if (FAILED(hr)) return hr;
    m_pObjMap = p;
    m_hInst = m_hInstResource = m_hInstTypeLib = h;
    if (plibid != nullptr) m_libid = *plibid;
    m_bInitialized = true;
    for (_ATL_OBJMAP_ENTRY* e = m_pObjMap; e != nullptr && e->pclsid != nullptr; ++e) {
        e->pCF = nullptr;
        if (e->pfnObjectMain != nullptr) runHook([e] { e->pfnObjectMain(true); });
    }
    return S_OK;
}

void CComModule::Term() {
    if (!m_bInitialized) return;
    for (_ATL_OBJMAP_ENTRY* e = m_pObjMap; e != nullptr && e->pclsid != nullptr; ++e) {
        IUnknown* cf = std::atomic_ref<IUnknown*>(e->pCF).exchange(nullptr);
        if (cf != nullptr) cf->Release();
        if (e->pfnObjectMain != nullptr) runHook([e] { e->pfnObjectMain(false); });
    }
    runTermFuncs();
    m_csObjMap.Term();
    m_bInitialized = false;
}

HRESULT CComModule::GetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (!m_bInitialized) return CLASS_E_CLASSNOTAVAILABLE;
    for (_ATL_OBJMAP_ENTRY* e = m_pObjMap; e != nullptr && e->pclsid != nullptr; ++e) {
        if (e->pfnGetClassObject == nullptr || !InlineIsEqualGUID(rclsid, *e->pclsid)) continue;
        std::atomic_ref<IUnknown*> cached(e->pCF);
        IUnknown* cf = cached.load(std::memory_order_acquire);
        HRESULT hr = S_OK;
        if (cf == nullptr) {
            CComCritSecLock<CComSafeDeleteCriticalSection> lock(m_csObjMap);
            cf = cached.load(std::memory_order_relaxed);
            if (cf == nullptr) {
                hr = e->pfnGetClassObject(reinterpret_cast<void*>(e->pfnCreateInstance),
                                          IID_IUnknown, reinterpret_cast<void**>(&cf));
                if (SUCCEEDED(hr) && cf != nullptr) cached.store(cf, std::memory_order_release);
            }
        }
        if (cf == nullptr) return FAILED(hr) ? hr : E_UNEXPECTED;
        return cf->QueryInterface(riid, ppv);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

namespace {

// Registers or unregisters every class of the map (or the one named) and then the type
// library, as one batch: every hive it changes is written once, at its end.
template <class TypeLibStep>
HRESULT updateClasses(_ATL_OBJMAP_ENTRY* map, BOOL doRegister, const CLSID* pCLSID,
                      TypeLibStep&& typeLibStep) {
    win32::RegistryBatch batch;
    HRESULT hr = S_OK;
    for (_ATL_OBJMAP_ENTRY* e = map; e != nullptr && e->pclsid != nullptr; ++e) {
        if (pCLSID != nullptr && !InlineIsEqualGUID(*pCLSID, *e->pclsid)) continue;
        hr = e->pfnUpdateRegistry(doRegister);
        if (FAILED(hr)) break;
        // Component categories: the classes of this layer declare none.
    }
    if (SUCCEEDED(hr)) hr = typeLibStep();
    const LSTATUS written = batch.commit();
    if (SUCCEEDED(hr) && written != ERROR_SUCCESS)
        return HRESULT_FROM_WIN32(static_cast<DWORD>(written));
    return hr;
}

}  // namespace

HRESULT CComModule::RegisterServer(BOOL bRegTypeLib, const CLSID* pCLSID) {
    return updateClasses(m_pObjMap, TRUE, pCLSID,
                         [&] { return bRegTypeLib ? RegisterTypeLib() : S_OK; });
}

HRESULT CComModule::UnregisterServer(BOOL bUnRegTypeLib, const CLSID* pCLSID) {
    return updateClasses(m_pObjMap, FALSE, pCLSID,
                         [&] { return bUnRegTypeLib ? UnRegisterTypeLib() : S_OK; });
}

HRESULT CComModule::modulePath(HINSTANCE h, std::u16string& path) {
    try {
        path.assign(MAX_PATH, u'\0');
        while (true) {
            SetLastError(ERROR_SUCCESS);
            DWORD n = GetModuleFileNameW(h, path.data(), static_cast<DWORD>(path.size()));
            if (n == 0) {
                DWORD error = GetLastError();
                return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
            }
            if (n < path.size() && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
                path.resize(n);
                return S_OK;
            }
            path.assign(path.size() * 2, u'\0');
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CComModule::RegisterTypeLib() {
    std::u16string path;
    HRESULT hr = modulePath(m_hInstTypeLib, path);
    if (FAILED(hr)) return hr;
    CComPtr<ITypeLib> typeLib;
    hr = ::LoadTypeLib(path.c_str(), &typeLib);
    if (FAILED(hr)) return hr;
    // The help folder is the module's own folder.
    std::u16string folder = path.substr(0, path.find_last_of(u'/') + 1);
    return ::RegisterTypeLib(typeLib, path.c_str(), folder.empty() ? nullptr : folder.c_str());
}

HRESULT CComModule::UnRegisterTypeLib() {
    std::u16string path;
    HRESULT hr = modulePath(m_hInstTypeLib, path);
    if (FAILED(hr)) return hr;
    CComPtr<ITypeLib> typeLib;
    hr = ::LoadTypeLib(path.c_str(), &typeLib);
    if (FAILED(hr)) return hr;
    TLIBATTR* attr = nullptr;
    hr = typeLib->GetLibAttr(&attr);
    if (FAILED(hr)) return hr;
    hr = ::UnRegisterTypeLib(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid,
                             attr->syskind);
    typeLib->ReleaseTLibAttr(attr);
    return hr;
}

HRESULT CComModule::UpdateRegistryFromResource(UINT nResID, BOOL bRegister,
                                               _ATL_REGMAP_ENTRY* pMapEntries) {
    return updateRegistry(MAKEINTRESOURCEW(nResID), bRegister, pMapEntries);
}

HRESULT CComModule::UpdateRegistryFromResource(LPCOLESTR lpszRes, BOOL bRegister,
                                               _ATL_REGMAP_ENTRY* pMapEntries) {
    return updateRegistry(lpszRes, bRegister, pMapEntries);
}

HRESULT CComModule::updateRegistry(LPCOLESTR lpszRes, BOOL bRegister,
                                   _ATL_REGMAP_ENTRY* pMapEntries) {
    CRegObject registrar;
    std::u16string path;
    HRESULT hr = modulePath(m_hInst, path);
    if (FAILED(hr)) return hr;
    hr = registrar.AddReplacement(u"Module", path.c_str());
    if (FAILED(hr)) return hr;
    for (_ATL_REGMAP_ENTRY* e = pMapEntries; e != nullptr && e->szKey != nullptr; ++e) {
        hr = registrar.AddReplacement(e->szKey, e->szData);
        if (FAILED(hr)) return hr;
    }
    return bRegister ? registrar.ResourceRegisterSz(m_hInstResource, lpszRes, u"REGISTRY")
                     : registrar.ResourceUnregisterSz(m_hInstResource, lpszRes, u"REGISTRY");
}

}  // namespace ATL
