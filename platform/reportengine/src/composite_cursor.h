// The composite cursor (class TOVCompositeCursor): the records of the appended cursors, one
// after the other, read out of each when it is appended. Moving and counting are those of the
// report model's record store that holds them.
#pragma once

#include "engine_support.h"
#include "typelib/tov_cursor_slots.h"

namespace reportengine {

class ATL_NO_VTABLE CTOVCompositeCursor
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CTOVCompositeCursor, &CLSID_TOVCompositeCursor>,
      public ATL::IDispatchImpl<TOVCursorReservedSlots<ITOVCompositeCursor>,
                                &IID_ITOVCompositeCursor, &kNoTypeLibrary>,
      public ATL::ISupportErrorInfoImpl<&IID_ITOVCompositeCursor> {
public:
    BEGIN_COM_MAP(CTOVCompositeCursor)
    COM_INTERFACE_ENTRY(ITOVCompositeCursor)
    COM_INTERFACE_ENTRY(ITOVCursor)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    REPORTENGINE_REGISTRY(CLSID_TOVCompositeCursor, "CompositeCursor")

    HRESULT FinalConstruct();
    HRESULT AppendCursor(ITOVCursor* cursor) override;

    HRESULT get_CurrentRecord(ITOVRecord** record) override {
        return m_store->get_CurrentRecord(record);
    }
    HRESULT MoveFirst() override { return m_store->MoveFirst(); }
    HRESULT MoveLast() override { return m_store->MoveLast(); }
    HRESULT MoveNext(VARIANT_BOOL* more) override { return m_store->MoveNext(more); }
    HRESULT MovePrevious(VARIANT_BOOL* more) override { return m_store->MovePrevious(more); }
    HRESULT MoveTo(LONG index, LONG reserved) override { return m_store->MoveTo(index, reserved); }
    HRESULT AddNew() override { return m_store->AddNew(); }
    HRESULT Delete() override { return m_store->Delete(); }
    HRESULT get_RecordCount(LONG* count) override { return m_store->get_RecordCount(count); }
    HRESULT get_IsTotalRecordKnown(VARIANT_BOOL* known) override {
        return m_store->get_IsTotalRecordKnown(known);
    }
    HRESULT get_CurrentRecordNumber(LONG* number) override {
        return m_store->get_CurrentRecordNumber(number);
    }
    HRESULT get_IsEOF(VARIANT_BOOL* eof) override { return m_store->get_IsEOF(eof); }

private:
    ATL::CComPtr<ITOVRecordStore> m_store;
};

}  // namespace reportengine
