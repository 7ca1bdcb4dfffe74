// Pick lists: the values a user may pick from (class PromptPickList), as columns (class
// PromptPickListColumn) and rows of one value per column, with the sort kind and the column
// the rows are sorted by.
#pragma once

#include "support.h"

namespace prompt {

// A new pick list is unsorted (sort kind 0, column 0).
class ATL_NO_VTABLE CPromptPickList
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CPromptPickList, &CLSID_PromptPickList>,
      public ATL::IDispatchImpl<IPromptPickList, &IID_IPromptPickList, &LIBID_OVLOVLib>,
      public ATL::ISupportErrorInfoImpl<&IID_IPromptPickList>,
      public CPersist<CPromptPickList> {
public:
    BEGIN_COM_MAP(CPromptPickList)
    COM_INTERFACE_ENTRY(IPromptPickList)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    PROMPT_PERSIST_ENTRIES
    END_COM_MAP()

    PROMPT_REGISTRY(CLSID_PromptPickList, "PromptPickList")

    HRESULT AddColumn(IPromptPickListColumn* column) override;
    HRESULT get_ColumnCount(LONG* count) override;
    HRESULT get_Column(LONG index, IPromptPickListColumn** column) override;
    // The row itself is kept, not a copy.
    HRESULT AddRow(IValues* row) override;
    HRESULT get_RowCount(LONG* count) override;
    HRESULT get_Row(LONG index, IValues** row) override;
    // ParameterSortingType 0 to 6; any other number is refused.
    HRESULT get_SortingType(ParameterSortingType* type) override;
    HRESULT put_SortingType(ParameterSortingType type) override;
    // 0 or more.
    HRESULT get_SortingIndex(LONG* index) override;
    HRESULT put_SortingIndex(LONG index) override;

    // XML persistence: "Column" and "Row" elements in order, SortingType, SortingIndex.
    std::span<const persist::Member> members() const override;
    const char16_t* typeName() const override { return kTypePromptPickList; }
    LONG getLong(std::size_t index) override;
    void setLong(std::size_t index, LONG value) override;
    std::vector<ATL::CComPtr<IUnknown>> getObjects(std::size_t index) override;
    void setObject(std::size_t index, IUnknown* value) override;
    void clearItems(std::size_t index) override;

private:
    ObjectList<IPromptPickListColumn> m_columns;
    ObjectList<IValues> m_rows;
    ParameterSortingType m_sortingType = ParameterSortingType_NoSort;
    LONG m_sortingIndex = 0;
};

// A new column is a visible String column without a name.
class ATL_NO_VTABLE CPromptPickListColumn
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CPromptPickListColumn, &CLSID_PromptPickListColumn>,
      public ATL::IDispatchImpl<IPromptPickListColumn, &IID_IPromptPickListColumn,
                                &LIBID_OVLOVLib>,
      public ATL::ISupportErrorInfoImpl<&IID_IPromptPickListColumn>,
      public CPersist<CPromptPickListColumn> {
public:
    BEGIN_COM_MAP(CPromptPickListColumn)
    COM_INTERFACE_ENTRY(IPromptPickListColumn)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    PROMPT_PERSIST_ENTRIES
    END_COM_MAP()

    PROMPT_REGISTRY(CLSID_PromptPickListColumn, "PromptPickListColumn")

    HRESULT get_Name(BSTR* name) override;
    HRESULT put_Name(BSTR name) override;
    // ParameterValueType 0 to 6; any other number is refused.
    HRESULT get_ValueType(ParameterValueType* type) override;
    HRESULT put_ValueType(ParameterValueType type) override;
    HRESULT get_Visible(VARIANT_BOOL* visible) override;
    HRESULT put_Visible(VARIANT_BOOL visible) override;

    // XML persistence: Name, ValueType, Visible.
    std::span<const persist::Member> members() const override;
    const char16_t* typeName() const override { return kTypePromptPickListColumn; }
    ATL::CComBSTR getString(std::size_t) override;
    void setString(std::size_t, BSTR value) override;
    LONG getLong(std::size_t index) override;
    void setLong(std::size_t index, LONG value) override;

private:
    ATL::CComBSTR m_name;
    ParameterValueType m_valueType = ParameterValueType_String;
    VARIANT_BOOL m_visible = VARIANT_TRUE;
};

// A copy of a pick list (of any implementation): its columns and rows copied too; null stays
// null.
ATL::CComPtr<IPromptPickList> copyPickList(IPromptPickList* source);

}  // namespace prompt
