// The COM run time: GUID texts, task memory, apartments, class objects and in-process
// activation, ProgIDs.
//
// Activation is in-process only. CoGetClassObject and CoCreateInstance first ask the class
// objects registered in this process (CoRegisterClassObject), then read
// HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32, load that shared library with LoadLibraryW
// and ask its exported DllGetClassObject. A library stays loaded until CoFreeUnusedLibraries
// finds that its DllCanUnloadNow answers S_OK, and then for a delay: see below.
//
// As on Windows, the activation functions need COM on the calling thread (CoInitializeEx),
// or a multithreaded apartment somewhere in the process (which uninitialised threads join
// implicitly); otherwise they fail with CO_E_NOTINITIALIZED. A host program must therefore
// call CoInitializeEx before it creates objects.
#pragma once

#include "com/stream.h"
#include "com/unknwn.h"

#ifndef CO_E_OBJISREG
#define CO_E_OBJISREG static_cast<HRESULT>(0x800401FCu)
#endif
#ifndef CO_E_OBJNOTCONNECTED
#define CO_E_OBJNOTCONNECTED static_cast<HRESULT>(0x800401FDu)
#endif

// ---- Class contexts, apartments, class-object registration -----------------------------

enum CLSCTX : DWORD {
    CLSCTX_INPROC_SERVER = 0x1,
    CLSCTX_INPROC_HANDLER = 0x2,
    CLSCTX_LOCAL_SERVER = 0x4,
    CLSCTX_INPROC_SERVER16 = 0x8,
    CLSCTX_REMOTE_SERVER = 0x10,
    CLSCTX_INPROC_HANDLER16 = 0x20,
    CLSCTX_NO_CODE_DOWNLOAD = 0x400,
    CLSCTX_NO_CUSTOM_MARSHAL = 0x1000,
    CLSCTX_ENABLE_CODE_DOWNLOAD = 0x2000,
    CLSCTX_NO_FAILURE_LOG = 0x4000,
    CLSCTX_DISABLE_AAA = 0x8000,
    CLSCTX_ENABLE_AAA = 0x10000,
    CLSCTX_FROM_DEFAULT_CONTEXT = 0x20000,
    CLSCTX_ACTIVATE_32_BIT_SERVER = 0x40000,
    CLSCTX_ACTIVATE_64_BIT_SERVER = 0x80000,
};
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_ALL \
    (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

enum COINIT : DWORD {
    COINIT_MULTITHREADED = 0x0,
    COINIT_APARTMENTTHREADED = 0x2,
    COINIT_DISABLE_OLE1DDE = 0x4,
    COINIT_SPEED_OVER_MEMORY = 0x8,
};

enum REGCLS : DWORD {
    REGCLS_SINGLEUSE = 0,
    REGCLS_MULTIPLEUSE = 1,
    REGCLS_MULTI_SEPARATE = 2,
    REGCLS_SUSPENDED = 4,
    REGCLS_SURROGATE = 8,
    REGCLS_AGILE = 0x10,
};

struct COSERVERINFO {
    DWORD dwReserved1;
    LPWSTR pwszName;
    void* pAuthInfo;
    DWORD dwReserved2;
};

// The entry points that an in-process server library exports.
using LPFNGETCLASSOBJECT = HRESULT (*)(REFCLSID, REFIID, LPVOID*);
using LPFNCANUNLOADNOW = HRESULT (*)();
STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
STDAPI DllCanUnloadNow();
STDAPI DllRegisterServer();
STDAPI DllUnregisterServer();

// ---- GUID texts -------------------------------------------------------------------------

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case; 38 characters and the terminator.
STDAPI_(int) StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax);
// The same text, allocated with CoTaskMemAlloc.
STDAPI StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz);
STDAPI StringFromIID(REFIID rclsid, LPOLESTR* lplpsz);
// The braced form, or a ProgID (through CLSIDFromProgID); CO_E_CLASSSTRING otherwise.
STDAPI CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid);
// The braced form only; E_INVALIDARG otherwise.
STDAPI IIDFromString(LPCOLESTR lpsz, LPIID lpiid);
// A random (version 4) GUID.
STDAPI CoCreateGuid(GUID* pguid);

using RPC_STATUS = LONG;
#define RPC_S_OK 0
RPC_STATUS UuidCreate(UUID* Uuid);

// ---- Task memory ------------------------------------------------------------------------

OVLOV_INTERFACE_ID(IMalloc, 0x00000002, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                   0x46);

struct IMalloc : public IUnknown {
    virtual void* Alloc(SIZE_T cb) = 0;
    virtual void* Realloc(void* pv, SIZE_T cb) = 0;
    virtual void Free(void* pv) = 0;
    virtual SIZE_T GetSize(void* pv) = 0;
    virtual int DidAlloc(void* pv) = 0;
    virtual void HeapMinimize() = 0;

protected:
    ~IMalloc() = default;
};
using LPMALLOC = IMalloc*;

#define MEMCTX_TASK 1

STDAPI_(LPVOID) CoTaskMemAlloc(SIZE_T cb);
// A null pv allocates; a zero cb frees pv and answers null.
STDAPI_(LPVOID) CoTaskMemRealloc(LPVOID pv, SIZE_T cb);
STDAPI_(void) CoTaskMemFree(LPVOID pv);
// The task allocator (dwMemContext must be MEMCTX_TASK).
STDAPI CoGetMalloc(DWORD dwMemContext, LPMALLOC* ppMalloc);

// ---- Apartments -------------------------------------------------------------------------

// Counted per thread: S_OK the first time, S_FALSE on a repeat of the same kind,
// RPC_E_CHANGED_MODE (not counted) for the other kind. Each success needs a CoUninitialize.
STDAPI CoInitialize(LPVOID pvReserved);
STDAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
STDAPI_(void) CoUninitialize();
STDAPI OleInitialize(LPVOID pvReserved);
STDAPI_(void) OleUninitialize();

// ---- Class objects and activation ---------------------------------------------------------

STDAPI CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN pUnk, DWORD dwClsContext, DWORD flags,
                             LPDWORD lpdwRegister);
STDAPI CoRevokeClassObject(DWORD dwRegister);
STDAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, COSERVERINFO* pServerInfo, REFIID riid,
                        LPVOID* ppv);
STDAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                        LPVOID* ppv);
// Unloads each library loaded by activation whose DllCanUnloadNow answers S_OK, once it has
// answered so for dwUnloadDelay milliseconds: a library found unused is kept as a candidate,
// and a later call unloads it if it is unused still, with no activation through it meanwhile,
// and the delay has passed. The delay covers the code that a server runs after its count has
// dropped to zero (the rest of the last Release). INFINITE, and CoFreeUnusedLibraries, mean
// the default of ten minutes; a delay of 0 unloads at the next call, for callers that know no
// thread is still running in the library.
STDAPI_(void) CoFreeUnusedLibraries();
STDAPI_(void) CoFreeUnusedLibrariesEx(DWORD dwUnloadDelay, DWORD dwReserved);

// ---- ProgIDs ----------------------------------------------------------------------------

// HKCR\<ProgID>\CLSID; a version-independent ProgID without a CLSID of its own is followed
// through its CurVer. CO_E_CLASSSTRING when the ProgID is not registered.
STDAPI CLSIDFromProgID(LPCOLESTR lpszProgID, LPCLSID lpclsid);
// HKCR\CLSID\{...}\ProgID, allocated with CoTaskMemAlloc; REGDB_E_CLASSNOTREG when missing.
STDAPI ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* lplpszProgID);
