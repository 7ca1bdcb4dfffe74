// XML persistence: the interfaces through which a persistable object writes itself into a
// SAX-style writer, takes parsed values, and saves to and loads from a DOM element, and the
// host's writer, serialization context, object factory and serializer component.
//
// Element names and paths are plain texts (LPCOLESTR), values are BSTRs where they are
// texts. A path is relative to the object's own element ("Name", "Field/Sub"); the object's
// own element has the empty path.
#pragma once

#include "com/dispatch.h"
#include "com/stream.h"

// What an object expects of an element, and what kind of value comes with a value event.
enum SaxValueKind : LONG {
    SaxKind_None = 0,
    SaxKind_Object = 2,
    SaxKind_String = 3,
    SaxKind_Long = 4,
    SaxKind_ULong = 5,
    SaxKind_Double = 6,
    SaxKind_Variant = 7,
    SaxKind_Bool = 8,
    // Announced only: the plain text then arrives as a string value.
    SaxKind_EncryptedString = 9,
};

// Flags of IXmlSerializationContext::GetFlags.
enum XmlSerializationFlags : LONG {
    XmlSerialization_OmitNulls = 0x1,          // a null member writes no element
    XmlSerialization_ContentReferences = 0x2,  // an object written before becomes a reference
    XmlSerialization_VersionOnChange = 0x4,    // "version" only where it differs
};

OVLOV_INTERFACE_ID(IOVSAXEventHandler, 0x13531FB8, 0xDE07, 0x452C, 0xB6, 0xDB, 0xA3, 0x62, 0x02,
                   0x04, 0x51, 0xD3);
OVLOV_INTERFACE_ID(IOVXmlSerialize, 0xB422F481, 0x93FC, 0x4F6B, 0x88, 0x22, 0x23, 0xB7, 0x52, 0x5E,
                   0xCF, 0xC3);
OVLOV_INTERFACE_ID(ISPersistXml, 0x767BD28F, 0xAC94, 0x45ED, 0xAB, 0xFF, 0x4F, 0x8A, 0x90, 0xDE,
                   0xDB, 0x3C);
OVLOV_INTERFACE_ID(IXmlSaxWriter, 0xC30CF02A, 0xDB73, 0x4669, 0x99, 0xA1, 0x29, 0x32, 0x62, 0xA6,
                   0x20, 0x84);
OVLOV_INTERFACE_ID(IXmlSerializationContext, 0x5192CDF5, 0x9DED, 0x4A6A, 0x86, 0x8E, 0xD2, 0xC2,
                   0x2A, 0x5A, 0xE2, 0x7C);
OVLOV_INTERFACE_ID(IXmlObjectCreator, 0x0DB0B765, 0x003E, 0x40B4, 0x8E, 0x12, 0xAE, 0x14, 0x22,
                   0x0D, 0xF9, 0xD6);
OVLOV_INTERFACE_ID(IOVXmlSerializer, 0xF895EAD4, 0x39DF, 0x4674, 0x86, 0x36, 0x82, 0xD8, 0x92, 0xBF,
                   0x6E, 0x5B);

// The serializer component, the host's object factory, and the memory stream the
// serializer works on.
inline constexpr CLSID CLSID_OVXmlSerializer{
    0x27773786, 0x944B, 0x4F50, {0xA8, 0x8A, 0x2E, 0xD0, 0x2E, 0x05, 0x1A, 0x07}};
inline constexpr CLSID CLSID_XmlObjectCreator{
    0xA4B640A1, 0xCE0C, 0x438F, {0x88, 0xCF, 0xFA, 0x17, 0x90, 0x25, 0xBE, 0x80}};
inline constexpr CLSID CLSID_MemoryStream{
    0x8DACFF7B, 0xFFA9, 0x4C6C, {0x98, 0xCE, 0x0B, 0xD4, 0xC9, 0x23, 0x0D, 0x3C}};

// Parse events for the members of one object.
struct IOVSAXEventHandler : public IUnknown {
    // Empty path: the object's own element begins (the object answers SaxKind_Object).
    // S_FALSE with SaxKind_None: the object has no member for that element.
    virtual HRESULT StartElement(LPCOLESTR path, LONG reserved, SaxValueKind* kind) = 0;
    virtual HRESULT EndElement(LPCOLESTR path) = 0;
    virtual HRESULT reserve1(LONG reserved) = 0;
    virtual HRESULT OnObjectValue(LPCOLESTR path, IUnknown* value) = 0;
    virtual HRESULT OnStringValue(LPCOLESTR path, BSTR value) = 0;
    virtual HRESULT OnLongValue(LPCOLESTR path, LONG value) = 0;
    virtual HRESULT OnULongValue(LPCOLESTR path, ULONG value) = 0;
    virtual HRESULT OnDoubleValue(LPCOLESTR path, double value) = 0;
    virtual HRESULT OnVariantValue(LPCOLESTR path, VARIANT value) = 0;
    virtual HRESULT OnBoolValue(LPCOLESTR path, VARIANT_BOOL value) = 0;

protected:
    ~IOVSAXEventHandler() = default;
};

struct IOVXmlSerialize : public IUnknown {
    virtual HRESULT GetTypeName(BSTR* typeName) = 0;
    virtual HRESULT GetVersion(BSTR* version) = 0;
    virtual HRESULT reserve1(LONG reserved) = 0;
    // Writes the object's members; the context goes unchanged to every writer call.
    virtual HRESULT Serialize(IXmlSaxWriter* writer, IXmlSerializationContext* context) = 0;

protected:
    ~IOVXmlSerialize() = default;
};

// element: a DOM element (queried for IXMLDOMElement). context: an object that offers
// IXmlSerializationContext, or null.
struct ISPersistXml : public IUnknown {
    // The ids come in one CoTaskMemAlloc block that the caller frees.
    virtual HRESULT GetSupportedInterfaces(ULONG* count, IID** iids) = 0;
    virtual HRESULT GetTypeName(BSTR* typeName) = 0;
    virtual HRESULT Save(IUnknown* element, LONG flags, IUnknown* context) = 0;
    virtual HRESULT Load(IUnknown* element, IUnknown* context) = 0;
    virtual HRESULT reserve1(LONG* value) = 0;

protected:
    ~ISPersistXml() = default;
};

// The host's SAX-style writer. The last argument of the write calls is reserved (0); the
// index of the item calls is -1 for "append".
struct IXmlSaxWriter : public IUnknown {
    virtual HRESULT reserve1() = 0;
    virtual HRESULT reserve2() = 0;
    virtual HRESULT reserve3() = 0;
    virtual HRESULT reserve4() = 0;
    virtual HRESULT reserve5() = 0;
    virtual HRESULT reserve6() = 0;
    virtual HRESULT StartElement(LPCOLESTR name, IXmlSerializationContext* context,
                                 LONG reserved) = 0;
    virtual HRESULT EndElement(LPCOLESTR name, IXmlSerializationContext* context) = 0;
    virtual HRESULT WriteObject(LPCOLESTR name, IOVXmlSerialize* object,
                                IXmlSerializationContext* context, LONG reserved) = 0;
    virtual HRESULT WriteString(LPCOLESTR name, BSTR value, IXmlSerializationContext* context,
                                LONG reserved) = 0;
    virtual HRESULT WriteLong(LPCOLESTR name, LONG value, IXmlSerializationContext* context,
                              LONG reserved) = 0;
    virtual HRESULT WriteULong(LPCOLESTR name, ULONG value, IXmlSerializationContext* context,
                               LONG reserved) = 0;
    virtual HRESULT WriteDouble(LPCOLESTR name, double value, IXmlSerializationContext* context,
                                LONG reserved) = 0;
    virtual HRESULT WriteBool(LPCOLESTR name, VARIANT_BOOL value, IXmlSerializationContext* context,
                              LONG reserved) = 0;
    virtual HRESULT WriteVariant(LPCOLESTR name, VARIANT value, IXmlSerializationContext* context,
                                 LONG reserved) = 0;
    virtual HRESULT WriteEncryptedString(LPCOLESTR name, BSTR value,
                                         IXmlSerializationContext* context, LONG reserved) = 0;
    virtual HRESULT WriteStringItem(LPCOLESTR name, BSTR value, LONG index,
                                    IXmlSerializationContext* context, LONG reserved) = 0;
    virtual HRESULT WriteObjectItem(LPCOLESTR name, IOVXmlSerialize* object, LONG index,
                                    IXmlSerializationContext* context, LONG reserved) = 0;

protected:
    ~IXmlSaxWriter() = default;
};

// The bookkeeping of one document: object ids (0: none), content ids (above 0: the body is
// already written under that id), the writing flags and the document's format version
// (null or empty: none).
struct IXmlSerializationContext : public IUnknown {
    virtual HRESULT reserve1() = 0;
    virtual HRESULT GetObjectId(IUnknown* object, LONG* id) = 0;
    virtual HRESULT FindObjectById(LONG id, IUnknown** object) = 0;
    virtual HRESULT RegisterObjectId(LONG id, IUnknown* object) = 0;
    virtual HRESULT reserve2() = 0;
    virtual HRESULT reserve3() = 0;
    virtual HRESULT reserve4() = 0;
    virtual HRESULT reserve5() = 0;
    virtual HRESULT reserve6() = 0;
    virtual HRESULT reserve7() = 0;
    virtual HRESULT reserve8() = 0;
    virtual HRESULT reserve9() = 0;
    virtual HRESULT reserve10() = 0;
    virtual HRESULT reserve11() = 0;
    virtual HRESULT reserve12() = 0;
    virtual HRESULT reserve13() = 0;
    virtual HRESULT GetFlags(LONG* flags) = 0;
    virtual HRESULT SetFlags(LONG flags) = 0;
    virtual HRESULT SetObjectCreator(IXmlObjectCreator* creator) = 0;
    virtual HRESULT GetObjectCreator(IXmlObjectCreator** creator) = 0;
    virtual HRESULT GetContentId(IUnknown* object, LONG* contentId) = 0;
    virtual HRESULT FindObjectByContentId(LONG contentId, IUnknown** object) = 0;
    virtual HRESULT RegisterContent(LONG id, IUnknown* object) = 0;
    virtual HRESULT GetVersion(BSTR* version) = 0;
    virtual HRESULT SetVersion(BSTR version) = 0;

protected:
    ~IXmlSerializationContext() = default;
};

struct IXmlObjectCreator : public IUnknown {
    // CLASS_E_CLASSNOTAVAILABLE, or success without an object: the type is not known here.
    virtual HRESULT CreateObject(BSTR typeName, BSTR version, REFIID riid, void** object) = 0;

protected:
    ~IXmlObjectCreator() = default;
};

// Writes objects into streams as XML and rebuilds them from it.
struct IOVXmlSerializer : public IUnknown {
    // The factory that Deserialize creates objects with; null: by ProgID only.
    virtual HRESULT SetObjectCreator(IXmlObjectCreator* creator) = 0;
    virtual HRESULT Serialize(IOVXmlSerialize* object, IStream* stream, LONG options) = 0;
    // Reads the whole stream, from its start whatever its position; gives the new object's
    // IOVSAXEventHandler.
    virtual HRESULT Deserialize(IStream* stream, IUnknown** object) = 0;

protected:
    ~IOVXmlSerializer() = default;
};
