#include "dom_collections.h"

#include <atomic>
#include <new>

#include "atl/moduleroot.h"
#include "xml_text.h"

namespace msxml::detail {

namespace {

// The IUnknown and IDispatch part shared by the collection objects.
template <class Interface>
class CollectionBase : public Interface {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == __uuidof(Interface)) {
            AddRef();
            *ppv = static_cast<Interface*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        const ULONG count = --m_refs;
        if (count == 0) delete this;
        return count;
    }
    HRESULT GetTypeInfoCount(UINT* pctinfo) override {
        if (pctinfo == nullptr) return E_POINTER;
        *pctinfo = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override {
        if (ppTInfo != nullptr) *ppTInfo = nullptr;
        return DISP_E_BADINDEX;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

protected:
    CollectionBase() { ATL::_AtlModuleLock(); }
    virtual ~CollectionBase() { ATL::_AtlModuleUnlock(); }

private:
    std::atomic<ULONG> m_refs{1};
};

// A node's children, read from the tree on every call.
class ChildList final : public CollectionBase<IXMLDOMNodeList> {
public:
    explicit ChildList(Node* parent) : m_parent(parent) { m_parent->addRefLocked(); }
    ~ChildList() override { m_parent->Release(); }

    HRESULT get_item(LONG index, IXMLDOMNode** listItem) override {
        if (listItem == nullptr) return E_INVALIDARG;
        *listItem = nullptr;
        try {
            Lock lock(m_parent->m_core->mutex);
            return handOutNode(at(index), listItem);
        } catch (...) {
            return ATL::hresultOfCurrentException();
        }
    }
    HRESULT get_length(LONG* listLength) override {
        if (listLength == nullptr) return E_INVALIDARG;
        Lock lock(m_parent->m_core->mutex);
        LONG n = 0;
        for (const Node* c = m_parent->m_first; c != nullptr; c = c->m_next) ++n;
        *listLength = n;
        return S_OK;
    }
    HRESULT nextNode(IXMLDOMNode** nextItem) override {
        if (nextItem == nullptr) return E_INVALIDARG;
        *nextItem = nullptr;
        Lock lock(m_parent->m_core->mutex);
        Node* n = at(m_cursor);
        if (n != nullptr) ++m_cursor;
        return handOutNode(n, nextItem);
    }
    HRESULT reset() override {
        Lock lock(m_parent->m_core->mutex);
        m_cursor = 0;
        return S_OK;
    }
    HRESULT get__newEnum(IUnknown** ppUnk) override {
        if (ppUnk != nullptr) *ppUnk = nullptr;
        return E_NOTIMPL;
    }

private:
    Node* at(LONG index) const {
        if (index < 0) return nullptr;
        Node* c = m_parent->m_first;
        for (LONG i = 0; c != nullptr && i < index; ++i) c = c->m_next;
        return c;
    }

    Node* m_parent;
    LONG m_cursor = 0;
};

// Nodes fixed when the list was made. It keeps them, and so their document, alive; an empty
// list keeps nothing and touches no document.
class StaticList final : public CollectionBase<IXMLDOMNodeList> {
public:
    explicit StaticList(std::vector<Node*> nodes) : m_nodes(std::move(nodes)) {
        for (Node* n : m_nodes) n->addRefLocked();
    }
    ~StaticList() override {
        for (Node* n : m_nodes) n->Release();
    }

    HRESULT get_item(LONG index, IXMLDOMNode** listItem) override {
        if (listItem == nullptr) return E_INVALIDARG;
        Node* n = at(index);
        if (n == nullptr) return handOutNode(nullptr, listItem);
        Lock lock(n->m_core->mutex);
        return handOutNode(n, listItem);
    }
    HRESULT get_length(LONG* listLength) override {
        if (listLength == nullptr) return E_INVALIDARG;
        *listLength = static_cast<LONG>(m_nodes.size());
        return S_OK;
    }
    HRESULT nextNode(IXMLDOMNode** nextItem) override {
        if (nextItem == nullptr) return E_INVALIDARG;
        if (m_nodes.empty()) return handOutNode(nullptr, nextItem);
        Lock lock(m_nodes.front()->m_core->mutex);
        Node* n = at(m_cursor);
        if (n != nullptr) ++m_cursor;
        return handOutNode(n, nextItem);
    }
    HRESULT reset() override {
        if (m_nodes.empty()) return S_OK;
        Lock lock(m_nodes.front()->m_core->mutex);
        m_cursor = 0;
        return S_OK;
    }
    HRESULT get__newEnum(IUnknown** ppUnk) override {
        if (ppUnk != nullptr) *ppUnk = nullptr;
        return E_NOTIMPL;
    }

private:
    Node* at(LONG index) const {
        return index >= 0 && static_cast<std::size_t>(index) < m_nodes.size()
                   ? m_nodes[static_cast<std::size_t>(index)]
                   : nullptr;
    }

    std::vector<Node*> m_nodes;
    LONG m_cursor = 0;
};

// An element's attributes, read from the element on every call.
class AttributeMap final : public CollectionBase<IXMLDOMNamedNodeMap> {
public:
    explicit AttributeMap(Node* element) : m_element(element) { m_element->addRefLocked(); }
    ~AttributeMap() override { m_element->Release(); }

    HRESULT getNamedItem(BSTR name, IXMLDOMNode** namedItem) override {
        if (namedItem == nullptr) return E_INVALIDARG;
        Lock lock(m_element->m_core->mutex);
        return handOutNode(m_element->findAttribute(bstrView(name)), namedItem);
    }
    HRESULT setNamedItem(IXMLDOMNode* newItem, IXMLDOMNode** nameItem) override {
        if (nameItem != nullptr) *nameItem = nullptr;
        Node* attribute = Node::from(newItem);
        if (attribute == nullptr || attribute->m_type != NODE_ATTRIBUTE) return E_INVALIDARG;
        IXMLDOMAttribute* old = nullptr;
        const HRESULT hr = static_cast<IXMLDOMElement*>(m_element)->setAttributeNode(
            static_cast<IXMLDOMAttribute*>(attribute), &old);
        if (FAILED(hr)) return hr;
        if (nameItem != nullptr) {
            Lock lock(m_element->m_core->mutex);
            handOutNode(attribute, nameItem);
        }
        if (old != nullptr) old->Release();
        return S_OK;
    }
    HRESULT removeNamedItem(BSTR name, IXMLDOMNode** namedItem) override {
        if (namedItem != nullptr) *namedItem = nullptr;
        try {
            Lock lock(m_element->m_core->mutex);
            Node* a = m_element->findAttribute(bstrView(name));
            if (a == nullptr) return S_FALSE;
            if (namedItem != nullptr) handOutNode(a, namedItem);
            a->unlinkLocked();
            if (a->m_ext == 0) Node::freeTree(a);
            return S_OK;
        } catch (...) {
            return ATL::hresultOfCurrentException();
        }
    }
    HRESULT get_item(LONG index, IXMLDOMNode** listItem) override {
        if (listItem == nullptr) return E_INVALIDARG;
        Lock lock(m_element->m_core->mutex);
        return handOutNode(at(index), listItem);
    }
    HRESULT get_length(LONG* listLength) override {
        if (listLength == nullptr) return E_INVALIDARG;
        Lock lock(m_element->m_core->mutex);
        *listLength = static_cast<LONG>(m_element->m_attrs.size());
        return S_OK;
    }
    HRESULT getQualifiedItem(BSTR baseName, BSTR namespaceURI,
                             IXMLDOMNode** qualifiedItem) override {
        if (qualifiedItem == nullptr) return E_INVALIDARG;
        try {
            Lock lock(m_element->m_core->mutex);
            return handOutNode(qualified(bstrView(baseName), bstrView(namespaceURI)),
                               qualifiedItem);
        } catch (...) {
            return ATL::hresultOfCurrentException();
        }
    }
    HRESULT removeQualifiedItem(BSTR baseName, BSTR namespaceURI,
                                IXMLDOMNode** qualifiedItem) override {
        if (qualifiedItem != nullptr) *qualifiedItem = nullptr;
        try {
            Lock lock(m_element->m_core->mutex);
            Node* a = qualified(bstrView(baseName), bstrView(namespaceURI));
            if (a == nullptr) return S_FALSE;
            if (qualifiedItem != nullptr) handOutNode(a, qualifiedItem);
            a->unlinkLocked();
            if (a->m_ext == 0) Node::freeTree(a);
            return S_OK;
        } catch (...) {
            return ATL::hresultOfCurrentException();
        }
    }
    HRESULT nextNode(IXMLDOMNode** nextItem) override {
        if (nextItem == nullptr) return E_INVALIDARG;
        Lock lock(m_element->m_core->mutex);
        Node* n = at(m_cursor);
        if (n != nullptr) ++m_cursor;
        return handOutNode(n, nextItem);
    }
    HRESULT reset() override {
        Lock lock(m_element->m_core->mutex);
        m_cursor = 0;
        return S_OK;
    }
    HRESULT get__newEnum(IUnknown** ppUnk) override {
        if (ppUnk != nullptr) *ppUnk = nullptr;
        return E_NOTIMPL;
    }

private:
    Node* at(LONG index) const {
        const auto& attrs = m_element->m_attrs;
        return index >= 0 && static_cast<std::size_t>(index) < attrs.size()
                   ? attrs[static_cast<std::size_t>(index)]
                   : nullptr;
    }
    // An attribute by local name and namespace; an attribute without prefix has none.
    Node* qualified(std::u16string_view baseName, std::u16string_view uri) const {
        for (Node* a : m_element->m_attrs) {
            if (qnameLocal(a->m_name) != baseName) continue;
            const std::u16string_view prefix = qnamePrefix(a->m_name);
            std::u16string ns;
            if (a->m_hasNamespace)
                ns = a->m_namespace;
            else if (a->m_name == u"xmlns")
                ns = u"http://www.w3.org/2000/xmlns/";
            else if (!prefix.empty())
                ns = m_element->lookupNamespace(prefix);
            if (ns == uri) return a;
        }
        return nullptr;
    }

    Node* m_element;
    LONG m_cursor = 0;
};

class ParseError final : public CollectionBase<IXMLDOMParseError> {
public:
    explicit ParseError(const ParseErrorInfo& info) : m_info(info) {}

    HRESULT get_errorCode(LONG* errorCode) override {
        if (errorCode == nullptr) return E_INVALIDARG;
        *errorCode = static_cast<LONG>(m_info.code);
        return m_info.code == S_OK ? S_FALSE : S_OK;
    }
    HRESULT get_url(BSTR* urlString) override { return text(m_info.url, urlString); }
    HRESULT get_reason(BSTR* reasonString) override { return text(m_info.reason, reasonString); }
    HRESULT get_srcText(BSTR* sourceString) override { return text(m_info.srcText, sourceString); }
    HRESULT get_line(LONG* lineNumber) override { return number(m_info.line, lineNumber); }
    HRESULT get_linepos(LONG* linePosition) override {
        return number(m_info.linepos, linePosition);
    }
    HRESULT get_filepos(LONG* filePosition) override {
        return number(m_info.filepos, filePosition);
    }

private:
    static HRESULT text(const std::u16string& value, BSTR* out) {
        if (out == nullptr) return E_INVALIDARG;
        *out = nullptr;
        if (value.empty()) return S_FALSE;
        return newBstr(value, out);
    }
    static HRESULT number(LONG value, LONG* out) {
        if (out == nullptr) return E_INVALIDARG;
        *out = value;
        return S_OK;
    }

    ParseErrorInfo m_info;
};

}  // namespace

HRESULT newChildList(Node* parent, IXMLDOMNodeList** out) {
    *out = new ChildList(parent);
    return S_OK;
}

HRESULT newStaticList(std::vector<Node*> nodes, IXMLDOMNodeList** out) {
    *out = new StaticList(std::move(nodes));
    return S_OK;
}

HRESULT newAttributeMap(Node* element, IXMLDOMNamedNodeMap** out) {
    *out = new AttributeMap(element);
    return S_OK;
}

HRESULT newParseError(const ParseErrorInfo& info, IXMLDOMParseError** out) {
    *out = new ParseError(info);
    return S_OK;
}

}  // namespace msxml::detail
