// The page-server path of the NX data source: the values of a list of values served from
// the stored result of its newest successful scheduled run, through the page server's
// report factory and the document's data interface. A document without a data interface
// answers E_NOTIMPL, and GetValues then asks the Java server.
#include <string>

#include "NXLOVDataSource.h"
#include "enterprise/property_names.h"
#include "lovCursor2.h"
#include "lovrepository.h"
#include "ovlov/com_error.h"
#include "ovlov/logger_facade.h"
#include "ovlov/module_lock.h"
#include "ovlov_module.h"
#include "vevid/tracer.h"
#include "win32/text.h"

namespace {

constexpr const char* kSource = "NXLOVDataSource";

// What a page server answers when a set-up misses a database logon, or parameter values.
constexpr HRESULT kWQLogonFailed = static_cast<HRESULT>(0x8004100Fu);
bool isMissingParameterCode(HRESULT hr) {
    return hr == static_cast<HRESULT>(0x8004100Eu) || hr == static_cast<HRESULT>(0x80042009u) ||
           hr == static_cast<HRESULT>(0x8004101Au);
}

// "oxcuid:///" and the CUID, every character outside letters, digits and "-._~" written as
// %XX escapes of its UTF-8 bytes, so that no CUID can change the address it is put into.
ATL::CComBSTR documentAddress(const SWCharString& cuid) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::u16string address = u"oxcuid:///";
    for (unsigned char c : win32::toUtf8(std::u16string(cuid.c_str()))) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            address += static_cast<char16_t>(c);
        } else {
            address += u'%';
            address += static_cast<char16_t>(kHex[c >> 4]);
            address += static_cast<char16_t>(kHex[c & 0x0F]);
        }
    }
    return ATL::CComBSTR(address.c_str());
}

// Every scheduled instance of the object cuid, the newest first.
SWCharString instancesQuery(const SWCharString& cuid) {
    return SWCharString(u"SELECT ") + WP_ZP_CUID_W + u", " + WP_ZP_SCHEDULE_STATUS_W + u" FROM " +
           enterprise::kAppObjectsTable + u" WHERE " + WP_ZP_INSTANCE_OBJECT_W + u" = 1 AND " +
           WP_ZP_PARENT_CUID_W + u" = " + quoteQueryLiteral(cuid) + u" ORDER BY " +
           WP_ZP_ENDTIME_W + u" DESC";
}

// Raises hr with the error object given (or none), as a failed call would.
[[noreturn]] void raiseWithErrorObject(HRESULT hr, IErrorInfo* info) {
    SetErrorInfo(0, info);
    raiseIfFailed(hr);
    raiseFixedCode(hr);  // not reached: hr is a failure
}

}  // namespace

bool CNXLOVDataSource::findNewestSuccessfulInstance(const SWCharString& cuid,
                                                    ATL::CComBSTR& found) {
    ATL::CComPtr<IArchinodes> result;
    if (FAILED(m_spArchivon->Query(ATL::CComBSTR(instancesQuery(cuid).c_str()), &result)) ||
        !result)
        return false;
    LONG count = 0;
    if (FAILED(result->get_Count(&count))) return false;
    // A newer run that failed does not hide an older one that succeeded.
    for (LONG i = 1; i <= count; ++i) {
        ATL::CComPtr<IArchinode> instance;
        ATL::CComPtr<IArchiPropertyBag> properties;
        if (FAILED(result->get_Item(ATL::CComVariant(i), &instance)) || !instance ||
            FAILED(instance->get_Properties(&properties)) || !properties)
            continue;
        LONG status = 0;
        if (FAILED(getLongProperty(WP_ZP_SCHEDULE_STATUS_W, properties, status, true)) ||
            status != 1)
            continue;
        ATL::CComBSTR instanceCuid;
        if (SUCCEEDED(instance->get_CUID(&instanceCuid)) && instanceCuid.Length() > 0) {
            found.Attach(instanceCuid.Detach());
            return true;
        }
    }
    return false;
}

bool CNXLOVDataSource::openWQDocument() {
    if (!m_spArchivon) raiseIfFailed(getEnterpriseSessionFromEnterpriseToken());
    if (!m_spSession)
        raiseFixedCode(E_POINTER, kSource, __LINE__, u"NULL Session Pointer@getValuesFromWQ");
    SWCharString cuid(RptInstanceCUID.m_str ? RptInstanceCUID.m_str : u"");
    ATL::CComBSTR instance;
    if (findNewestSuccessfulInstance(cuid, instance)) {
        VEVID_TRACE(u"NXLOV: Found LOV instance.");
        cuid = SWCharString(instance.m_str);
    }
    ATL::CComPtr<IUnknown> service;
    raiseIfFailed(
        m_spSession->GetService(ATL::CComBSTR(u""), ATL::CComBSTR(u"WQReportFactory"), &service));
    ATL::CComQIPtr<IWQReportFactory> factory(service);
    if (!factory) {
        raiseLOVError(E_UNEXPECTED, CLSID_NXLOVDataSource, kLOVErrorSource, u"GetService",
                      u"WQReportFactory is no report factory");
        return false;
    }
    ATL::CComVariant uri(documentAddress(cuid));
    raiseIfFailed(factory->OpenDocument(uri, &m_pDoc), factory, IID_IWQReportFactory);
    if (!m_pDoc) {
        LogTrace(kSource, __LINE__, u"NULL Document Pointer@getValuesFromWQ", 1);
        raiseIfFailed(raiseLOVError(E_POINTER, CLSID_NXLOVDataSource, kLOVErrorSource,
                                    u"OpenDocument", u"no document"));
    }

    // The first document of the process is kept until the module's clean-up. It is read and
    // written only under the module lock, which a clean-up holds while it releases it.
    CS_Lock lock(g_lovModuleLock);
    if (!g_keptWQDocument) g_keptWQDocument = m_pDoc;
    return true;
}

HRESULT CNXLOVDataSource::getValuesFromWQ(ILOVContext* context, ITOVStrings* names,
                                          ITOVCursor** out) {
    VEVID_TRACE(u"NXLOV: Enter getValuesFromWQ()");
    HRESULT result = S_OK;
    try {
        // A service that is not the page server's report factory ends the request at once,
        // with the error object that says so.
        if (!m_pDoc && !openWQDocument()) return E_UNEXPECTED;
        ATL::CComPtr<DataInterface> data;
        if (FAILED(m_pDoc->QueryInterface(IID_DataInterface, reinterpret_cast<void**>(&data))) ||
            !data) {
            VEVID_TRACE(u"NXLOV: page server data interface is not supported.");
            raiseFixedCode(E_NOTIMPL);
        }
        ATL::CComPtr<ITOVCursor> cursorRef;
        CLovCursor2* cursor = nullptr;
        raiseIfFailed(CLovCursor2::create(cursorRef, &cursor));
        cursor->setDataInterface(data);
        if (m_lovMaxSize > 0) {
            data->SetMaximumRecords(m_lovMaxSize);
            cursor->setMaximum(m_lovMaxSize);
        }
        ATL::CComPtr<ILOVField> schemaRoot;
        raiseIfFailed(get_Schema(&schemaRoot));
        cursor->initLovCursor2(schemaRoot, context, names);

        MissingInfoHandler* handler = getMissingInfoHandler();
        if (handler == nullptr)
            raiseFixedCode(E_OUTOFMEMORY, kSource, __LINE__,
                           u"NULL MissingInfoHandler pointer@CNXLOVDataSource::GetValues");
        VEVID_TRACE(u"NXLOV: handle resolved parameter values.");
        ATL::CComPtr<ITOVFields> parameters;
        raiseIfFailed(getResolvedMissingParameterInfo(cursor, &parameters));
        if (parameters) cursor->putResolvedParameterInfoToWQ(parameters);
        VEVID_TRACE(u"NXLOV: handle resolved database connections.");
        ATL::CComPtr<ITOVConnectionInfos> connections;
        raiseIfFailed(getResolvedMissingConnectionInfo(cursor, &connections));
        if (connections) cursor->putResolvedConnectionInfoToWQ(connections);

        VEVID_TRACE(u"NXLOV: start to initialize rowset cursor.");
        // Only the error convention's exception is the set-up's result; any other leaves for
        // GetValues' handler, as from every other step.
        HRESULT hr = S_OK;
        try {
            cursor->initRowset();
        } catch (const _com_error& e) {
            hr = reportComError(e);
        }
        if (SUCCEEDED(hr)) {
            VEVID_TRACE(u"NXLOV: initialize rowset cursor successfully.");
            *out = cursorRef.Detach();
        } else {
            // The set-up's error object goes with whatever this request ends with.
            ATL::CComPtr<IErrorInfo> setupError;
            GetErrorInfo(0, &setupError);
            raiseSetupFailure(hr, cursor, handler, setupError);
        }
    } catch (const _com_error& e) {
        result = reportComError(e);
    }
    VEVID_TRACE(u"NXLOV: exit getValuesFromWQ() - %1.", result);
    return result;
}

void CNXLOVDataSource::raiseSetupFailure(HRESULT hr, CLovCursor2* cursor,
                                         MissingInfoHandler* handler, IErrorInfo* setupError) {
    bool asked = false;
    if (hr == kWQLogonFailed) {
        VEVID_TRACE(u"NXLOV: failed to initialize rowset cursor - DB logon failed.");
        ATL::CComPtr<ITOVConnectionInfos> missing;
        raiseIfFailed(cursor->getMissingConnectionInfoFromWQ(&missing));
        LONG cConns = 0;
        if (missing) raiseIfFailed(missing->get_Count(&cConns));
        VEVID_ASSERT(cConns > 0);
        for (LONG i = 0; i < cConns; ++i) {
            ATL::CComPtr<ITOVConnectionInfo> connection;
            raiseIfFailed(missing->get_Item(i, &connection));
            raiseIfFailed(handler->addMissingLogonGroup(connection));
        }
        asked = cConns > 0;
    } else if (isMissingParameterCode(hr)) {
        VEVID_TRACE(u"NXLOV: failed to initialize rowset cursor - missing parameter values.");
        ATL::CComPtr<ITOVFields> missing;
        raiseIfFailed(cursor->getMissingParameterInfoFromWQ(&missing));
        LONG count = 0;
        if (missing) raiseIfFailed(missing->get_Count(&count));
        if (count > 0) raiseIfFailed(handler->addMissingParameterGroups(missing));
        asked = count > 0;
    } else {
        VEVID_TRACE(u"NXLOV: failed to initialize rowset cursor. %1", hr);
    }
    // Only a question the host can answer makes it call again; when the page server names
    // nothing that is missing, the set-up's own failure is the answer.
    raiseWithErrorObject(asked ? LOV_E_MISSING_INFO : hr, setupError);
}

HRESULT CNXLOVDataSource::getResolvedMissingConnectionInfo(CLovCursor2* cursor,
                                                           ITOVConnectionInfos** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    ATL::CComPtr<ITOVConnectionInfos> missing;
    HRESULT hr = cursor->getMissingConnectionInfoFromWQ(&missing);
    if (FAILED(hr) && !isMissingParameterCode(hr)) return hr;
    MissingInfoHandler* handler = getMissingInfoHandler();
    if (handler == nullptr) {
        LogTrace(
            kSource, __LINE__,
            u"NULL MissingInfoHandler pointer@CNXLOVDataSource::getResolvedMissingConnectionInfo",
            1);
        return E_OUTOFMEMORY;
    }
    LONG count = 0;
    if (missing && FAILED(hr = missing->get_Count(&count))) return hr;
    ATL::CComPtr<ITOVConnectionInfos> resolved;
    for (LONG i = 0; i < count; ++i) {
        ATL::CComPtr<ITOVConnectionInfo> item;
        if (FAILED(hr = missing->get_Item(i, &item))) return hr;
        SHORT isResolved = 0;
        if (FAILED(hr = handler->resolveConnectionInfo(item, &isResolved))) return hr;
        if (!isResolved) continue;
        if (!resolved && FAILED(hr = CoCreateInstance(CLSID_TOVConnectionInfos, nullptr, CLSCTX_ALL,
                                                      IID_ITOVConnectionInfos,
                                                      reinterpret_cast<void**>(&resolved))))
            return hr;
        if (FAILED(hr = resolved->Add(item))) return hr;
    }
    *out = resolved.Detach();
    return S_OK;
}

HRESULT CNXLOVDataSource::getResolvedMissingParameterInfo(CLovCursor2* cursor, ITOVFields** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    ATL::CComPtr<ITOVFields> missing;
    const HRESULT hr = cursor->getMissingParameterInfoFromWQ(&missing);
    // The codes of missing parameter values are what this question is about, as they are
    // for connections: the request goes on to its set-up, which asks the host.
    if (FAILED(hr) && !isMissingParameterCode(hr)) return hr;
    MissingInfoHandler* handler = getMissingInfoHandler();
    if (handler == nullptr)
        raiseFixedCode(
            E_OUTOFMEMORY, kSource, __LINE__,
            u"NULL MissingInfoHandler pointer@CNXLOVDataSource::getResolvedMissingParameterInfo");
    if (missing) return handler->getResolvedParameterFields(missing, out);
    return S_OK;
}
