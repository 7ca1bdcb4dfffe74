// The SAX-style reader: walks a parsed document and hands each member's element and value to
// the object's IOVSAXEventHandler, creating nested objects from their "xsi:type".
#pragma once

#include <string>

#include "atl/atlcom.h"
#include "creator.h"
#include "msxml/msxml.h"
#include "xmlserial/xmlserial.h"

namespace xmlserial {

class Reader {
public:
    // creator may be null: objects are then made by ProgID with createPersistentObject.
    Reader(IXmlSerializationContext* context, IXmlObjectCreator* creator)
        : m_context(context), m_creator(creator) {}

    // The object of the document element, read; its IOVSAXEventHandler.
    HRESULT readDocument(IXMLDOMElement* root, IUnknown** handler);

private:
    HRESULT readObject(IXMLDOMElement* element, int depth, CComPtr<IUnknown>& object);
    // S_OK for an object found by its id; an error for one still being read around the
    // element that repeats its id (the writer never does): it would become a loop of
    // references never freed. A loop written as a content-id reference is read as one.
    HRESULT known(CComPtr<IUnknown>& object);
    HRESULT create(BSTR type, BSTR version, CComPtr<IUnknown>& object);
    HRESULT feed(IXMLDOMNode* parent, IOVSAXEventHandler* handler, const std::u16string& prefix,
                 int depth);
    HRESULT deliver(IXMLDOMNode* node, IOVSAXEventHandler* handler, const std::u16string& path,
                    SaxValueKind kind, int depth);
    HRESULT readVariant(IXMLDOMElement* element, int depth, VARIANT* value);
    HRESULT versionOf(IXMLDOMElement* element, CComBSTR& version);

    // The names of the attributes the reader asks for, made once per load.
    struct AttributeNames {
        CComBSTR id{u"id"};
        CComBSTR contentId{u"content-id"};
        CComBSTR type{u"xsi:type"};
        CComBSTR version{u"version"};
        CComBSTR encryption{u"EncrAlgo"};
        CComBSTR nil{u"xsi:nil"};
        CComBSTR variantType{u"VariantType"};
    };

    IXmlSerializationContext* m_context;
    IXmlObjectCreator* m_creator;
    AttributeNames m_names;
    ClassObjects m_classes;
    // The objects being read, innermost first, each in the frame of its readObject.
    struct Reading {
        IUnknown* object;
        const Reading* outer;
    };
    const Reading* m_reading = nullptr;
};

}  // namespace xmlserial
