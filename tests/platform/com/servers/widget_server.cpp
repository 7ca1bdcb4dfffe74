// A minimal in-process COM server written by hand, without ATL: one class, its class
// factory, the four entry points, and self-registration under the library's real path.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>

#include <atomic>
#include <new>
#include <string>

#include "guid_text.h"
#include "test_text.h"
#include "widget.h"
#include "win32/registry.h"
#include "win32/resource.h"
#include "win32/text.h"

namespace {

// The server's type library, as its TYPELIB 1 resource.
constexpr char kTypeLibrary[] = R"(typelib 1
library WidgetLib
    uuid {0CAC6149-778D-431E-9C10-CF49DDE683D1}
    version 1.0
    helpstring Widget 1.0 Type Library
interface IWidget
    uuid {FC815425-508A-47D9-A4A2-D388084E7B78}
    flags oleautomation
    parent IUnknown
coclass Widget
    uuid {8E9D87C0-7B60-41C2-A05D-1B1CE18AD7BB}
    flags cancreate
)";

const win32::BinaryResource kResources[] = {
    {u"TYPELIB", 1, 0, kTypeLibrary, sizeof kTypeLibrary - 1}};

std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

class Widget final : public IWidget, public IWidgetLinger {
public:
    Widget() { ++g_objects; }

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IWidget) {
            *ppv = static_cast<IWidget*>(this);
        } else if (riid == IID_IWidgetLinger) {
            *ppv = static_cast<IWidgetLinger*>(this);
        } else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        ULONG refs = --m_refs;
        if (refs == 0) {
            IReleaseGate* gate = m_gate;
            delete this;  // the server's count drops to zero here
            if (gate) gate->Pass();
        }
        return refs;
    }
    HRESULT GetAnswer(LONG* value) override {
        if (!value) return E_POINTER;
        *value = kWidgetAnswer;
        return S_OK;
    }
    HRESULT LingerInRelease(IReleaseGate* gate) override {
        m_gate = gate;
        return S_OK;
    }

private:
    ~Widget() { --g_objects; }
    std::atomic<ULONG> m_refs{1};
    IReleaseGate* m_gate = nullptr;
};

class WidgetFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The factory is static; it counts as a lock while referenced, as COM servers do.
    ULONG AddRef() override {
        ++g_locks;
        return 2;
    }
    ULONG Release() override {
        --g_locks;
        return 1;
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* widget = new (std::nothrow) Widget;
        if (!widget) return E_OUTOFMEMORY;
        HRESULT hr = widget->QueryInterface(riid, ppv);
        widget->Release();
        return hr;
    }
    HRESULT LockServer(BOOL lock) override {
        if (lock)
            ++g_locks;
        else
            --g_locks;
        return S_OK;
    }
};

WidgetFactory g_factory;

std::u16string clsidKey() {
    return u"CLSID\\" + testsupport::guidText(CLSID_Widget);
}

LSTATUS setValue(const std::u16string& path, const char16_t* name, const std::u16string& value) {
    HKEY key = nullptr;
    LSTATUS status = RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE,
                                     nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return status;
    status = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                            static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
    RegCloseKey(key);
    return status;
}

}  // namespace

OVLOV_MODULE_RESOURCES(kResources, {}, nullptr);

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (rclsid != CLSID_Widget) return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(riid, ppv);
}

STDAPI DllCanUnloadNow() {
    return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE;
}

STDAPI DllRegisterServer() {
    Dl_info info{};
    char real[PATH_MAX];
    if (!dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) || !info.dli_fname ||
        !realpath(info.dli_fname, real))
        return SELFREG_E_CLASS;
    const std::u16string clsid = testsupport::guidText(CLSID_Widget);
    const std::u16string key = clsidKey();
    // The version-independent ProgID has no CLSID of its own: it is found through CurVer.
    if (setValue(key, nullptr, u"Widget") != ERROR_SUCCESS ||
        setValue(key + u"\\InprocServer32", nullptr, testsupport::widen(real)) != ERROR_SUCCESS ||
        setValue(key + u"\\InprocServer32", u"ThreadingModel", u"Both") != ERROR_SUCCESS ||
        setValue(key + u"\\ProgID", nullptr, kWidgetProgId) != ERROR_SUCCESS ||
        setValue(key + u"\\VersionIndependentProgID", nullptr, kWidgetViProgId) != ERROR_SUCCESS ||
        setValue(std::u16string(kWidgetProgId) + u"\\CLSID", nullptr, clsid) != ERROR_SUCCESS ||
        setValue(std::u16string(kWidgetViProgId) + u"\\CurVer", nullptr, kWidgetProgId) !=
            ERROR_SUCCESS)
        return SELFREG_E_CLASS;
    return S_OK;
}

STDAPI DllUnregisterServer() {
    const std::u16string key = clsidKey();
    for (const std::u16string& path :
         {key + u"\\InprocServer32", key + u"\\ProgID", key + u"\\VersionIndependentProgID", key,
          std::u16string(kWidgetProgId) + u"\\CLSID", std::u16string(kWidgetProgId),
          std::u16string(kWidgetViProgId) + u"\\CurVer", std::u16string(kWidgetViProgId)})
        RegDeleteKeyW(HKEY_CLASSES_ROOT, path.c_str());
    return S_OK;
}
