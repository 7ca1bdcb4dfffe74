#include "dom_factory.h"

#include "dom_node.h"

namespace msxml {

HRESULT createDocument(IUnknown* outer, REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    try {
        detail::Node* document = detail::Node::newDocument();
        // The first reference is held across the query, so that a refused interface frees
        // the document again.
        document->AddRef();
        const HRESULT hr = document->QueryInterface(riid, ppv);
        document->Release();
        return hr;
    } catch (...) {
        return ATL::hresultOfCurrentException();
    }
}

}  // namespace msxml
