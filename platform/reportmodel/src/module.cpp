// The report-model server's module: its object map and the four entry points.
#include "atl/atlcom.h"
#include "collections.h"
#include "database.h"
#include "fields.h"
#include "lov_field.h"

namespace {

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_LOVField, reportmodel::CLOVField)
OBJECT_ENTRY(CLSID_TOVFields, reportmodel::CTOVFields)
OBJECT_ENTRY(CLSID_TOVDatabaseField, reportmodel::CTOVDatabaseField)
OBJECT_ENTRY(CLSID_TOVStrings, reportmodel::CTOVStrings)
OBJECT_ENTRY(CLSID_TOVPropertyBag, reportmodel::CTOVPropertyBag)
OBJECT_ENTRY(CLSID_TOVIndexedCollection, reportmodel::CTOVIndexedCollection)
OBJECT_ENTRY(CLSID_TOVRowsetMetadata, reportmodel::CTOVRowsetMetadata)
OBJECT_ENTRY(CLSID_TOVDatabase, reportmodel::CTOVDatabase)
OBJECT_ENTRY(CLSID_TOVTable, reportmodel::CTOVTable)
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
// The server registers no type library of its own.
STDAPI DllRegisterServer() {
    return _Module.DllRegisterServer(FALSE);
}
STDAPI DllUnregisterServer() {
    return _Module.DllUnregisterServer(FALSE);
}
