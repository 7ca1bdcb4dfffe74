// The host's XML persistence services, served by the module "ovxmlser"
// (platform/xmlserial/module): the serializer component (CLSID_OVXmlSerializer), the object
// creator (CLSID_XmlObjectCreator), the memory stream (CLSID_MemoryStream), all three
// declared with their interfaces in typelib/xmlpersist.h, and the serialization context
// below. The module makes its DOM documents through COM: the DOM module must be registered
// as well.
//
// The XML form, shared by the SAX-style writer and reader of the serializer and by the DOM
// utilities of the persistable objects, so that either side reads what the other wrote:
// - the root element: tag and "xsi:type" the object's type name, after "xmlns" (the report
//   namespace below), "xmlns:xsi" and "xmlns:xsd"; then "id" (content references only)
//   and "version";
// - a string: its text; a null one the attribute "xsi:nil" = "true" and no text;
// - an object: "xsi:type", "id" when the context gives one, then "content-id" (a reference
//   to the element that holds its body, no content) or "version" and its members; a null
//   object an empty element;
// - an encrypted string: "EncrAlgo" = "OX8-EncryptPasswordDB" and the scrambled text ("z"
//   and the armour); only text of code page 1252 can be encrypted (other text is refused);
// - numbers as written in locale 0x0809, doubles exactly (shortest form that reads back
//   the same; "NaN", "INF", "-INF"), booleans "true" / "false";
// - a variant: "VariantType" with its type name ("Integer", "Double", "String", ...) and
//   the value as text; dates "xsi:type" = "dateTime" and year-month-dayThour:minute:
//   second.milliseconds without leading zeros; objects "VariantType" = "Object" and the
//   object's attributes and body in the same element.
// The serializer writes UTF-8 with an XML declaration.
#pragma once

#include "typelib/xmlpersist.h"

// A serialization context (IXmlSerializationContext) for one document, creatable so that
// callers of the DOM utilities can pass one. Writing: with flag 0x2 set, GetObjectId gives
// every call a new id (1, 2, ...) and GetContentId the id that RegisterContent recorded for
// the same object (COM identity), else 0; without it no ids. Reading: RegisterObjectId and
// RegisterContent record objects, FindObjectById and FindObjectByContentId find them (id 0
// is never recorded). The flags start at 0, the version empty, the creator null.
inline constexpr CLSID CLSID_OVXmlSerializationContext{
    0x5C0E9D2B, 0x8F13, 0x4A67, {0xB1, 0x4E, 0x27, 0x9D, 0x60, 0x3A, 0xC5, 0x81}};

namespace xmlserial {

// The default namespace of a root element.
inline constexpr const OLECHAR* kReportNamespaceUri = u"urn:orvane-reports:schemas:persistence";
inline constexpr const OLECHAR* kXmlSchemaNamespaceUri = u"http://www.w3.org/2001/XMLSchema";
inline constexpr const OLECHAR* kXmlSchemaInstanceNamespaceUri =
    u"http://www.w3.org/2001/XMLSchema-instance";
inline constexpr const OLECHAR* kEncryptionAlgorithm = u"OX8-EncryptPasswordDB";

inline constexpr const OLECHAR* kProgIdSerializer = u"OVXml.Serializer.1";
inline constexpr const OLECHAR* kProgIdObjectCreator = u"OVXml.ObjectCreator.1";
inline constexpr const OLECHAR* kProgIdSerializationContext = u"OVXml.SerializationContext.1";
inline constexpr const OLECHAR* kProgIdMemoryStream = u"OVXml.MemoryStream.1";

// Objects nested deeper than this are refused, when written and when read: far above what
// real documents hold (a schema of 20 levels with 50 description fields each nests 71 deep),
// far below what would exhaust a thread's stack.
inline constexpr int kMaxObjectDepth = 256;
// Elements a document read by the serializer may nest: each object level takes at most a
// few element levels (the member element, the object element, a container).
inline constexpr LONG kMaxDocumentDepth = 4 * kMaxObjectDepth;

}  // namespace xmlserial
