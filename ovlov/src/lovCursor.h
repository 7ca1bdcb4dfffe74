// ClovCursor (coclass lovCursor): the forward-only cursor of the Java-server path. It keeps
// the group paths and the rowset metadata that the data source sends with createRowsets,
// reads the servant's rowsets one at a time into a record store, and pulls the next rowset
// when the host has moved through the current one. It counts a 1-based record number over
// every record handed out and stops at the LOV maximum.
//
// Only the NX data source creates it. Its methods take no lock: a cursor serves one host
// thread at a time.
#pragma once

#include "atl/atlcom.h"
#include "forward_cursor.h"
#include "lovwire.h"
#include "typelib/ovlovlib.h"
#include "typelib/tov.h"

class ATL_NO_VTABLE ClovCursor
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<ClovCursor, &CLSID_lovCursor>,
      public ISupportErrorInfo,
      public ATL::IDispatchImpl<ForwardOnlyCursor, &IID_ITOVCursor, &LIBID_OVLOVLib,
                                kOVLOVLibMajorVersion, kOVLOVLibMinorVersion> {
public:
    ClovCursor() = default;

    BEGIN_COM_MAP(ClovCursor)
    COM_INTERFACE_ENTRY(ITOVCursor)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    // A plain object holding a lock on the module while it lives.
    static HRESULT create(ATL::CComPtr<ITOVCursor>& cursor, ClovCursor** object);

    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    // ITOVCursor (what ForwardOnlyCursor leaves open)
    HRESULT get_CurrentRecord(ITOVRecord** record) override;
    HRESULT MoveFirst() override;
    HRESULT MoveNext(VARIANT_BOOL* more) override;
    HRESULT get_IsTotalRecordKnown(VARIANT_BOOL* known) override;
    HRESULT get_CurrentRecordNumber(LONG* number) override;
    HRESULT get_IsEOF(VARIANT_BOOL* eof) override;

    // For the data source: its session, which lives on the Java server that runs now.
    void setSessionHandle(CORBA::Long handle);
    void setMaximum(const LONG& maximum) { m_maximum = maximum; }
    KTI_KTIovlov_SeqXMLGroupPaths* groupPaths() { return &m_groupPaths; }
    KTI_KTIovlov_SeqOctet* rowsetMeta() { return &m_rowsetMeta; }
    // Builds and keeps the group paths and the rowset metadata; raises its failures, and lets
    // a CORBA exception of the servant call pass to the caller.
    HRESULT getDbSchema(ILOVField* schemaRoot, ILOVContext* context, ITOVStrings* names);
    // Loads the next rowset into the record store: S_OK or the failure, with the error object
    // set; a CORBA exception of the servant call passes to the caller.
    HRESULT getNextRowset();

    // The record batches that rowset octets hold (raised failures).
    static ATL::CComPtr<ITOVIndexedCollection> getITOVRecordBatches(
        const KTI_KTIovlov_SeqOctet& rowset);
    // Appends the records of every batch, in index order, to store; raises its failures.
    static void appendBatches(ITOVIndexedCollection* batches, ITOVRecordStore* store);

private:
    // The server of the session; E_POINTER (after the trace) once the module has none.
    KTI_KTIjavaserver_JavaServer_var sessionServer();
    HRESULT fetchNextRowset();
    HRESULT serializeGroupPaths(ILOVContext* context, ILOVField* schemaRoot);

    ATL::CComPtr<ITOVRecordStore> m_store;
    LONG m_recordNumber = 0;
    LONG m_positionInBatch = 0;
    CORBA::Boolean m_moreRowsets = true;
    KTI_KTIovlov_SeqXMLGroupPaths m_groupPaths;
    KTI_KTIovlov_SeqOctet m_rowsetMeta;
    LONG m_maximum = 0;
    CORBA::Long m_sessionHandle = 0;
    // A handle means a session only on the server that gave it: a server started since then
    // may have given it to another session.
    KTI_KTIjavaserver_JavaServer_var m_server;
    bool m_serverIsCurrent = true;
    // The failure of a refill whose rowset may have been handed out without arriving.
    ATL::CComPtr<IErrorInfo> m_lostRefill;
    HRESULT m_lostRefillResult = S_OK;
};
