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
