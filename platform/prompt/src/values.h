// Prompt values: the value list (class PromptValues, 0-based) and its two kinds of value, a
// discrete value (one text) and a range value (two texts and their bound types), told apart
// by QueryInterface.
#pragma once

#include "support.h"

namespace prompt {

class ATL_NO_VTABLE CPromptValues
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CPromptValues, &CLSID_PromptValues>,
      public ATL::IDispatchImpl<IValues, &IID_IValues, &LIBID_OVLOVLib>,
      public ATL::ISupportErrorInfoImpl<&IID_IValues>,
      public CPersist<CPromptValues> {
public:
    BEGIN_COM_MAP(CPromptValues)
    COM_INTERFACE_ENTRY(IValues)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    PROMPT_PERSIST_ENTRIES
    END_COM_MAP()

    PROMPT_REGISTRY(CLSID_PromptValues, "PromptValues")

    HRESULT get_Count(LONG* count) override;
    HRESULT get_Item(LONG index, IValue** value) override;
    HRESULT Add(IValue* value) override;
    // index: 0 to Count; Count appends.
    HRESULT Insert(LONG index, IValue* value) override;

    // XML persistence: one "Value" element for each value, in order.
    std::span<const persist::Member> members() const override;
    const char16_t* typeName() const override { return kTypePromptValues; }
    std::vector<ATL::CComPtr<IUnknown>> getObjects(std::size_t) override;
    void setObject(std::size_t, IUnknown* value) override;
    void clearItems(std::size_t) override;

private:
    ObjectList<IValue> m_values;
};

class ATL_NO_VTABLE CDiscreteValue
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CDiscreteValue, &CLSID_DiscreteValue>,
      public ATL::IDispatchImpl<IDiscreteValue, &IID_IDiscreteValue, &kNoTypeLibrary>,
      public ISupportErrorInfo,
      public CPersist<CDiscreteValue> {
public:
    BEGIN_COM_MAP(CDiscreteValue)
    COM_INTERFACE_ENTRY(IDiscreteValue)
    COM_INTERFACE_ENTRY(IValue)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    PROMPT_PERSIST_ENTRIES
    END_COM_MAP()

    PROMPT_REGISTRY(CLSID_DiscreteValue, "DiscreteValue")

    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    HRESULT get_Value(BSTR* text) override;
    HRESULT put_Value(BSTR text) override;

    // XML persistence: Value.
    std::span<const persist::Member> members() const override;
    const char16_t* typeName() const override { return kTypeDiscreteValue; }
    ATL::CComBSTR getString(std::size_t) override;
    void setString(std::size_t, BSTR value) override;

private:
    ATL::CComBSTR m_value;
};

// A new range has no bounds (bound type 0) on either side.
class ATL_NO_VTABLE CRangeValue
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CRangeValue, &CLSID_RangeValue>,
      public ATL::IDispatchImpl<IRangeValue, &IID_IRangeValue, &kNoTypeLibrary>,
      public ISupportErrorInfo,
      public CPersist<CRangeValue> {
public:
    BEGIN_COM_MAP(CRangeValue)
    COM_INTERFACE_ENTRY(IRangeValue)
    COM_INTERFACE_ENTRY(IValue)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    PROMPT_PERSIST_ENTRIES
    END_COM_MAP()

    PROMPT_REGISTRY(CLSID_RangeValue, "RangeValue")

    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    HRESULT get_BeginValue(BSTR* text) override;
    HRESULT put_BeginValue(BSTR text) override;
    HRESULT get_EndValue(BSTR* text) override;
    HRESULT put_EndValue(BSTR text) override;
    // 0 no bound, 1 exclusive, 2 inclusive; any other number is refused.
    HRESULT get_LowerBoundType(LONG* type) override;
    HRESULT put_LowerBoundType(LONG type) override;
    HRESULT get_UpperBoundType(LONG* type) override;
    HRESULT put_UpperBoundType(LONG type) override;

    // XML persistence: BeginValue, EndValue, LowerBoundType, UpperBoundType.
    std::span<const persist::Member> members() const override;
    const char16_t* typeName() const override { return kTypeRangeValue; }
    ATL::CComBSTR getString(std::size_t index) override;
    void setString(std::size_t index, BSTR value) override;
    LONG getLong(std::size_t index) override;
    void setLong(std::size_t index, LONG value) override;

private:
    HRESULT putBound(LONG& member, LONG type);

    ATL::CComBSTR m_begin;
    ATL::CComBSTR m_end;
    LONG m_lower = 0;
    LONG m_upper = 0;
};

// A copy of a value of either kind (of any implementation), made of this server's classes.
ATL::CComPtr<IValue> copyValue(IValue* source);
// A copy of a list, each value copied; null stays null.
ATL::CComPtr<IValues> copyValues(IValues* source);

}  // namespace prompt
