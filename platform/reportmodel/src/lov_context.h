// The context a host passes to GetValues (class LOVContext): the nodes of the levels chosen
// so far, from the top; and one node (class LOVNode): the level's name in the schema and the
// values chosen there. Both 0-based; neither is saved.
#pragma once

#include <vector>

#include "atl/atlcom.h"
#include "com_support.h"
#include "item_list.h"
#include "typelib/lovcontext.h"

namespace reportmodel {

// AddNode (ILOVContextBuilder) appends; the node is kept as given, and null is refused.
class ATL_NO_VTABLE CLOVContext
    : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
      public ATL::CComCoClass<CLOVContext, &CLSID_LOVContext>,
      public ATL::IDispatchImpl<ILOVContext, &IID_ILOVContext, &LIBID_OVLOVLib>,
      public ILOVContextBuilder,
      public ISupportErrorInfo {
public:
    BEGIN_COM_MAP(CLOVContext)
    COM_INTERFACE_ENTRY(ILOVContext)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ILOVContextBuilder)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    REPORTMODEL_REGISTRY(CLSID_LOVContext, "LOVContext")

    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
    HRESULT GetNodeCount(LONG* count) override { return m_nodes.count(count); }
    HRESULT get_Node(LONG index, ILOVNode** node) override { return m_nodes.item(index, node); }
    HRESULT AddNode(ILOVNode* node) override { return m_nodes.add(node); }

private:
    ItemList<CLOVContext, ILOVNode> m_nodes{this, IID_ILOVContext, u"No node at that index.",
                                            u"A context holds nodes, not nulls."};
};

// A new node has a null name and an empty value list (class TOVValues); the list is kept
// as given, and null is refused.
class ATL_NO_VTABLE CLOVNode : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>,
                               public ATL::CComCoClass<CLOVNode, &CLSID_LOVNode>,
                               public ATL::IDispatchImpl<ILOVNode, &IID_ILOVNode, &LIBID_OVLOVLib>,
                               public ATL::ISupportErrorInfoImpl<&IID_ILOVNode> {
public:
    BEGIN_COM_MAP(CLOVNode)
    COM_INTERFACE_ENTRY(ILOVNode)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    REPORTMODEL_REGISTRY(CLSID_LOVNode, "LOVNode")

    HRESULT FinalConstruct();
    HRESULT get_Name(BSTR* name) override;
    HRESULT put_Name(BSTR name) override;
    HRESULT get_Values(ITOVValues** values) override;
    HRESULT put_Values(ITOVValues* values) override;

private:
    ATL::CComBSTR m_name;
    ATL::CComPtr<ITOVValues> m_values;
};

}  // namespace reportmodel
