// Registers the platform's in-process servers in the running test's registry (each test has
// a fresh one), as an installer would: through their DllRegisterServer.
#pragma once

#include <cstring>
#include <string>

#include "com/objbase.h"
#include "win32/module.h"
#include "win32/text.h"

namespace msxmltest {

inline HRESULT registerServer(const char* path) {
    std::u16string wide(std::strlen(path) + 1, u'\0');
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, path, -1, wide.data(), static_cast<int>(wide.size()));
    if (n <= 0) return E_INVALIDARG;
    HMODULE module = LoadLibraryW(wide.c_str());
    if (module == nullptr) return HRESULT_FROM_WIN32(GetLastError());
    auto entry = reinterpret_cast<HRESULT (*)()>(
        reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
    const HRESULT hr = entry != nullptr ? entry() : E_FAIL;
    FreeLibrary(module);
    return hr;
}

#ifdef OVLOV_MSXML_SERVER
// The DOM document classes (libmsxmldom.so).
inline HRESULT registerDomServer() {
    return registerServer(OVLOV_MSXML_SERVER);
}
#endif

#ifdef OVLOV_XMLSERIAL_SERVER
// The serializer component, object creator, serialization context and memory stream
// (libovxmlser.so), with the DOM classes that it uses.
inline HRESULT registerXmlSerialServer() {
    const HRESULT hr = registerDomServer();
    return FAILED(hr) ? hr : registerServer(OVLOV_XMLSERIAL_SERVER);
}
#endif

}  // namespace msxmltest
