// What the Java-server path of the NX data source and its cursor share: a hold on the
// process-wide proxy, the generation of the running Java server, the servant's result codes
// and the handling of its error reports.
#pragma once

#include <atomic>

#include "atl/comptr.h"
#include "com/objbase.h"
#include "kti_names.h"
#include "vevid/swcharstring.h"
#include "win32/errors.h"

// The proxy as it is now, held by the caller for the length of its remote calls: taken under
// g_lovModuleLock, so that a clean-up that releases the module's reference at the same time
// cannot free it under the call. Null when the Java server was shut down.
KTI_KTIjavaserver_JavaServer_var currentJavaServerProxy();

// Counts the Java servers that were lost: a session opened under an older count belongs to
// a server that is gone, whichever data source saw it go.
extern std::atomic<unsigned> g_javaServerGeneration;
// After a communication failure: the started flag cleared, the generation moved on.
void javaServerLost();

// The servant's codes as HRESULTs: 4097 and 4098 the missing-information codes, -1 E_FAIL,
// any other E_UNEXPECTED.
HRESULT mapOvlovErrorCode(const CORBA::Long& code);

// A failed servant call (result below 0) whose report carries a code or a message: the
// error object with the mapped code, text (the operation and a blank) and the message is
// raised. Without error information, fallback is raised without an error object.
[[noreturn]] void raiseServantFailure(const KTI_KTIovlov_ErrorInfo* err, const OLECHAR* text,
                                      HRESULT fallback);
void raiseCreateFailure(HRESULT hr, bool made);

// A platform object of the report engine by its class id; failures raised, and no object
// is E_POINTER.
template <class I>
ATL::CComPtr<I> createObject(REFCLSID clsid, REFIID iid) {
    ATL::CComPtr<I> object;
    const HRESULT hr =
        CoCreateInstance(clsid, nullptr, CLSCTX_ALL, iid, reinterpret_cast<void**>(&object));
    raiseCreateFailure(hr, object != nullptr);
    return object;
}

// Whether a servant's error report says anything.
bool hasErrorInformation(const KTI_KTIovlov_ErrorInfo* err);
