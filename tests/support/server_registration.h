// Calling an in-process server library's entry points as a host or an installer would:
// registering it through its own DllRegisterServer (or DllUnregisterServer), asking it
// whether it can be unloaded.
#pragma once

#include <string>

#include "com/objbase.h"
#include "win32/module.h"
#include "win32/text.h"

namespace testsupport {

// Loads the library (a UTF-8 path), runs the entry point of that name and unloads the library
// again: the entry point's result, the failure to load as an HRESULT, or E_NOINTERFACE when the
// library has no such entry point.
inline HRESULT runEntryPoint(const std::string& library, const char* name) {
    HMODULE module = LoadLibraryW(win32::fromUtf8(library).c_str());
    if (module == nullptr) return HRESULT_FROM_WIN32(GetLastError());
    auto entry =
        reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    const HRESULT hr = entry != nullptr ? entry() : E_NOINTERFACE;
    FreeLibrary(module);
    return hr;
}

inline HRESULT runRegistration(const std::string& library, bool doRegister) {
    return runEntryPoint(library, doRegister ? "DllRegisterServer" : "DllUnregisterServer");
}

// S_OK when the library is loaded and has no object or lock left.
inline HRESULT canUnloadNow(const std::string& library) {
    return runEntryPoint(library, "DllCanUnloadNow");
}

}  // namespace testsupport
