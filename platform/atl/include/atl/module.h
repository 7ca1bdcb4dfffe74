// The module of an in-process server: its object map (the classes it serves, each with its
// class id, registration function, class-object creator and cached class object), the
// class-object lookup behind DllGetClassObject, registration of the classes and the type
// library behind DllRegisterServer / DllUnregisterServer, and the lock count behind
// DllCanUnloadNow.
//
//   CComModule _Module;
//   BEGIN_OBJECT_MAP(ObjectMap)
//       OBJECT_ENTRY(CLSID_Thing, CThing)
//   END_OBJECT_MAP()
//   ... _Module.Init(ObjectMap, hInstance, &LIBID_ThingLib) at load, _Module.Term() at unload
#pragma once

#include "atl/coclass.h"
#include "atl/registrar.h"

namespace ATL {

struct _ATL_OBJMAP_ENTRY {
    const CLSID* pclsid;
    HRESULT (*pfnUpdateRegistry)(BOOL bRegister);
    _ATL_CREATORFUNC* pfnGetClassObject;  // null: not creatable from outside
    _ATL_CREATORFUNC* pfnCreateInstance;
    IUnknown* pCF;  // the class object, made on first request and kept until Term
    DWORD dwRegister;
    _ATL_DESCRIPTIONFUNC* pfnGetObjectDescription;
    _ATL_CATMAPFUNC* pfnGetCategoryMap;
    void (*pfnObjectMain)(bool bStarting);
};

class CComModule : public CAtlModule {
public:
    CComModule() = default;
    ~CComModule() override;

    // Takes the object map and the module's instance (null: the module that holds this
    // object), and the type library id; runs each class's start-up hook.
    HRESULT Init(_ATL_OBJMAP_ENTRY* p, HINSTANCE h, const GUID* plibid = nullptr);
    // Releases the cached class objects and runs each class's stop hook, then the functions
    // added with AddTermFunc.
    void Term();

    HINSTANCE GetModuleInstance() override { return m_hInst; }
    HINSTANCE GetResourceInstance() override { return m_hInstResource; }
    HINSTANCE GetTypeLibInstance() { return m_hInstTypeLib; }

    // The class object of rclsid from the object map, made on first request and cached;
    // CLASS_E_CLASSNOTAVAILABLE for a class id it does not serve.
    HRESULT GetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);

    // Each class's registration in map order (only pCLSID's when given), stopping at the
    // first failure; then, when asked, the type library (resource TYPELIB 1 of the module).
    HRESULT RegisterServer(BOOL bRegTypeLib = FALSE, const CLSID* pCLSID = nullptr);
    HRESULT UnregisterServer(BOOL bUnRegTypeLib, const CLSID* pCLSID = nullptr);
    HRESULT UnregisterServer(const CLSID* pCLSID = nullptr) {
        return UnregisterServer(FALSE, pCLSID);
    }

    HRESULT RegisterTypeLib();
    HRESULT UnRegisterTypeLib();

    // The registrar script resource ("REGISTRY", nResID) of the module, with the module's
    // path as %MODULE% and the replacements given (closed by an entry with a null key).
    HRESULT UpdateRegistryFromResource(UINT nResID, BOOL bRegister,
                                       _ATL_REGMAP_ENTRY* pMapEntries = nullptr) override;
    HRESULT UpdateRegistryFromResource(LPCOLESTR lpszRes, BOOL bRegister,
                                       _ATL_REGMAP_ENTRY* pMapEntries = nullptr) override;
    HRESULT UpdateRegistryFromResourceD(UINT nResID, BOOL bRegister,
                                        _ATL_REGMAP_ENTRY* pMapEntries = nullptr) {
        return UpdateRegistryFromResource(nResID, bRegister, pMapEntries);
    }
    HRESULT UpdateRegistryFromResourceS(UINT nResID, BOOL bRegister,
                                        _ATL_REGMAP_ENTRY* pMapEntries = nullptr) {
        return UpdateRegistryFromResource(nResID, bRegister, pMapEntries);
    }

    // The four entry points of an in-process server, for the module's exported functions.
    HRESULT DllCanUnloadNow() { return GetLockCount() == 0 ? S_OK : S_FALSE; }
    HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
        return GetClassObject(rclsid, riid, ppv);
    }
    HRESULT DllRegisterServer(BOOL bRegTypeLib = TRUE) { return RegisterServer(bRegTypeLib); }
    HRESULT DllUnregisterServer(BOOL bUnRegTypeLib = TRUE) {
        return UnregisterServer(bUnRegTypeLib);
    }

    _ATL_OBJMAP_ENTRY* m_pObjMap = nullptr;
    HINSTANCE m_hInst = nullptr;
    HINSTANCE m_hInstResource = nullptr;
    HINSTANCE m_hInstTypeLib = nullptr;
    // Guards the making of the cached class objects; set up by Init, deleted by Term.
    CComSafeDeleteCriticalSection m_csObjMap;

private:
    HRESULT updateRegistry(LPCOLESTR lpszRes, BOOL bRegister, _ATL_REGMAP_ENTRY* pMapEntries);
    HRESULT modulePath(HINSTANCE h, std::u16string& path);

    bool m_bInitialized = false;
};

}  // namespace ATL

#define BEGIN_OBJECT_MAP(x) static ATL::_ATL_OBJMAP_ENTRY x[] = {
#define END_OBJECT_MAP()                                                          \
    { nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr } \
    }                                                                             \
    ;
#define OBJECT_ENTRY(clsid, class)                      \
    {&(clsid),                                          \
     class ::UpdateRegistry,                            \
     class ::_ClassFactoryCreatorClass::CreateInstance, \
     class ::_CreatorClass::CreateInstance,             \
     nullptr,                                           \
     0,                                                 \
     class ::GetObjectDescription,                      \
     class ::GetCategoryMap,                            \
     class ::ObjectMain},
// Registered and started with the module, but without a class object.
#define OBJECT_ENTRY_NON_CREATEABLE_EX(clsid, class)                           \
    {&(clsid), class ::UpdateRegistry, nullptr,           nullptr, nullptr, 0, \
     nullptr,  class ::GetCategoryMap, class ::ObjectMain},
#define OBJECT_ENTRY_NON_CREATEABLE(class) OBJECT_ENTRY_NON_CREATEABLE_EX(CLSID_NULL, class)

// The class's registration: the module's registrar script resource x.
#define DECLARE_REGISTRY_RESOURCEID(x)                                                        \
    static HRESULT UpdateRegistry(BOOL bRegister) {                                           \
        return ATL::_pAtlModule->UpdateRegistryFromResource(static_cast<UINT>(x), bRegister); \
    }
#define DECLARE_REGISTRY_RESOURCE(x)                                            \
    static HRESULT UpdateRegistry(BOOL bRegister) {                             \
        return ATL::_pAtlModule->UpdateRegistryFromResource(u"" #x, bRegister); \
    }
#define DECLARE_NO_REGISTRY()             \
    static HRESULT UpdateRegistry(BOOL) { \
        return S_OK;                      \
    }

// A server module without a type library of its own: its module object starts as the library
// is loaded and stops as it is unloaded, and the four entry points forward to it. Write it
// once, after the object map, outside any namespace.
#define OVLOV_SERVER_MODULE_ENTRY_POINTS(module, objectMap)               \
    namespace {                                                           \
    struct OvlovModuleLifetime {                                          \
        OvlovModuleLifetime() { module.Init(objectMap, nullptr); }        \
        ~OvlovModuleLifetime() { module.Term(); }                         \
    } g_ovlovModuleLifetime;                                              \
    }                                                                     \
    STDAPI DllCanUnloadNow() {                                            \
        return module.DllCanUnloadNow();                                  \
    }                                                                     \
    STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) { \
        return module.DllGetClassObject(rclsid, riid, ppv);               \
    }                                                                     \
    STDAPI DllRegisterServer() {                                          \
        return module.DllRegisterServer(FALSE);                           \
    }                                                                     \
    STDAPI DllUnregisterServer() {                                        \
        return module.DllUnregisterServer(FALSE);                         \
    }
