// Plain containers of the report model, all 0-based: texts (class TOVStrings), values by
// text key (class TOVPropertyBag) and objects of any kind (class TOVIndexedCollection).
#pragma once

#include <utility>
#include <vector>

#include "atl/atlcom.h"
#include "com_support.h"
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
// of each value; objects in it are held by reference.
class ATL_NO_VTABLE CTOVPropertyBag
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CTOVPropertyBag, &CLSID_TOVPropertyBag>,
      public ATL::IDispatchImpl<ITOVPropertyBag, &IID_ITOVPropertyBag, &LIBID_OVLOVLib>,
      public ATL::ISupportErrorInfoImpl<&IID_ITOVPropertyBag> {
public:
    BEGIN_COM_MAP(CTOVPropertyBag)
    COM_INTERFACE_ENTRY(ITOVPropertyBag)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    REPORTMODEL_REGISTRY(CLSID_TOVPropertyBag, "TOVPropertyBag")

    HRESULT get_Count(LONG* count) override;
    HRESULT get_Item(BSTR key, VARIANT* value) override;
    HRESULT put_Item(BSTR key, VARIANT value) override;
    // The typed forms convert the value; a key the bag does not hold fails with E_INVALIDARG.
    HRESULT get_StringValue(BSTR key, BSTR* value) override;
    HRESULT put_StringValue(BSTR key, BSTR value) override;
    HRESULT get_LongValue(BSTR key, LONG* value) override;
    HRESULT put_LongValue(BSTR key, LONG value) override;
    HRESULT Contains(BSTR key, VARIANT_BOOL* contains) override;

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
      public ATL::ISupportErrorInfoImpl<&IID_ITOVIndexedCollection> {
public:
    BEGIN_COM_MAP(CTOVIndexedCollection)
    COM_INTERFACE_ENTRY(ITOVIndexedCollection)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    REPORTMODEL_REGISTRY(CLSID_TOVIndexedCollection, "TOVIndexedCollection")

    HRESULT get_Count(LONG* count) override;
    HRESULT get_Item(LONG index, IUnknown** item) override;
    HRESULT Add(IUnknown* item) override;

private:
    std::vector<ATL::CComPtr<IUnknown>> m_items;
};

}  // namespace reportmodel
