// The DOM side of XML persistence: free functions that write an object's members as child
// elements of its own element and read them back, create and find nested objects, and
// save and load whole objects as documents.
//
// The XML form of an object's element: its "version" attribute (WriteVersionAttribute),
// then one child per member. A string member is one text node; a null one carries
// xsi:nil="true" (no element at all when the context omits nulls). A nested object's element
// carries "xsi:type" (its type name), "id" when the context gives one, then "content-id"
// (a reference to a body written before) or the object's own attributes and members. A
// secret is an element with EncrAlgo="OX8-EncryptPasswordDB" holding the scrambled text.
// Values and texts are converted as the UK English locale (0x0809) does, whatever the
// thread's locale.
//
// Contexts are IUnknown pointers queried for IXmlSerializationContext (null or without the
// interface: no context). Failures are thrown as _com_error, with the error object of the COM
// or DOM object that failed. A required pointer that is null is E_POINTER.
//
// What a document may make happen: its type names must have the form of a ProgID
// (CO_E_CLASSSTRING otherwise, nothing created), only in-process classes are created, a
// created object must offer ISPersistXml and IOVXmlSerialize (E_NOINTERFACE otherwise), and
// objects nest at most kMaxObjectNesting deep, loading or saving (XMLUTIL_E_NESTING_TOO_DEEP).
#pragma once

#include "atl/atlbase.h"
#include "atl/comdef.h"
#include "msxml/msxml.h"
#include "typelib/xmlpersist.h"
#include "xmllib/xmlerror.h"

// The locale of every conversion between values and text.
inline constexpr LCID kXmlConversionLocale = 0x0809;

namespace _xml_util {

using ATL::CComBSTR;
using ATL::CComPtr;

// ---- Elements and values -------------------------------------------------------------------

// The first direct child element whose tag (prefix included) equals the name exactly; null
// when there is none.
void FindChildElement(IXMLDOMElement* parent, LPCOLESTR name, IXMLDOMElement** child);
bool HasChildElement(IXMLDOMElement* parent, LPCOLESTR name);
// The first child node that is a text node, or null.
void FindFirstTextChild(IXMLDOMElement* element, IXMLDOMText** text);

// Null strings get xsi:nil="true"; a text node is appended in every case.
void SetElementValue(IXMLDOMElement* element, const VARIANT& value);
// The first child's text; else null for xsi:nil="true" (any case); else empty. A first text
// node that is empty in an element marked nil reads as null too.
void GetElementValue(IXMLDOMElement* element, _variant_t& value);
void WriteValueElement(IXMLDOMElement* parent, LPCOLESTR name, const VARIANT& value);
void ReadValueElement(IXMLDOMElement* parent, LPCOLESTR name, _variant_t& value);

bool ContextOmitsNulls(IUnknown* context);

void WriteStringElement(IXMLDOMElement* parent, LPCOLESTR name, const CComBSTR& member,
                        IUnknown* context);
void WriteStringElement(IXMLDOMElement* parent, LPCOLESTR name, const _bstr_t& member,
                        IUnknown* context);
void WriteStringElement(IXMLDOMElement* parent, LPCOLESTR name, const OLECHAR* text,
                        IUnknown* context);
// Narrow text in the ATL conversion code page.
void WriteStringElement(IXMLDOMElement* parent, LPCOLESTR name, const char* text,
                        IUnknown* context);
// Missing element, or one without text or nil marking: the empty string; nil-marked: null.
void ReadStringElement(IXMLDOMElement* parent, LPCOLESTR name, CComBSTR& member);
void ReadStringElement(IXMLDOMElement* parent, LPCOLESTR name, _bstr_t& member);

// ---- Versions ------------------------------------------------------------------------------

// E_INVALIDARG for a null element. An empty version writes nothing; with the context's flag
// XmlSerialization_VersionOnChange the attribute is left out where it equals the document's.
void WriteVersionAttribute(IXMLDOMElement* element, IUnknown* context, LPCOLESTR version);
// The element's version, else the document's, else "1" (which then becomes the
// document's); without a context the element's or null.
void GetVersionInfo(IXMLDOMElement* element, IUnknown* context, CComBSTR& version);

// ---- Nested objects ------------------------------------------------------------------------

void WriteObjectElement(IXMLDOMElement* parent, LPCOLESTR name, ISPersistXml* object,
                        IUnknown* context);
// Out null when the element is missing or names no type.
void ReadObjectElement(IXMLDOMElement* parent, LPCOLESTR name, ISPersistXml** object,
                       IXmlObjectCreator* creator, IUnknown* context);
// Type, identity, then a reference or the object's body. Null object or element: nothing.
void SaveObjectToElement(IXMLDOMElement* element, ISPersistXml* object, IUnknown* context);
// An object known to the context by "id" or "content-id", else a new one of the element's
// type, loaded from it. Null element, or no type: out null.
void LoadObjectFromElement(IXMLDOMElement* element, ISPersistXml** object,
                           IXmlObjectCreator* creator, IUnknown* context);
// An empty persistable object of the type: from the creator when it knows the type, else by
// ProgID.
void CreateSerializableObject(IXmlObjectCreator* creator, LPCOLESTR typeName, LPCOLESTR version,
                              ISPersistXml** object);
// The ProgID is the type name, then "." and the version when there is one.
void CreateObjectByProgID(LPCOLESTR typeName, LPCOLESTR version, REFIID riid, void** object);

// ---- Secrets -------------------------------------------------------------------------------

void WriteEncryptedText(IXMLDOMElement* element, BSTR text);
// Leaves the text alone when the element's first child is no text node.
void ReadEncryptedText(IXMLDOMElement* element, CComBSTR& text);
void WriteEncryptedStringElement(IXMLDOMElement* parent, LPCOLESTR name, const CComBSTR& text,
                                 IUnknown* context);
void WriteEncryptedStringElement(IXMLDOMElement* parent, LPCOLESTR name, const _bstr_t& text,
                                 IUnknown* context);
// Null when the element is missing or holds no text.
void ReadEncryptedStringElement(IXMLDOMElement* parent, LPCOLESTR name, CComBSTR& text);
void ReadEncryptedStringElement(IXMLDOMElement* parent, LPCOLESTR name, _bstr_t& text);
// A secret member: scrambled when the element says so (EncrAlgo), else as a string element,
// which is how documents written in clear hold it.
void ReadSecretStringElement(IXMLDOMElement* parent, LPCOLESTR name, CComBSTR& member);

// ---- Documents -----------------------------------------------------------------------------

// A document for the calling thread's apartment, white space preserved, not validating.
void NewXmlDocument(IXMLDOMDocument** document);
void CreateDOMDocument(IXMLDOMDocument** document);
void CreateFreeThreadedDOMDocument(IXMLDOMDocument** document);
// An error object ("url (line, position): reason", source "msxmldom") for a parse error.
HRESULT ParseErrorToErrorInfo(IXMLDOMParseError* parseError, LONG* code, IErrorInfo** errorInfo);
[[noreturn]] void ThrowParseError(IXMLDOMDocument* document);
// <?xml version="1.0" encoding="UTF-8"?>, not inserted.
void CreateXmlDeclaration(IXMLDOMDocument* document, IXMLDOMProcessingInstruction** declaration);

// A root element with the namespace declarations and "xsi:type", filled by the object's
// Save; not inserted. The tag is the type name when none is given.
void CreateObjectRootElement(ISPersistXml* object, IUnknown* context, IXMLDOMDocument* document,
                             LPCOLESTR tagName, IXMLDOMElement** element);
void SaveObjectToDocument(ISPersistXml* object, IUnknown* context, IXMLDOMDocument** document);
// destination: an object the DOM's save accepts (a stream).
void SaveObjectToStream(ISPersistXml* object, IUnknown* context, IUnknown* destination);
void SaveObjectToString(ISPersistXml* object, IUnknown* context, BSTR* text);
void LoadObjectFromDocument(ISPersistXml* object, IUnknown* context, IXMLDOMDocument* document);
void LoadObjectFromString(ISPersistXml* object, IUnknown* context, BSTR text);
void LoadObjectFromStream(ISPersistXml* object, IUnknown* context, IUnknown* source);
void LoadSerializableFromElement(ISPersistXml* object, IUnknown* context, IXMLDOMElement* element);
void CreateObjectFromElement(IXMLDOMElement* element, IXmlObjectCreator* creator, IUnknown* context,
                             ISPersistXml** object);
void CreateObjectFromDocument(IXMLDOMDocument* document, IXmlObjectCreator* creator,
                              IUnknown* context, ISPersistXml** object);
void CreateObjectFromString(BSTR text, IXmlObjectCreator* creator, IUnknown* context,
                            ISPersistXml** object);
void CreateObjectFromStream(IUnknown* source, IXmlObjectCreator* creator, IUnknown* context,
                            ISPersistXml** object);
// The class's ProgID up to its second full stop.
HRESULT GetTypeNameFromCLSID(REFCLSID clsid, BSTR* typeName);

// ---- Typed values --------------------------------------------------------------------------

void SetElementText(IXMLDOMElement* element, const _bstr_t& text);
void SetElementText(IXMLDOMElement* element, const CComBSTR& text);
void SetElementText(IXMLDOMElement* element, const OLECHAR* text);
void GetElementText(IXMLDOMElement* element, _bstr_t& text);
void GetElementText(IXMLDOMElement* element, CComBSTR& text);
void SetElementLong(IXMLDOMElement* element, LONG value);
void GetElementLong(IXMLDOMElement* element, LONG& value);
// A missing child reads as 0 (false for booleans).
void ReadLongElement(IXMLDOMElement* parent, LPCOLESTR name, LONG& value);
void WriteShortElement(IXMLDOMElement* parent, LPCOLESTR name, SHORT value);
void ReadShortElement(IXMLDOMElement* parent, LPCOLESTR name, SHORT& value);
void WriteCharElement(IXMLDOMElement* parent, LPCOLESTR name, signed char value);
void ReadCharElement(IXMLDOMElement* parent, LPCOLESTR name, signed char& value);
void WriteDoubleElement(IXMLDOMElement* parent, LPCOLESTR name, double value);
void ReadDoubleElement(IXMLDOMElement* parent, LPCOLESTR name, double& value);
// "true" or "false"; reads true only for "true" in any case.
void WriteBoolElement(IXMLDOMElement* parent, LPCOLESTR name, bool value);
void ReadBoolElement(IXMLDOMElement* parent, LPCOLESTR name, bool& value);

// The "VariantType" names: Nothing, Null, Integer, Double, Currency, DateTime, String,
// Object, Boolean, Decimal (compared without regard to case when read). Any other type or
// name is E_UNEXPECTED.
LPCOLESTR VarTypeToName(VARTYPE type);
VARTYPE NameToVarType(LPCOLESTR name);

// Dates as "year-month-dayThour:minute:second.0" with xsi:type="dateTime"; objects through
// their ISPersistXml in the same element; the rest as text with its "VariantType".
void WriteVariantValue(IXMLDOMElement* element, const VARIANT& value, IUnknown* context);
void ReadVariantValue(IXMLDOMElement* element, _variant_t& value, IXmlObjectCreator* creator,
                      IUnknown* context);
void WriteVariantElement(IXMLDOMElement* parent, LPCOLESTR name, const VARIANT& value,
                         IUnknown* context);
void ReadVariantElement(IXMLDOMElement* parent, LPCOLESTR name, _variant_t& value,
                        IXmlObjectCreator* creator, IUnknown* context);

// What the vector functions see of a vector.
class CXmlVectorAdapter {
public:
    virtual int GetCount() = 0;
    virtual void Clear() = 0;
    virtual void ReadItem(IXMLDOMElement* item, IUnknown* context) = 0;
    virtual void WriteItem(IXMLDOMElement* item, IUnknown* context, int index) = 0;

protected:
    ~CXmlVectorAdapter() = default;
};

void WriteVectorItems(IXMLDOMElement* target, LPCOLESTR itemName, CXmlVectorAdapter& adapter,
                      IUnknown* context);
void ReadVectorItems(IXMLDOMElement* container, LPCOLESTR itemName, CXmlVectorAdapter& adapter,
                     IUnknown* context);
// The items inside a container element when a container name is given, else in the parent.
void WriteVectorElement(IXMLDOMElement* parent, LPCOLESTR containerName, LPCOLESTR itemName,
                        CXmlVectorAdapter& adapter, IUnknown* context);
void ReadVectorElement(IXMLDOMElement* parent, LPCOLESTR containerName, LPCOLESTR itemName,
                       CXmlVectorAdapter& adapter, IUnknown* context);

// Nothing for a null text.
void AppendCDataSection(IXMLDOMElement* element, BSTR text);
// Into a new child named `name`, or into the parent itself for a null name.
void WriteCDataElement(IXMLDOMElement* parent, LPCOLESTR name, BSTR text);
// The text of the first CDATA section; null when there is none. The text must be empty.
void GetCDataText(IXMLDOMElement* element, CComBSTR& text);
// With a name: the first child whose local name (tag without prefix) equals it.
void ReadCDataElement(IXMLDOMElement* parent, LPCOLESTR name, CComBSTR& text);

}  // namespace _xml_util
