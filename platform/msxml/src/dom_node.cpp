#include "dom_node.h"

#include <memory>
#include <new>

#include "atl/moduleroot.h"
#include "com/oleauto.h"
#include "dom_collections.h"
#include "dom_writer.h"
#include "xml_text.h"

namespace msxml::detail {

// Values become text as numbers are written in XML: with a full stop, whatever the user's
// locale.
constexpr LCID kTextLocale = 0x0409;

HRESULT reportError(HRESULT hr, const char16_t* description) {
    ICreateErrorInfo* create = nullptr;
    if (SUCCEEDED(CreateErrorInfo(&create))) {
        create->SetSource(const_cast<LPOLESTR>(u"msxmldom"));
        create->SetDescription(const_cast<LPOLESTR>(description));
        IErrorInfo* info = nullptr;
        if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
            SetErrorInfo(0, info);
            info->Release();
        }
        create->Release();
    }
    return hr;
}

namespace {

HRESULT variantToText(const VARIANT& value, std::u16string& text) {
    if (V_VT(&value) == VT_BSTR) {
        text.assign(bstrView(V_BSTR(&value)));
        return S_OK;
    }
    VARIANT converted;
    VariantInit(&converted);
    const HRESULT hr = VariantChangeTypeEx(&converted, &value, kTextLocale, 0, VT_BSTR);
    if (FAILED(hr)) return hr;
    text.assign(bstrView(V_BSTR(&converted)));
    VariantClear(&converted);
    return S_OK;
}

HRESULT textVariant(std::u16string_view text, VARIANT* out) {
    BSTR b = nullptr;
    const HRESULT hr = newBstr(text, &b);
    if (FAILED(hr)) return hr;
    V_VT(out) = VT_BSTR;
    V_BSTR(out) = b;
    return S_OK;
}

bool holdsValue(DOMNodeType type) {
    return type == NODE_TEXT || type == NODE_CDATA_SECTION || type == NODE_COMMENT ||
           type == NODE_PROCESSING_INSTRUCTION || type == NODE_ATTRIBUTE;
}

bool holdsChildren(DOMNodeType type) {
    return type == NODE_ELEMENT || type == NODE_DOCUMENT || type == NODE_DOCUMENT_FRAGMENT;
}

const char16_t* typeString(DOMNodeType type) {
    switch (type) {
        case NODE_ELEMENT:
            return u"element";
        case NODE_ATTRIBUTE:
            return u"attribute";
        case NODE_TEXT:
            return u"text";
        case NODE_CDATA_SECTION:
            return u"cdatasection";
        case NODE_COMMENT:
            return u"comment";
        case NODE_PROCESSING_INSTRUCTION:
            return u"processinginstruction";
        case NODE_DOCUMENT:
            return u"document";
        case NODE_DOCUMENT_FRAGMENT:
            return u"documentfragment";
        default:
            return u"";
    }
}

std::u16string_view nodeNameOf(const Node* n) {
    switch (n->m_type) {
        case NODE_TEXT:
            return u"#text";
        case NODE_CDATA_SECTION:
            return u"#cdata-section";
        case NODE_COMMENT:
            return u"#comment";
        case NODE_DOCUMENT:
            return u"#document";
        case NODE_DOCUMENT_FRAGMENT:
            return u"#document-fragment";
        default:
            return n->m_name;
    }
}

}  // namespace

// A text that the node's markup could not hold: "--" in a comment (or one ending in "-"),
// "?>" in a processing instruction.
bool breaksMarkup(DOMNodeType type, std::u16string_view text) {
    if (type == NODE_COMMENT)
        return text.find(u"--") != std::u16string_view::npos ||
               (!text.empty() && text.back() == u'-');
    if (type == NODE_PROCESSING_INSTRUCTION) return text.find(u"?>") != std::u16string_view::npos;
    return false;
}

HRESULT refuseMarkup(DOMNodeType type) {
    return reportError(E_INVALIDARG, type == NODE_COMMENT
                                         ? u"A comment cannot contain \"--\" or end with \"-\"."
                                         : u"A processing instruction cannot contain \"?>\".");
}

HRESULT wrongType() {
    return reportError(E_FAIL, u"This operation cannot be performed on a node of this type.");
}

// ---- Core and lifetime ------------------------------------------------------------------

DocCore::DocCore() {
    ATL::_AtlModuleLock();
}

DocCore::~DocCore() {
    ATL::_AtlModuleUnlock();
}

Node::Node(DocCore* core, DOMNodeType type) : m_type(type), m_core(core) {}

Node::~Node() = default;

Node* Node::newDocument() {
    auto core = std::make_unique<DocCore>();
    Node* document = new Node(core.get(), NODE_DOCUMENT);
    core->document = document;
    core.release();
    return document;
}

Node* Node::create(DocCore* core, DOMNodeType type, std::u16string name, std::u16string value) {
    std::unique_ptr<Node> node(new Node(core, type));
    node->m_name = std::move(name);
    node->m_value = std::move(value);
    return node.release();
}

Node* Node::from(IUnknown* p) {
    if (p == nullptr) return nullptr;
    void* raw = nullptr;
    if (FAILED(p->QueryInterface(IID_OVDomNodeImpl, &raw))) return nullptr;
    return static_cast<Node*>(raw);
}

IXMLDOMNode* Node::primary() {
    switch (m_type) {
        case NODE_ELEMENT:
            return static_cast<IXMLDOMElement*>(this);
        case NODE_ATTRIBUTE:
            return static_cast<IXMLDOMAttribute*>(this);
        case NODE_TEXT:
        case NODE_CDATA_SECTION:
            return static_cast<IXMLDOMCDATASection*>(this);
        case NODE_COMMENT:
            return static_cast<IXMLDOMComment*>(this);
        case NODE_PROCESSING_INSTRUCTION:
            return static_cast<IXMLDOMProcessingInstruction*>(this);
        case NODE_DOCUMENT:
            return static_cast<IXMLDOMDocument2*>(this);
        default:
            return static_cast<IXMLDOMDocumentFragment*>(this);
    }
}

HRESULT Node::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_OVDomNodeImpl) {
        *ppv = this;
        return S_OK;
    }
    void* p = nullptr;
    if (riid == IID_IUnknown) {
        p = identity();
    } else if (riid == IID_IDispatch || riid == IID_IXMLDOMNode) {
        p = primary();
    } else if (riid == IID_ISupportErrorInfo) {
        p = static_cast<ISupportErrorInfo*>(this);
    } else {
        switch (m_type) {
            case NODE_ELEMENT:
                if (riid == IID_IXMLDOMElement) p = static_cast<IXMLDOMElement*>(this);
                break;
            case NODE_ATTRIBUTE:
                if (riid == IID_IXMLDOMAttribute) p = static_cast<IXMLDOMAttribute*>(this);
                break;
            case NODE_CDATA_SECTION:
                if (riid == IID_IXMLDOMCDATASection) p = static_cast<IXMLDOMCDATASection*>(this);
                [[fallthrough]];
            case NODE_TEXT:
                if (riid == IID_IXMLDOMText || riid == IID_IXMLDOMCharacterData)
                    p = static_cast<IXMLDOMText*>(this);
                break;
            case NODE_COMMENT:
                if (riid == IID_IXMLDOMComment || riid == IID_IXMLDOMCharacterData)
                    p = static_cast<IXMLDOMComment*>(this);
                break;
            case NODE_PROCESSING_INSTRUCTION:
                if (riid == IID_IXMLDOMProcessingInstruction)
                    p = static_cast<IXMLDOMProcessingInstruction*>(this);
                break;
            case NODE_DOCUMENT:
                if (riid == IID_IXMLDOMDocument || riid == IID_IXMLDOMDocument2)
                    p = static_cast<IXMLDOMDocument2*>(this);
                break;
            case NODE_DOCUMENT_FRAGMENT:
                if (riid == IID_IXMLDOMDocumentFragment)
                    p = static_cast<IXMLDOMDocumentFragment*>(this);
                break;
            default:
                break;
        }
    }
    if (p == nullptr) return E_NOINTERFACE;
    AddRef();
    *ppv = p;
    return S_OK;
}

ULONG Node::AddRef() {
    Lock lock(m_core->mutex);
    ++m_core->live;
    return static_cast<ULONG>(++m_ext);
}

ULONG Node::Release() {
    DocCore* core = m_core;
    ULONG count = 0;
    bool last = false;
    {
        Lock lock(core->mutex);
        count = static_cast<ULONG>(--m_ext);
        last = --core->live == 0;
        if (m_ext == 0 && m_parent == nullptr && m_type != NODE_DOCUMENT) freeTree(this);
        if (last) {
            Node* document = core->document;
            core->document = nullptr;
            if (document != nullptr) freeTree(document);
        }
    }
    if (last) delete core;
    return count;
}

void Node::releaseLocked() {
    --m_ext;
    --m_core->live;
    if (m_ext == 0 && m_parent == nullptr && m_type != NODE_DOCUMENT) freeTree(this);
}

void Node::freeTree(Node* root) {
    // The nodes waiting to be freed form a chain through m_next, which a freed node no
    // longer needs: no allocation, no recursion.
    root->m_next = nullptr;
    Node* work = root;
    while (work != nullptr) {
        Node* n = work;
        work = n->m_next;
        for (Node* c = n->m_first; c != nullptr;) {
            Node* next = c->m_next;
            c->m_parent = nullptr;
            c->m_prev = nullptr;
            c->m_next = nullptr;
            if (c->m_ext == 0) {
                c->m_next = work;
                work = c;
            }
            c = next;
        }
        for (Node* a : n->m_attrs) {
            a->m_parent = nullptr;
            if (a->m_ext == 0) {
                a->m_next = work;
                work = a;
            }
        }
        delete n;
    }
}

void Node::appendLocked(Node* child) {
    child->m_parent = this;
    child->m_prev = m_last;
    child->m_next = nullptr;
    if (m_last != nullptr)
        m_last->m_next = child;
    else
        m_first = child;
    m_last = child;
}

void Node::unlinkLocked() {
    Node* parent = m_parent;
    if (parent == nullptr) return;
    if (m_type == NODE_ATTRIBUTE) {
        auto& attrs = parent->m_attrs;
        for (auto it = attrs.begin(); it != attrs.end(); ++it) {
            if (*it == this) {
                attrs.erase(it);
                break;
            }
        }
    } else {
        if (m_prev != nullptr)
            m_prev->m_next = m_next;
        else
            parent->m_first = m_next;
        if (m_next != nullptr)
            m_next->m_prev = m_prev;
        else
            parent->m_last = m_prev;
    }
    m_parent = nullptr;
    m_prev = nullptr;
    m_next = nullptr;
}

Node* Node::cloneLocked(const Node* source, DocCore* core, bool deep) {
    auto copyOne = [core](const Node* s) {
        Node* c = create(core, s->m_type, s->m_name, s->m_value);
        c->m_namespace = s->m_namespace;
        c->m_hasNamespace = s->m_hasNamespace;
        if (s->m_type == NODE_ELEMENT) {
            c->m_attrs.reserve(s->m_attrs.size());
            try {
                for (const Node* a : s->m_attrs) {
                    Node* ca = create(core, NODE_ATTRIBUTE, a->m_name, a->m_value);
                    ca->m_namespace = a->m_namespace;
                    ca->m_hasNamespace = a->m_hasNamespace;
                    ca->m_parent = c;
                    c->m_attrs.push_back(ca);
                }
            } catch (...) {
                freeTree(c);
                throw;
            }
        }
        return c;
    };
    Node* root = copyOne(source);
    if (!deep || !holdsChildren(source->m_type)) return root;
    try {
        // Walk the source in document order, keeping the copy's parent in step.
        const Node* s = source->m_first;
        Node* parent = root;
        while (s != nullptr) {
            Node* c = copyOne(s);
            parent->appendLocked(c);
            if (s->m_first != nullptr) {
                s = s->m_first;
                parent = c;
                continue;
            }
            while (s != source && s->m_next == nullptr) {
                s = s->m_parent;
                parent = parent->m_parent;
            }
            if (s == source) break;
            s = s->m_next;
        }
    } catch (...) {
        freeTree(root);
        throw;
    }
    return root;
}

Node* Node::findAttribute(std::u16string_view name) const {
    for (Node* a : m_attrs)
        if (a->m_name == name) return a;
    return nullptr;
}

void Node::setAttributeLocked(std::u16string_view name, std::u16string_view value) {
    if (Node* a = findAttribute(name)) {
        a->m_value.assign(value);
        return;
    }
    std::unique_ptr<Node> a(
        create(m_core, NODE_ATTRIBUTE, std::u16string(name), std::u16string(value)));
    m_attrs.push_back(a.get());
    a.release()->m_parent = this;
}

std::u16string Node::textContent() const {
    if (!holdsChildren(m_type)) return m_value;
    std::u16string text;
    const Node* n = m_first;
    while (n != nullptr) {
        if (n->m_type == NODE_TEXT || n->m_type == NODE_CDATA_SECTION) text += n->m_value;
        if (n->m_first != nullptr) {
            n = n->m_first;
            continue;
        }
        while (n != this && n->m_next == nullptr) n = n->m_parent;
        if (n == this) break;
        n = n->m_next;
    }
    return text;
}

std::u16string Node::lookupNamespace(std::u16string_view prefix) const {
    if (prefix == u"xml") return u"http://www.w3.org/XML/1998/namespace";
    if (prefix == u"xmlns") return u"http://www.w3.org/2000/xmlns/";
    std::u16string attribute = prefix.empty() ? u"xmlns" : u"xmlns:" + std::u16string(prefix);
    for (const Node* e = this; e != nullptr && e->m_type == NODE_ELEMENT; e = e->m_parent)
        if (const Node* a = e->findAttribute(attribute)) return a->m_value;
    return std::u16string();
}

// ---- IDispatch and ISupportErrorInfo ----------------------------------------------------

HRESULT Node::GetTypeInfoCount(UINT* pctinfo) {
    if (pctinfo == nullptr) return E_POINTER;
    *pctinfo = 0;
    return S_OK;
}

HRESULT Node::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) {
    if (ppTInfo != nullptr) *ppTInfo = nullptr;
    return DISP_E_BADINDEX;
}

HRESULT Node::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
    return E_NOTIMPL;
}

HRESULT Node::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
    return E_NOTIMPL;
}

HRESULT Node::InterfaceSupportsErrorInfo(REFIID riid) {
    for (const IID* iid : {&IID_IXMLDOMNode, &IID_IXMLDOMDocument, &IID_IXMLDOMDocument2,
                           &IID_IXMLDOMElement, &IID_IXMLDOMAttribute, &IID_IXMLDOMText,
                           &IID_IXMLDOMCharacterData, &IID_IXMLDOMCDATASection, &IID_IXMLDOMComment,
                           &IID_IXMLDOMProcessingInstruction, &IID_IXMLDOMDocumentFragment})
        if (riid == *iid) return S_OK;
    return S_FALSE;
}

// ---- IXMLDOMNode ------------------------------------------------------------------------

HRESULT Node::get_nodeName(BSTR* name) {
    if (name == nullptr) return E_INVALIDARG;
    DOM_TRY
    return newBstr(nodeNameOf(this), name);
    DOM_CATCH
}

HRESULT Node::get_nodeValue(VARIANT* value) {
    if (value == nullptr) return E_INVALIDARG;
    VariantInit(value);
    DOM_TRY
    if (!holdsValue(m_type)) {
        V_VT(value) = VT_NULL;
        return S_FALSE;
    }
    return textVariant(m_value, value);
    DOM_CATCH
}

HRESULT Node::put_nodeValue(VARIANT value) {
    DOM_TRY
    if (!holdsValue(m_type)) return wrongType();
    std::u16string text;
    const HRESULT hr = variantToText(value, text);
    if (FAILED(hr)) return hr;
    if (breaksMarkup(m_type, text)) return refuseMarkup(m_type);
    m_value = std::move(text);
    return S_OK;
    DOM_CATCH
}

HRESULT Node::get_nodeType(DOMNodeType* type) {
    if (type == nullptr) return E_INVALIDARG;
    *type = m_type;
    return S_OK;
}

HRESULT Node::get_parentNode(IXMLDOMNode** parent) {
    if (parent == nullptr) return E_INVALIDARG;
    DOM_TRY
    return handOutNode(m_type == NODE_ATTRIBUTE ? nullptr : m_parent, parent);
    DOM_CATCH
}

HRESULT Node::get_childNodes(IXMLDOMNodeList** childList) {
    if (childList == nullptr) return E_INVALIDARG;
    *childList = nullptr;
    DOM_TRY
    return newChildList(this, childList);
    DOM_CATCH
}

HRESULT Node::get_firstChild(IXMLDOMNode** firstChild) {
    if (firstChild == nullptr) return E_INVALIDARG;
    DOM_TRY
    return handOutNode(m_first, firstChild);
    DOM_CATCH
}

HRESULT Node::get_lastChild(IXMLDOMNode** lastChild) {
    if (lastChild == nullptr) return E_INVALIDARG;
    DOM_TRY
    return handOutNode(m_last, lastChild);
    DOM_CATCH
}

HRESULT Node::get_previousSibling(IXMLDOMNode** previousSibling) {
    if (previousSibling == nullptr) return E_INVALIDARG;
    DOM_TRY
    return handOutNode(m_prev, previousSibling);
    DOM_CATCH
}

HRESULT Node::get_nextSibling(IXMLDOMNode** nextSibling) {
    if (nextSibling == nullptr) return E_INVALIDARG;
    DOM_TRY
    return handOutNode(m_next, nextSibling);
    DOM_CATCH
}

HRESULT Node::get_attributes(IXMLDOMNamedNodeMap** attributeMap) {
    if (attributeMap == nullptr) return E_INVALIDARG;
    *attributeMap = nullptr;
    DOM_TRY
    if (m_type != NODE_ELEMENT) return S_FALSE;
    return newAttributeMap(this, attributeMap);
    DOM_CATCH
}

HRESULT Node::checkChild(const Node* child, const Node* replaced) const {
    if (child->m_core != m_core)
        return reportError(E_INVALIDARG, u"The node belongs to another document.");
    if (!holdsChildren(m_type)) return reportError(E_FAIL, u"This node cannot have children.");
    if (child->m_type == NODE_ATTRIBUTE || child->m_type == NODE_DOCUMENT)
        return reportError(E_FAIL, u"A node of this type cannot be inserted as a child.");
    for (const Node* p = this; p != nullptr; p = p->m_parent)
        if (p == child)
            return reportError(E_FAIL, u"The new child node is this node or one of its ancestors.");

    // What the child brings: itself, or a fragment's children.
    int elements = 0;
    auto consider = [&](const Node* c) -> HRESULT {
        if (m_type == NODE_DOCUMENT) {
            if (c->m_type == NODE_TEXT || c->m_type == NODE_CDATA_SECTION)
                return reportError(E_FAIL,
                                   u"Text cannot be inserted at the top level of a document.");
            if (c->m_type == NODE_ELEMENT) ++elements;
        }
        return S_OK;
    };
    if (child->m_type == NODE_DOCUMENT_FRAGMENT) {
        for (const Node* c = child->m_first; c != nullptr; c = c->m_next) {
            const HRESULT hr = consider(c);
            if (FAILED(hr)) return hr;
        }
    } else {
        const HRESULT hr = consider(child);
        if (FAILED(hr)) return hr;
    }
    if (m_type == NODE_DOCUMENT && elements > 0) {
        for (const Node* c = m_first; c != nullptr; c = c->m_next)
            if (c->m_type == NODE_ELEMENT && c != replaced && c != child) ++elements;
        if (elements > 1)
            return reportError(E_FAIL,
                               u"Only one top level element is allowed in an XML document.");
    }
    return S_OK;
}

HRESULT Node::insertChild(Node* newChild, Node* refChild, IXMLDOMNode** outNewChild) {
    if (refChild != nullptr && (refChild->m_parent != this || refChild->m_type == NODE_ATTRIBUTE))
        return reportError(E_INVALIDARG, u"The reference node is not a child of this node.");
    const HRESULT hr = checkChild(newChild, nullptr);
    if (FAILED(hr)) return hr;
    auto linkBefore = [this](Node* c, Node* ref) {
        if (ref == nullptr) {
            appendLocked(c);
            return;
        }
        c->m_parent = this;
        c->m_next = ref;
        c->m_prev = ref->m_prev;
        if (ref->m_prev != nullptr)
            ref->m_prev->m_next = c;
        else
            m_first = c;
        ref->m_prev = c;
    };
    if (newChild->m_type == NODE_DOCUMENT_FRAGMENT) {
        while (Node* c = newChild->m_first) {
            c->unlinkLocked();
            linkBefore(c, refChild);
        }
    } else if (newChild != refChild) {
        newChild->unlinkLocked();
        linkBefore(newChild, refChild);
    }
    if (outNewChild != nullptr) handOutNode(newChild, outNewChild);
    return S_OK;
}

HRESULT Node::insertBefore(IXMLDOMNode* newChild, VARIANT refChild, IXMLDOMNode** outNewChild) {
    if (outNewChild != nullptr) *outNewChild = nullptr;
    Node* child = from(newChild);
    if (child == nullptr) return E_INVALIDARG;
    const VARIANT* ref = &refChild;
    if (V_VT(ref) == (VT_VARIANT | VT_BYREF) && ref->pvarVal != nullptr) ref = ref->pvarVal;
    Node* refNode = nullptr;
    switch (V_VT(ref)) {
        case VT_EMPTY:
        case VT_NULL:
            break;
        case VT_UNKNOWN:
        case VT_DISPATCH:
            if (V_UNKNOWN(ref) != nullptr) {
                refNode = from(V_UNKNOWN(ref));
                if (refNode == nullptr) return E_INVALIDARG;
            }
            break;
        default:
            return E_INVALIDARG;
    }
    DOM_TRY
    return insertChild(child, refNode, outNewChild);
    DOM_CATCH
}

HRESULT Node::replaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild,
                           IXMLDOMNode** outOldChild) {
    if (outOldChild != nullptr) *outOldChild = nullptr;
    Node* replacement = from(newChild);
    Node* old = from(oldChild);
    if (replacement == nullptr || old == nullptr) return E_INVALIDARG;
    DOM_TRY
    if (old->m_parent != this || old->m_type == NODE_ATTRIBUTE)
        return reportError(E_INVALIDARG, u"The node to replace is not a child of this node.");
    if (replacement == old) {
        if (outOldChild != nullptr) handOutNode(old, outOldChild);
        return S_OK;
    }
    HRESULT hr = checkChild(replacement, old);
    if (FAILED(hr)) return hr;
    hr = insertChild(replacement, old, nullptr);
    if (FAILED(hr)) return hr;
    if (outOldChild != nullptr) handOutNode(old, outOldChild);
    old->unlinkLocked();
    if (old->m_ext == 0) freeTree(old);
    return S_OK;
    DOM_CATCH
}

HRESULT Node::removeChild(IXMLDOMNode* childNode, IXMLDOMNode** oldChild) {
    if (oldChild != nullptr) *oldChild = nullptr;
    Node* child = from(childNode);
    if (child == nullptr) return E_INVALIDARG;
    DOM_TRY
    if (child->m_parent != this || child->m_type == NODE_ATTRIBUTE)
        return reportError(E_INVALIDARG, u"The node is not a child of this node.");
    if (oldChild != nullptr) handOutNode(child, oldChild);
    child->unlinkLocked();
    if (child->m_ext == 0) freeTree(child);
    return S_OK;
    DOM_CATCH
}

HRESULT Node::appendChild(IXMLDOMNode* newChild, IXMLDOMNode** outNewChild) {
    if (outNewChild != nullptr) *outNewChild = nullptr;
    Node* child = from(newChild);
    if (child == nullptr) return E_INVALIDARG;
    DOM_TRY
    return insertChild(child, nullptr, outNewChild);
    DOM_CATCH
}

HRESULT Node::hasChildNodes(VARIANT_BOOL* hasChild) {
    if (hasChild == nullptr) return E_INVALIDARG;
    DOM_TRY
    *hasChild = m_first != nullptr ? VARIANT_TRUE : VARIANT_FALSE;
    return m_first != nullptr ? S_OK : S_FALSE;
    DOM_CATCH
}

HRESULT Node::get_ownerDocument(IXMLDOMDocument** document) {
    if (document == nullptr) return E_INVALIDARG;
    DOM_TRY
    return handOut<IXMLDOMDocument>(m_type == NODE_DOCUMENT ? nullptr : m_core->document, document);
    DOM_CATCH
}

HRESULT Node::cloneNode(VARIANT_BOOL deep, IXMLDOMNode** cloneRoot) {
    if (cloneRoot == nullptr) return E_INVALIDARG;
    *cloneRoot = nullptr;
    DOM_TRY
    if (m_type != NODE_DOCUMENT)
        return handOutNode(cloneLocked(this, m_core, deep != VARIANT_FALSE), cloneRoot);
    // A document copies into a new document of its own, with the same settings.
    Node* copy = newDocument();
    DocCore* core = copy->m_core;
    core->async = m_core->async;
    core->validateOnParse = m_core->validateOnParse;
    core->resolveExternals = m_core->resolveExternals;
    core->preserveWhiteSpace = m_core->preserveWhiteSpace;
    core->maxElementDepth = m_core->maxElementDepth;
    core->maxXmlSizeKB = m_core->maxXmlSizeKB;
    Lock copyLock(core->mutex);
    handOutNode(copy, cloneRoot);
    if (deep != VARIANT_FALSE) {
        for (const Node* c = m_first; c != nullptr; c = c->m_next)
            copy->appendLocked(cloneLocked(c, core, true));
    }
    return S_OK;
    DOM_CATCH
}

HRESULT Node::get_nodeTypeString(BSTR* nodeType) {
    if (nodeType == nullptr) return E_INVALIDARG;
    return newBstr(typeString(m_type), nodeType);
}

HRESULT Node::get_text(BSTR* text) {
    if (text == nullptr) return E_INVALIDARG;
    DOM_TRY
    return newBstr(textContent(), text);
    DOM_CATCH
}

HRESULT Node::put_text(BSTR text) {
    DOM_TRY
    const std::u16string_view value = bstrView(text);
    if (m_type == NODE_DOCUMENT) return wrongType();
    if (!holdsChildren(m_type)) {
        if (breaksMarkup(m_type, value)) return refuseMarkup(m_type);
        m_value.assign(value);
        return S_OK;
    }
    std::unique_ptr<Node> node;
    if (!value.empty())
        node.reset(create(m_core, NODE_TEXT, std::u16string(), std::u16string(value)));
    while (Node* c = m_first) {
        c->unlinkLocked();
        if (c->m_ext == 0) freeTree(c);
    }
    if (node) appendLocked(node.release());
    return S_OK;
    DOM_CATCH
}

HRESULT Node::get_specified(VARIANT_BOOL* isSpecified) {
    if (isSpecified == nullptr) return E_INVALIDARG;
    *isSpecified = VARIANT_TRUE;
    return S_OK;
}

HRESULT Node::get_definition(IXMLDOMNode** definitionNode) {
    if (definitionNode == nullptr) return E_INVALIDARG;
    *definitionNode = nullptr;
    return S_FALSE;
}

HRESULT Node::get_nodeTypedValue(VARIANT* typedValue) {
    if (typedValue == nullptr) return E_INVALIDARG;
    VariantInit(typedValue);
    DOM_TRY
    if (m_type == NODE_DOCUMENT || m_type == NODE_DOCUMENT_FRAGMENT) {
        V_VT(typedValue) = VT_NULL;
        return S_FALSE;
    }
    // Without data types every value is its text.
    return textVariant(textContent(), typedValue);
    DOM_CATCH
}

HRESULT Node::put_nodeTypedValue(VARIANT typedValue) {
    std::u16string text;
    const HRESULT hr = variantToText(typedValue, text);
    if (FAILED(hr)) return hr;
    BSTR b = nullptr;
    if (FAILED(newBstr(text, &b))) return E_OUTOFMEMORY;
    const HRESULT put = put_text(b);
    SysFreeString(b);
    return put;
}

HRESULT Node::get_dataType(VARIANT* dataTypeName) {
    if (dataTypeName == nullptr) return E_INVALIDARG;
    VariantInit(dataTypeName);
    V_VT(dataTypeName) = VT_NULL;
    return S_FALSE;
}

HRESULT Node::put_dataType(BSTR) {
    return reportError(E_NOTIMPL, u"Data types are not supported.");
}

HRESULT Node::get_xml(BSTR* xmlString) {
    if (xmlString == nullptr) return E_INVALIDARG;
    DOM_TRY
    std::u16string text;
    writeXml(this, XmlForm::Property, text);
    return newBstr(text, xmlString);
    DOM_CATCH
}

HRESULT Node::transformNode(IXMLDOMNode*, BSTR* xmlString) {
    if (xmlString != nullptr) *xmlString = nullptr;
    return reportError(E_NOTIMPL, u"Transformations are not supported.");
}

HRESULT Node::selectNodes(BSTR, IXMLDOMNodeList** resultList) {
    if (resultList != nullptr) *resultList = nullptr;
    return reportError(E_NOTIMPL, u"Selection queries are not supported.");
}

HRESULT Node::selectSingleNode(BSTR, IXMLDOMNode** resultNode) {
    if (resultNode != nullptr) *resultNode = nullptr;
    return reportError(E_NOTIMPL, u"Selection queries are not supported.");
}

HRESULT Node::get_parsed(VARIANT_BOOL* isParsed) {
    if (isParsed == nullptr) return E_INVALIDARG;
    *isParsed = VARIANT_TRUE;
    return S_OK;
}

HRESULT Node::get_namespaceURI(BSTR* namespaceURI) {
    if (namespaceURI == nullptr) return E_INVALIDARG;
    DOM_TRY
    std::u16string uri;
    if (m_hasNamespace) {
        uri = m_namespace;
    } else if (m_type == NODE_ELEMENT) {
        uri = lookupNamespace(qnamePrefix(m_name));
    } else if (m_type == NODE_ATTRIBUTE) {
        const std::u16string_view prefix = qnamePrefix(m_name);
        if (m_name == u"xmlns")
            uri = u"http://www.w3.org/2000/xmlns/";
        else if (!prefix.empty())
            uri = m_parent != nullptr
                      ? m_parent->lookupNamespace(prefix)
                      : (prefix == u"xml" || prefix == u"xmlns" ? lookupNamespace(prefix)
                                                                : std::u16string());
    }
    return newBstr(uri, namespaceURI);
    DOM_CATCH
}

HRESULT Node::get_prefix(BSTR* prefixString) {
    if (prefixString == nullptr) return E_INVALIDARG;
    DOM_TRY
    const bool named = m_type == NODE_ELEMENT || m_type == NODE_ATTRIBUTE;
    return newBstr(named ? qnamePrefix(m_name) : std::u16string_view(), prefixString);
    DOM_CATCH
}

HRESULT Node::get_baseName(BSTR* nameString) {
    if (nameString == nullptr) return E_INVALIDARG;
    DOM_TRY
    const bool named =
        m_type == NODE_ELEMENT || m_type == NODE_ATTRIBUTE || m_type == NODE_PROCESSING_INSTRUCTION;
    return newBstr(named ? qnameLocal(m_name) : std::u16string_view(), nameString);
    DOM_CATCH
}

HRESULT Node::transformNodeToObject(IXMLDOMNode*, VARIANT) {
    return reportError(E_NOTIMPL, u"Transformations are not supported.");
}

// ---- IXMLDOMElement ---------------------------------------------------------------------

HRESULT Node::get_tagName(BSTR* tagName) {
    if (tagName == nullptr) return E_INVALIDARG;
    DOM_TRY
    return newBstr(m_name, tagName);
    DOM_CATCH
}

HRESULT Node::getAttribute(BSTR name, VARIANT* value) {
    if (value == nullptr) return E_INVALIDARG;
    VariantInit(value);
    DOM_TRY
    const Node* a = m_type == NODE_ELEMENT ? findAttribute(bstrView(name)) : nullptr;
    if (a == nullptr) {
        V_VT(value) = VT_NULL;
        return S_FALSE;
    }
    return textVariant(a->m_value, value);
    DOM_CATCH
}

HRESULT Node::setAttribute(BSTR name, VARIANT value) {
    DOM_TRY
    if (m_type != NODE_ELEMENT) return wrongType();
    if (!isValidQName(bstrView(name)))
        return reportError(E_FAIL, u"The attribute name is not a valid XML name.");
    std::u16string text;
    const HRESULT hr = variantToText(value, text);
    if (FAILED(hr)) return hr;
    setAttributeLocked(bstrView(name), text);
    return S_OK;
    DOM_CATCH
}

HRESULT Node::removeAttribute(BSTR name) {
    DOM_TRY
    Node* a = m_type == NODE_ELEMENT ? findAttribute(bstrView(name)) : nullptr;
    if (a == nullptr) return S_FALSE;
    a->unlinkLocked();
    if (a->m_ext == 0) freeTree(a);
    return S_OK;
    DOM_CATCH
}

HRESULT Node::getAttributeNode(BSTR name, IXMLDOMAttribute** attributeNode) {
    if (attributeNode == nullptr) return E_INVALIDARG;
    DOM_TRY
    return handOut<IXMLDOMAttribute>(
        m_type == NODE_ELEMENT ? findAttribute(bstrView(name)) : nullptr, attributeNode);
    DOM_CATCH
}

HRESULT Node::setAttributeNode(IXMLDOMAttribute* DOMAttribute, IXMLDOMAttribute** attributeNode) {
    if (attributeNode != nullptr) *attributeNode = nullptr;
    Node* a = from(DOMAttribute);
    if (a == nullptr || a->m_type != NODE_ATTRIBUTE) return E_INVALIDARG;
    DOM_TRY
    if (m_type != NODE_ELEMENT) return wrongType();
    if (a->m_core != m_core)
        return reportError(E_INVALIDARG, u"The attribute belongs to another document.");
    if (a->m_parent == this) return S_OK;
    if (a->m_parent != nullptr)
        return reportError(E_FAIL, u"The attribute already belongs to another element.");
    for (auto& slot : m_attrs) {
        if (slot->m_name == a->m_name) {
            Node* old = slot;
            slot = a;
            a->m_parent = this;
            old->m_parent = nullptr;
            if (attributeNode != nullptr) handOut<IXMLDOMAttribute>(old, attributeNode);
            if (old->m_ext == 0) freeTree(old);
            return S_OK;
        }
    }
    m_attrs.push_back(a);
    a->m_parent = this;
    return S_OK;
    DOM_CATCH
}

HRESULT Node::removeAttributeNode(IXMLDOMAttribute* DOMAttribute,
                                  IXMLDOMAttribute** attributeNode) {
    if (attributeNode != nullptr) *attributeNode = nullptr;
    Node* a = from(DOMAttribute);
    if (a == nullptr) return E_INVALIDARG;
    DOM_TRY
    if (a->m_type != NODE_ATTRIBUTE || a->m_parent != this)
        return reportError(E_INVALIDARG, u"The attribute does not belong to this element.");
    if (attributeNode != nullptr) handOut<IXMLDOMAttribute>(a, attributeNode);
    a->unlinkLocked();
    if (a->m_ext == 0) freeTree(a);
    return S_OK;
    DOM_CATCH
}

HRESULT Node::getElementsByTagName(BSTR tagName, IXMLDOMNodeList** resultList) {
    if (resultList == nullptr) return E_INVALIDARG;
    *resultList = nullptr;
    DOM_TRY
    const std::u16string_view name = bstrView(tagName);
    const bool all = name == u"*";
    std::vector<Node*> found;
    const Node* n = m_first;
    while (n != nullptr) {
        if (n->m_type == NODE_ELEMENT && (all || n->m_name == name))
            found.push_back(const_cast<Node*>(n));
        if (n->m_first != nullptr) {
            n = n->m_first;
            continue;
        }
        while (n != this && n->m_next == nullptr) n = n->m_parent;
        if (n == this) break;
        n = n->m_next;
    }
    return newStaticList(std::move(found), resultList);
    DOM_CATCH
}

HRESULT Node::normalize() {
    DOM_TRY
    Node* n = m_first;
    while (n != nullptr) {
        if (n->m_type == NODE_TEXT) {
            // Merge the following text nodes into this one; drop it when empty.
            while (n->m_next != nullptr && n->m_next->m_type == NODE_TEXT) {
                Node* next = n->m_next;
                n->m_value += next->m_value;
                next->unlinkLocked();
                if (next->m_ext == 0) freeTree(next);
            }
            if (n->m_value.empty()) {
                Node* empty = n;
                Node* parent = n->m_parent;
                n = n->m_next;
                empty->unlinkLocked();
                if (empty->m_ext == 0) freeTree(empty);
                if (n == nullptr) {
                    n = parent;
                    while (n != this && n->m_next == nullptr) n = n->m_parent;
                    if (n == this) break;
                    n = n->m_next;
                }
                continue;
            }
        }
        if (n->m_first != nullptr) {
            n = n->m_first;
            continue;
        }
        while (n != this && n->m_next == nullptr) n = n->m_parent;
        if (n == this) break;
        n = n->m_next;
    }
    return S_OK;
    DOM_CATCH
}

// ---- IXMLDOMAttribute -------------------------------------------------------------------

HRESULT Node::get_name(BSTR* attributeName) {
    if (attributeName == nullptr) return E_INVALIDARG;
    DOM_TRY
    return newBstr(m_name, attributeName);
    DOM_CATCH
}

HRESULT Node::get_value(VARIANT* attributeValue) {
    if (attributeValue == nullptr) return E_INVALIDARG;
    VariantInit(attributeValue);
    DOM_TRY
    return textVariant(m_value, attributeValue);
    DOM_CATCH
}

HRESULT Node::put_value(VARIANT attributeValue) {
    return put_nodeValue(attributeValue);
}

// ---- Character data and processing instructions -----------------------------------------

HRESULT Node::get_data(BSTR* data) {
    if (data == nullptr) return E_INVALIDARG;
    DOM_TRY
    return newBstr(m_value, data);
    DOM_CATCH
}

HRESULT Node::put_data(BSTR data) {
    DOM_TRY
    if (!holdsValue(m_type) || m_type == NODE_ATTRIBUTE) return wrongType();
    const std::u16string_view text = bstrView(data);
    if (breaksMarkup(m_type, text)) return refuseMarkup(m_type);
    m_value.assign(text);
    return S_OK;
    DOM_CATCH
}

HRESULT Node::get_length(LONG* dataLength) {
    if (dataLength == nullptr) return E_INVALIDARG;
    DOM_TRY
    *dataLength = static_cast<LONG>(m_value.size());
    return S_OK;
    DOM_CATCH
}

HRESULT Node::substringData(LONG offset, LONG count, BSTR* data) {
    if (data == nullptr) return E_INVALIDARG;
    *data = nullptr;
    DOM_TRY
    if (offset < 0 || count < 0 || static_cast<std::size_t>(offset) > m_value.size())
        return E_INVALIDARG;
    return newBstr(std::u16string_view(m_value).substr(static_cast<std::size_t>(offset),
                                                       static_cast<std::size_t>(count)),
                   data);
    DOM_CATCH
}

HRESULT Node::appendData(BSTR data) {
    DOM_TRY
    std::u16string text = m_value + std::u16string(bstrView(data));
    if (breaksMarkup(m_type, text)) return refuseMarkup(m_type);
    m_value = std::move(text);
    return S_OK;
    DOM_CATCH
}

HRESULT Node::insertData(LONG offset, BSTR data) {
    DOM_TRY
    if (offset < 0 || static_cast<std::size_t>(offset) > m_value.size()) return E_INVALIDARG;
    std::u16string text = m_value;
    text.insert(static_cast<std::size_t>(offset), bstrView(data));
    if (breaksMarkup(m_type, text)) return refuseMarkup(m_type);
    m_value = std::move(text);
    return S_OK;
    DOM_CATCH
}

HRESULT Node::deleteData(LONG offset, LONG count) {
    DOM_TRY
    if (offset < 0 || count < 0 || static_cast<std::size_t>(offset) > m_value.size())
        return E_INVALIDARG;
    std::u16string text = m_value;
    text.erase(static_cast<std::size_t>(offset), static_cast<std::size_t>(count));
    if (breaksMarkup(m_type, text)) return refuseMarkup(m_type);
    m_value = std::move(text);
    return S_OK;
    DOM_CATCH
}

HRESULT Node::replaceData(LONG offset, LONG count, BSTR data) {
    DOM_TRY
    if (offset < 0 || count < 0 || static_cast<std::size_t>(offset) > m_value.size())
        return E_INVALIDARG;
    std::u16string text = m_value;
    text.replace(static_cast<std::size_t>(offset), static_cast<std::size_t>(count), bstrView(data));
    if (breaksMarkup(m_type, text)) return refuseMarkup(m_type);
    m_value = std::move(text);
    return S_OK;
    DOM_CATCH
}

HRESULT Node::splitText(LONG offset, IXMLDOMText** rightHandTextNode) {
    if (rightHandTextNode != nullptr) *rightHandTextNode = nullptr;
    DOM_TRY
    if (m_type != NODE_TEXT && m_type != NODE_CDATA_SECTION) return wrongType();
    if (offset < 0 || static_cast<std::size_t>(offset) > m_value.size()) return E_INVALIDARG;
    Node* tail =
        create(m_core, m_type, std::u16string(), m_value.substr(static_cast<std::size_t>(offset)));
    m_value.resize(static_cast<std::size_t>(offset));
    if (m_parent != nullptr) {
        tail->m_parent = m_parent;
        tail->m_prev = this;
        tail->m_next = m_next;
        if (m_next != nullptr)
            m_next->m_prev = tail;
        else
            m_parent->m_last = tail;
        m_next = tail;
    }
    if (rightHandTextNode != nullptr) {
        handOut<IXMLDOMText>(tail, rightHandTextNode);
    } else if (m_parent == nullptr) {
        freeTree(tail);
    }
    return S_OK;
    DOM_CATCH
}

HRESULT Node::get_target(BSTR* name) {
    if (name == nullptr) return E_INVALIDARG;
    DOM_TRY
    return newBstr(m_name, name);
    DOM_CATCH
}

}  // namespace msxml::detail
