// The in-process server of the host's XML persistence services.
#include "atl/atlcom.h"
#include "context.h"
#include "creator.h"
#include "memory_stream.h"
#include "serializer.h"

namespace {

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_OVXmlSerializer, xmlserial::CXmlSerializer)
OBJECT_ENTRY(CLSID_XmlObjectCreator, xmlserial::CXmlObjectCreator)
OBJECT_ENTRY(CLSID_OVXmlSerializationContext, xmlserial::CXmlSerializationContext)
OBJECT_ENTRY(CLSID_MemoryStream, xmlserial::CMemoryStream)
END_OBJECT_MAP()

// The module starts and stops as the library is loaded and unloaded.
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
STDAPI DllRegisterServer() {
    return _Module.DllRegisterServer(FALSE);
}
STDAPI DllUnregisterServer() {
    return _Module.DllUnregisterServer(FALSE);
}
