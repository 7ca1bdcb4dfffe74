#include "lov_context.h"

#include "parameter_values.h"

namespace reportmodel {

// ---- CLOVContext --------------------------------------------------------------------------

HRESULT CLOVContext::InterfaceSupportsErrorInfo(REFIID riid) {
    return InlineIsEqualGUID(riid, IID_ILOVContext) ||
                   InlineIsEqualGUID(riid, IID_ILOVContextBuilder)
               ? S_OK
               : S_FALSE;
}

HRESULT CLOVContext::GetNodeCount(LONG* count) {
    if (count == nullptr) return E_POINTER;
    ObjectLock lock(this);
    *count = static_cast<LONG>(m_nodes.size());
    return S_OK;
}

HRESULT CLOVContext::get_Node(LONG index, ILOVNode** node) {
    if (node == nullptr) return E_POINTER;
    *node = nullptr;
    ObjectLock lock(this);
    if (index < 0 || static_cast<std::size_t>(index) >= m_nodes.size())
        return setError(DISP_E_BADINDEX, IID_ILOVContext, u"No node at that index.");
    return m_nodes[static_cast<std::size_t>(index)].CopyTo(node);
}

HRESULT CLOVContext::AddNode(ILOVNode* node) {
    return guarded(IID_ILOVContextBuilder, [&]() -> HRESULT {
        if (node == nullptr) fail(E_INVALIDARG, u"A context holds nodes, not nulls.");
        ObjectLock lock(this);
        m_nodes.emplace_back(node);
        return S_OK;
    });
}

// ---- CLOVNode -----------------------------------------------------------------------------

HRESULT CLOVNode::FinalConstruct() {
    return guarded(IID_ILOVNode, [&]() { return makeObject<CTOVValues>(&m_values); });
}

HRESULT CLOVNode::get_Name(BSTR* name) {
    return readText(this, IID_ILOVNode, m_name, name);
}

HRESULT CLOVNode::put_Name(BSTR name) {
    return writeText(this, IID_ILOVNode, m_name, name);
}

HRESULT CLOVNode::get_Values(ITOVValues** values) {
    if (values == nullptr) return E_POINTER;
    ObjectLock lock(this);
    return m_values.CopyTo(values);
}

HRESULT CLOVNode::put_Values(ITOVValues* values) {
    if (values == nullptr)
        return setError(E_INVALIDARG, IID_ILOVNode, u"A node's value list cannot be null.");
    ATL::CComPtr<ITOVValues> previous;  // released outside the lock
    ObjectLock lock(this);
    previous = m_values;
    m_values = values;
    return S_OK;
}

}  // namespace reportmodel
