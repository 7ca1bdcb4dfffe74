// The schema node of a list of values (class LOVField): a name, its report field, its sort
// order, the next description field of its level (Sibling) and the next level (Child).
#pragma once

#include "atl/atlcom.h"
#include "com_support.h"
#include "typelib/ovlovlib.h"

namespace reportmodel {

class ATL_NO_VTABLE CLOVField
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CLOVField, &CLSID_LOVField>,
      public ATL::IDispatchImpl<ILOVField, &IID_ILOVField, &LIBID_OVLOVLib>,
      public ATL::ISupportErrorInfoImpl<&IID_ILOVField> {
public:
    BEGIN_COM_MAP(CLOVField)
    COM_INTERFACE_ENTRY(ILOVField)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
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

private:
    HRESULT putLink(ATL::CComPtr<ILOVField>& link, ILOVField* node);

    ATL::CComBSTR m_name;
    ATL::CComPtr<ITOVField> m_field;
    ATL::CComPtr<ILOVField> m_sibling;
    ATL::CComPtr<ILOVField> m_child;
    LOVDSSortOrderEnum m_sortOrder = LOVDSSortOrderNoSort;
};

}  // namespace reportmodel
