// Registers or unregisters in-process COM servers, as the platform's registration tool does:
//   ovregsvr [-u] <module>...
// runs each module's DllRegisterServer (or DllUnregisterServer) and stops at the first
// failure. The registry is the one OVLOV_REGISTRY_DIR names.
#include <cstdio>
#include <cstring>
#include <string>

#include "com/objbase.h"
#include "win32/module.h"
#include "win32/text.h"

int main(int argc, char** argv) {
    bool unregister = false;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "-u") == 0) {
        unregister = true;
        first = 2;
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: ovregsvr [-u] MODULE...\n");
        return 2;
    }
    const char* entryName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    for (int i = first; i < argc; ++i) {
        HMODULE module = LoadLibraryW(win32::fromUtf8(argv[i]).c_str());
        if (module == nullptr) {
            std::fprintf(stderr, "ovregsvr: cannot load %s (error %u)\n", argv[i],
                         static_cast<unsigned>(GetLastError()));
            return 1;
        }
        using Entry = HRESULT (*)();
        auto entry =
            reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(module, entryName)));
        const HRESULT hr = entry != nullptr ? entry() : E_NOINTERFACE;
        FreeLibrary(module);
        if (FAILED(hr)) {
            std::fprintf(stderr, "ovregsvr: %s of %s failed: 0x%08X\n", entryName, argv[i],
                         static_cast<unsigned>(hr));
            return 1;
        }
        std::printf("%s: %s succeeded\n", argv[i], entryName);
    }
    return 0;
}
