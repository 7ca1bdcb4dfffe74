// The enterprise server's module: its object map and the four entry points.
#include "atl/atlcom.h"
#include "session.h"

namespace {

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_SessionMgr, enterprise::server::CSessionMgr)
END_OBJECT_MAP()

struct ModuleLifetime {
    ModuleLifetime() { _Module.Init(ObjectMap, nullptr); }
    ~ModuleLifetime() { _Module.Term(); }
} g_lifetime;

}  // namespace

STDAPI DllCanUnloadNow() {
    return _Module.DllCanUnloadNow();
}
STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    return _Module.DllGetClassObject(rclsid, riid, ppv);
}
// The server has no type library.
STDAPI DllRegisterServer() {
    return _Module.DllRegisterServer(FALSE);
}
STDAPI DllUnregisterServer() {
    return _Module.DllUnregisterServer(FALSE);
}
