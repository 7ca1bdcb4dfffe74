// An in-process server written with the ATL subset: an object map with two classes, their
// registrar scripts and a type library as resources, and the four entry points.
#include "atl/atlcom.h"
#include "test_dispatch_map.h"
#include "test_interfaces.h"

namespace {

constexpr UINT IDR_THING = 101;
constexpr UINT IDR_PLAIN = 102;

inline constexpr CLSID CLSID_AtlTestPlain{
    0x5A1E1002, 0x7A11, 0x4C0E, {0x90, 0x01, 0x10, 0x00, 0x00, 0x00, 0x00, 0x02}};

class ATL_NO_VTABLE CThing
    : public CComObjectRootEx<CComMultiThreadModel>,
      public CComCoClass<CThing, &CLSID_AtlTestServerThing>,
      public IDispatchImpl<IAtlTestName, &IID_IAtlTestName, &LIBID_AtlTestServerLib, 1, 0>,
      public ISupportErrorInfoImpl<&IID_IAtlTestName>,
      public IAtlTestValue {
public:
    DECLARE_PROTECT_FINAL_CONSTRUCT()

    BEGIN_COM_MAP(CThing)
    COM_INTERFACE_ENTRY(IAtlTestName)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IAtlTestValue)
    END_COM_MAP()

    // The replacements of the class's script, as a system class fills them.
    static HRESULT UpdateRegistry(BOOL bRegister) {
        OLECHAR clsid[40];
        OLECHAR libid[40];
        if (StringFromGUID2(CLSID_AtlTestServerThing, clsid, 40) == 0 ||
            StringFromGUID2(LIBID_AtlTestServerLib, libid, 40) == 0)
            return E_OUTOFMEMORY;
        _ATL_REGMAP_ENTRY map[] = {{u"ClassUUID", clsid},
                                   {u"TypeLibUUID", libid},
                                   {u"HelpString", u"AtlTest Thing 1.0"},
                                   {u"ProgID", u"AtlTest.Thing.1"},
                                   {u"viProgID", u"AtlTest.Thing"},
                                   {nullptr, nullptr}};
        return _pAtlModule->UpdateRegistryFromResource(IDR_THING, bRegister, map);
    }

    HRESULT get_Name(BSTR* name) override {
        if (name == nullptr) return E_POINTER;
        return m_name.CopyTo(name);
    }
    HRESULT put_Name(BSTR name) override {
        m_name = name;
        return S_OK;
    }
    HRESULT Add(LONG a, LONG b, LONG* sum) override {
        if (sum == nullptr) return E_POINTER;
        *sum = a + b;
        return S_OK;
    }
    HRESULT Fail(BSTR text) override { return Error(text, IID_IAtlTestName, E_INVALIDARG); }
    HRESULT GetValue(LONG* value) override {
        if (value == nullptr) return E_POINTER;
        *value = 42;
        return S_OK;
    }

private:
    CComBSTR m_name;
};

class ATL_NO_VTABLE CPlain : public CComObjectRootEx<CComMultiThreadModel>,
                             public CComCoClass<CPlain, &CLSID_AtlTestPlain>,
                             public IAtlTestValue {
public:
    DECLARE_NOT_AGGREGATABLE(CPlain)
    DECLARE_REGISTRY_RESOURCEID(IDR_PLAIN)

    BEGIN_COM_MAP(CPlain)
    COM_INTERFACE_ENTRY(IAtlTestValue)
    END_COM_MAP()

    HRESULT GetValue(LONG* value) override {
        if (value == nullptr) return E_POINTER;
        *value = 1;
        return S_OK;
    }
};

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_AtlTestServerThing, CThing)
OBJECT_ENTRY(CLSID_AtlTestPlain, CPlain)
END_OBJECT_MAP()

// The module's start and stop, run as the library is loaded and unloaded.
struct ModuleLifetime {
    ModuleLifetime() { _Module.Init(ObjectMap, nullptr, &LIBID_AtlTestServerLib); }
    ~ModuleLifetime() { _Module.Term(); }
} g_lifetime;

}  // namespace

STDAPI DllCanUnloadNow() {
    return _Module.DllCanUnloadNow();
}
STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    return _Module.DllGetClassObject(rclsid, riid, ppv);
}
STDAPI DllRegisterServer() {
    return _Module.DllRegisterServer(TRUE);
}
STDAPI DllUnregisterServer() {
    return _Module.DllUnregisterServer(TRUE);
}
