#include "javaserver_path.h"

#include "orb/wide_text.h"
#include "ovlov/com_error.h"
#include "ovlov/ktiovlov.h"
#include "ovlov/logger_facade.h"
#include "ovlov/module_lock.h"
#include "ovlov_module.h"
#include "typelib/ovlovlib.h"

std::atomic<unsigned> g_javaServerGeneration{0};

KTI_KTIjavaserver_JavaServer_var currentJavaServerProxy() {
    CS_Lock lock(g_lovModuleLock);
    return KTI_KTIjavaserver_JavaServer::_duplicate(g_ktiOvLov.in());
}

void javaServerLost() {
    ++g_javaServerGeneration;
    resetJavaServerStarted();
}

HRESULT mapOvlovErrorCode(const CORBA::Long& code) {
    switch (code) {
        case 4097:
            return LOV_E_MISSING_CONNECTION_INFO;
        case 4098:
            return LOV_E_MISSING_PARAMETER_VALUES;
        case -1:
            return E_FAIL;
        default:
            if (g_assertsEnabled) LogAssert("NXLOVDataSource", __LINE__, "0");
            return E_UNEXPECTED;
    }
}

void raiseCreateFailure(HRESULT hr, bool made) {
    raiseIfFailed(hr);
    if (!made) raiseFixedCode(E_POINTER);
}

bool hasErrorInformation(const KTI_KTIovlov_ErrorInfo* err) {
    if (err == nullptr) return false;
    const CORBA::WChar* message = err->errmsg.in();
    return err->errCode != 0 || (message != nullptr && message[0] != 0);
}

void raiseServantFailure(const KTI_KTIovlov_ErrorInfo* err, const OLECHAR* text, HRESULT fallback) {
    if (!hasErrorInformation(err)) raiseFixedCode(fallback);
    const HRESULT hr = mapOvlovErrorCode(err->errCode);
    raiseLOVError(hr, CLSID_NXLOVDataSource, kLOVErrorSource, text,
                  orb::toSWCharString(err->errmsg.in()));
    raiseIfFailed(hr);
    raiseFixedCode(hr);
}
