// The Java-server path of the NX data source: the process-wide start of the Java server, the
// object's servant session, one value request with its retries, the exchange of missing
// information with the servant, and IJavaServer.
#include <new>

#include "NXLOVDataSource.h"
#include "javaserver.h"
#include "javaserver_path.h"
#include "lovCursor.h"
#include "lovwire.h"
#include "orb/failure.h"
#include "orb/jtc.h"
#include "orb/wide_text.h"
#include "ovlov/ktiovlov.h"
#include "ovlov/logger_facade.h"
#include "ovlov/module_lock.h"
#include "ovlov_module.h"
#include "vevid/numbers.h"
#include "vevid/tracer.h"

namespace {

constexpr const char* kSource = "NXLOVDataSource";
constexpr const WCHAR* kServantClass = u"com.tolvane.ovlov.KTIovlovImpl";
constexpr const WCHAR* kServantName = u"ovlov";
constexpr const WCHAR* kModuleFileName = u"ovlov.dll";

void trace(int line, const SWCharString& message) {
    LogTrace(kSource, line, message.c_str(), 1);
}

// A servant call of the data source failed (result below 0).
[[noreturn]] void servantFailed(int line, const WCHAR* traceText, const KTI_KTIovlov_ErrorInfo& err,
                                const WCHAR* errorText) {
    trace(line, traceText);
    raiseServantFailure(&err, errorText, E_UNEXPECTED);
}

KTI_KTIjavaserver_JavaServer_var proxyOrRaise(int line, const WCHAR* traceText) {
    KTI_KTIjavaserver_JavaServer_var proxy = currentJavaServerProxy();
    if (CORBA::is_nil(proxy.in())) raiseFixedCode(E_POINTER, kSource, line, traceText);
    return proxy;
}

// A failure message of the retry loop: utility assertion and facade trace.
void failureMessage(int line, const SWCharString& message) {
    VEVID_ASSERT_MSG(false, message);
    trace(line, message);
}

// The object a servant sent as octets, as the interface iid names: a failure is raised with
// deserializeText when the octets give no object, with nullText when it lacks the interface.
template <class T>
void deSerializeAs(const KTI_KTIovlov_SeqOctet& octets, REFIID iid, ATL::CComPtr<T>& out, int line,
                   const WCHAR* deserializeText, const WCHAR* nullText) {
    ATL::CComPtr<IUnknown> object;
    deSerialize(&octets, object);
    if (!object) raiseFixedCode(E_POINTER, kSource, line, deserializeText);
    object->QueryInterface(iid, reinterpret_cast<void**>(&out));
    if (!out) raiseFixedCode(E_POINTER, kSource, line, nullText);
}

}  // namespace

bool CNXLOVDataSource::sessionIsOpen() const {
    return m_sessionOpen && m_sessionGeneration == g_javaServerGeneration.load();
}

void CNXLOVDataSource::openSession(CORBA::Long handle) {
    m_sessionHandle = handle;
    m_sessionGeneration = g_javaServerGeneration.load();
    m_sessionOpen = true;
}

void CNXLOVDataSource::initializeSession(KTI_KTIjavaserver_JavaServer_ptr proxy, BSTR token,
                                         BSTR cuid, const WCHAR* failureTrace) {
    CORBA::Long handle = 0;
    KTI_KTIovlov_ErrorInfo_var err;
    const CORBA::Long result =
        proxy->initializationEx(orb::toWString(token).in(), orb::toWString(cuid).in(),
                                orb::toWString(kServantName).in(), handle, err.out());
    if (result < 0) servantFailed(__LINE__, failureTrace, err.in(), u"initializationEx ");
    openSession(handle);
}

HRESULT CNXLOVDataSource::startJavaServer() {
    CS_Lock lock(g_lovModuleLock);
    if (!CORBA::is_nil(g_ktiOvLov.in()) && g_javaServerStarted) return S_OK;
    CJavaServer* launcher = CJavaServer::getJavaServer();
    if (launcher != nullptr &&
        launcher->startJavaServer(&g_ktiOvLov, kServantClass, kServantName, kModuleFileName) != 0 &&
        !CORBA::is_nil(g_ktiOvLov.in())) {
        g_javaServerStarted = true;
        return S_OK;
    }
    trace(
        __LINE__,
        u"CJavaServer::getJavaServer().startJavaServer@startJavaServer:Fail to start Java Server");
    raiseLOVError(E_FAIL, CLSID_NXLOVDataSource, kLOVErrorSource, u"startJavaServer",
                  u"Fail to start Java Server");
    raiseIfFailed(E_FAIL);
    return E_FAIL;
}

HRESULT CNXLOVDataSource::initializeKTIOvlovObject() {
    raiseIfFailed(startJavaServer());
    KTI_KTIjavaserver_JavaServer_var proxy = proxyOrRaise(
        __LINE__, u"startJavaServer@initializeKTIOvlovObject:Fail to get CORBA LOV Object");
    initializeSession(proxy.in(), EnterpriseToken, RptInstanceCUID,
                      u"initializationEx@initializeKTIOvlovObject:Fail to initialize ovlov servant "
                      u"object");
    return S_OK;
}

HRESULT CNXLOVDataSource::getConnectionInfosForMissingInfo(ATL::CComPtr<ITOVConnectionInfos>& out) {
    out.Release();
    KTI_KTIjavaserver_JavaServer_var proxy = proxyOrRaise(__LINE__, u"\nNULL CORBA Object pointer");
    KTI_KTIovlov_SeqOctet_var octets;
    KTI_KTIovlov_ErrorInfo_var err;
    const CORBA::Long result =
        proxy->getConnectionInfosForMissingInfo(m_sessionHandle, octets.out(), err.out());
    if (result < 0)
        servantFailed(__LINE__,
                      u"NULL getConnectionInfosForMissingInfo@CNXLOVDataSource::GetValues",
                      err.in(), u"getConnectionInfosForMissingInfo ");
    // No octets: the servant misses nothing.
    if (octets->length() == 0) return S_FALSE;
    deSerializeAs(octets.in(), IID_ITOVConnectionInfos, out, __LINE__,
                  u"deSerialize@CNXLOVDataSource::GetValues:Fail to de-serialize ConnInfo object",
                  u"NULL ITOVConnectionInfos Pointer@CNXLOVDataSource::GetValues:Fail to "
                  u"de-serialize ConnInfo object");
    return S_OK;
}

HRESULT CNXLOVDataSource::getParamsForMissingInfo(ATL::CComPtr<ITOVFields>& out) {
    out.Release();
    KTI_KTIjavaserver_JavaServer_var proxy = proxyOrRaise(__LINE__, u"\nNULL CORBA Object pointer");
    KTI_KTIovlov_SeqOctet_var octets;
    KTI_KTIovlov_ErrorInfo_var err;
    const CORBA::Long result =
        proxy->getParamsForMissingInfo(m_sessionHandle, octets.out(), err.out());
    if (result < 0)
        servantFailed(__LINE__, u"getParamsForMissingInfo@CNXLOVDataSource::GetValues", err.in(),
                      u"getParamsForMissingInfo ");
    if (octets->length() == 0) return S_FALSE;
    deSerializeAs(octets.in(), IID_ITOVFields, out, __LINE__,
                  u"deSerialize@CNXLOVDataSource::GetValues:Fail to de-serialize Parameter object",
                  u"NULL ITOVFields Pointer@CNXLOVDataSource::GetValues");
    return S_OK;
}

HRESULT CNXLOVDataSource::getResolvedMissingConnectionInfo(ATL::CComPtr<ITOVConnectionInfos>& out) {
    out.Release();
    ATL::CComPtr<ITOVConnectionInfos> missing;
    raiseIfFailed(getConnectionInfosForMissingInfo(missing));
    if (!missing) return S_OK;
    MissingInfoHandler* handler = getMissingInfoHandler();
    if (handler == nullptr)
        raiseFixedCode(
            E_OUTOFMEMORY, kSource, __LINE__,
            u"NULL MissingInfoHandler pointer@CNXLOVDataSource::getResolvedMissingConnectionInfo");
    LONG count = 0;
    raiseIfFailed(missing->get_Count(&count));
    ATL::CComPtr<ITOVConnectionInfos> resolved;
    for (LONG i = 0; i < count; ++i) {
        ATL::CComPtr<ITOVConnectionInfo> item;
        raiseIfFailed(missing->get_Item(i, &item));
        SHORT isResolved = 0;
        raiseIfFailed(handler->resolveConnectionInfo(item, &isResolved));
        if (!isResolved) continue;
        if (!resolved)
            raiseIfFailed(CoCreateInstance(CLSID_TOVConnectionInfos, nullptr, CLSCTX_ALL,
                                           IID_ITOVConnectionInfos,
                                           reinterpret_cast<void**>(&resolved)));
        raiseIfFailed(resolved->Add(item));
    }
    out = resolved;
    return S_OK;
}

HRESULT CNXLOVDataSource::getResolvedMissingParameterInfo(ATL::CComPtr<ITOVFields>& out) {
    out.Release();
    ATL::CComPtr<ITOVFields> missing;
    raiseIfFailed(getParamsForMissingInfo(missing));
    if (!missing) return S_OK;
    MissingInfoHandler* handler = getMissingInfoHandler();
    if (handler == nullptr)
        raiseFixedCode(
            E_OUTOFMEMORY, kSource, __LINE__,
            u"NULL MissingInfoHandler pointer@CNXLOVDataSource::getResolvedMissingParameterInfo");
    raiseIfFailed(handler->getResolvedParameterFields(missing, &out));
    return S_OK;
}

void CNXLOVDataSource::fetchValuesFromKMN(ILOVContext* context, ITOVStrings* names,
                                          ITOVCursor** out) {
    if (!sessionIsOpen()) raiseIfFailed(initializeKTIOvlovObject());
    ATL::CComPtr<ITOVCursor> cursorRef;
    ClovCursor* cursor = nullptr;
    raiseIfFailed(ClovCursor::create(cursorRef, &cursor));
    cursor->setSessionHandle(m_sessionHandle);
    if (m_lovMaxSize > 0) cursor->setMaximum(m_lovMaxSize);
    ATL::CComPtr<ILOVField> schemaRoot;
    raiseIfFailed(get_Schema(&schemaRoot));
    raiseIfFailed(cursor->getDbSchema(schemaRoot, context, names));

    MissingInfoHandler* handler = getMissingInfoHandler();
    if (handler == nullptr)
        raiseFixedCode(E_OUTOFMEMORY, kSource, __LINE__,
                       u"NULL MissingInfoHandler pointer@CNXLOVDataSource::GetValues");
    KTI_KTIjavaserver_JavaServer_var proxy = proxyOrRaise(__LINE__, u"\nNULL CORBA Object pointer");

    ATL::CComPtr<ITOVConnectionInfos> logons;
    raiseIfFailed(getResolvedMissingConnectionInfo(logons));
    if (logons) {
        KTI_KTIovlov_SeqOctet octets;
        serialize(logons, &octets);
        KTI_KTIovlov_ErrorInfo_var err;
        if (proxy->putConnectionInfosForMissingInfo(m_sessionHandle, octets, err.out()) < 0)
            servantFailed(__LINE__,
                          u"NULL putConnectionInfosForMissingInfo@CNXLOVDataSource::GetValues",
                          err.in(), u"putConnectionInfosForMissingInfo ");
    }
    ATL::CComPtr<ITOVFields> parameters;
    raiseIfFailed(getResolvedMissingParameterInfo(parameters));
    if (parameters) {
        KTI_KTIovlov_SeqOctet octets;
        serialize(parameters, &octets);
        KTI_KTIovlov_ErrorInfo_var err;
        if (proxy->putParamValuesForMissingInfo(m_sessionHandle, octets, err.out()) < 0)
            servantFailed(__LINE__, u"putParamValuesForMissingInfo@CNXLOVDataSource::GetValues",
                          err.in(), u"putParamValuesForMissingInfo ");
    }
    if (m_lovMaxSize > 0) {
        KTI_KTIovlov_ErrorInfo_var err;
        if (proxy->setMaximumRecords(m_sessionHandle, m_lovMaxSize, err.out()) < 0)
            servantFailed(__LINE__, u"setMaximumRecords@CNXLOVDataSource::GetValues", err.in(),
                          u"setMaximumRecords ");
    }

    KTI_KTIovlov_ErrorInfo_var err;
    const CORBA::Long result = proxy->createRowsets(m_sessionHandle, *cursor->groupPaths(),
                                                    *cursor->rowsetMeta(), err.out());
    if (result == 0) {
        raiseIfFailed(cursor->getNextRowset());
        *out = cursorRef.Detach();
        return;
    }

    // The servant's error object travels with the failure, whatever the handler does between.
    ATL::CComPtr<IErrorInfo> errorObject;
    CORBA::Long code = result;
    if (hasErrorInformation(&err.in())) {
        raiseLOVError(mapOvlovErrorCode(err->errCode), CLSID_NXLOVDataSource, kLOVErrorSource,
                      u"createRowsets", orb::toSWCharString(err->errmsg.in()));
        if (GetErrorInfo(0, &errorObject) != S_OK) errorObject.Release();
        // The result and the report may carry the code; either names what is missing.
        if (code != 4097 && code != 4098) code = err->errCode;
    }
    const HRESULT missing = mapOvlovErrorCode(code);
    if (missing == LOV_E_MISSING_CONNECTION_INFO) {
        ATL::CComPtr<ITOVConnectionInfos> connections;
        raiseIfFailed(getConnectionInfosForMissingInfo(connections));
        LONG count = 0;
        if (connections) raiseIfFailed(connections->get_Count(&count));
        for (LONG i = 0; i < count; ++i) {
            ATL::CComPtr<ITOVConnectionInfo> item;
            raiseIfFailed(connections->get_Item(i, &item));
            raiseIfFailed(handler->addMissingLogonGroup(item));
        }
    } else if (missing == LOV_E_MISSING_PARAMETER_VALUES) {
        ATL::CComPtr<ITOVFields> fields;
        raiseIfFailed(getParamsForMissingInfo(fields));
        if (fields) raiseIfFailed(handler->addMissingParameterGroups(fields));
    } else {
        VEVID_ASSERT_MSG(false, u"createRowsets");
        throw _com_error(E_UNEXPECTED, errorObject.Detach());
    }
    throw _com_error(LOV_E_MISSING_INFO, errorObject.Detach());
}

HRESULT CNXLOVDataSource::getValuesFromKMN(ILOVContext* context, ITOVStrings* names,
                                           ITOVCursor** out) {
    JTCAdoptCurrentThread adopt;
    for (int attempt = 1;; ++attempt) {
        try {
            fetchValuesFromKMN(context, names, out);
            return S_OK;
        } catch (const _com_error& e) {
            const HRESULT hr = reportComError(e);
            failureMessage(__LINE__, SWCharString(u"NXLOV: Caught COM exception when fetching data "
                                                  u"from KMN. - ") +
                                         vevid::intToText(hr, 10));
            return hr;
        } catch (const CORBA::Exception& e) {
            if (orb::isCommunicationFailure(e)) {
                javaServerLost();
                m_sessionOpen = false;
                trace(__LINE__,
                      u"CNXLOVDataSource::GetValues() caught CORBA_COMM_FAILURE exception");
                if (attempt < 3) continue;
                failureMessage(
                    __LINE__,
                    u"NXLOV: Caught CORBA_COMM_FAILURE exception when fetching data from "
                    u"KMN. Java Server failed to start after 3 attempts.");
                return E_UNEXPECTED;
            }
            const SWCharString reason = orb::reasonText(e);
            if (CORBA::SystemException::_downcast(&e) != nullptr) {
                failureMessage(__LINE__, SWCharString(u"NXLOV: Caught CORBA_SystemException when "
                                                      u"fetching data from KMN. - ") +
                                             reason);
                return raiseLOVError(E_FAIL, CLSID_NXLOVDataSource, kLOVErrorSource,
                                     u"CORBA_SystemException ", reason);
            }
            failureMessage(__LINE__,
                           u"NXLOV: Caught unknown CORBA_Exception when fetching data from KMN.");
            return E_UNEXPECTED;
        } catch (const std::bad_alloc&) {
            failureMessage(__LINE__,
                           u"NXLOV: Caught unknown exception when fetching data from KMN.");
            return E_OUTOFMEMORY;
        } catch (...) {
            failureMessage(__LINE__,
                           u"NXLOV: Caught unknown exception when fetching data from KMN.");
            return E_UNEXPECTED;
        }
    }
}

void CNXLOVDataSource::FinalRelease() {
    JTCAdoptCurrentThread adopt;
    CS_Lock lock(g_lovModuleLock);
    if (!sessionIsOpen() || CORBA::is_nil(g_ktiOvLov.in())) return;
    try {
        KTI_KTIovlov_ErrorInfo_var err;
        if (g_ktiOvLov->terminationEx(m_sessionHandle, err.out()) < 0 &&
            hasErrorInformation(&err.in()))
            raiseLOVError(mapOvlovErrorCode(err->errCode), CLSID_NXLOVDataSource, kLOVErrorSource,
                          u"terminationEx ", orb::toSWCharString(err->errmsg.in()));
        m_sessionOpen = false;
    } catch (const CORBA::Exception& e) {
        if (orb::isCommunicationFailure(e)) {
            javaServerLost();
            trace(__LINE__,
                  u"CNXLOVDataSource::FinalRelease() caught CORBA_COMM_FAILURE exception");
        } else if (CORBA::SystemException::_downcast(&e) != nullptr) {
            trace(__LINE__,
                  u"CNXLOVDataSource::FinalRelease() caught CORBA_SystemException exception");
        } else {
            trace(__LINE__, u"CNXLOVDataSource::FinalRelease() caught CORBA_Exception exception");
        }
    } catch (...) {
        trace(__LINE__, u"CNXLOVDataSource::FinalRelease() caught ... exception");
        VEVID_ASSERT_MSG(false, u"0");
    }
}

HRESULT CNXLOVDataSource::StartUp() {
    JTCAdoptCurrentThread adopt;
    return comBoundary([&] { return startJavaServer(); });
}

HRESULT CNXLOVDataSource::ShutDown() {
    JTCAdoptCurrentThread adopt;
    VEVID_TRACE(u"NXLOV: IJavaServer::ShutDown[IN]");
    ovlovCleanUp(false);
    // The sessions of every data source ended with the server: none may reach a later
    // server with its handle.
    ++g_javaServerGeneration;
    VEVID_TRACE(u"NXLOV: IJavaServer::ShutDown[OUT]");
    return S_OK;
}
