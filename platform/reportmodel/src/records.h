// Records and the forms they travel and are read in: a record (class TOVRecord), a records
// collection (class TOVRecords), a batch of records (class TOVRecordBatch), one rowset as
// its batches (class TOVRecordBatches) and the record store (class TOVRecordStore), a
// record container moved through as a cursor. All 0-based.
#pragma once

#include <vector>

#include "atl/atlcom.h"
#include "com_support.h"
#include "item_list.h"
#include "persist_xml.h"
#include "typelib/tov_cursor_slots.h"

namespace reportmodel {

class ATL_NO_VTABLE CTOVRecord
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CTOVRecord, &CLSID_TOVRecord>,
      public ATL::IDispatchImpl<ITOVRecord, &IID_ITOVRecord, &kNoTypeLibrary>,
      public ATL::ISupportErrorInfoImpl<&IID_ITOVRecord>,
      public persist::CXmlPersistImpl<CTOVRecord> {
public:
    BEGIN_COM_MAP(CTOVRecord)
    COM_INTERFACE_ENTRY(ITOVRecord)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IOVSAXEventHandler)
    COM_INTERFACE_ENTRY(IOVXmlSerialize)
    COM_INTERFACE_ENTRY(ISPersistXml)
    END_COM_MAP()

    REPORTMODEL_REGISTRY(CLSID_TOVRecord, "TOVRecord")

    HRESULT get_Count(LONG* count) override;
    HRESULT get_Item(LONG index, VARIANT* value) override;
    HRESULT Add(VARIANT value) override;

    // XML persistence: one "Value" element for each value, in order.
    std::span<const persist::Member> members() const override;
    const char16_t* typeName() const override { return persist::kTypeTOVRecord; }
    void clearItems(std::size_t) override;
    std::vector<ATL::CComVariant> getValues(std::size_t) override;
    void addValue(std::size_t, const VARIANT& value) override;

private:
    std::vector<ATL::CComVariant> m_values;
};

class ATL_NO_VTABLE CTOVRecords
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CTOVRecords, &CLSID_TOVRecords>,
      public ATL::IDispatchImpl<ITOVRecords, &IID_ITOVRecords, &kNoTypeLibrary>,
      public ATL::ISupportErrorInfoImpl<&IID_ITOVRecords>,
      public persist::CXmlPersistImpl<CTOVRecords> {
public:
    BEGIN_COM_MAP(CTOVRecords)
    COM_INTERFACE_ENTRY(ITOVRecords)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IOVSAXEventHandler)
    COM_INTERFACE_ENTRY(IOVXmlSerialize)
    COM_INTERFACE_ENTRY(ISPersistXml)
    END_COM_MAP()

    REPORTMODEL_REGISTRY(CLSID_TOVRecords, "TOVRecords")

    HRESULT get_Count(LONG* count) override { return m_records.count(count); }
    HRESULT get_Item(LONG index, ITOVRecord** record) override {
        return m_records.item(index, record);
    }
    HRESULT Add(ITOVRecord* record) override { return m_records.add(record); }

    // XML persistence: one "Record" element for each record, in order.
    std::span<const persist::Member> members() const override;
    const char16_t* typeName() const override { return persist::kTypeTOVRecords; }
    std::vector<ATL::CComPtr<IUnknown>> getObjects(std::size_t) override {
        return m_records.objects();
    }
    void setObject(std::size_t, IUnknown* value) override {
        persist::check(Add(static_cast<ITOVRecord*>(value)));
    }
    void clearItems(std::size_t) override { m_records.clear(); }

private:
    ItemList<CTOVRecords, ITOVRecord> m_records{this, IID_ITOVRecords, u"No record at that index.",
                                                u"A records collection holds records."};
};

// GetRecords gives a new collection of the batch's records from first (0 to Count) on, at
// most count of them (0: all that follow); a negative first or count is refused.
class ATL_NO_VTABLE CTOVRecordBatch
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CTOVRecordBatch, &CLSID_TOVRecordBatch>,
      public ATL::IDispatchImpl<ITOVRecordBatch, &IID_ITOVRecordBatch, &kNoTypeLibrary>,
      public ATL::ISupportErrorInfoImpl<&IID_ITOVRecordBatch>,
      public persist::CXmlPersistImpl<CTOVRecordBatch> {
public:
    BEGIN_COM_MAP(CTOVRecordBatch)
    COM_INTERFACE_ENTRY(ITOVRecordBatch)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IOVSAXEventHandler)
    COM_INTERFACE_ENTRY(IOVXmlSerialize)
    COM_INTERFACE_ENTRY(ISPersistXml)
    END_COM_MAP()

    REPORTMODEL_REGISTRY(CLSID_TOVRecordBatch, "TOVRecordBatch")

    HRESULT FinalConstruct();
    HRESULT GetRecords(LONG first, LONG count, ITOVRecords** records) override;
    HRESULT get_Records(ITOVRecords** records) override;

    // XML persistence: one "Record" element for each record, in order.
    std::span<const persist::Member> members() const override;
    const char16_t* typeName() const override { return persist::kTypeTOVRecordBatch; }
    std::vector<ATL::CComPtr<IUnknown>> getObjects(std::size_t) override;
    void setObject(std::size_t, IUnknown* value) override;
    void clearItems(std::size_t) override;

private:
    ATL::CComPtr<ITOVRecords> ownRecords();

    ATL::CComPtr<ITOVRecords> m_records;
};

// The batches collection is the object's own, created with it; its items offer
// ITOVRecordBatch.
class ATL_NO_VTABLE CTOVRecordBatches
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CTOVRecordBatches, &CLSID_TOVRecordBatches>,
      public ATL::IDispatchImpl<ITOVRecordBatches, &IID_ITOVRecordBatches, &kNoTypeLibrary>,
      public ATL::ISupportErrorInfoImpl<&IID_ITOVRecordBatches>,
      public persist::CXmlPersistImpl<CTOVRecordBatches> {
public:
    BEGIN_COM_MAP(CTOVRecordBatches)
    COM_INTERFACE_ENTRY(ITOVRecordBatches)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IOVSAXEventHandler)
    COM_INTERFACE_ENTRY(IOVXmlSerialize)
    COM_INTERFACE_ENTRY(ISPersistXml)
    END_COM_MAP()

    REPORTMODEL_REGISTRY(CLSID_TOVRecordBatches, "TOVRecordBatches")

    HRESULT FinalConstruct();
    HRESULT get_Batches(ITOVIndexedCollection** batches) override;

    // XML persistence: one "Batch" element for each batch, in order.
    std::span<const persist::Member> members() const override;
    const char16_t* typeName() const override { return persist::kTypeTOVRecordBatches; }
    std::vector<ATL::CComPtr<IUnknown>> getObjects(std::size_t) override;
    void setObject(std::size_t, IUnknown* value) override;
    void clearItems(std::size_t) override;

private:
    ATL::CComPtr<ITOVIndexedCollection> m_batches;
};

// A cursor over the records it holds. A new or emptied store stands before its first
// record. MoveFirst and MoveLast land on a record (S_FALSE on an empty store, which then
// stands after its end); MoveNext and MovePrevious step one record, answering whether they
// landed on one, and stop after the last and before the first; MoveTo takes a 0-based index.
// IsEOF: the store stands after its last record, or holds none. CurrentRecordNumber: the
// 1-based number of the current record, 0 when the store stands on none. AppendRecords
// takes an ITOVRecords collection or an ITOVCursor, whose records it reads from the first on;
// a store that stood after its end still does. AddNew and Delete are not offered.
class ATL_NO_VTABLE CTOVRecordStore
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CTOVRecordStore, &CLSID_TOVRecordStore>,
      public ATL::IDispatchImpl<TOVCursorReservedSlots<ITOVRecordStore>, &IID_ITOVRecordStore,
                                &kNoTypeLibrary>,
      public ISupportErrorInfo,
      public persist::CXmlPersistImpl<CTOVRecordStore> {
public:
    BEGIN_COM_MAP(CTOVRecordStore)
    COM_INTERFACE_ENTRY(ITOVRecordStore)
    COM_INTERFACE_ENTRY(ITOVCursor)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IOVSAXEventHandler)
    COM_INTERFACE_ENTRY(IOVXmlSerialize)
    COM_INTERFACE_ENTRY(ISPersistXml)
    END_COM_MAP()

    REPORTMODEL_REGISTRY(CLSID_TOVRecordStore, "TOVRecordStore")

    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    HRESULT get_CurrentRecord(ITOVRecord** record) override;
    HRESULT MoveFirst() override;
    HRESULT MoveLast() override;
    HRESULT MoveNext(VARIANT_BOOL* more) override;
    HRESULT MovePrevious(VARIANT_BOOL* more) override;
    HRESULT MoveTo(LONG index, LONG reserved) override;
    HRESULT AddNew() override { return E_NOTIMPL; }
    HRESULT Delete() override { return E_NOTIMPL; }
    HRESULT get_RecordCount(LONG* count) override;
    HRESULT get_IsTotalRecordKnown(VARIANT_BOOL* known) override;
    HRESULT get_CurrentRecordNumber(LONG* number) override;
    HRESULT get_IsEOF(VARIANT_BOOL* eof) override;
    HRESULT AppendRecords(IUnknown* source) override;
    HRESULT RemoveAll() override;

    // XML persistence: one "Record" element for each record, in order; the position is not
    // saved (a loaded store stands before its first record).
    std::span<const persist::Member> members() const override;
    const char16_t* typeName() const override { return persist::kTypeTOVRecordStore; }
    std::vector<ATL::CComPtr<IUnknown>> getObjects(std::size_t) override;
    void setObject(std::size_t, IUnknown* value) override;
    void clearItems(std::size_t) override;

private:
    HRESULT step(LONG by, VARIANT_BOOL* more);

    std::vector<ATL::CComPtr<ITOVRecord>> m_records;
    // -1: before the first record; size(): after the last.
    std::ptrdiff_t m_position = -1;
};

}  // namespace reportmodel
