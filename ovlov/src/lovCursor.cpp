#include "lovCursor.h"

#include <new>

#include "javaserver_path.h"
#include "lovargs.h"
#include "lovhelper.h"
#include "orb/failure.h"
#include "orb/wide_text.h"
#include "ovlov/com_error.h"
#include "ovlov/logger_facade.h"

namespace {

constexpr const char* kSource = "lovCursor";

KTI_KTIjavaserver_JavaServer_var proxyOrRaise() {
    KTI_KTIjavaserver_JavaServer_var proxy = currentJavaServerProxy();
    if (CORBA::is_nil(proxy.in()))
        raiseFixedCode(E_POINTER, kSource, __LINE__, u"\nNULL CORBA Object pointer");
    return proxy;
}

// A cursor operation's own servant call failed: E_FAIL with the servant's message when it
// sent one, else its code mapped as every servant code is (never the raw negative number).
[[noreturn]] void raiseCursorServantFailure(CORBA::Long result, const KTI_KTIovlov_ErrorInfo* err,
                                            const OLECHAR* text) {
    if (hasErrorInformation(err)) {
        raiseLOVError(E_FAIL, CLSID_NXLOVDataSource, kLOVErrorSource, text,
                      orb::toSWCharString(err->errmsg.in()));
        raiseIfFailed(E_FAIL);
    }
    raiseFixedCode(mapOvlovErrorCode(result));
}

// A CORBA exception of a refill, as a COM method must end: a lost server is noted for every
// data source (unless it was one that is already replaced), the others are told as what they
// are.
HRESULT corbaFailureOfRefill(const CORBA::Exception& e, bool serverIsCurrent) {
    const SWCharString reason = orb::reasonText(e);
    if (orb::isCommunicationFailure(e)) {
        if (serverIsCurrent) javaServerLost();
        LogTrace(kSource, __LINE__, u"ClovCursor::MoveNext() caught CORBA_COMM_FAILURE exception",
                 1);
        return raiseLOVError(E_UNEXPECTED, CLSID_NXLOVDataSource, kLOVErrorSource,
                             u"getNextRowset ", reason);
    }
    if (CORBA::SystemException::_downcast(&e) != nullptr)
        return raiseLOVError(E_FAIL, CLSID_NXLOVDataSource, kLOVErrorSource,
                             u"CORBA_SystemException ", reason);
    return raiseLOVError(E_UNEXPECTED, CLSID_NXLOVDataSource, kLOVErrorSource, u"getNextRowset ",
                         reason);
}

}  // namespace

HRESULT ClovCursor::create(ATL::CComPtr<ITOVCursor>& cursor, ClovCursor** object) {
    ATL::CComObject<ClovCursor>* made = nullptr;
    const HRESULT hr = ATL::CComObject<ClovCursor>::CreateInstance(&made);
    if (FAILED(hr)) return hr;
    cursor = made;
    *object = made;
    return S_OK;
}

HRESULT ClovCursor::InterfaceSupportsErrorInfo(REFIID riid) {
    return InlineIsEqualGUID(riid, IID_ITOVCursor) ? S_OK : S_FALSE;
}

HRESULT ClovCursor::get_CurrentRecord(ITOVRecord** record) {
    if (record == nullptr) return lovargs::out(record, u"ClovCursor::get_CurrentRecord");
    if (!m_store) return E_UNEXPECTED;
    return m_store->get_CurrentRecord(record);
}

HRESULT ClovCursor::MoveFirst() {
    if (m_positionInBatch != 0 || m_recordNumber != 0) return E_NOTIMPL;
    if (!m_store) return E_UNEXPECTED;
    const HRESULT hr = m_store->MoveFirst();
    // An empty store has no first record to count.
    if (hr != S_OK) return hr;
    ++m_positionInBatch;
    ++m_recordNumber;
    return S_OK;
}

HRESULT ClovCursor::MoveNext(VARIANT_BOOL* more) {
    if (more == nullptr) return lovargs::out(more, u"ClovCursor::MoveNext");
    if (!m_store) return E_UNEXPECTED;
    if (FAILED(m_lostRefillResult)) {
        SetErrorInfo(0, m_lostRefill);
        return m_lostRefillResult;
    }
    HRESULT hr = m_store->MoveNext(more);
    if (FAILED(hr)) return hr;
    if (m_maximum > 0 && m_recordNumber >= m_maximum) {
        *more = VARIANT_FALSE;
        return S_OK;
    }
    if (*more != VARIANT_FALSE) {
        ++m_positionInBatch;
        ++m_recordNumber;
        return S_OK;
    }
    VARIANT_BOOL eof = VARIANT_FALSE;
    hr = m_store->get_IsEOF(&eof);
    if (FAILED(hr)) return hr;
    if (eof == VARIANT_FALSE || !m_moreRowsets) return S_OK;
    // The ORB's exceptions first: a general boundary would take them for unknown ones.
    try {
        hr = fetchNextRowset();
    } catch (const CORBA::Exception& e) {
        hr = corbaFailureOfRefill(e, m_serverIsCurrent);
        // The servant may have handed out the rowset that did not arrive: where its rowsets
        // go on is unknown, and every later move answers this failure.
        if (orb::isCommunicationFailure(e)) {
            m_lostRefillResult = hr;
            GetErrorInfo(0, &m_lostRefill);
            SetErrorInfo(0, m_lostRefill);
        }
        return hr;
    } catch (const _com_error& e) {
        return reportComError(e);
    } catch (...) {
        return ATL::hresultOfCurrentException();
    }
    if (FAILED(hr)) return hr;
    *more = hr == S_OK ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT ClovCursor::get_IsTotalRecordKnown(VARIANT_BOOL* known) {
    if (known == nullptr) return lovargs::out(known, u"ClovCursor::get_IsTotalRecordKnown");
    *known = VARIANT_FALSE;
    return S_OK;
}

HRESULT ClovCursor::get_CurrentRecordNumber(LONG* number) {
    if (number == nullptr) return lovargs::out(number, u"ClovCursor::get_CurrentRecordNumber");
    *number = m_recordNumber;
    return S_OK;
}

HRESULT ClovCursor::get_IsEOF(VARIANT_BOOL* eof) {
    if (eof == nullptr) return lovargs::out(eof, u"ClovCursor::get_IsEOF");
    if (!m_store) return E_UNEXPECTED;
    HRESULT hr = m_store->get_IsEOF(eof);
    if (FAILED(hr) || *eof == VARIANT_FALSE) return hr;
    LONG count = 0;
    hr = m_store->get_RecordCount(&count);
    if (FAILED(hr)) return hr;
    if (count == m_positionInBatch) {
        if (m_moreRowsets)
            *eof = VARIANT_FALSE;
        else
            m_store->RemoveAll();
    }
    return S_OK;
}

// The next rowset, landing on its first record: S_OK; S_FALSE when the servant's further
// rowsets held no record at all, so that no record is counted that the store does not have.
HRESULT ClovCursor::fetchNextRowset() {
    for (;;) {
        raiseIfFailed(m_store->RemoveAll());
        getNextRowset();
        const HRESULT hr = m_store->MoveFirst();
        raiseIfFailed(hr);
        if (hr == S_OK) {
            ++m_positionInBatch;
            ++m_recordNumber;
            return S_OK;
        }
        if (!m_moreRowsets) return S_FALSE;
    }
}

void ClovCursor::setSessionHandle(CORBA::Long handle) {
    m_sessionHandle = handle;
    m_server = currentJavaServerProxy();
}

KTI_KTIjavaserver_JavaServer_var ClovCursor::sessionServer() {
    KTI_KTIjavaserver_JavaServer_var proxy = proxyOrRaise();
    if (CORBA::is_nil(m_server.in())) return proxy;
    m_serverIsCurrent = m_server->_is_equivalent(proxy.in());
    return KTI_KTIjavaserver_JavaServer::_duplicate(m_server.in());
}

HRESULT ClovCursor::getNextRowset() {
    KTI_KTIjavaserver_JavaServer_var proxy = sessionServer();
    KTI_KTIovlov_SeqOctet_var rowset;
    KTI_KTIovlov_ErrorInfo_var err;
    CORBA::Boolean more = false;
    const CORBA::Long result = proxy->getNextRowset(m_sessionHandle, rowset.out(), more, err.out());
    // The servant holds a further rowset only while it says 1.
    m_moreRowsets = more == 1;
    if (result < 0) raiseCursorServantFailure(result, &err.in(), u"getNextRowset ");
    ATL::CComPtr<ITOVIndexedCollection> batches = getITOVRecordBatches(rowset.in());
    if (!m_store)
        m_store = createObject<ITOVRecordStore>(CLSID_TOVRecordStore, IID_ITOVRecordStore);
    if (batches) appendBatches(batches, m_store);
    m_positionInBatch = 0;
    return S_OK;
}

ATL::CComPtr<ITOVIndexedCollection> ClovCursor::getITOVRecordBatches(
    const KTI_KTIovlov_SeqOctet& rowset) {
    ATL::CComPtr<IUnknown> object;
    deSerialize(&rowset, object);
    ATL::CComPtr<ITOVRecordBatches> recordBatches;
    if (object)
        object->QueryInterface(IID_ITOVRecordBatches, reinterpret_cast<void**>(&recordBatches));
    if (!recordBatches)
        raiseFixedCode(E_POINTER, kSource, __LINE__, u"\nNULL pointer@getITOVRecordBatches");
    ATL::CComPtr<ITOVIndexedCollection> batches;
    raiseIfFailed(recordBatches->get_Batches(&batches));
    return batches;
}

void ClovCursor::appendBatches(ITOVIndexedCollection* batches, ITOVRecordStore* store) {
    LONG count = 0;
    raiseIfFailed(batches->get_Count(&count));
    for (LONG i = 0; i < count; ++i) {
        ATL::CComPtr<IUnknown> item;
        raiseIfFailed(batches->get_Item(i, &item));
        ATL::CComPtr<ITOVRecordBatch> batch;
        if (item) item->QueryInterface(IID_ITOVRecordBatch, reinterpret_cast<void**>(&batch));
        if (!batch)
            raiseFixedCode(E_POINTER, kSource, __LINE__, u"\nNULL pointer@getITOVRecordBatches");
        ATL::CComPtr<ITOVRecords> records;
        raiseIfFailed(batch->GetRecords(0, 0, &records));
        if (!records) raiseFixedCode(E_OUTOFMEMORY);
        raiseIfFailed(store->AppendRecords(records));
    }
}

HRESULT ClovCursor::serializeGroupPaths(ILOVContext* context, ILOVField* schemaRoot) {
    GroupPathList paths;
    buildGroupPaths(context, schemaRoot, &paths);
    KTI_KTIovlov_SeqXMLGroupPaths serialized;
    serialized.length(static_cast<CORBA::ULong>(paths.size()));
    for (std::size_t i = 0; i < paths.size(); ++i)
        serialize(paths[i], &serialized[static_cast<CORBA::ULong>(i)]);
    m_groupPaths = serialized;
    return S_OK;
}

HRESULT ClovCursor::getDbSchema(ILOVField* schemaRoot, ILOVContext* context, ITOVStrings* names) {
    serializeGroupPaths(context, schemaRoot);
    KTI_KTIjavaserver_JavaServer_var proxy = sessionServer();
    KTI_KTIovlov_SeqOctet_var schema;
    KTI_KTIovlov_ErrorInfo_var err;
    const CORBA::Long result = proxy->getDbSchema(m_sessionHandle, schema.out(), err.out());
    if (result < 0) raiseCursorServantFailure(result, &err.in(), u"getDbSchema ");
    ATL::CComPtr<IUnknown> object;
    deSerialize(&schema.in(), object);
    ATL::CComPtr<ITOVDatabase> database;
    if (object) object->QueryInterface(IID_ITOVDatabase, reinterpret_cast<void**>(&database));
    if (!database)
        raiseFixedCode(E_POINTER, kSource, __LINE__, u"\nNULL pointer@getITOVDatabaseObject");
    ATL::CComPtr<ITOVRowsetMetadata> meta =
        createObject<ITOVRowsetMetadata>(CLSID_TOVRowsetMetadata, IID_ITOVRowsetMetadata);
    raiseIfFailed(buildRowsetMeta(database, names, schemaRoot, meta, true));
    KTI_KTIovlov_SeqOctet octets;
    serialize(meta, &octets);
    m_rowsetMeta = octets;
    return S_OK;
}
