#include "ovlov_module.h"

#include <omniORB4/CORBA.h>
#include <omniORB4/omniORB.h>

#include <mutex>
#include <new>

#include "NXLOVDataSource.h"
#include "ReportLOVDataSource.h"
#include "javaserver.h"
#include "orb/jtc.h"
#include "ovlov/ktiovlov.h"
#include "ovlov/logger_facade.h"
#include "ovlov/module_lock.h"
#include "vevid/environment.h"
#include "vevid/logger.h"
#include "vevid/numbers.h"
#include "vevid/tracer.h"
#include "win32/module.h"
#include "win32/process.h"

std::atomic<bool> g_useKMNLOVServer{false};
bool g_javaServerStarted = false;
ATL::CComPtr<IUnknown> g_keptWQDocument;

namespace {

constexpr const char* kSource = "NXLOVDataSource";

// Made by the first module start, so that it exists whatever order the library's static
// objects are constructed in, and is destroyed only after the module stop.
CComModule& theModule() {
    static CComModule module;
    return module;
}

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_ReportLOVDataSource, CReportLOVDataSource)
OBJECT_ENTRY(CLSID_NXLOVDataSource, CNXLOVDataSource)
END_OBJECT_MAP()

// At process exit the clean-up waits at most this long for the module lock (a start-up may
// still run on another thread), and the Java server at most this long for its answer to
// shutdownServer: the exit of the host must not hang on a server that does not answer.
constexpr DWORD kExitLockWaitMs = 2000;
constexpr CORBA::ULong kExitShutdownTimeoutMs = 2000;
constexpr DWORD kExitLockStepMs = 10;

// The module lock for the clean-up; at process exit only when it can be had in
// kExitLockWaitMs.
bool lockForCleanUp(std::unique_lock<CS_Wrapper>& lock, bool atExit) {
    if (!atExit) {
        lock.lock();
        return true;
    }
    for (DWORD waited = 0; !lock.try_lock(); waited += kExitLockStepMs) {
        if (waited >= kExitLockWaitMs) return false;
        Sleep(kExitLockStepMs);
    }
    return true;
}

// The Java-server part of the clean-up: the remote shutdown, then the proxy, the ORB and the
// launcher. At process exit the shutdown has a short time-out, for its call and for a
// connection it may have to open (the ORB ends with the process, so the connection time-out
// is lowered for all). Nothing thrown leaves it.
void shutDownJavaServer(bool atExit) {
    JTCAdoptCurrentThread adopt;
    try {
        if (!CORBA::is_nil(g_ktiOvLov.in())) {
            if (atExit) {
                omniORB::setClientCallTimeout(g_ktiOvLov.in(), kExitShutdownTimeoutMs);
                omniORB::setClientConnectTimeout(kExitShutdownTimeoutMs);
            }
            g_ktiOvLov->shutdownServer();
            if (CJavaServer* launcher = CJavaServer::getJavaServer()) launcher->forgetServer();
        }
    } catch (...) {
        LogTrace(kSource, __LINE__, u"ovlovCleanUp() caught ... from shutdowServer", 1);
        VEVID_ASSERT_MSG(false,
                         u"NXLOV: ovlovCleanUp caught unknown exception from java server "
                         u"shutdown");
    }
    try {
        resetJavaServerStarted();
        g_ktiOvLov = KTI_KTIjavaserver_JavaServer::_nil();
        releaseJavaServerOrb();
        if (CJavaServer* launcher = CJavaServer::getJavaServer()) launcher->releaseProcess();
    } catch (...) {
        LogTrace(kSource, __LINE__, u"ovlovCleanUp() caught ... from g_ktiOvLov=NULL", 1);
        VEVID_ASSERT_MSG(false, u"NXLOV: ovlovCleanUp caught unknown from g_ktiOvLov=NULL");
    }
}

}  // namespace

bool useKMNLOVServerSetting(const SWCharString& value) {
    if (value.isEmpty()) return false;
    // A number beyond 64 bits still reads as a number that is not 0.
    std::int64_t number = 0;
    if (vevid::textToInt64(value, number, 10) || number != 0) return number != 0;
    return value.equalsNoCase(u"true");
}

int ovlovInitialize(HINSTANCE instance) {
    CS_Lock lock(g_lovModuleLock);
    LoadLogger(-1, 0);
    if (g_resDllManager == nullptr) {
        g_resDllManager = new (std::nothrow) ResDllManager();
        if (g_resDllManager == nullptr) {
            if (g_assertsEnabled) LogAssert(kSource, __LINE__, "FALSE");
            return 0;
        }
    }
    g_resDllManager->Initialize(u"ovlov", instance);
    if (useKMNLOVServerSetting(vevid::getEnvironmentVariable(u"TVX_USE_KMNLOVSERVER")))
        g_useKMNLOVServer = true;
    return 1;
}

// The detach runs at process exit (the library stays mapped until then), from an exit
// handler, before the static objects of the library and the ORB's libraries are destroyed:
// the remote shutdown is made there too, bounded in time.
void ovlovCleanUp(bool detach) {
    std::unique_lock<CS_Wrapper> lock(g_lovModuleLock, std::defer_lock);
    if (!lockForCleanUp(lock, detach)) {
        VEVID_TRACE(u"NXLOV: ovlovCleanUp skipped, the module is busy at exit");
        return;
    }
    VEVID_TRACE(u"NXLOV: ovlovCleanUp[IN]");
    if (g_keptWQDocument) {
        IUnknown* document = g_keptWQDocument.Detach();
        document->Release();
    }
    if (detach && g_resDllManager != nullptr) {
        g_resDllManager->Terminate();
        delete g_resDllManager;
        g_resDllManager = nullptr;
    }
    if (g_jtcInitialize != nullptr) shutDownJavaServer(detach);
    UnloadLogger();
    VEVID_TRACE(u"NXLOV: ovlovCleanUp[OUT]");
}

void resetJavaServerStarted() {
    CS_Lock lock(g_lovModuleLock);
    g_javaServerStarted = false;
}

void releaseJavaServerOrb() {
    CS_Lock lock(g_lovModuleLock);
    if (CJavaServer* launcher = g_javaServerSingleton.load()) launcher->releaseORB();
}

void ovlovModuleAttach(HINSTANCE instance) {
    SLogger::Initialize();
    theModule().Init(ObjectMap, instance, &LIBID_OVLOVLib);
    DisableThreadLibraryCalls(instance);
    ovlovInitialize(instance);
}

void ovlovModuleDetach() {
    theModule().Term();
    ovlovCleanUp(true);
    SLogger::Terminate();
}

HRESULT ovlovDllCanUnloadNow() {
    return theModule().DllCanUnloadNow();
}

HRESULT ovlovDllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    return theModule().DllGetClassObject(rclsid, riid, ppv);
}

HRESULT ovlovDllRegisterServer() {
    return theModule().DllRegisterServer(TRUE);
}

HRESULT ovlovDllUnregisterServer() {
    return theModule().DllUnregisterServer(TRUE);
}
