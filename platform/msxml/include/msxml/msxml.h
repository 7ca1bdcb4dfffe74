// The XML DOM subset: the IXMLDOM* interfaces (their documented interface ids and slot
// order), node types, the document classes with their class ids and ProgIDs, parse-error
// codes and the document properties.
//
// Documents are real COM classes served by the module "msxmldom" (platform/msxml/module):
// register it like any in-process server and create documents with CoCreateInstance by
// class id or ProgID. Every document class makes the same free-threaded document.
//
// Behaviour that callers rely on:
// - getAttribute of a missing attribute gives VT_NULL and S_FALSE; a present one VT_BSTR.
// - Attributes stay in the order they were first set; setting an existing one replaces its
//   value in place.
// - baseName is the local part of a qualified name ("xsi:type" gives "type"), prefix the
//   part before the colon.
// - The xml property writes no XML declaration unless the document holds one (a processing
//   instruction "xml"); its encoding pseudo-attribute is left out there, as the text is
//   UTF-16. An element without children is written "<a/>", one with an empty text node
//   "<a></a>". Text escapes &, < and >; attribute values (in double quotes) escape &, <,
//   >, " and the white-space characters tab, line feed and carriage return; a carriage
//   return in text is written as "&#xD;", so every text comes back as it was. At document
//   level every child is followed by "\r\n".
// - save writes the same form as UTF-8 without byte-order mark (UTF-16LE with one when
//   the declaration names UTF-16), the declaration as it stands.
// - Loading is always synchronous, whatever async says. With preserveWhiteSpace false (the
//   default) text nodes of white space only are dropped, except inside xml:space="preserve".
// - Parsing is secure: a document type declaration is refused ("DTD is prohibited"), so no
//   entity is declared, expanded or fetched; nothing is loaded from the network. Element
//   depth and input size are limited (properties "MaxElementDepth", default 256, and
//   "MaxXMLSize" in kilobytes, default 65536; 0 means no limit).
// - A node can be inserted only into its own document (E_INVALIDARG otherwise).
// - Not supported (E_NOTIMPL): selectNodes/selectSingleNode, transforms, schemas and
//   validation, data types, entity references, the implementation object, events.
#pragma once

#include "com/dispatch.h"
#include "com/stream.h"

enum DOMNodeType : LONG {
    NODE_INVALID = 0,
    NODE_ELEMENT = 1,
    NODE_ATTRIBUTE = 2,
    NODE_TEXT = 3,
    NODE_CDATA_SECTION = 4,
    NODE_ENTITY_REFERENCE = 5,
    NODE_ENTITY = 6,
    NODE_PROCESSING_INSTRUCTION = 7,
    NODE_COMMENT = 8,
    NODE_DOCUMENT = 9,
    NODE_DOCUMENT_TYPE = 10,
    NODE_DOCUMENT_FRAGMENT = 11,
    NODE_NOTATION = 12,
};

OVLOV_INTERFACE_ID(IXMLDOMImplementation, 0x2933BF8F, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F,
                   0x98, 0x3E, 0x60);
OVLOV_INTERFACE_ID(IXMLDOMNode, 0x2933BF80, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98,
                   0x3E, 0x60);
OVLOV_INTERFACE_ID(IXMLDOMDocument, 0x2933BF81, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98,
                   0x3E, 0x60);
OVLOV_INTERFACE_ID(IXMLDOMNodeList, 0x2933BF82, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98,
                   0x3E, 0x60);
OVLOV_INTERFACE_ID(IXMLDOMNamedNodeMap, 0x2933BF83, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F,
                   0x98, 0x3E, 0x60);
OVLOV_INTERFACE_ID(IXMLDOMCharacterData, 0x2933BF84, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F,
                   0x98, 0x3E, 0x60);
OVLOV_INTERFACE_ID(IXMLDOMAttribute, 0x2933BF85, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98,
                   0x3E, 0x60);
OVLOV_INTERFACE_ID(IXMLDOMElement, 0x2933BF86, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98,
                   0x3E, 0x60);
OVLOV_INTERFACE_ID(IXMLDOMText, 0x2933BF87, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98,
                   0x3E, 0x60);
OVLOV_INTERFACE_ID(IXMLDOMComment, 0x2933BF88, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98,
                   0x3E, 0x60);
OVLOV_INTERFACE_ID(IXMLDOMProcessingInstruction, 0x2933BF89, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0,
                   0x4F, 0x98, 0x3E, 0x60);
OVLOV_INTERFACE_ID(IXMLDOMCDATASection, 0x2933BF8A, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F,
                   0x98, 0x3E, 0x60);
OVLOV_INTERFACE_ID(IXMLDOMDocumentType, 0x2933BF8B, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F,
                   0x98, 0x3E, 0x60);
OVLOV_INTERFACE_ID(IXMLDOMEntityReference, 0x2933BF8E, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F,
                   0x98, 0x3E, 0x60);
OVLOV_INTERFACE_ID(IXMLDOMDocument2, 0x2933BF95, 0x7B36, 0x11D2, 0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98,
                   0x3E, 0x60);
OVLOV_INTERFACE_ID(IXMLDOMDocumentFragment, 0x3EFAA413, 0x272F, 0x11D2, 0x83, 0x6F, 0x00, 0x00,
                   0xF8, 0x7A, 0x77, 0x82);
OVLOV_INTERFACE_ID(IXMLDOMParseError, 0x3EFAA426, 0x272F, 0x11D2, 0x83, 0x6F, 0x00, 0x00, 0xF8,
                   0x7A, 0x77, 0x82);
OVLOV_INTERFACE_ID(IXMLDOMSchemaCollection, 0x373984C8, 0xB845, 0x449B, 0x91, 0xE7, 0x45, 0xAC,
                   0x83, 0x03, 0x6A, 0xDE);

struct IXMLDOMElement;
struct IXMLDOMDocumentFragment;
struct IXMLDOMText;
struct IXMLDOMComment;
struct IXMLDOMCDATASection;
struct IXMLDOMProcessingInstruction;
struct IXMLDOMAttribute;
struct IXMLDOMEntityReference;

struct IXMLDOMImplementation : public IDispatch {
    virtual HRESULT hasFeature(BSTR feature, BSTR version, VARIANT_BOOL* hasFeature) = 0;

protected:
    ~IXMLDOMImplementation() = default;
};

struct IXMLDOMNode : public IDispatch {
    virtual HRESULT get_nodeName(BSTR* name) = 0;
    virtual HRESULT get_nodeValue(VARIANT* value) = 0;
    virtual HRESULT put_nodeValue(VARIANT value) = 0;
    virtual HRESULT get_nodeType(DOMNodeType* type) = 0;
    virtual HRESULT get_parentNode(IXMLDOMNode** parent) = 0;
    virtual HRESULT get_childNodes(IXMLDOMNodeList** childList) = 0;
    virtual HRESULT get_firstChild(IXMLDOMNode** firstChild) = 0;
    virtual HRESULT get_lastChild(IXMLDOMNode** lastChild) = 0;
    virtual HRESULT get_previousSibling(IXMLDOMNode** previousSibling) = 0;
    virtual HRESULT get_nextSibling(IXMLDOMNode** nextSibling) = 0;
    virtual HRESULT get_attributes(IXMLDOMNamedNodeMap** attributeMap) = 0;
    virtual HRESULT insertBefore(IXMLDOMNode* newChild, VARIANT refChild,
                                 IXMLDOMNode** outNewChild) = 0;
    virtual HRESULT replaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild,
                                 IXMLDOMNode** outOldChild) = 0;
    virtual HRESULT removeChild(IXMLDOMNode* childNode, IXMLDOMNode** oldChild) = 0;
    virtual HRESULT appendChild(IXMLDOMNode* newChild, IXMLDOMNode** outNewChild) = 0;
    virtual HRESULT hasChildNodes(VARIANT_BOOL* hasChild) = 0;
    virtual HRESULT get_ownerDocument(IXMLDOMDocument** document) = 0;
    virtual HRESULT cloneNode(VARIANT_BOOL deep, IXMLDOMNode** cloneRoot) = 0;
    virtual HRESULT get_nodeTypeString(BSTR* nodeType) = 0;
    virtual HRESULT get_text(BSTR* text) = 0;
    virtual HRESULT put_text(BSTR text) = 0;
    virtual HRESULT get_specified(VARIANT_BOOL* isSpecified) = 0;
    virtual HRESULT get_definition(IXMLDOMNode** definitionNode) = 0;
    virtual HRESULT get_nodeTypedValue(VARIANT* typedValue) = 0;
    virtual HRESULT put_nodeTypedValue(VARIANT typedValue) = 0;
    virtual HRESULT get_dataType(VARIANT* dataTypeName) = 0;
    virtual HRESULT put_dataType(BSTR dataTypeName) = 0;
    virtual HRESULT get_xml(BSTR* xmlString) = 0;
    virtual HRESULT transformNode(IXMLDOMNode* stylesheet, BSTR* xmlString) = 0;
    virtual HRESULT selectNodes(BSTR queryString, IXMLDOMNodeList** resultList) = 0;
    virtual HRESULT selectSingleNode(BSTR queryString, IXMLDOMNode** resultNode) = 0;
    virtual HRESULT get_parsed(VARIANT_BOOL* isParsed) = 0;
    virtual HRESULT get_namespaceURI(BSTR* namespaceURI) = 0;
    virtual HRESULT get_prefix(BSTR* prefixString) = 0;
    virtual HRESULT get_baseName(BSTR* nameString) = 0;
    virtual HRESULT transformNodeToObject(IXMLDOMNode* stylesheet, VARIANT outputObject) = 0;

protected:
    ~IXMLDOMNode() = default;
};

struct IXMLDOMNodeList : public IDispatch {
    virtual HRESULT get_item(LONG index, IXMLDOMNode** listItem) = 0;
    virtual HRESULT get_length(LONG* listLength) = 0;
    virtual HRESULT nextNode(IXMLDOMNode** nextItem) = 0;
    virtual HRESULT reset() = 0;
    virtual HRESULT get__newEnum(IUnknown** ppUnk) = 0;

protected:
    ~IXMLDOMNodeList() = default;
};

struct IXMLDOMNamedNodeMap : public IDispatch {
    virtual HRESULT getNamedItem(BSTR name, IXMLDOMNode** namedItem) = 0;
    virtual HRESULT setNamedItem(IXMLDOMNode* newItem, IXMLDOMNode** nameItem) = 0;
    virtual HRESULT removeNamedItem(BSTR name, IXMLDOMNode** namedItem) = 0;
    virtual HRESULT get_item(LONG index, IXMLDOMNode** listItem) = 0;
    virtual HRESULT get_length(LONG* listLength) = 0;
    virtual HRESULT getQualifiedItem(BSTR baseName, BSTR namespaceURI,
                                     IXMLDOMNode** qualifiedItem) = 0;
    virtual HRESULT removeQualifiedItem(BSTR baseName, BSTR namespaceURI,
                                        IXMLDOMNode** qualifiedItem) = 0;
    virtual HRESULT nextNode(IXMLDOMNode** nextItem) = 0;
    virtual HRESULT reset() = 0;
    virtual HRESULT get__newEnum(IUnknown** ppUnk) = 0;

protected:
    ~IXMLDOMNamedNodeMap() = default;
};

struct IXMLDOMDocumentType : public IXMLDOMNode {
    virtual HRESULT get_name(BSTR* rootName) = 0;
    virtual HRESULT get_entities(IXMLDOMNamedNodeMap** entityMap) = 0;
    virtual HRESULT get_notations(IXMLDOMNamedNodeMap** notationMap) = 0;

protected:
    ~IXMLDOMDocumentType() = default;
};

struct IXMLDOMParseError : public IDispatch {
    virtual HRESULT get_errorCode(LONG* errorCode) = 0;
    virtual HRESULT get_url(BSTR* urlString) = 0;
    virtual HRESULT get_reason(BSTR* reasonString) = 0;
    virtual HRESULT get_srcText(BSTR* sourceString) = 0;
    virtual HRESULT get_line(LONG* lineNumber) = 0;
    virtual HRESULT get_linepos(LONG* linePosition) = 0;
    virtual HRESULT get_filepos(LONG* filePosition) = 0;

protected:
    ~IXMLDOMParseError() = default;
};

struct IXMLDOMDocument : public IXMLDOMNode {
    virtual HRESULT get_doctype(IXMLDOMDocumentType** documentType) = 0;
    virtual HRESULT get_implementation(IXMLDOMImplementation** impl) = 0;
    virtual HRESULT get_documentElement(IXMLDOMElement** domElement) = 0;
    virtual HRESULT putref_documentElement(IXMLDOMElement* domElement) = 0;
    virtual HRESULT createElement(BSTR tagName, IXMLDOMElement** element) = 0;
    virtual HRESULT createDocumentFragment(IXMLDOMDocumentFragment** docFrag) = 0;
    virtual HRESULT createTextNode(BSTR data, IXMLDOMText** text) = 0;
    virtual HRESULT createComment(BSTR data, IXMLDOMComment** comment) = 0;
    virtual HRESULT createCDATASection(BSTR data, IXMLDOMCDATASection** cdata) = 0;
    virtual HRESULT createProcessingInstruction(BSTR target, BSTR data,
                                                IXMLDOMProcessingInstruction** pi) = 0;
    virtual HRESULT createAttribute(BSTR name, IXMLDOMAttribute** attribute) = 0;
    virtual HRESULT createEntityReference(BSTR name, IXMLDOMEntityReference** entityRef) = 0;
    virtual HRESULT getElementsByTagName(BSTR tagName, IXMLDOMNodeList** resultList) = 0;
    virtual HRESULT createNode(VARIANT type, BSTR name, BSTR namespaceURI, IXMLDOMNode** node) = 0;
    virtual HRESULT nodeFromID(BSTR idString, IXMLDOMNode** node) = 0;
    virtual HRESULT load(VARIANT xmlSource, VARIANT_BOOL* isSuccessful) = 0;
    virtual HRESULT get_readyState(LONG* value) = 0;
    virtual HRESULT get_parseError(IXMLDOMParseError** errorObj) = 0;
    virtual HRESULT get_url(BSTR* urlString) = 0;
    virtual HRESULT get_async(VARIANT_BOOL* isAsync) = 0;
    virtual HRESULT put_async(VARIANT_BOOL isAsync) = 0;
    virtual HRESULT abort() = 0;
    virtual HRESULT loadXML(BSTR bstrXML, VARIANT_BOOL* isSuccessful) = 0;
    virtual HRESULT save(VARIANT destination) = 0;
    virtual HRESULT get_validateOnParse(VARIANT_BOOL* isValidating) = 0;
    virtual HRESULT put_validateOnParse(VARIANT_BOOL isValidating) = 0;
    virtual HRESULT get_resolveExternals(VARIANT_BOOL* isResolving) = 0;
    virtual HRESULT put_resolveExternals(VARIANT_BOOL isResolving) = 0;
    virtual HRESULT get_preserveWhiteSpace(VARIANT_BOOL* isPreserving) = 0;
    virtual HRESULT put_preserveWhiteSpace(VARIANT_BOOL isPreserving) = 0;
    virtual HRESULT put_onreadystatechange(VARIANT readystatechangeSink) = 0;
    virtual HRESULT put_ondataavailable(VARIANT ondataavailableSink) = 0;
    virtual HRESULT put_ontransformnode(VARIANT ontransformnodeSink) = 0;

protected:
    ~IXMLDOMDocument() = default;
};

struct IXMLDOMSchemaCollection : public IDispatch {
    virtual HRESULT add(BSTR namespaceURI, VARIANT var) = 0;
    virtual HRESULT get(BSTR namespaceURI, IXMLDOMNode** schemaNode) = 0;
    virtual HRESULT remove(BSTR namespaceURI) = 0;
    virtual HRESULT get_length(LONG* length) = 0;
    virtual HRESULT get_namespaceURI(LONG index, BSTR* length) = 0;
    virtual HRESULT addCollection(IXMLDOMSchemaCollection* otherCollection) = 0;
    virtual HRESULT get__newEnum(IUnknown** ppUnk) = 0;

protected:
    ~IXMLDOMSchemaCollection() = default;
};

struct IXMLDOMDocument2 : public IXMLDOMDocument {
    virtual HRESULT get_namespaces(IXMLDOMSchemaCollection** namespaceCollection) = 0;
    virtual HRESULT get_schemas(VARIANT* otherCollection) = 0;
    virtual HRESULT putref_schemas(VARIANT otherCollection) = 0;
    virtual HRESULT validate(IXMLDOMParseError** errorObj) = 0;
    virtual HRESULT setProperty(BSTR name, VARIANT value) = 0;
    virtual HRESULT getProperty(BSTR name, VARIANT* value) = 0;

protected:
    ~IXMLDOMDocument2() = default;
};

struct IXMLDOMElement : public IXMLDOMNode {
    virtual HRESULT get_tagName(BSTR* tagName) = 0;
    virtual HRESULT getAttribute(BSTR name, VARIANT* value) = 0;
    virtual HRESULT setAttribute(BSTR name, VARIANT value) = 0;
    virtual HRESULT removeAttribute(BSTR name) = 0;
    virtual HRESULT getAttributeNode(BSTR name, IXMLDOMAttribute** attributeNode) = 0;
    virtual HRESULT setAttributeNode(IXMLDOMAttribute* DOMAttribute,
                                     IXMLDOMAttribute** attributeNode) = 0;
    virtual HRESULT removeAttributeNode(IXMLDOMAttribute* DOMAttribute,
                                        IXMLDOMAttribute** attributeNode) = 0;
    virtual HRESULT getElementsByTagName(BSTR tagName, IXMLDOMNodeList** resultList) = 0;
    virtual HRESULT normalize() = 0;

protected:
    ~IXMLDOMElement() = default;
};

struct IXMLDOMAttribute : public IXMLDOMNode {
    virtual HRESULT get_name(BSTR* attributeName) = 0;
    virtual HRESULT get_value(VARIANT* attributeValue) = 0;
    virtual HRESULT put_value(VARIANT attributeValue) = 0;

protected:
    ~IXMLDOMAttribute() = default;
};

struct IXMLDOMDocumentFragment : public IXMLDOMNode {
protected:
    ~IXMLDOMDocumentFragment() = default;
};

struct IXMLDOMCharacterData : public IXMLDOMNode {
    virtual HRESULT get_data(BSTR* data) = 0;
    virtual HRESULT put_data(BSTR data) = 0;
    virtual HRESULT get_length(LONG* dataLength) = 0;
    virtual HRESULT substringData(LONG offset, LONG count, BSTR* data) = 0;
    virtual HRESULT appendData(BSTR data) = 0;
    virtual HRESULT insertData(LONG offset, BSTR data) = 0;
    virtual HRESULT deleteData(LONG offset, LONG count) = 0;
    virtual HRESULT replaceData(LONG offset, LONG count, BSTR data) = 0;

protected:
    ~IXMLDOMCharacterData() = default;
};

struct IXMLDOMText : public IXMLDOMCharacterData {
    virtual HRESULT splitText(LONG offset, IXMLDOMText** rightHandTextNode) = 0;

protected:
    ~IXMLDOMText() = default;
};

struct IXMLDOMComment : public IXMLDOMCharacterData {
protected:
    ~IXMLDOMComment() = default;
};

struct IXMLDOMCDATASection : public IXMLDOMText {
protected:
    ~IXMLDOMCDATASection() = default;
};

struct IXMLDOMProcessingInstruction : public IXMLDOMNode {
    virtual HRESULT get_target(BSTR* name) = 0;
    virtual HRESULT get_data(BSTR* value) = 0;
    virtual HRESULT put_data(BSTR value) = 0;

protected:
    ~IXMLDOMProcessingInstruction() = default;
};

struct IXMLDOMEntityReference : public IXMLDOMNode {
protected:
    ~IXMLDOMEntityReference() = default;
};

// ---- Document classes -------------------------------------------------------------------

// Apartment-threaded documents by version, then the version-independent class.
inline constexpr CLSID CLSID_DOMDocument26{
    0xF5078F1B, 0xC551, 0x11D3, {0x89, 0xB9, 0x00, 0x00, 0xF8, 0x1F, 0xE2, 0x21}};
inline constexpr CLSID CLSID_DOMDocument30{
    0xF5078F32, 0xC551, 0x11D3, {0x89, 0xB9, 0x00, 0x00, 0xF8, 0x1F, 0xE2, 0x21}};
inline constexpr CLSID CLSID_DOMDocument40{
    0x88D969C0, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};
inline constexpr CLSID CLSID_DOMDocument{
    0xF6D90F11, 0x9C73, 0x11D3, {0xB3, 0x2E, 0x00, 0xC0, 0x4F, 0x99, 0x0B, 0xB4}};
// Free-threaded documents by version, then the version-independent class.
inline constexpr CLSID CLSID_FreeThreadedDOMDocument26{
    0xF5078F1C, 0xC551, 0x11D3, {0x89, 0xB9, 0x00, 0x00, 0xF8, 0x1F, 0xE2, 0x21}};
inline constexpr CLSID CLSID_FreeThreadedDOMDocument30{
    0xF5078F33, 0xC551, 0x11D3, {0x89, 0xB9, 0x00, 0x00, 0xF8, 0x1F, 0xE2, 0x21}};
inline constexpr CLSID CLSID_FreeThreadedDOMDocument40{
    0x88D969C1, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};
inline constexpr CLSID CLSID_FreeThreadedDOMDocument{
    0xF6D90F12, 0x9C73, 0x11D3, {0xB3, 0x2E, 0x00, 0xC0, 0x4F, 0x99, 0x0B, 0xB4}};

// The ProgIDs registered for them; the version-independent ones name version 3.0 as their
// current version.
namespace msxml {
inline constexpr const OLECHAR* kProgIdDOMDocument26 = u"Msxml2.DOMDocument.2.6";
inline constexpr const OLECHAR* kProgIdDOMDocument30 = u"Msxml2.DOMDocument.3.0";
inline constexpr const OLECHAR* kProgIdDOMDocument40 = u"Msxml2.DOMDocument.4.0";
inline constexpr const OLECHAR* kProgIdDOMDocument = u"Msxml2.DOMDocument";
inline constexpr const OLECHAR* kProgIdFreeThreadedDOMDocument26 =
    u"Msxml2.FreeThreadedDOMDocument.2.6";
inline constexpr const OLECHAR* kProgIdFreeThreadedDOMDocument30 =
    u"Msxml2.FreeThreadedDOMDocument.3.0";
inline constexpr const OLECHAR* kProgIdFreeThreadedDOMDocument40 =
    u"Msxml2.FreeThreadedDOMDocument.4.0";
inline constexpr const OLECHAR* kProgIdFreeThreadedDOMDocument = u"Msxml2.FreeThreadedDOMDocument";

// Document properties of IXMLDOMDocument2::setProperty / getProperty (VT_I4 values).
inline constexpr const OLECHAR* kPropertyMaxElementDepth = u"MaxElementDepth";
inline constexpr const OLECHAR* kPropertyMaxXMLSize = u"MaxXMLSize";  // kilobytes
// VT_BOOL; only true is accepted.
inline constexpr const OLECHAR* kPropertyProhibitDTD = u"ProhibitDTD";

inline constexpr LONG kDefaultMaxElementDepth = 256;
inline constexpr LONG kDefaultMaxXMLSizeKB = 65536;
}  // namespace msxml

// ---- Parse errors -------------------------------------------------------------------------
// IXMLDOMParseError::get_errorCode; reasons end with "\r\n" and lines and positions count
// from 1.

// The document has no element ("XML document must have a top level element.").
#define XML_E_MISSINGROOT static_cast<HRESULT>(0xC00CE558u)
// The text is not well-formed XML (the reason names what is wrong).
#define XML_E_NOTWELLFORMED static_cast<HRESULT>(0xC00CE501u)
// A document type declaration was met ("DTD is prohibited.").
#define XML_E_DTDPROHIBITED static_cast<HRESULT>(0xC00CE5A0u)
// The element depth or the input size is above the document's limit.
#define XML_E_LIMITEXCEEDED static_cast<HRESULT>(0xC00CE5A1u)
// The input could not be read (the stream or file failed, or the source kind is refused).
#define XML_E_READFAILED static_cast<HRESULT>(0xC00CE5A2u)
