// Parameter values: the value list (class TOVValues, 0-based), the discrete value (class
// TOVParameterDiscreteValue, ProgID "Tolvane.ReportModel.TOVDiscreteValue") and the range
// value (class TOVParameterRangeValue, ProgID "Tolvane.ReportModel.TOVRangeValue"); a
// ProgID has at most 39 characters. Values are kept as copies of the VARIANTs given.
#pragma once

#include <vector>

#include "atl/atlcom.h"
#include "com_support.h"
#include "item_list.h"
#include "persist_xml.h"
#include "typelib/tov.h"

namespace reportmodel {

class ATL_NO_VTABLE CTOVValues
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CTOVValues, &CLSID_TOVValues>,
      public ATL::IDispatchImpl<ITOVValues, &IID_ITOVValues, &kNoTypeLibrary>,
      public ATL::ISupportErrorInfoImpl<&IID_ITOVValues>,
      public persist::CXmlPersistImpl<CTOVValues> {
public:
    BEGIN_COM_MAP(CTOVValues)
    COM_INTERFACE_ENTRY(ITOVValues)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IOVSAXEventHandler)
    COM_INTERFACE_ENTRY(IOVXmlSerialize)
    COM_INTERFACE_ENTRY(ISPersistXml)
    END_COM_MAP()

    REPORTMODEL_REGISTRY(CLSID_TOVValues, "TOVValues")

    HRESULT get_Count(LONG* count) override { return m_values.count(count); }
    HRESULT get_Item(LONG index, ITOVValue** value) override { return m_values.item(index, value); }
    HRESULT Add(ITOVValue* value) override { return m_values.add(value); }
    // index 0 to Count inserts there; an index past the end appends, so that a list filled
    // by position keeps its order when a position is left out. A negative index is refused.
    HRESULT Insert(LONG index, ITOVValue* value) override;
    // Appends a new range value with those bounds.
    HRESULT AddRangeValue(VARIANT beginValue, OvRangeValueBoundTypeEnum lowerBoundType,
                          VARIANT endValue, OvRangeValueBoundTypeEnum upperBoundType) override;
    // Room for that many values; the list itself is unchanged.
    HRESULT EnsureCapacity(LONG capacity) override;

    // XML persistence: one "Value" element for each value, in order.
    std::span<const persist::Member> members() const override;
    const char16_t* typeName() const override { return persist::kTypeTOVValues; }
    std::vector<ATL::CComPtr<IUnknown>> getObjects(std::size_t) override {
        return m_values.objects();
    }
    void setObject(std::size_t, IUnknown* value) override {
        persist::check(Add(static_cast<ITOVValue*>(value)));
    }
    void clearItems(std::size_t) override { m_values.clear(); }

private:
    ItemList<CTOVValues, ITOVValue> m_values{this, IID_ITOVValues, u"No value at that index.",
                                             u"A value list holds values, not nulls."};
};

// Also the minimum and maximum of a parameter field.
class ATL_NO_VTABLE CTOVParameterDiscreteValue
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CTOVParameterDiscreteValue, &CLSID_TOVParameterDiscreteValue>,
      public ATL::IDispatchImpl<ITOVParameterDiscreteValue, &IID_ITOVParameterDiscreteValue,
                                &kNoTypeLibrary>,
      public ISupportErrorInfo,
      public persist::CXmlPersistImpl<CTOVParameterDiscreteValue> {
public:
    BEGIN_COM_MAP(CTOVParameterDiscreteValue)
    COM_INTERFACE_ENTRY(ITOVParameterDiscreteValue)
    COM_INTERFACE_ENTRY(ITOVValue)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IOVSAXEventHandler)
    COM_INTERFACE_ENTRY(IOVXmlSerialize)
    COM_INTERFACE_ENTRY(ISPersistXml)
    END_COM_MAP()

    REPORTMODEL_REGISTRY(CLSID_TOVParameterDiscreteValue, "TOVDiscreteValue")

    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
    // A new value is empty (VT_EMPTY); by-reference values are stored as what they point at.
    HRESULT get_Value(VARIANT* value) override;
    HRESULT put_Value(VARIANT value) override;
    HRESULT get_Description(BSTR* description) override;
    HRESULT put_Description(BSTR description) override;

    // XML persistence: Value, Description.
    std::span<const persist::Member> members() const override;
    const char16_t* typeName() const override { return persist::kTypeTOVDiscreteValue; }
    ATL::CComBSTR getString(std::size_t) override;
    void setString(std::size_t, BSTR value) override;
    std::vector<ATL::CComVariant> getValues(std::size_t) override;
    void addValue(std::size_t, const VARIANT& value) override;

private:
    ATL::CComVariant m_value;
    ATL::CComBSTR m_description;
};

// Value (of ITOVValue) is the begin value. Bound types are 0, 1 or 2; a new value has no
// bounds (0) and empty begin and end values.
class ATL_NO_VTABLE CTOVParameterRangeValue
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CTOVParameterRangeValue, &CLSID_TOVParameterRangeValue>,
      public ATL::IDispatchImpl<ITOVParameterRangeValue, &IID_ITOVParameterRangeValue,
                                &kNoTypeLibrary>,
      public ISupportErrorInfo,
      public persist::CXmlPersistImpl<CTOVParameterRangeValue> {
public:
    BEGIN_COM_MAP(CTOVParameterRangeValue)
    COM_INTERFACE_ENTRY(ITOVParameterRangeValue)
    COM_INTERFACE_ENTRY(ITOVValue)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IOVSAXEventHandler)
    COM_INTERFACE_ENTRY(IOVXmlSerialize)
    COM_INTERFACE_ENTRY(ISPersistXml)
    END_COM_MAP()

    REPORTMODEL_REGISTRY(CLSID_TOVParameterRangeValue, "TOVRangeValue")

    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
    HRESULT get_Value(VARIANT* value) override { return get_BeginValue(value); }
    HRESULT put_Value(VARIANT value) override { return put_BeginValue(value); }
    HRESULT get_BeginValue(VARIANT* value) override;
    HRESULT put_BeginValue(VARIANT value) override;
    HRESULT get_EndValue(VARIANT* value) override;
    HRESULT put_EndValue(VARIANT value) override;
    HRESULT get_LowerBoundType(OvRangeValueBoundTypeEnum* type) override;
    HRESULT put_LowerBoundType(OvRangeValueBoundTypeEnum type) override;
    HRESULT get_UpperBoundType(OvRangeValueBoundTypeEnum* type) override;
    HRESULT put_UpperBoundType(OvRangeValueBoundTypeEnum type) override;
    HRESULT get_Description(BSTR* description) override;
    HRESULT put_Description(BSTR description) override;

    // XML persistence: BeginValue, EndValue, LowerBoundType, UpperBoundType, Description.
    std::span<const persist::Member> members() const override;
    const char16_t* typeName() const override { return persist::kTypeTOVRangeValue; }
    ATL::CComBSTR getString(std::size_t) override;
    void setString(std::size_t, BSTR value) override;
    LONG getLong(std::size_t index) override;
    void setLong(std::size_t index, LONG value) override;
    std::vector<ATL::CComVariant> getValues(std::size_t index) override;
    void addValue(std::size_t index, const VARIANT& value) override;

private:
    HRESULT putBound(OvRangeValueBoundTypeEnum& member, LONG type);

    ATL::CComVariant m_begin;
    ATL::CComVariant m_end;
    OvRangeValueBoundTypeEnum m_lower = ovRangeValueBoundTypeNoBound;
    OvRangeValueBoundTypeEnum m_upper = ovRangeValueBoundTypeNoBound;
    ATL::CComBSTR m_description;
};

}  // namespace reportmodel
