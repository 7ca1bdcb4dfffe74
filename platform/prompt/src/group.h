// Prompt groups: a group (class PromptGroup) with its name, description, prompt list and the
// list of values behind it, and the ordered set of groups (class PromptGroups, 0-based) that
// copies itself, deeply or not, into another set.
#pragma once

#include "support.h"

namespace prompt {

class ATL_NO_VTABLE CPromptGroups
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CPromptGroups, &CLSID_PromptGroups>,
      public ATL::IDispatchImpl<IPromptGroups, &IID_IPromptGroups, &LIBID_OVLOVLib>,
      public ATL::ISupportErrorInfoImpl<&IID_IPromptGroups>,
      public CPersist<CPromptGroups> {
public:
    BEGIN_COM_MAP(CPromptGroups)
    COM_INTERFACE_ENTRY(IPromptGroups)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    PROMPT_PERSIST_ENTRIES
    END_COM_MAP()

    PROMPT_REGISTRY(CLSID_PromptGroups, "PromptGroups")

    HRESULT get_Count(LONG* count) override;
    HRESULT get_Item(LONG index, IPromptGroup** group) override;
    HRESULT Add(IPromptGroup* group) override;
    HRESULT Remove(LONG index) override;
    // Appends the groups this set holds when called (also into itself). Deep: new groups
    // whose prompts, values and pick lists are copies too (the LOVInfo object is shared);
    // every copy is made before the first is appended, so a failure appends nothing.
    HRESULT CopyTo(IPromptGroups* target, VARIANT_BOOL deepCopy) override;

    // XML persistence: one "Group" element for each group, in order.
    std::span<const persist::Member> members() const override;
    const char16_t* typeName() const override { return kTypePromptGroups; }
    std::vector<ATL::CComPtr<IUnknown>> getObjects(std::size_t) override;
    void setObject(std::size_t, IUnknown* value) override;
    void clearItems(std::size_t) override;

private:
    ObjectList<IPromptGroup> m_groups;
};

// LOVInfo holds nothing (VT_EMPTY), null or an object; other values are refused.
class ATL_NO_VTABLE CPromptGroup
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CPromptGroup, &CLSID_PromptGroup>,
      public ATL::IDispatchImpl<IPromptGroup, &IID_IPromptGroup, &LIBID_OVLOVLib>,
      public ATL::ISupportErrorInfoImpl<&IID_IPromptGroup>,
      public CPersist<CPromptGroup> {
public:
    BEGIN_COM_MAP(CPromptGroup)
    COM_INTERFACE_ENTRY(IPromptGroup)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    PROMPT_PERSIST_ENTRIES
    END_COM_MAP()

    PROMPT_REGISTRY(CLSID_PromptGroup, "PromptGroup")

    HRESULT get_Name(BSTR* name) override;
    HRESULT put_Name(BSTR name) override;
    HRESULT get_Description(BSTR* description) override;
    HRESULT put_Description(BSTR description) override;
    HRESULT get_prompts(IPrompts** prompts) override;
    HRESULT put_prompts(IPrompts* prompts) override;
    HRESULT get_LOVInfo(VARIANT* info) override;
    HRESULT put_LOVInfo(VARIANT info) override;

    // XML persistence: Name, Description, prompts, LOVInfo (an object that offers XML
    // persistence itself).
    std::span<const persist::Member> members() const override;
    const char16_t* typeName() const override { return kTypePromptGroup; }
    ATL::CComBSTR getString(std::size_t index) override;
    void setString(std::size_t index, BSTR value) override;
    std::vector<ATL::CComPtr<IUnknown>> getObjects(std::size_t index) override;
    void setObject(std::size_t index, IUnknown* value) override;

private:
    ATL::CComBSTR m_name;
    ATL::CComBSTR m_description;
    ATL::CComPtr<IPrompts> m_prompts;
    ATL::CComVariant m_lovInfo;
};

// A deep copy of a group (of any implementation).
ATL::CComPtr<IPromptGroup> copyGroup(IPromptGroup* source);

}  // namespace prompt
