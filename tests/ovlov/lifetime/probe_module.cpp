// Two entry points more for a module built from the LOV module's own start, stop and state,
// for the tests of its stop at process exit: they do what the data sources do to the
// module's state, which the module itself exports no way to reach.
#include "javaserver.h"
#include "ovlov/ktiovlov.h"
#include "ovlov/module_lock.h"
#include "ovlov_module.h"

// Keeps the document as the first page-server document of the process.
extern "C" void ovlovProbeKeepDocument(IUnknown* document) {
    CS_Lock lock(g_lovModuleLock);
    if (!g_keptWQDocument) g_keptWQDocument = document;
}

// Starts the Java server into the module's proxy, as the Java-server path does: 1 or 0.
extern "C" int ovlovProbeStartJavaServer() {
    CS_Lock lock(g_lovModuleLock);
    CJavaServer* launcher = CJavaServer::getJavaServer();
    if (!launcher) return 0;
    const int started = launcher->startJavaServer(&g_ktiOvLov, u"com.tolvane.ovlov.KTIovlovImpl",
                                                  u"ovlov", u"ovlov.dll");
    g_javaServerStarted = started == 1;
    return started;
}
