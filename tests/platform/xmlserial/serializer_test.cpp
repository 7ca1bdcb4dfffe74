// The host's persistence services: the serializer component's XML form, its SAX-style
// writer and reader against the DOM form of persistable objects, the object creator's
// refusals, the serialization context and the memory stream.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "msxml_test_server.h"
#include "sentinel.h"
#include "server_registration.h"
#include "test_objects.h"
#include "win32/module.h"

namespace {

using testsupport::canUnloadNow;

using xmlserialtest::Thing;

std::string utf8(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80)
            out.push_back(static_cast<char>(c));
        else
            out += "\\u" + std::to_string(static_cast<unsigned>(c));
    }
    return out;
}

std::string utf8(BSTR b) {
    return utf8(xmlserialtest::text(b));
}

// Equal type and value (the types that the tests use).
bool sameVariant(const VARIANT& a, const VARIANT& b) {
    if (V_VT(&a) != V_VT(&b)) return false;
    switch (V_VT(&a)) {
        case VT_EMPTY:
        case VT_NULL:
            return true;
        case VT_I4:
            return V_I4(&a) == V_I4(&b);
        case VT_R8:
            return V_R8(&a) == V_R8(&b);
        case VT_DATE:
            return V_DATE(&a) == V_DATE(&b);
        case VT_BOOL:
            return V_BOOL(&a) == V_BOOL(&b);
        case VT_BSTR:
            return xmlserialtest::text(V_BSTR(&a)) == xmlserialtest::text(V_BSTR(&b));
        default:
            return false;
    }
}

std::string errorDescription() {
    CComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, &info) != S_OK) return std::string();
    CComBSTR description;
    info->GetDescription(&description);
    return utf8(description.m_str);
}

class Persistence : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        ASSERT_EQ(msxmltest::registerXmlSerialServer(), S_OK);
        m_classes = std::make_unique<xmlserialtest::TestClasses>();
    }
    void TearDown() override {
        m_classes.reset();
        // Every serializer, context, stream and document is gone.
        EXPECT_EQ(canUnloadNow(OVLOV_XMLSERIAL_SERVER), S_OK);
        EXPECT_EQ(canUnloadNow(OVLOV_MSXML_SERVER), S_OK);
        EXPECT_EQ(xmlserialtest::g_plainObjects, 0);
        CoFreeUnusedLibraries();
        CoUninitialize();
    }

    static CComPtr<IOVXmlSerializer> serializer(bool withCreator) {
        CComPtr<IOVXmlSerializer> s;
        EXPECT_EQ(CoCreateInstance(CLSID_OVXmlSerializer, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IOVXmlSerializer, reinterpret_cast<void**>(&s)),
                  S_OK);
        if (withCreator) {
            CComPtr<IXmlObjectCreator> creator;
            EXPECT_EQ(CoCreateInstance(CLSID_XmlObjectCreator, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IXmlObjectCreator, reinterpret_cast<void**>(&creator)),
                      S_OK);
            EXPECT_EQ(s->SetObjectCreator(creator), S_OK);
        }
        return s;
    }

    static CComPtr<IStream> newStream() {
        CComPtr<IStream> s;
        EXPECT_EQ(CoCreateInstance(CLSID_MemoryStream, nullptr, CLSCTX_INPROC_SERVER, IID_IStream,
                                   reinterpret_cast<void**>(&s)),
                  S_OK);
        return s;
    }

    static std::string bytesOf(IStream* stream) {
        STATSTG stat{};
        stream->Stat(&stat, STATFLAG_NONAME);
        std::string bytes(static_cast<std::size_t>(stat.cbSize.QuadPart), '\0');
        LARGE_INTEGER zero{};
        stream->Seek(zero, STREAM_SEEK_SET, nullptr);
        ULONG got = 0;
        stream->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &got);
        bytes.resize(got);
        return bytes;
    }

    static CComPtr<IStream> streamOf(const std::string& bytes) {
        auto s = newStream();
        ULONG written = 0;
        s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
        return s;
    }

    // Writes through the serializer; the bytes.
    static std::string serialize(IUnknown* object, LONG options) {
        auto stream = newStream();
        EXPECT_EQ(serializer(false)->Serialize(CComQIPtr<IOVXmlSerialize>(object), stream, options),
                  S_OK);
        return bytesOf(stream);
    }

    static CComPtr<IUnknown> deserialize(const std::string& bytes, bool withCreator = true) {
        CComPtr<IUnknown> object;
        EXPECT_EQ(serializer(withCreator)->Deserialize(streamOf(bytes), &object), S_OK)
            << errorDescription();
        // What comes back is the root's event handler.
        EXPECT_TRUE(CComQIPtr<IOVSAXEventHandler>(object).IsEqualObject(object));
        return object;
    }

    // A thing with every kind of member, and a child thing.
    static CComPtr<IUnknown> sample() {
        Thing* t = nullptr;
        CComPtr<IUnknown> root = Thing::make(&t);
        t->name = u"Names & <things> \"quoted\"\r\n";
        t->count = -42;
        t->ratio = 0.1 + 0.2;
        t->flag = true;
        t->token = (std::u16string(testsupport::kSentinelTokenW) + u"\u00e9 token").c_str();
        Thing* c = nullptr;
        t->child = Thing::make(&c);
        c->name = u"child";
        c->count = 7;
        c->items.push_back(CComBSTR(u"a"));
        t->items.push_back(CComBSTR(u"one"));
        t->items.push_back(CComBSTR());
        t->items.push_back(CComBSTR(u"  two  "));
        t->value = CComVariant(LONG{5});
        return root;
    }

    static void expectSame(IUnknown* expectedObject, IUnknown* actualObject) {
        Thing* e = Thing::of(expectedObject);
        Thing* a = Thing::of(actualObject);
        ASSERT_TRUE(e && a);
        EXPECT_EQ(utf8(a->name.m_str), utf8(e->name.m_str));
        EXPECT_EQ(a->name.m_str == nullptr, e->name.m_str == nullptr);
        EXPECT_EQ(a->count, e->count);
        EXPECT_EQ(a->ratio, e->ratio);
        EXPECT_EQ(a->flag, e->flag);
        EXPECT_EQ(utf8(a->token.m_str), utf8(e->token.m_str));
        ASSERT_EQ(a->items.size(), e->items.size());
        for (std::size_t i = 0; i < a->items.size(); ++i) {
            EXPECT_EQ(utf8(a->items[i].m_str), utf8(e->items[i].m_str));
            EXPECT_EQ(a->items[i].m_str == nullptr, e->items[i].m_str == nullptr);
        }
        EXPECT_EQ(V_VT(&a->value), V_VT(&e->value));
        EXPECT_TRUE(sameVariant(a->value, e->value));
        EXPECT_EQ(a->child == nullptr, e->child == nullptr);
        if (e->child && a->child) expectSame(e->child, a->child);
        EXPECT_EQ(a->other == nullptr, e->other == nullptr);
    }

    std::unique_ptr<xmlserialtest::TestClasses> m_classes;
};

TEST_F(Persistence, SerializerWritesTheSharedXmlForm) {
    Thing* t = nullptr;
    auto root = Thing::make(&t);
    t->name = u"a&b";
    t->count = 3;
    t->ratio = 0.5;
    t->items.push_back(CComBSTR(u"x"));
    t->child = Thing::make();
    const std::string head =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<TestThing xmlns=\"urn:orvane-reports:schemas:persistence\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xsi:type=\"TestThing\"";
    // Nulls left out, ids, the version only where it changes.
    EXPECT_EQ(serialize(root, 7),
              head +
                  " id=\"1\" version=\"2\"><Name>a&amp;b</Name><Count>3</Count>"
                  "<Ratio>0.5</Ratio><Flag>false</Flag>"
                  "<Child xsi:type=\"TestThing\" id=\"2\"><Count>0</Count><Ratio>0</Ratio>"
                  "<Flag>false</Flag><Items/><Value VariantType=\"Nothing\"/></Child>"
                  "<Items><Item>x</Item></Items><Value VariantType=\"Nothing\"/>"
                  "</TestThing>\r\n");
    // Every member written, nulls marked.
    EXPECT_EQ(serialize(root, 0),
              head +
                  " version=\"2\"><Name>a&amp;b</Name><Count>3</Count><Ratio>0.5</Ratio>"
                  "<Flag>false</Flag><Token EncrAlgo=\"OX8-EncryptPasswordDB\"/>"
                  "<Child xsi:type=\"TestThing\" version=\"2\"><Name xsi:nil=\"true\"/>"
                  "<Count>0</Count><Ratio>0</Ratio><Flag>false</Flag>"
                  "<Token EncrAlgo=\"OX8-EncryptPasswordDB\"/><Child/><Other/><Items/>"
                  "<Value VariantType=\"Nothing\"/></Child><Other/>"
                  "<Items><Item>x</Item></Items><Value VariantType=\"Nothing\"/>"
                  "</TestThing>\r\n");
    // The token is never in clear.
    t->token = testsupport::kSentinelTokenW;
    const std::string text = serialize(root, 7);
    EXPECT_EQ(text.find(testsupport::kSentinelToken), std::string::npos);
    EXPECT_NE(text.find("<Token EncrAlgo=\"OX8-EncryptPasswordDB\">z"), std::string::npos);
}

TEST_F(Persistence, WhatTheWriterWritesTheReaderReadsBack) {
    auto original = sample();
    for (LONG options : {0, 1, 3, 7}) {
        for (bool withCreator : {true, false}) {
            SCOPED_TRACE(options);
            auto copy = deserialize(serialize(original, options), withCreator);
            expectSame(original, copy);
        }
    }
}

TEST_F(Persistence, VariantsKeepTheirValues) {
    SYSTEMTIME st{};
    st.wYear = 2005;
    st.wMonth = 3;
    st.wDay = 4;
    st.wHour = 7;
    st.wMinute = 5;
    st.wSecond = 9;
    double date = 0;
    SystemTimeToVariantTime(&st, &date);
    CComVariant dateValue;
    V_VT(&dateValue) = VT_DATE;
    V_DATE(&dateValue) = date;
    CComVariant nullValue;
    V_VT(&nullValue) = VT_NULL;
    const struct {
        CComVariant value;
        VARTYPE readBack;
        const char* text;
    } cases[] = {
        {CComVariant(LONG{-5}), VT_I4, "<Value VariantType=\"Integer\">-5</Value>"},
        {CComVariant(short{12}), VT_I4, "<Value VariantType=\"Integer\">12</Value>"},
        {CComVariant(0.1), VT_R8, "<Value VariantType=\"Double\">0.1</Value>"},
        {CComVariant(u"t<x>"), VT_BSTR, "<Value VariantType=\"String\">t&lt;x&gt;</Value>"},
        {CComVariant(true), VT_BOOL, "<Value VariantType=\"Boolean\">true</Value>"},
        {dateValue, VT_DATE, "<Value xsi:type=\"dateTime\">2005-3-4T7:5:9.0</Value>"},
        {CComVariant(), VT_EMPTY, "<Value VariantType=\"Nothing\"/>"},
        {nullValue, VT_NULL, "<Value VariantType=\"Null\"/>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Thing* t = nullptr;
        auto original = Thing::make(&t);
        t->value = c.value;
        const std::string text = serialize(original, 7);
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        auto copyObject = deserialize(text);
        Thing* copy = Thing::of(copyObject);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(V_VT(&copy->value), c.readBack);
        CComVariant expected;
        expected.ChangeType(c.readBack, &c.value);
        EXPECT_TRUE(sameVariant(copy->value, expected));
    }
    // An object in a variant is written in place and read back as a new object.
    Thing* t = nullptr;
    auto original = Thing::make(&t);
    Thing* inner = nullptr;
    auto innerObject = Thing::make(&inner);
    inner->name = u"inner";
    t->value = CComVariant(innerObject.p);
    auto copy = deserialize(serialize(original, 7));
    ASSERT_EQ(V_VT(&Thing::of(copy)->value), VT_UNKNOWN);
    EXPECT_EQ(utf8(Thing::of(V_UNKNOWN(&Thing::of(copy)->value))->name.m_str), "inner");
}

TEST_F(Persistence, WhatTheWriterWritesLoadsThroughTheDom) {
    auto original = sample();
    CComPtr<IXMLDOMDocument> doc;
    ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument40, nullptr, 0x17, IID_IXMLDOMDocument,
                               reinterpret_cast<void**>(&doc)),
              S_OK);
    ASSERT_EQ(doc->put_preserveWhiteSpace(VARIANT_TRUE), S_OK);
    VARIANT_BOOL ok = VARIANT_FALSE;
    auto stream = streamOf(serialize(original, 0));
    LARGE_INTEGER zero{};
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    ASSERT_EQ(doc->load(CComVariant(static_cast<IUnknown*>(stream.p)), &ok), S_OK);
    CComPtr<IXMLDOMElement> root;
    ASSERT_EQ(doc->get_documentElement(&root), S_OK);
    auto copy = Thing::make();
    ASSERT_EQ(CComQIPtr<ISPersistXml>(copy)->Load(root, nullptr), S_OK);
    expectSame(original, copy);
}

TEST_F(Persistence, ADomDocumentFeedsTheSaxReader) {
    auto original = sample();
    CComPtr<IXMLDOMDocument> doc;
    ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument30, nullptr, 0x17, IID_IXMLDOMDocument,
                               reinterpret_cast<void**>(&doc)),
              S_OK);
    // The root as the system's DOM utilities make it, then the object's own DOM save.
    CComPtr<IXMLDOMElement> root;
    ASSERT_EQ(doc->createElement(CComBSTR(u"TestThing"), &root), S_OK);
    root->setAttribute(CComBSTR(u"xmlns"), CComVariant(xmlserial::kReportNamespaceUri));
    root->setAttribute(CComBSTR(u"xmlns:xsi"),
                       CComVariant(xmlserial::kXmlSchemaInstanceNamespaceUri));
    root->setAttribute(CComBSTR(u"xmlns:xsd"), CComVariant(xmlserial::kXmlSchemaNamespaceUri));
    root->setAttribute(CComBSTR(u"xsi:type"), CComVariant(u"TestThing"));
    ASSERT_EQ(CComQIPtr<ISPersistXml>(original)->Save(root, 1, nullptr), S_OK);
    CComPtr<IXMLDOMNode> out;
    ASSERT_EQ(doc->appendChild(root, &out), S_OK);
    auto stream = newStream();
    ASSERT_EQ(doc->save(CComVariant(static_cast<IUnknown*>(stream.p))), S_OK);
    // Deserialize reads from the start whatever the stream's position.
    CComPtr<IUnknown> copy;
    ASSERT_EQ(serializer(true)->Deserialize(stream, &copy), S_OK) << errorDescription();
    expectSame(original, copy);
}

TEST_F(Persistence, AnObjectWrittenTwiceComesBackAsOneObject) {
    Thing* t = nullptr;
    auto root = Thing::make(&t);
    Thing* shared = nullptr;
    auto sharedObject = Thing::make(&shared);
    shared->name = u"shared";
    t->child = sharedObject;
    t->other = sharedObject;
    shared->child = root;  // back to the root: a cycle
    const std::string text = serialize(root, 7);
    EXPECT_NE(text.find("<Other xsi:type=\"TestThing\" id=\"4\" content-id=\"2\"/>"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("<Child xsi:type=\"TestThing\" id=\"3\" content-id=\"1\"/>"),
              std::string::npos)
        << text;
    auto copy = deserialize(text);
    Thing* c = Thing::of(copy);
    ASSERT_TRUE(c && c->child && c->other);
    EXPECT_TRUE(c->child.IsEqualObject(c->other));
    EXPECT_EQ(utf8(Thing::of(c->child)->name.m_str), "shared");
    EXPECT_TRUE(Thing::of(c->child)->child.IsEqualObject(copy));
    // The cycles are broken by hand.
    Thing::of(c->child)->child.Release();
    shared->child.Release();
}

TEST_F(Persistence, TheObjectCreatorRefusesWhatIsNoPersistableClass) {
    CComPtr<IXmlObjectCreator> creator;
    ASSERT_EQ(CoCreateInstance(CLSID_XmlObjectCreator, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IXmlObjectCreator, reinterpret_cast<void**>(&creator)),
              S_OK);
    const std::u16string tooLong(40, u'A');
    const struct {
        const char16_t* type;
        const char16_t* version;
        HRESULT expected;
    } cases[] = {
        {u"TestThing", u"2", S_OK},
        {u"TestThing", nullptr, S_OK},
        {u"TestPlain", u"2", E_NOINTERFACE},
        {u"NoSuchType", u"2", CO_E_CLASSSTRING},
        {u"Bad\\Name", nullptr, CO_E_CLASSSTRING},
        {u"..\\Shell", nullptr, CO_E_CLASSSTRING},
        {u"", nullptr, CO_E_CLASSSTRING},
        {nullptr, nullptr, CO_E_CLASSSTRING},
        {tooLong.c_str(), nullptr, CO_E_CLASSSTRING},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(utf8(c.type ? c.type : u"(null)"));
        CComBSTR type(c.type);
        CComBSTR version(c.version);
        CComPtr<ISPersistXml> object;
        EXPECT_EQ(creator->CreateObject(type, version, IID_ISPersistXml,
                                        reinterpret_cast<void**>(&object)),
                  c.expected);
        EXPECT_EQ(object == nullptr, FAILED(c.expected));
        if (FAILED(c.expected)) {
            EXPECT_FALSE(errorDescription().empty());
        }
        // Never the code that would let a caller fall back to an unrestricted creation.
        EXPECT_NE(c.expected, CLASS_E_CLASSNOTAVAILABLE);
    }
    EXPECT_EQ(xmlserialtest::g_plainObjects, 0);

    // A document that names such a class is refused as a whole, with or without a creator.
    const std::string plain =
        "<TestThing xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:type=\"TestThing\" version=\"2\"><Child xsi:type=\"TestPlain\"/></TestThing>";
    for (bool withCreator : {true, false}) {
        CComPtr<IUnknown> object;
        EXPECT_EQ(serializer(withCreator)->Deserialize(streamOf(plain), &object), E_NOINTERFACE);
        EXPECT_FALSE(object);
        EXPECT_EQ(xmlserialtest::g_plainObjects, 0);
    }
}

// Each load resolves a type's class once for all its objects, and the next load resolves it
// again: a type registered meanwhile for another class is made of that class.
TEST_F(Persistence, ATypeRegisteredAgainIsFoundAtItsNewClassByTheNextLoad) {
    const std::string text =
        "<TestThing xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xsi:type=\"TestThing\" version=\"2\"><Child xsi:type=\"TestThing\">"
        "<Child xsi:type=\"TestThing\"/></Child></TestThing>";
    auto setClass = [](REFCLSID clsid) {
        const std::u16string value = testsupport::guidText(clsid);
        ASSERT_EQ(RegSetValueW(HKEY_CLASSES_ROOT, u"TestThing.2\\CLSID", REG_SZ, value.c_str(),
                               static_cast<DWORD>((value.size() + 1) * sizeof(OLECHAR))),
                  ERROR_SUCCESS);
    };
    for (bool withCreator : {false, true}) {
        SCOPED_TRACE(withCreator ? "with the object creator" : "by ProgID");
        CComPtr<IUnknown> first = deserialize(text, withCreator);
        Thing* root = Thing::of(first);
        ASSERT_TRUE(root && root->child && Thing::of(root->child)->child);

        setClass(xmlserialtest::CLSID_TestPlain);
        CComPtr<IUnknown> object;
        EXPECT_EQ(serializer(withCreator)->Deserialize(streamOf(text), &object), E_NOINTERFACE);
        EXPECT_FALSE(object);
        EXPECT_EQ(xmlserialtest::g_plainObjects, 0);

        setClass(xmlserialtest::CLSID_TestThing);
        EXPECT_TRUE(Thing::of(deserialize(text, withCreator)));
    }
}

TEST_F(Persistence, WhatXmlCannotCarryIsRefused) {
    const std::u16string kTokenOutsideAnsi =
        std::u16string(testsupport::kSentinelTokenW) + u"\u4e2d\u6587";
    const struct {
        const char* what;
        const char16_t* name;
        const char16_t* token;
        HRESULT expected;
    } cases[] = {
        {"a token outside code page 1252", u"n", kTokenOutsideAnsi.c_str(), E_INVALIDARG},
        {"a control character", u"bad\u0001", nullptr, E_INVALIDARG},
        {"an unpaired surrogate", u"bad\xD800", nullptr, E_INVALIDARG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Thing* t = nullptr;
        auto object = Thing::make(&t);
        t->name = c.name;
        t->token = c.token;
        auto stream = newStream();
        EXPECT_EQ(serializer(false)->Serialize(CComQIPtr<IOVXmlSerialize>(object), stream, 7),
                  c.expected);
        EXPECT_TRUE(bytesOf(stream).empty());
    }
    // An object that contains itself, without content references, ends at the depth limit.
    Thing* t = nullptr;
    auto object = Thing::make(&t);
    t->child = object;
    auto stream = newStream();
    EXPECT_EQ(serializer(false)->Serialize(CComQIPtr<IOVXmlSerialize>(object), stream, 0), E_FAIL);
    t->child.Release();
    EXPECT_EQ(serializer(false)->Serialize(CComQIPtr<IOVXmlSerialize>(object), stream, 8),
              E_INVALIDARG);
}

TEST_F(Persistence, CraftedDocumentsAreRefused) {
    std::string deep;
    for (int i = 0; i <= xmlserial::kMaxObjectDepth + 1; ++i)
        deep += "<Child xsi:type=\"TestThing\" version=\"2\">";
    for (int i = 0; i <= xmlserial::kMaxObjectDepth + 1; ++i) deep += "</Child>";
    const struct {
        const char* what;
        std::string text;
        HRESULT expected;
    } cases[] = {
        {"objects nested too deeply",
         "<T xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:type=\"TestThing\" "
         "version=\"2\">" +
             deep + "</T>",
         E_FAIL},
        {"an entity declaration", "<!DOCTYPE T [<!ENTITY x \"y\">]><T/>", XML_E_DTDPROHIBITED},
        {"no type", "<T/>", E_FAIL},
        {"an id that is no number",
         "<T xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:type=\"TestThing\" "
         "id=\"x\"/>",
         DISP_E_TYPEMISMATCH},
        {"an unknown variant type",
         "<T xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:type=\"TestThing\" "
         "version=\"2\"><Value VariantType=\"Pointer\">1</Value></T>",
         E_UNEXPECTED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CComPtr<IUnknown> object;
        EXPECT_EQ(serializer(true)->Deserialize(streamOf(c.text), &object), c.expected);
        EXPECT_FALSE(object);
        EXPECT_FALSE(errorDescription().empty());
    }
}

TEST_F(Persistence, TheContextKeepsIdsContentsAndVersions) {
    CComPtr<IXmlSerializationContext> context;
    ASSERT_EQ(CoCreateInstance(CLSID_OVXmlSerializationContext, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IXmlSerializationContext, reinterpret_cast<void**>(&context)),
              S_OK);
    auto object = Thing::make();
    LONG id = -1;
    EXPECT_EQ(context->GetObjectId(object, &id), S_OK);
    EXPECT_EQ(id, 0);
    ASSERT_EQ(context->SetFlags(XmlSerialization_ContentReferences), S_OK);
    context->GetObjectId(object, &id);
    EXPECT_EQ(id, 1);
    context->GetObjectId(object, &id);
    EXPECT_EQ(id, 2);
    // Contents are found by COM identity, through any interface of the object.
    LONG contentId = -1;
    context->GetContentId(object, &contentId);
    EXPECT_EQ(contentId, 0);
    ASSERT_EQ(context->RegisterContent(2, CComQIPtr<ISPersistXml>(object)), S_OK);
    context->GetContentId(CComQIPtr<IOVXmlSerialize>(object), &contentId);
    EXPECT_EQ(contentId, 2);
    CComPtr<IUnknown> found;
    EXPECT_EQ(context->FindObjectByContentId(2, &found), S_OK);
    EXPECT_TRUE(found.IsEqualObject(object));
    found.Release();
    EXPECT_EQ(context->FindObjectById(2, &found), S_FALSE);
    ASSERT_EQ(context->RegisterObjectId(2, object), S_OK);
    EXPECT_EQ(context->FindObjectById(2, &found), S_OK);
    found.Release();
    // Versions: none, then the one set.
    CComBSTR version;
    EXPECT_EQ(context->GetVersion(&version), S_FALSE);
    EXPECT_FALSE(version);
    ASSERT_EQ(context->SetVersion(CComBSTR(u"2")), S_OK);
    EXPECT_EQ(context->GetVersion(&version), S_OK);
    EXPECT_EQ(utf8(version.m_str), "2");
    EXPECT_EQ(context->reserve1(), E_NOTIMPL);
}

TEST_F(Persistence, TheMemoryStreamHoldsWhatIsWritten) {
    auto stream = newStream();
    ULONG written = 0;
    ASSERT_EQ(stream->Write("abcdef", 6, &written), S_OK);
    EXPECT_EQ(written, 6u);
    EXPECT_EQ(bytesOf(stream), "abcdef");
    LARGE_INTEGER two{};
    two.QuadPart = 2;
    ASSERT_EQ(stream->Seek(two, STREAM_SEEK_SET, nullptr), S_OK);
    char buffer[8] = {};
    ULONG read = 0;
    ASSERT_EQ(stream->Read(buffer, 8, &read), S_OK);
    EXPECT_EQ(std::string(buffer, read), "cdef");
    CComQIPtr<ISequentialStream> sequential(stream);
    EXPECT_TRUE(sequential);
}

}  // namespace
