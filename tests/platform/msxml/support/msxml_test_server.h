// Registers the platform's in-process servers in the running test's registry (each test has
// a fresh one), as an installer would: through their DllRegisterServer.
#pragma once

#include "server_registration.h"

namespace msxmltest {

inline HRESULT registerServer(const char* path) {
    return testsupport::runRegistration(path, true);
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
