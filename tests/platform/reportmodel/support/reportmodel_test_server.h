// For tests that use the report model's objects as the system does: registered with the
// persistence services in the running test's registry, created by class id, and written and
// read through the serializer component or a DOM element. Link reportmodel_test_server and
// call reportmodeltest::registerServers() in SetUp.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "atl/atlbase.h"
#include "msxml/msxml.h"
#include "msxml_test_server.h"
#include "typelib/ovlovlib.h"
#include "typelib/xmlpersist.h"
#include "win32/text.h"
#include "xmlserial/xmlserial.h"

namespace reportmodeltest {

// The report model's server and the persistence services with the DOM classes they use.
inline HRESULT registerServers() {
    const HRESULT hr = msxmltest::registerXmlSerialServer();
    return FAILED(hr) ? hr : msxmltest::registerServer(OVLOV_REPORTMODEL_SERVER);
}

template <class I>
ATL::CComPtr<I> create(REFCLSID clsid) {
    ATL::CComPtr<I> object;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, __uuidof(I),
                               reinterpret_cast<void**>(&object)),
              S_OK);
    return object;
}

template <class I>
ATL::CComPtr<I> createByProgId(const char16_t* progId) {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK) << win32::toUtf8(progId);
    return create<I>(clsid);
}

// A class of the server as a host and the serializer see it: created by class id and
// offering its interface with error information, found by its ProgID, which is also its
// persisted type name, and made by the object creator from that name.
struct ClassCase {
    const CLSID* clsid;
    const IID* iid;
    const char16_t* type;
};

inline void expectCreatable(const ClassCase& c) {
    const std::string name = win32::toUtf8(c.type);
    ATL::CComPtr<IUnknown> byId = create<IUnknown>(*c.clsid);
    ASSERT_TRUE(byId) << name;
    ATL::CComPtr<IUnknown> typed;
    EXPECT_EQ(byId->QueryInterface(*c.iid, reinterpret_cast<void**>(&typed)), S_OK) << name;
    ATL::CComQIPtr<ISupportErrorInfo> support(byId);
    ASSERT_TRUE(support) << name;
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(*c.iid), S_OK) << name;
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(c.type, &clsid), S_OK) << name;
    EXPECT_TRUE(IsEqualGUID(clsid, *c.clsid)) << name;
    ATL::CComQIPtr<IOVXmlSerialize> serialize(byId);
    ASSERT_TRUE(serialize) << name;
    ATL::CComBSTR typeName;
    serialize->GetTypeName(&typeName);
    EXPECT_EQ(typeName.m_str ? win32::toUtf8(typeName.m_str) : std::string(), name);
    auto creator = create<IXmlObjectCreator>(CLSID_XmlObjectCreator);
    ATL::CComPtr<IUnknown> made;
    ASSERT_EQ(creator->CreateObject(ATL::CComBSTR(c.type), ATL::CComBSTR(u"1"), IID_IUnknown,
                                    reinterpret_cast<void**>(&made)),
              S_OK)
        << name;
    typed.Release();
    EXPECT_EQ(made->QueryInterface(*c.iid, reinterpret_cast<void**>(&typed)), S_OK) << name;
}

// The object written by the serializer component (options 7) into a memory stream and read
// back by a new one with an object creator, as objects travel as octets. xml receives the
// text written.
template <class I>
ATL::CComPtr<I> serializerRoundTrip(IUnknown* object, std::string* xml = nullptr) {
    ATL::CComQIPtr<IOVXmlSerialize> serialize(object);
    EXPECT_TRUE(serialize);
    ATL::CComPtr<IStream> stream = create<IStream>(CLSID_MemoryStream);
    auto writer = create<IOVXmlSerializer>(CLSID_OVXmlSerializer);
    if (!serialize || !stream || !writer) return {};
    EXPECT_EQ(writer->Serialize(serialize, stream, 7), S_OK);
    if (xml != nullptr) {
        STATSTG stat{};
        stream->Stat(&stat, STATFLAG_NONAME);
        xml->assign(static_cast<std::size_t>(stat.cbSize.QuadPart), '\0');
        LARGE_INTEGER start{};
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        ULONG read = 0;
        stream->Read(xml->data(), static_cast<ULONG>(xml->size()), &read);
    }
    auto reader = create<IOVXmlSerializer>(CLSID_OVXmlSerializer);
    auto creator = create<IXmlObjectCreator>(CLSID_XmlObjectCreator);
    reader->SetObjectCreator(creator);
    ATL::CComPtr<IUnknown> read;
    EXPECT_EQ(reader->Deserialize(stream, &read), S_OK);
    ATL::CComQIPtr<I> result(read);
    EXPECT_TRUE(result);
    return result;
}

// The object saved into the element of a new document (ISPersistXml, with a serialization
// context of those flags) and loaded into a new object of the class its type names. xml
// receives the document's text.
template <class I>
ATL::CComPtr<I> domRoundTrip(IUnknown* object, LONG flags, std::u16string* xml = nullptr) {
    ATL::CComQIPtr<ISPersistXml> persist(object);
    EXPECT_TRUE(persist);
    if (!persist) return {};
    auto document = create<IXMLDOMDocument>(CLSID_DOMDocument40);
    ATL::CComPtr<IXMLDOMElement> root;
    document->createElement(ATL::CComBSTR(u"Object"), &root);
    ATL::CComVariant uri(xmlserial::kXmlSchemaInstanceNamespaceUri);
    root->setAttribute(ATL::CComBSTR(u"xmlns:xsi"), uri);
    document->putref_documentElement(root);
    auto saveContext = create<IXmlSerializationContext>(CLSID_OVXmlSerializationContext);
    saveContext->SetFlags(flags);
    EXPECT_EQ(persist->Save(root, 1, saveContext), S_OK);
    ATL::CComBSTR text;
    document->get_xml(&text);
    if (xml != nullptr) xml->assign(text.m_str, text.Length());

    auto reread = create<IXMLDOMDocument>(CLSID_DOMDocument40);
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(reread->loadXML(text, &ok), S_OK);
    ATL::CComPtr<IXMLDOMElement> element;
    reread->get_documentElement(&element);
    ATL::CComBSTR type;
    persist->GetTypeName(&type);
    auto target = createByProgId<ISPersistXml>((std::u16string(type.m_str) + u".1").c_str());
    if (!target) return {};
    auto loadContext = create<IXmlSerializationContext>(CLSID_OVXmlSerializationContext);
    EXPECT_EQ(target->Load(element, loadContext), S_OK);
    ATL::CComQIPtr<I> result(target);
    return result;
}

}  // namespace reportmodeltest
