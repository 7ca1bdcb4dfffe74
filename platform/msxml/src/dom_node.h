// The node model of the DOM. One class serves every node type: it derives from each node
// interface (their shared IXMLDOMNode slots are one set of overrides) and answers
// QueryInterface only for the interfaces of its own type.
//
// Lifetime. All nodes of a document share one lock and one count of outside references
// (DocCore::live, the sum of the nodes' own counts). A node lives while it has outside
// references or while it hangs in a tree whose root lives; the document node and every node
// under it live while any node of the document is referenced. A node that is detached (no
// parent) and unreferenced is freed at once, its subtree with it, except for descendants that
// are still referenced: those become detached roots of their own.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "atl/exceptioncode.h"
#include "com/errorinfo.h"
#include "msxml/msxml.h"

namespace msxml::detail {

class Node;

// Answered by our nodes only: the Node itself, without a reference (the caller holds one on
// the interface it asked). It tells our nodes from any other IXMLDOMNode.
inline constexpr IID IID_OVDomNodeImpl{
    0x6B1C0F53, 0x2A7D, 0x4E0B, {0x9F, 0x31, 0x5C, 0x77, 0x0A, 0xD2, 0x48, 0x19}};

struct ParseErrorInfo {
    HRESULT code = S_OK;
    std::u16string reason;
    std::u16string srcText;
    std::u16string url;
    LONG line = 0;
    LONG linepos = 0;
    LONG filepos = 0;
};

struct DocCore {
    DocCore();
    ~DocCore();
    DocCore(const DocCore&) = delete;
    DocCore& operator=(const DocCore&) = delete;

    std::recursive_mutex mutex;
    LONG live = 0;
    Node* document = nullptr;

    bool async = true;
    bool validateOnParse = true;
    bool resolveExternals = false;
    bool preserveWhiteSpace = false;
    LONG maxElementDepth = kDefaultMaxElementDepth;
    LONG maxXmlSizeKB = kDefaultMaxXMLSizeKB;
    ParseErrorInfo parseError;
    std::u16string url;
};

using Lock = std::lock_guard<std::recursive_mutex>;

class Node final : public IXMLDOMDocument2,
                   public IXMLDOMElement,
                   public IXMLDOMAttribute,
                   public IXMLDOMCDATASection,
                   public IXMLDOMComment,
                   public IXMLDOMProcessingInstruction,
                   public IXMLDOMDocumentFragment,
                   public ISupportErrorInfo {
public:
    // A new document with its core (count 0; the caller takes the first reference).
    static Node* newDocument();
    // A new detached node of core's document (count 0). Call with the lock held.
    static Node* create(DocCore* core, DOMNodeType type, std::u16string name = {},
                        std::u16string value = {});

    // Our node behind an interface pointer, or null for any other object.
    static Node* from(IUnknown* p);

    // ---- IUnknown -----------------------------------------------------------------------
    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // ---- IDispatch (no type information: the system calls the DOM through its vtables) --
    HRESULT GetTypeInfoCount(UINT* pctinfo) override;
    HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                          DISPID* rgDispId) override;
    HRESULT Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                   DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                   UINT* puArgErr) override;

    // ---- ISupportErrorInfo --------------------------------------------------------------
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;

    // ---- IXMLDOMNode --------------------------------------------------------------------
    HRESULT get_nodeName(BSTR* name) override;
    HRESULT get_nodeValue(VARIANT* value) override;
    HRESULT put_nodeValue(VARIANT value) override;
    HRESULT get_nodeType(DOMNodeType* type) override;
    HRESULT get_parentNode(IXMLDOMNode** parent) override;
    HRESULT get_childNodes(IXMLDOMNodeList** childList) override;
    HRESULT get_firstChild(IXMLDOMNode** firstChild) override;
    HRESULT get_lastChild(IXMLDOMNode** lastChild) override;
    HRESULT get_previousSibling(IXMLDOMNode** previousSibling) override;
    HRESULT get_nextSibling(IXMLDOMNode** nextSibling) override;
    HRESULT get_attributes(IXMLDOMNamedNodeMap** attributeMap) override;
    HRESULT insertBefore(IXMLDOMNode* newChild, VARIANT refChild,
                         IXMLDOMNode** outNewChild) override;
    HRESULT replaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild,
                         IXMLDOMNode** outOldChild) override;
    HRESULT removeChild(IXMLDOMNode* childNode, IXMLDOMNode** oldChild) override;
    HRESULT appendChild(IXMLDOMNode* newChild, IXMLDOMNode** outNewChild) override;
    HRESULT hasChildNodes(VARIANT_BOOL* hasChild) override;
    HRESULT get_ownerDocument(IXMLDOMDocument** document) override;
    HRESULT cloneNode(VARIANT_BOOL deep, IXMLDOMNode** cloneRoot) override;
    HRESULT get_nodeTypeString(BSTR* nodeType) override;
    HRESULT get_text(BSTR* text) override;
    HRESULT put_text(BSTR text) override;
    HRESULT get_specified(VARIANT_BOOL* isSpecified) override;
    HRESULT get_definition(IXMLDOMNode** definitionNode) override;
    HRESULT get_nodeTypedValue(VARIANT* typedValue) override;
    HRESULT put_nodeTypedValue(VARIANT typedValue) override;
    HRESULT get_dataType(VARIANT* dataTypeName) override;
    HRESULT put_dataType(BSTR dataTypeName) override;
    HRESULT get_xml(BSTR* xmlString) override;
    HRESULT transformNode(IXMLDOMNode* stylesheet, BSTR* xmlString) override;
    HRESULT selectNodes(BSTR queryString, IXMLDOMNodeList** resultList) override;
    HRESULT selectSingleNode(BSTR queryString, IXMLDOMNode** resultNode) override;
    HRESULT get_parsed(VARIANT_BOOL* isParsed) override;
    HRESULT get_namespaceURI(BSTR* namespaceURI) override;
    HRESULT get_prefix(BSTR* prefixString) override;
    HRESULT get_baseName(BSTR* nameString) override;
    HRESULT transformNodeToObject(IXMLDOMNode* stylesheet, VARIANT outputObject) override;

    // ---- IXMLDOMDocument / IXMLDOMDocument2 ---------------------------------------------
    HRESULT get_doctype(IXMLDOMDocumentType** documentType) override;
    HRESULT get_implementation(IXMLDOMImplementation** impl) override;
    HRESULT get_documentElement(IXMLDOMElement** domElement) override;
    HRESULT putref_documentElement(IXMLDOMElement* domElement) override;
    HRESULT createElement(BSTR tagName, IXMLDOMElement** element) override;
    HRESULT createDocumentFragment(IXMLDOMDocumentFragment** docFrag) override;
    HRESULT createTextNode(BSTR data, IXMLDOMText** text) override;
    HRESULT createComment(BSTR data, IXMLDOMComment** comment) override;
    HRESULT createCDATASection(BSTR data, IXMLDOMCDATASection** cdata) override;
    HRESULT createProcessingInstruction(BSTR target, BSTR data,
                                        IXMLDOMProcessingInstruction** pi) override;
    HRESULT createAttribute(BSTR name, IXMLDOMAttribute** attribute) override;
    HRESULT createEntityReference(BSTR name, IXMLDOMEntityReference** entityRef) override;
    HRESULT getElementsByTagName(BSTR tagName, IXMLDOMNodeList** resultList) override;
    HRESULT createNode(VARIANT type, BSTR name, BSTR namespaceURI, IXMLDOMNode** node) override;
    HRESULT nodeFromID(BSTR idString, IXMLDOMNode** node) override;
    HRESULT load(VARIANT xmlSource, VARIANT_BOOL* isSuccessful) override;
    HRESULT get_readyState(LONG* value) override;
    HRESULT get_parseError(IXMLDOMParseError** errorObj) override;
    HRESULT get_url(BSTR* urlString) override;
    HRESULT get_async(VARIANT_BOOL* isAsync) override;
    HRESULT put_async(VARIANT_BOOL isAsync) override;
    HRESULT abort() override;
    HRESULT loadXML(BSTR bstrXML, VARIANT_BOOL* isSuccessful) override;
    HRESULT save(VARIANT destination) override;
    HRESULT get_validateOnParse(VARIANT_BOOL* isValidating) override;
    HRESULT put_validateOnParse(VARIANT_BOOL isValidating) override;
    HRESULT get_resolveExternals(VARIANT_BOOL* isResolving) override;
    HRESULT put_resolveExternals(VARIANT_BOOL isResolving) override;
    HRESULT get_preserveWhiteSpace(VARIANT_BOOL* isPreserving) override;
    HRESULT put_preserveWhiteSpace(VARIANT_BOOL isPreserving) override;
    HRESULT put_onreadystatechange(VARIANT readystatechangeSink) override;
    HRESULT put_ondataavailable(VARIANT ondataavailableSink) override;
    HRESULT put_ontransformnode(VARIANT ontransformnodeSink) override;
    HRESULT get_namespaces(IXMLDOMSchemaCollection** namespaceCollection) override;
    HRESULT get_schemas(VARIANT* otherCollection) override;
    HRESULT putref_schemas(VARIANT otherCollection) override;
    HRESULT validate(IXMLDOMParseError** errorObj) override;
    HRESULT setProperty(BSTR name, VARIANT value) override;
    HRESULT getProperty(BSTR name, VARIANT* value) override;

    // ---- IXMLDOMElement -----------------------------------------------------------------
    HRESULT get_tagName(BSTR* tagName) override;
    HRESULT getAttribute(BSTR name, VARIANT* value) override;
    HRESULT setAttribute(BSTR name, VARIANT value) override;
    HRESULT removeAttribute(BSTR name) override;
    HRESULT getAttributeNode(BSTR name, IXMLDOMAttribute** attributeNode) override;
    HRESULT setAttributeNode(IXMLDOMAttribute* DOMAttribute,
                             IXMLDOMAttribute** attributeNode) override;
    HRESULT removeAttributeNode(IXMLDOMAttribute* DOMAttribute,
                                IXMLDOMAttribute** attributeNode) override;
    HRESULT normalize() override;

    // ---- IXMLDOMAttribute ---------------------------------------------------------------
    HRESULT get_name(BSTR* attributeName) override;
    HRESULT get_value(VARIANT* attributeValue) override;
    HRESULT put_value(VARIANT attributeValue) override;

    // ---- IXMLDOMCharacterData / IXMLDOMText / IXMLDOMProcessingInstruction --------------
    HRESULT get_data(BSTR* data) override;
    HRESULT put_data(BSTR data) override;
    HRESULT get_length(LONG* dataLength) override;
    HRESULT substringData(LONG offset, LONG count, BSTR* data) override;
    HRESULT appendData(BSTR data) override;
    HRESULT insertData(LONG offset, BSTR data) override;
    HRESULT deleteData(LONG offset, LONG count) override;
    HRESULT replaceData(LONG offset, LONG count, BSTR data) override;
    HRESULT splitText(LONG offset, IXMLDOMText** rightHandTextNode) override;
    HRESULT get_target(BSTR* name) override;

    // ---- Used by the lists, the loader and the writer (lock held) -------------------------
    IXMLDOMNode* primary();
    IUnknown* identity() { return static_cast<IXMLDOMElement*>(this); }
    void addRefLocked() {
        ++m_ext;
        ++m_core->live;
    }
    // Only for a node that is not the last reference of its document.
    void releaseLocked();

    // Appends a detached node as the last child, without checks (the loader's trees).
    void appendLocked(Node* child);
    void unlinkLocked();
    // Frees a detached, unreferenced node and what of its subtree is unreferenced.
    static void freeTree(Node* root);
    // Copies a node (and its subtree when deep) into core's document as a detached node.
    static Node* cloneLocked(const Node* source, DocCore* core, bool deep);

    Node* findAttribute(std::u16string_view name) const;
    // Sets an attribute's value, appending a new attribute at the end when there is none.
    void setAttributeLocked(std::u16string_view name, std::u16string_view value);
    std::u16string textContent() const;
    // The namespace bound to a prefix at this element ("" for the default namespace).
    std::u16string lookupNamespace(std::u16string_view prefix) const;

    DOMNodeType m_type;
    DocCore* const m_core;
    Node* m_parent = nullptr;  // an attribute's parent is its element
    Node* m_first = nullptr;
    Node* m_last = nullptr;
    Node* m_prev = nullptr;
    Node* m_next = nullptr;
    std::vector<Node*> m_attrs;  // in the order first set
    std::u16string m_name;       // qualified name, or a processing instruction's target
    std::u16string m_value;      // character data, attribute value, instruction data
    std::u16string m_namespace;  // given to createNode; otherwise looked up
    bool m_hasNamespace = false;
    LONG m_ext = 0;

    // Nodes are deleted by freeTree only.
    ~Node();

private:
    Node(DocCore* core, DOMNodeType type);

    HRESULT insertChild(Node* newChild, Node* refChild, IXMLDOMNode** outNewChild);
    HRESULT checkChild(const Node* child, const Node* replaced) const;
    HRESULT loadParsed(HRESULT readResult, const std::string* bytes, const std::u16string* text,
                       const std::u16string& url, VARIANT_BOOL* isSuccessful);
};

// Hands out a node (null: S_FALSE) through one of its interfaces, with a reference.
template <class I>
HRESULT handOut(Node* node, I** out) {
    if (node == nullptr) {
        *out = nullptr;
        return S_FALSE;
    }
    node->addRefLocked();
    *out = static_cast<I*>(node);
    return S_OK;
}
inline HRESULT handOutNode(Node* node, IXMLDOMNode** out) {
    if (node == nullptr) {
        *out = nullptr;
        return S_FALSE;
    }
    node->addRefLocked();
    *out = node->primary();
    return S_OK;
}

// Sets the thread's error object (source "msxmldom") and returns hr.
HRESULT reportError(HRESULT hr, const char16_t* description);

// A text that a node's markup could not hold: "--" in a comment (or one ending in "-"),
// "?>" in a processing instruction; and the errors for it and for a method that the node's
// type does not offer.
bool breaksMarkup(DOMNodeType type, std::u16string_view text);
HRESULT refuseMarkup(DOMNodeType type);
HRESULT wrongType();

// Every method runs under the document's lock and turns an exception into its code.
#define DOM_TRY \
    try {       \
        Lock domLock_(m_core->mutex);
#define DOM_CATCH                                \
    }                                            \
    catch (...) {                                \
        return ATL::hresultOfCurrentException(); \
    }

}  // namespace msxml::detail
