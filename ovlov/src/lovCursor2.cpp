#include "lovCursor2.h"

#include "javaserver_path.h"
#include "lovargs.h"
#include "lovhelper.h"
#include "ovlov/com_error.h"
#include "vevid/tracer.h"

HRESULT CLovCursor2::create(ATL::CComPtr<ITOVCursor>& cursor, CLovCursor2** object) {
    ATL::CComObject<CLovCursor2>* made = nullptr;
    const HRESULT hr = ATL::CComObject<CLovCursor2>::CreateInstance(&made);
    if (FAILED(hr)) return hr;
    cursor = made;
    *object = made;
    return S_OK;
}

HRESULT CLovCursor2::FinalConstruct() {
    HRESULT hr = CoCreateInstance(CLSID_WQRowsetRequest, nullptr, CLSCTX_ALL, IID_IWQRowsetRequest,
                                  reinterpret_cast<void**>(&m_rowsetRequest));
    if (FAILED(hr)) return hr;
    hr = CoCreateInstance(CLSID_WQRequestContext, nullptr, CLSCTX_ALL, IID_IWQRequestContext,
                          reinterpret_cast<void**>(&m_requestContext));
    if (FAILED(hr)) return hr;
    if (!m_rowsetRequest || !m_requestContext) return E_NOINTERFACE;
    m_rowsetRequest->putref_RequestContext(m_requestContext);
    hr = CoCreateInstance(CLSID_TOVRecordStore, nullptr, CLSCTX_ALL, IID_ITOVRecordStore,
                          reinterpret_cast<void**>(&m_store));
    if (SUCCEEDED(hr) && !m_store) return E_NOINTERFACE;
    return hr;
}

CLovCursor2::~CLovCursor2() {
    m_requestContext.Release();
    m_rowsetRequest.Release();
    m_resultFields.Release();
    m_groupPaths.clear();
    m_dataInterface.Release();
    m_store.Release();
}

HRESULT CLovCursor2::InterfaceSupportsErrorInfo(REFIID riid) {
    return InlineIsEqualGUID(riid, IID_ITOVCursor) ? S_OK : S_FALSE;
}

// ---- Moves ---------------------------------------------------------------------------------

HRESULT CLovCursor2::get_CurrentRecord(ITOVRecord** record) {
    if (record == nullptr) return lovargs::out(record, u"CLovCursor2::get_CurrentRecord");
    return m_store->get_CurrentRecord(record);
}

HRESULT CLovCursor2::MoveFirst() {
    if (m_positionInBatch != 0) return E_NOTIMPL;
    const HRESULT hr = m_store->MoveFirst();
    // An empty store has no first record to count.
    if (hr != S_OK) return hr;
    ++m_positionInBatch;
    ++m_recordNumber;
    return S_OK;
}

HRESULT CLovCursor2::MoveNext(VARIANT_BOOL* more) {
    if (more == nullptr) return lovargs::out(more, u"CLovCursor2::MoveNext");
    // At the maximum the store is not moved, so that its current record stays the last one
    // the host was given.
    if (m_maximum > 0 && m_recordNumber >= m_maximum) {
        *more = VARIANT_FALSE;
        return S_OK;
    }
    const HRESULT hr = m_store->MoveNext(more);
    if (FAILED(hr)) return hr;
    if (*more != VARIANT_FALSE) {
        ++m_positionInBatch;
        ++m_recordNumber;
    }
    return S_OK;
}

HRESULT CLovCursor2::get_IsTotalRecordKnown(VARIANT_BOOL* known) {
    if (known != nullptr) *known = VARIANT_FALSE;
    return S_OK;
}

HRESULT CLovCursor2::get_CurrentRecordNumber(LONG* number) {
    if (number == nullptr) return lovargs::out(number, u"CLovCursor2::get_CurrentRecordNumber");
    *number = m_recordNumber;
    return S_OK;
}

HRESULT CLovCursor2::get_IsEOF(VARIANT_BOOL* eof) {
    if (eof == nullptr) return lovargs::out(eof, u"CLovCursor2::get_IsEOF");
    return m_store->get_IsEOF(eof);
}

// ---- Filling -------------------------------------------------------------------------------

void CLovCursor2::initLovCursor2(ILOVField* schemaRoot, ILOVContext* context, ITOVStrings* names) {
    if (!m_dataInterface) raiseFixedCode(E_UNEXPECTED);
    raiseIfFailed(buildGroupPaths(context, schemaRoot, &m_groupPaths));
    m_resultFields.Release();
    buildResultFields(names, schemaRoot, &m_resultFields);
}

void CLovCursor2::buildResultFields(ITOVStrings* names, ILOVField* schemaRoot,
                                    ITOVRowsetMetadata** out) {
    if (names == nullptr || out == nullptr) raiseFixedCode(E_POINTER);
    *out = nullptr;
    ATL::CComPtr<ITOVRowsetMetadata> meta =
        createObject<ITOVRowsetMetadata>(CLSID_TOVRowsetMetadata, IID_ITOVRowsetMetadata);
    ATL::CComPtr<ITOVFields> fields;
    raiseIfFailed(meta->get_Fields(&fields));
    if (!fields) raiseFixedCode(E_UNEXPECTED);
    LONG count = 0;
    raiseIfFailed(names->get_Count(&count));
    if (count == 0) raiseFixedCode(E_INVALIDARG);
    ATL::CComBSTR first;
    raiseIfFailed(names->get_Item(0, &first));
    ATL::CComPtr<ILOVField> level;
    findChild(schemaRoot, first.m_str ? first.m_str : u"", &level);
    if (!level) raiseFixedCode(E_INVALIDARG);
    for (LONG i = 0; i < count; ++i) {
        ATL::CComBSTR name;
        raiseIfFailed(names->get_Item(i, &name));
        ATL::CComPtr<ILOVField> node;
        findSibling(level, name.m_str ? name.m_str : u"", &node);
        if (!node) raiseFixedCode(E_INVALIDARG);
        ATL::CComPtr<ITOVField> field;
        raiseIfFailed(node->get_Field(&field));
        if (!field) raiseFixedCode(E_INVALIDARG);
        raiseIfFailed(fields->Add(field));
    }
    *out = meta.Detach();
}

void CLovCursor2::initRowset() {
    VEVID_TRACE(u"NXLOV: enter initRowset ().");
    if (!m_dataInterface) {
        VEVID_TRACE(u"NXLOV: exit initRowset () failure - expecting DataInterface.");
        raiseFixedCode(E_UNEXPECTED);
    }
    for (const ATL::CComPtr<ITOVGroupPath>& path : m_groupPaths) {
        VEVID_TRACE(u"NXLOV: before createRowsetCursor.");
        ATL::CComPtr<ITOVCursor> rowset;
        const HRESULT hr =
            m_dataInterface->createRowsetCursor(m_rowsetRequest, path, m_resultFields, &rowset);
        if (FAILED(hr)) {
            VEVID_TRACE(u"NXLOV: failed to createRowsetCursor - %1.", hr);
            raiseIfFailed(hr, m_dataInterface, IID_DataInterface);
        }
        VEVID_TRACE(u"NXLOV: after createRowsetCursor.");
        if (!rowset)
            raiseIfFailed(raiseLOVError(E_POINTER, CLSID_NXLOVDataSource, kLOVErrorSource,
                                        u"createRowsetCursor", u"no rowset cursor"));
        raiseIfFailed(m_store->AppendRecords(rowset));
    }
    m_positionInBatch = 0;
    VEVID_TRACE(u"NXLOV: exit initRowset () successfully.");
}

// ---- Missing information -------------------------------------------------------------------

HRESULT CLovCursor2::putResolvedConnectionInfoToWQ(ITOVConnectionInfos* infos) {
    return m_requestContext->put_ConnectionInfos(infos);
}

HRESULT CLovCursor2::putResolvedParameterInfoToWQ(ITOVFields* fields) {
    return m_requestContext->put_ParameterFields(fields);
}

HRESULT CLovCursor2::missingInfoQuestion(ATL::CComPtr<IWQMissingInfo>& missing,
                                         ATL::CComPtr<IWQMissingInfoRequest>& question) {
    if (!m_dataInterface ||
        FAILED(m_dataInterface->QueryInterface(IID_IWQMissingInfo,
                                               reinterpret_cast<void**>(&missing))) ||
        !missing)
        return raiseLOVError(E_UNEXPECTED, CLSID_NXLOVDataSource, kLOVErrorSource,
                             u"IWQMissingInfo", u"not offered by the document");
    HRESULT hr = CoCreateInstance(CLSID_WQMissingInfoRequest, nullptr, CLSCTX_ALL,
                                  IID_IWQMissingInfoRequest, reinterpret_cast<void**>(&question));
    if (FAILED(hr)) return hr;
    if (!question) return E_NOINTERFACE;
    question->put_Options(0);
    question->putref_RequestContext(m_requestContext);
    return S_OK;
}

HRESULT CLovCursor2::getMissingConnectionInfoFromWQ(ITOVConnectionInfos** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    ATL::CComPtr<IWQMissingInfo> missing;
    ATL::CComPtr<IWQMissingInfoRequest> question;
    const HRESULT hr = missingInfoQuestion(missing, question);
    if (FAILED(hr)) return hr;
    return missing->GetMissingConnections(question, out);
}

HRESULT CLovCursor2::getMissingParameterInfoFromWQ(ITOVFields** out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    ATL::CComPtr<IWQMissingInfo> missing;
    ATL::CComPtr<IWQMissingInfoRequest> question;
    const HRESULT hr = missingInfoQuestion(missing, question);
    if (FAILED(hr)) return hr;
    return missing->GetMissingParameters(question, out);
}
