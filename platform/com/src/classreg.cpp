// The process's table of class objects (CoRegisterClassObject). One table for the process:
// there is no marshalling, so every apartment may use every class object.
#include "classreg.h"

#include <mutex>
#include <new>
#include <vector>

#include "init_state.h"

namespace {

struct Registration {
    DWORD cookie;
    CLSID clsid;
    DWORD context;
    IUnknown* object;  // holds a reference
};

std::mutex g_mutex;
std::vector<Registration> g_registrations;
DWORD g_lastCookie = 0;

}  // namespace

IUnknown* com::findRegisteredClassObject(REFCLSID clsid, DWORD dwClsContext) {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const Registration& r : g_registrations) {
        if (r.clsid == clsid && (r.context & dwClsContext)) {
            r.object->AddRef();
            return r.object;
        }
    }
    return nullptr;
}

STDAPI CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN pUnk, DWORD dwClsContext, DWORD flags,
                             LPDWORD lpdwRegister) {
    if (!lpdwRegister || !pUnk) return E_INVALIDARG;
    *lpdwRegister = 0;
    if (!com::threadMayActivate()) return CO_E_NOTINITIALIZED;
    DWORD context = dwClsContext;
    // A multiple-use local server is also the process's in-process server of the class.
    if ((flags & REGCLS_MULTIPLEUSE) && (context & CLSCTX_LOCAL_SERVER))
        context |= CLSCTX_INPROC_SERVER;
    try {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (const Registration& r : g_registrations)
            if (r.clsid == rclsid && (r.context & context)) return CO_E_OBJISREG;
        DWORD cookie = ++g_lastCookie;
        if (cookie == 0) cookie = ++g_lastCookie;  // 0 is never a cookie
        g_registrations.push_back({cookie, rclsid, context, pUnk});
        pUnk->AddRef();
        *lpdwRegister = cookie;
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

STDAPI CoRevokeClassObject(DWORD dwRegister) {
    IUnknown* object = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        for (auto it = g_registrations.begin(); it != g_registrations.end(); ++it) {
            if (it->cookie == dwRegister) {
                object = it->object;
                g_registrations.erase(it);
                break;
            }
        }
    }
    if (!object) return CO_E_OBJNOTREG;
    object->Release();  // outside the lock: the object may call back into COM
    return S_OK;
}
