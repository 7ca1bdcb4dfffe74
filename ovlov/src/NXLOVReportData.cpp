// ILOVReport and IReportData of the NX data source: a servant session opened for a report
// instance that the caller names, and the values of one group path and one field read into
// a record store.
#include <new>

#include "NXLOVDataSource.h"
#include "javaserver_path.h"
#include "lovCursor.h"
#include "lovargs.h"
#include "lovwire.h"
#include "orb/failure.h"
#include "orb/jtc.h"
#include "orb/wide_text.h"
#include "ovlov/ktiovlov.h"
#include "ovlov/logger_facade.h"
#include "ovlov/module_lock.h"
#include "ovlov_module.h"
#include "vevid/tracer.h"

namespace {

constexpr const char* kSource = "NXLOVDataSource";

void trace(int line, const WCHAR* message) {
    LogTrace(kSource, line, message, 1);
}

// A servant's answer that is not success: with error information the mapped code and its
// error object, without it the result mapped the same way.
[[noreturn]] void reportDataFailure(CORBA::Long result, const KTI_KTIovlov_ErrorInfo& err,
                                    const WCHAR* text) {
    raiseServantFailure(&err, text, mapOvlovErrorCode(result));
}

// Which kind of method the retry serves: their communication-failure traces differ.
enum class ReportCall { CreateDocument, GetReportData };

// Up to three attempts of one; a further one only after a communication failure.
template <class Attempt>
HRESULT withRetries(ReportCall call, bool& sessionOpen, Attempt&& attempt) {
    JTCAdoptCurrentThread adopt;
    for (int n = 1;; ++n) {
        try {
            return attempt();
        } catch (const _com_error& e) {
            trace(__LINE__, u"CNXLOVDataSource::CreateDocument() caught _com_error exception");
            return reportComError(e);
        } catch (const CORBA::Exception& e) {
            if (orb::isCommunicationFailure(e)) {
                javaServerLost();
                sessionOpen = false;
                if (call == ReportCall::GetReportData)
                    trace(__LINE__,
                          u"CNXLOVDataSource::GetValues() caught CORBA_COMM_FAILURE exception");
                if (n < 3) continue;
                trace(__LINE__,
                      call == ReportCall::GetReportData
                          ? u"CNXLOVDataSource::GetValues() caught CORBA_COMM_FAILURE "
                            u"exception.  Java Server fails to start up after 3 attempts."
                          : u"CNXLOVDataSource::CreateDocument() caught CORBA_COMM_FAILURE "
                            u"exception");
                return E_UNEXPECTED;
            }
            if (CORBA::SystemException::_downcast(&e) != nullptr) {
                trace(__LINE__,
                      u"CNXLOVDataSource::CreateDocument() caught CORBA_SystemException exception");
                return raiseLOVError(E_FAIL, CLSID_NXLOVDataSource, kLOVErrorSource,
                                     u"CORBA_SystemException ", orb::reasonText(e));
            }
            trace(__LINE__, u"CNXLOVDataSource::CreateDocument() caught CORBA_Exception exception");
            return E_UNEXPECTED;
        } catch (const std::bad_alloc&) {
            trace(__LINE__, u"CNXLOVDataSource::CreateDocument() caught ... exception");
            return E_OUTOFMEMORY;
        } catch (...) {
            trace(__LINE__, u"CNXLOVDataSource::CreateDocument() caught ... exception");
            VEVID_ASSERT_MSG(false, u"0");
            return E_UNEXPECTED;
        }
    }
}

}  // namespace

HRESULT CNXLOVDataSource::CreateDocumentWithInfo(BSTR token, BSTR cuid) {
    raiseIfFailed(startJavaServer());
    KTI_KTIjavaserver_JavaServer_var proxy = currentJavaServerProxy();
    if (CORBA::is_nil(proxy.in()))
        raiseFixedCode(E_POINTER, kSource, __LINE__,
                       u"startJavaServer@CreateDocumentWithInfo:Fail to get CORBA LOV Object");
    initializeSession(
        proxy.in(), token, cuid,
        u"initializationEx@CreateDocumentWithInfo:Fail to initialize ovlov servant object");
    return S_OK;
}

HRESULT CNXLOVDataSource::CreateDocument(BSTR enterpriseToken, BSTR reportInstanceCuid) {
    // The servant takes its texts up to a null character: a token or an instance id cut there
    // would open a session for someone or something else. Both are needed to open one.
    constexpr const WCHAR* kMethod = u"CNXLOVDataSource::CreateDocument";
    const HRESULT checked =
        lovargs::texts({{enterpriseToken, TextArgument::Required, u"the token"},
                        {reportInstanceCuid, TextArgument::Required, u"the report instance"}},
                       kMethod);
    if (FAILED(checked)) return checked;
    ObjectLock lock(this);
    return withRetries(ReportCall::CreateDocument, m_sessionOpen,
                       [&] { return CreateDocumentWithInfo(enterpriseToken, reportInstanceCuid); });
}

HRESULT CNXLOVDataSource::getReportDataOnce(BSTR token, BSTR cuid, BSTR groupPath, BSTR fieldName,
                                            ITOVRecordStore** recordStore) {
    bool started = false;
    {
        CS_Lock lock(g_lovModuleLock);
        started = !CORBA::is_nil(g_ktiOvLov.in()) && g_javaServerStarted;
    }
    if (!started) raiseIfFailed(startJavaServer());
    KTI_KTIjavaserver_JavaServer_var proxy = currentJavaServerProxy();
    if (CORBA::is_nil(proxy.in()))
        raiseFixedCode(E_POINTER, kSource, __LINE__,
                       u"startJavaServer@GetReportData:Fail to get CORBA LOV Object");
    // The open session serves, whichever token and instance opened it.
    if (!sessionIsOpen())
        initializeSession(
            proxy.in(), token, cuid,
            u"initializationEx@CreateDocumentWithInfo:Fail to initialize ovlov servant "
            u"object");

    ATL::CComPtr<ITOVGroupPath> path =
        createObject<ITOVGroupPath>(CLSID_TOVGroupPath, IID_ITOVGroupPath);
    raiseIfFailed(path->put_Text(groupPath), path, IID_ITOVGroupPath);
    KTI_KTIovlov_SeqXMLGroupPaths paths;
    paths.length(1);
    serialize(path, &paths[0]);

    ATL::CComPtr<ITOVField> field = createObject<ITOVField>(CLSID_TOVDatabaseField, IID_ITOVField);
    raiseIfFailed(field->put_Name(fieldName));
    raiseIfFailed(field->put_Type(ovFieldValueTypeNumberField));
    ATL::CComPtr<ITOVDatabaseField> databaseField;
    raiseIfFailed(
        field->QueryInterface(IID_ITOVDatabaseField, reinterpret_cast<void**>(&databaseField)));
    raiseIfFailed(databaseField->put_DatabaseFieldName(fieldName));
    ATL::CComPtr<ITOVFields> fields = createObject<ITOVFields>(CLSID_TOVFields, IID_ITOVFields);
    raiseIfFailed(fields->Add(field));
    ATL::CComPtr<ITOVRowsetMetadata> meta =
        createObject<ITOVRowsetMetadata>(CLSID_TOVRowsetMetadata, IID_ITOVRowsetMetadata);
    raiseIfFailed(meta->put_Fields(fields));
    KTI_KTIovlov_SeqOctet metaOctets;
    serialize(meta, &metaOctets);

    KTI_KTIovlov_ErrorInfo_var err;
    const CORBA::Long result = proxy->createRowsets(m_sessionHandle, paths, metaOctets, err.out());
    // A positive answer other than the missing-information codes is success here; those two
    // are failures, not values.
    if (result < 0 || result == 4097 || result == 4098)
        reportDataFailure(result, err.in(), u"createRowsets ");

    ATL::CComPtr<ITOVRecordStore> store =
        createObject<ITOVRecordStore>(CLSID_TOVRecordStore, IID_ITOVRecordStore);
    // Every rowset while the servant says it holds another.
    for (CORBA::Boolean more = 1; more == 1;) {
        KTI_KTIovlov_SeqOctet_var rowset;
        KTI_KTIovlov_ErrorInfo_var rowsetErr;
        more = 0;
        const CORBA::Long got =
            proxy->getNextRowset(m_sessionHandle, rowset.out(), more, rowsetErr.out());
        if (got < 0) reportDataFailure(got, rowsetErr.in(), u"getNextRowset ");
        ATL::CComPtr<ITOVIndexedCollection> batches = ClovCursor::getITOVRecordBatches(rowset.in());
        if (batches) ClovCursor::appendBatches(batches, store);
    }
    *recordStore = store.Detach();
    return S_OK;
}

HRESULT CNXLOVDataSource::GetReportData(BSTR enterpriseToken, BSTR reportInstanceCuid,
                                        BSTR groupPath, BSTR fieldName,
                                        ITOVRecordStore** recordStore) {
    constexpr const WCHAR* kMethod = u"CNXLOVDataSource::GetReportData";
    if (recordStore == nullptr) return lovargs::out(recordStore, kMethod);
    // The token and the instance serve only when no session is open yet; the field is needed.
    const HRESULT checked =
        lovargs::texts({{enterpriseToken, TextArgument::Optional, u"the token"},
                        {reportInstanceCuid, TextArgument::Optional, u"the report instance"},
                        {groupPath, TextArgument::Optional, u"the group path"},
                        {fieldName, TextArgument::Required, u"the field name"}},
                       kMethod);
    if (FAILED(checked)) return checked;
    ObjectLock lock(this);
    return withRetries(ReportCall::GetReportData, m_sessionOpen, [&] {
        return getReportDataOnce(enterpriseToken, reportInstanceCuid, groupPath, fieldName,
                                 recordStore);
    });
}
