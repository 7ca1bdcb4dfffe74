// CLovCursor2 (coclass lovCursor): the forward-only cursor of the page-server path. It asks
// the page server's data interface for one rowset cursor per group path of the request,
// keeps all their records in one record store before the host sees the first, and counts a
// 1-based record number that stops at the LOV maximum. It also carries the host's answers to
// the page server (its request context) and asks what a failed set-up was missing.
//
// Only the NX data source creates it. Its methods take no lock: a cursor serves one host
// thread at a time.
#pragma once

#include "atl/atlcom.h"
#include "forward_cursor.h"
#include "lovwire.h"
#include "typelib/enterprise.h"
#include "typelib/ovlovlib.h"
#include "typelib/tov.h"

class ATL_NO_VTABLE CLovCursor2
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CLovCursor2, &CLSID_lovCursor>,
      public ISupportErrorInfo,
      public ATL::IDispatchImpl<ForwardOnlyCursor, &IID_ITOVCursor, &LIBID_OVLOVLib,
                                kOVLOVLibMajorVersion, kOVLOVLibMinorVersion> {
public:
    CLovCursor2() = default;
    ~CLovCursor2();

    BEGIN_COM_MAP(CLovCursor2)
    COM_INTERFACE_ENTRY(ITOVCursor)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    // A plain object holding a lock on the module while it lives; FinalConstruct's failure
    // is the result.
    static HRESULT create(ATL::CComPtr<ITOVCursor>& cursor, CLovCursor2** object);

    HRESULT FinalConstruct();
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    // ITOVCursor (what ForwardOnlyCursor leaves open)
    HRESULT get_CurrentRecord(ITOVRecord** record) override;
    HRESULT MoveFirst() override;
    HRESULT MoveNext(VARIANT_BOOL* more) override;
    HRESULT get_IsTotalRecordKnown(VARIANT_BOOL* known) override;
    HRESULT get_CurrentRecordNumber(LONG* number) override;
    HRESULT get_IsEOF(VARIANT_BOOL* eof) override;

    // For the page-server path.
    void setDataInterface(DataInterface* data) { m_dataInterface = data; }
    void setMaximum(LONG maximum) { m_maximum = maximum; }
    // The group path and the result fields of the request; failures raised.
    void initLovCursor2(ILOVField* schemaRoot, ILOVContext* context, ITOVStrings* names);
    // Fills the record store from the page server; failures raised (records of the paths
    // already read stay).
    void initRowset();
    HRESULT putResolvedConnectionInfoToWQ(ITOVConnectionInfos* infos);
    HRESULT putResolvedParameterInfoToWQ(ITOVFields* fields);
    HRESULT getMissingConnectionInfoFromWQ(ITOVConnectionInfos** out);
    HRESULT getMissingParameterInfoFromWQ(ITOVFields** out);

    // The fields of each rowset: the schema level's field that names[0] names, then the
    // fields of that level's nodes that the other names name; failures raised.
    static void buildResultFields(ITOVStrings* names, ILOVField* schemaRoot,
                                  ITOVRowsetMetadata** out);

private:
    // A new missing-information request with options 0 and the request context; the
    // missing-information interface of the data interface, E_UNEXPECTED without one.
    HRESULT missingInfoQuestion(ATL::CComPtr<IWQMissingInfo>& missing,
                                ATL::CComPtr<IWQMissingInfoRequest>& question);

    ATL::CComPtr<ITOVRecordStore> m_store;
    LONG m_recordNumber = 0;
    LONG m_positionInBatch = 0;
    LONG m_maximum = 0;
    ATL::CComPtr<DataInterface> m_dataInterface;
    GroupPathList m_groupPaths;
    ATL::CComPtr<ITOVRowsetMetadata> m_resultFields;
    ATL::CComPtr<IWQRowsetRequest> m_rowsetRequest;
    ATL::CComPtr<IWQRequestContext> m_requestContext;
};
