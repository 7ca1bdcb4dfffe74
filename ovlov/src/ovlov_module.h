// The module: its object map, the process-wide state the data sources share, and the module
// start-up and clean-up.
#pragma once

#include <atomic>

#include "atl/comptr.h"
#include "ovlov/resdllmgr.h"
#include "win32/types.h"

// Set once at start-up from "TVX_USE_KMNLOVSERVER": always take the Java-server path.
extern std::atomic<bool> g_useKMNLOVServer;
// The Java server was started and g_ktiOvLov obtained. Guarded by g_lovModuleLock.
extern bool g_javaServerStarted;
// The first page-server document opened in the process. Guarded by g_lovModuleLock.
extern ATL::CComPtr<IUnknown> g_keptWQDocument;
// The one resource-string manager. Guarded by g_lovModuleLock.
extern ResDllManager* g_resDllManager;

// What "TVX_USE_KMNLOVSERVER" says: on for a non-zero base-10 number or "true" in any case.
bool useKMNLOVServerSetting(const SWCharString& value);

// Module start-up: the logging facade, the resource strings and the start-up settings.
// 1, or 0 when the resource-string manager cannot be allocated.
int ovlovInitialize(HINSTANCE instance);
// Module clean-up: releases the kept document, shuts the Java server down and releases the
// proxy, the ORB and the launcher. detach false (IJavaServer::ShutDown) keeps the resource
// strings; detach true (process exit) releases them too, and bounds its waits: for the
// module lock and for the server's answer (see ovlov_module.cpp).
void ovlovCleanUp(bool detach);
void resetJavaServerStarted();
// Gives back the launcher's ORB reference.
void releaseJavaServerOrb();

// What the library does as it starts (on the first call of an entry point) and stops (at
// process exit).
void ovlovModuleAttach(HINSTANCE instance);
void ovlovModuleDetach();

// The four entry points.
HRESULT ovlovDllCanUnloadNow();
HRESULT ovlovDllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);
HRESULT ovlovDllRegisterServer();
HRESULT ovlovDllUnregisterServer();
