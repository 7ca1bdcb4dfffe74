// The library's entry points and its start and stop.
//
// The module starts on the first call of an entry point and stops at process exit. That
// order holds whatever order the library's static objects are built in: no entry point can
// be called before the loader has run every static constructor of the library, and the stop
// is registered as an exit handler only once the start is done, so it runs before the
// destructor of any static object that existed by then (exit handlers and static destructors
// run in the reverse order of their registration). The module lock, the logging facade's
// lock, the kept page-server document, the Java-server proxy and the ORB's generated tables
// therefore exist before the start and after the stop, as they do around a Windows library's
// attach and detach.
#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

#include "com/objbase.h"
#include "ovlov_module.h"
#include "win32/module.h"

namespace {

// The ORB library keeps what the IDL code of this library registers with it (type codes,
// proxy factories) until the process ends, and it stays loaded itself: this library must stay
// mapped as long. A request to unload it leaves it in place.
void keepLoadedUntilExit() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&keepLoadedUntilExit), &info) != 0 &&
        info.dli_fname != nullptr)
        dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

struct KeepLoaded {
    KeepLoaded() { keepLoadedUntilExit(); }
} g_keepLoaded;

void stopModule() {
    ovlovModuleDetach();
}

void startModule() {
    static std::once_flag once;
    std::call_once(once, [] {
        ovlovModuleAttach(win32_thisModule());
        std::atexit(&stopModule);
    });
}

}  // namespace

STDAPI DllCanUnloadNow() {
    startModule();
    return ovlovDllCanUnloadNow();
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    startModule();
    return ovlovDllGetClassObject(rclsid, riid, ppv);
}

STDAPI DllRegisterServer() {
    startModule();
    return ovlovDllRegisterServer();
}

STDAPI DllUnregisterServer() {
    startModule();
    return ovlovDllUnregisterServer();
}
