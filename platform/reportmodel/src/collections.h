// Plain containers of the report model, all 0-based: texts (class TOVStrings), values by
// text key (class TOVPropertyBag) and objects of any kind (class TOVIndexedCollection, whose
// ProgID is "Tolvane.ReportModel.TOVCollection": a ProgID has at most 39 characters).
#pragma once

#include <utility>
#include <vector>

#include "atl/atlcom.h"
#include "com_support.h"
#include "item_list.h"
#include "persist_xml.h"
#include "typelib/ovlovlib.h"

namespace reportmodel {

class ATL_NO_VTABLE CTOVStrings
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CTOVStrings, &CLSID_TOVStrings>,
      public ATL::IDispatchImpl<ITOVStrings, &IID_ITOVStrings, &LIBID_OVLOVLib>,
      public ATL::ISupportErrorInfoImpl<&IID_ITOVStrings> {
public:
    BEGIN_COM_MAP(CTOVStrings)
    COM_INTERFACE_ENTRY(ITOVStrings)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    REPORTMODEL_REGISTRY(CLSID_TOVStrings, "TOVStrings")

    HRESULT get_Count(LONG* count) override;
    HRESULT get_Item(LONG index, BSTR* text) override;
    // Keeps a copy, byte for byte; a null text is kept as null.
    HRESULT Add(BSTR text) override;

private:
    std::vector<ATL::CComBSTR> m_texts;
};

// Keys are compared exactly (case matters), so that CUIDs can be keys. The bag keeps a copy
// of each value; objects in it (nested bags, connection infos) are held by reference and
// saved with it.
class ATL_NO_VTABLE CTOVPropertyBag
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CTOVPropertyBag, &CLSID_TOVPropertyBag>,
      public ATL::IDispatchImpl<ITOVPropertyBag, &IID_ITOVPropertyBag, &LIBID_OVLOVLib>,
      public ATL::ISupportErrorInfoImpl<&IID_ITOVPropertyBag>,
      public persist::CXmlPersistImpl<CTOVPropertyBag> {
public:
    BEGIN_COM_MAP(CTOVPropertyBag)
    COM_INTERFACE_ENTRY(ITOVPropertyBag)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IOVSAXEventHandler)
    COM_INTERFACE_ENTRY(IOVXmlSerialize)
    COM_INTERFACE_ENTRY(ISPersistXml)
    END_COM_MAP()

    REPORTMODEL_REGISTRY(CLSID_TOVPropertyBag, "TOVPropertyBag")

    HRESULT get_Count(LONG* count) override;
    // A key the bag does not hold: VT_EMPTY and S_FALSE.
    HRESULT get_Item(BSTR key, VARIANT* value) override;
    HRESULT put_Item(BSTR key, VARIANT value) override;
    // The typed forms convert the value. A key the bag does not hold reads as the empty text
    // through StringValue, and fails with E_INVALIDARG through LongValue.
    HRESULT get_StringValue(BSTR key, BSTR* value) override;
    HRESULT put_StringValue(BSTR key, BSTR value) override;
    HRESULT get_LongValue(BSTR key, LONG* value) override;
    HRESULT put_LongValue(BSTR key, LONG value) override;
    HRESULT Contains(BSTR key, VARIANT_BOOL* contains) override;

    // XML persistence: one "Property" element with "Key" and "Value" for each entry, in the
    // order the keys were first stored.
    std::span<const persist::Member> members() const override;
    const char16_t* typeName() const override { return persist::kTypeTOVPropertyBag; }
    void clearItems(std::size_t) override;
    std::vector<std::pair<ATL::CComBSTR, ATL::CComVariant>> getEntries(std::size_t) override;
    void addEntry(std::size_t, BSTR key, const VARIANT& value) override;

private:
    // A copy of the value under key; false when there is none.
    bool lookup(BSTR key, ATL::CComVariant& value);
    void store(BSTR key, const VARIANT& value);
    HRESULT converted(BSTR key, VARTYPE vt, ATL::CComVariant& out);

    std::vector<std::pair<ATL::CComBSTR, ATL::CComVariant>> m_entries;
};

class ATL_NO_VTABLE CTOVIndexedCollection
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CTOVIndexedCollection, &CLSID_TOVIndexedCollection>,
      public ATL::IDispatchImpl<ITOVIndexedCollection, &IID_ITOVIndexedCollection, &kNoTypeLibrary>,
      public ATL::ISupportErrorInfoImpl<&IID_ITOVIndexedCollection>,
      public persist::CXmlPersistImpl<CTOVIndexedCollection> {
public:
    BEGIN_COM_MAP(CTOVIndexedCollection)
    COM_INTERFACE_ENTRY(ITOVIndexedCollection)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IOVSAXEventHandler)
    COM_INTERFACE_ENTRY(IOVXmlSerialize)
    COM_INTERFACE_ENTRY(ISPersistXml)
    END_COM_MAP()

    REPORTMODEL_REGISTRY(CLSID_TOVIndexedCollection, "TOVCollection")

    HRESULT get_Count(LONG* count) override { return m_items.count(count); }
    HRESULT get_Item(LONG index, IUnknown** item) override { return m_items.item(index, item); }
    HRESULT Add(IUnknown* item) override { return m_items.add(item); }

    // XML persistence: one "Item" element for each item, in order; saving needs items that
    // are persistable objects.
    std::span<const persist::Member> members() const override;
    const char16_t* typeName() const override { return persist::kTypeTOVCollection; }
    std::vector<ATL::CComPtr<IUnknown>> getObjects(std::size_t) override {
        return m_items.objects();
    }
    void setObject(std::size_t, IUnknown* value) override { persist::check(Add(value)); }
    void clearItems(std::size_t) override { m_items.clear(); }

private:
    ItemList<CTOVIndexedCollection, IUnknown> m_items{
        this, IID_ITOVIndexedCollection, u"No item at that index.",
        u"An indexed collection holds objects, not nulls."};
};

}  // namespace reportmodel
