// The schema node of a list of values (class LOVField): a name, its report field, its sort
// order, the next description field of its level (Sibling) and the next level (Child).
#pragma once

#include "atl/atlcom.h"
#include "com_support.h"
#include "persist_xml.h"
#include "typelib/ovlovlib.h"

namespace reportmodel {

class ATL_NO_VTABLE CLOVField
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CLOVField, &CLSID_LOVField>,
      public ATL::IDispatchImpl<ILOVField, &IID_ILOVField, &LIBID_OVLOVLib>,
      public ATL::ISupportErrorInfoImpl<&IID_ILOVField>,
      public persist::CXmlPersistImpl<CLOVField> {
public:
    BEGIN_COM_MAP(CLOVField)
    COM_INTERFACE_ENTRY(ILOVField)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    COM_INTERFACE_ENTRY(IOVSAXEventHandler)
    COM_INTERFACE_ENTRY(IOVXmlSerialize)
    COM_INTERFACE_ENTRY(ISPersistXml)
    END_COM_MAP()

    REPORTMODEL_REGISTRY(CLSID_LOVField, "LOVField")

    HRESULT get_Name(BSTR* name) override;
    HRESULT put_Name(BSTR name) override;
    HRESULT get_Field(ITOVField** field) override;
    HRESULT put_Field(ITOVField* field) override;
    HRESULT get_Sibling(ILOVField** sibling) override;
    HRESULT put_Sibling(ILOVField* sibling) override;
    HRESULT get_Child(ILOVField** child) override;
    HRESULT put_Child(ILOVField* child) override;
    HRESULT get_SortOrder(LOVDSSortOrderEnum* order) override;
    HRESULT put_SortOrder(LOVDSSortOrderEnum order) override;
    // Deep: every node reachable through Sibling and Child is copied (a node reached twice is
    // copied once, so shared nodes and loops keep their shape); the report fields are shared.
    // Shallow: the copy shares Sibling and Child.
    HRESULT Clone(VARIANT_BOOL deepClone, ILOVField** clone) override;

    // XML persistence: Name, Field, Sibling, Child, SortOrder.
    std::span<const persist::Member> members() const override;
    const char16_t* typeName() const override { return persist::kTypeLOVField; }
    ATL::CComBSTR getString(std::size_t index) override;
    void setString(std::size_t index, BSTR value) override;
    LONG getLong(std::size_t index) override;
    void setLong(std::size_t index, LONG value) override;
    std::vector<ATL::CComPtr<IUnknown>> getObjects(std::size_t index) override;
    void setObject(std::size_t index, IUnknown* value) override;

private:
    HRESULT putLink(ATL::CComPtr<ILOVField>& link, ILOVField* node);

    ATL::CComBSTR m_name;
    ATL::CComPtr<ITOVField> m_field;
    ATL::CComPtr<ILOVField> m_sibling;
    ATL::CComPtr<ILOVField> m_child;
    LOVDSSortOrderEnum m_sortOrder = LOVDSSortOrderNoSort;
};

}  // namespace reportmodel
