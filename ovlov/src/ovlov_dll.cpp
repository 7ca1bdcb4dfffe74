// The library's entry points and its start and stop as it is loaded and unloaded.
#include <dlfcn.h>

#include "com/objbase.h"
#include "ovlov_module.h"
#include "win32/module.h"

namespace {

// The ORB library keeps what the IDL code of this library registers with it (type codes,
// proxy factories) until the process ends, and it stays loaded itself: this library must stay
// mapped as long. A request to unload it leaves it in place; its stop runs at process exit.
void keepLoadedUntilExit() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&keepLoadedUntilExit), &info) != 0 &&
        info.dli_fname != nullptr)
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

struct ModuleLifetime {
    ModuleLifetime() {
        keepLoadedUntilExit();
        ovlovModuleAttach(win32_thisModule());
    }
    ~ModuleLifetime() { ovlovModuleDetach(); }
} g_moduleLifetime;

}  // namespace

STDAPI DllCanUnloadNow() {
    return ovlovDllCanUnloadNow();
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    return ovlovDllGetClassObject(rclsid, riid, ppv);
}

STDAPI DllRegisterServer() {
    return ovlovDllRegisterServer();
}

STDAPI DllUnregisterServer() {
    return ovlovDllUnregisterServer();
}
