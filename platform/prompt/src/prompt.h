// Prompts: the prompt (class Prompt) with its value type, value kinds, edit mask, current
// values, pick list and limits, and the prompt list of a group (class Prompts, 0-based).
#pragma once

#include "support.h"

namespace prompt {

class ATL_NO_VTABLE CPrompts
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CPrompts, &CLSID_Prompts>,
      public ATL::IDispatchImpl<IPrompts, &IID_IPrompts, &LIBID_OVLOVLib>,
      public ATL::ISupportErrorInfoImpl<&IID_IPrompts>,
      public CPersist<CPrompts> {
public:
    BEGIN_COM_MAP(CPrompts)
    COM_INTERFACE_ENTRY(IPrompts)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    PROMPT_PERSIST_ENTRIES
    END_COM_MAP()

    PROMPT_REGISTRY(CLSID_Prompts, "Prompts")

    HRESULT get_Count(LONG* count) override;
    HRESULT get_Item(LONG index, IPrompt** prompt) override;
    HRESULT Add(IPrompt* prompt) override;

    // XML persistence: one "Prompt" element for each prompt, in order.
    std::span<const persist::Member> members() const override;
    const char16_t* typeName() const override { return kTypePrompts; }
    std::vector<ATL::CComPtr<IUnknown>> getObjects(std::size_t) override;
    void setObject(std::size_t, IUnknown* value) override;
    void clearItems(std::size_t) override;

private:
    ObjectList<IPrompt> m_prompts;
};

// A new prompt is a String prompt with every flag false and every text, its values and its
// pick list null.
class ATL_NO_VTABLE CPrompt
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CPrompt, &CLSID_Prompt>,
      public ATL::IDispatchImpl<IPrompt, &IID_IPrompt, &LIBID_OVLOVLib>,
      public ATL::ISupportErrorInfoImpl<&IID_IPrompt>,
      public CPersist<CPrompt> {
public:
    BEGIN_COM_MAP(CPrompt)
    COM_INTERFACE_ENTRY(IPrompt)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    PROMPT_PERSIST_ENTRIES
    END_COM_MAP()

    PROMPT_REGISTRY(CLSID_Prompt, "Prompt")

    HRESULT get_Name(BSTR* name) override;
    HRESULT put_Name(BSTR name) override;
    HRESULT get_Description(BSTR* description) override;
    HRESULT put_Description(BSTR description) override;
    // ParameterValueType 0 to 6; any other number is refused.
    HRESULT get_ValueType(ParameterValueType* type) override;
    HRESULT put_ValueType(ParameterValueType type) override;
    HRESULT get_AllowMultipleValues(VARIANT_BOOL* allow) override;
    HRESULT put_AllowMultipleValues(VARIANT_BOOL allow) override;
    HRESULT get_AllowDiscreteValue(VARIANT_BOOL* allow) override;
    HRESULT put_AllowDiscreteValue(VARIANT_BOOL allow) override;
    HRESULT get_AllowRangeValue(VARIANT_BOOL* allow) override;
    HRESULT put_AllowRangeValue(VARIANT_BOOL allow) override;
    HRESULT get_AllowCustomValue(VARIANT_BOOL* allow) override;
    HRESULT put_AllowCustomValue(VARIANT_BOOL allow) override;
    HRESULT get_EditMask(BSTR* mask) override;
    HRESULT put_EditMask(BSTR mask) override;
    // The list itself, not a copy: the caller and the prompt share it.
    HRESULT get_Values(IValues** values) override;
    HRESULT put_Values(IValues* values) override;
    HRESULT get_IsPassword(VARIANT_BOOL* isPassword) override;
    HRESULT put_IsPassword(VARIANT_BOOL isPassword) override;
    HRESULT get_Nullable(VARIANT_BOOL* nullable) override;
    HRESULT put_Nullable(VARIANT_BOOL nullable) override;
    HRESULT get_pickList(IPromptPickList** pickList) override;
    HRESULT put_pickList(IPromptPickList* pickList) override;
    HRESULT get_Min(BSTR* min) override;
    HRESULT put_Min(BSTR min) override;
    HRESULT get_Max(BSTR* max) override;
    HRESULT put_Max(BSTR max) override;
    HRESULT get_FieldID(BSTR* id) override;
    HRESULT put_FieldID(BSTR id) override;
    HRESULT get_HasRangeLimit(VARIANT_BOOL* has) override;
    HRESULT put_HasRangeLimit(VARIANT_BOOL has) override;
    HRESULT get_ValueRequired(VARIANT_BOOL* required) override;
    HRESULT put_ValueRequired(VARIANT_BOOL required) override;

    // XML persistence: every property, in the order of the interface. The values of a
    // password prompt are never written, so that no saved document holds a password.
    std::span<const persist::Member> members() const override;
    const char16_t* typeName() const override { return kTypePrompt; }
    ATL::CComBSTR getString(std::size_t index) override;
    void setString(std::size_t index, BSTR value) override;
    LONG getLong(std::size_t index) override;
    void setLong(std::size_t index, LONG value) override;
    std::vector<ATL::CComPtr<IUnknown>> getObjects(std::size_t index) override;
    void setObject(std::size_t index, IUnknown* value) override;

private:
    ATL::CComBSTR* textMember(std::size_t index);
    VARIANT_BOOL* flagMember(std::size_t index);

    ATL::CComBSTR m_name;
    ATL::CComBSTR m_description;
    ParameterValueType m_valueType = ParameterValueType_String;
    VARIANT_BOOL m_allowMultipleValues = VARIANT_FALSE;
    VARIANT_BOOL m_allowDiscreteValue = VARIANT_FALSE;
    VARIANT_BOOL m_allowRangeValue = VARIANT_FALSE;
    VARIANT_BOOL m_allowCustomValue = VARIANT_FALSE;
    ATL::CComBSTR m_editMask;
    ATL::CComPtr<IValues> m_values;
    VARIANT_BOOL m_isPassword = VARIANT_FALSE;
    VARIANT_BOOL m_nullable = VARIANT_FALSE;
    ATL::CComPtr<IPromptPickList> m_pickList;
    ATL::CComBSTR m_min;
    ATL::CComBSTR m_max;
    ATL::CComBSTR m_fieldId;
    VARIANT_BOOL m_hasRangeLimit = VARIANT_FALSE;
    VARIANT_BOOL m_valueRequired = VARIANT_FALSE;
};

// A deep copy of a prompt (of any implementation): its values and pick list copied too.
ATL::CComPtr<IPrompt> copyPrompt(IPrompt* source);
// A copy of a prompt list, each prompt deep-copied; null stays null.
ATL::CComPtr<IPrompts> copyPrompts(IPrompts* source);

}  // namespace prompt
