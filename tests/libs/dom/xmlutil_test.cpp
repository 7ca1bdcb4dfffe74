/*
 * Exercises the helpers that write strings, numbers, variants, objects and vectors as child
 * elements of a DOM node and read them back by name. Most tests fill a root element, check its
 * text, then read from that element or from a reparsed copy, so in-memory and textual forms must
 * agree. Expected errors are compared as HRESULTs. A serialization context can be passed along to
 * carry flags, the current version and known object ids, so calls that share one depend on their
 * order.
 */
#include "xmllib/xmlutil.h"

#include <gtest/gtest.h>

#include "dom_fixture.h"
#include "guid_text.h"
#include "lib/miscencr.h"
#include "sentinel.h"

namespace {

using namespace _xml_util;
using namespace xmltest;

// The test bodies use xsi:nil and xsi:type, so the prefix has to be declared on the root that
// encloses them.
constexpr const char16_t* kXsi = u"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";

std::u16string rooted(const std::u16string& body) {
    return u"<Root " + std::u16string(kXsi) + u">" + body + u"</Root>";
}

bool contains(const std::u16string& text, const std::u16string& part) {
    return text.find(part) != std::u16string::npos;
}

class XmlUtil : public DomTest {};

TEST_F(XmlUtil, StringWriteForms) {
    CComPtr<IXMLDOMElement> root = newRoot();
    // A default CComBSTR holds a null pointer, while the next one holds an allocated string of
    // length zero. The helpers must keep the two apart.
    CComBSTR null;
    CComBSTR empty(u"");
    CComBSTR text(u"a < b & c");
    WriteStringElement(root, u"Null", null, nullptr);
    WriteStringElement(root, u"Empty", empty, nullptr);
    WriteStringElement(root, u"Text", text, nullptr);
    CComPtr<IXmlSerializationContext> omit = newContext(XmlSerialization_OmitNulls);
    WriteStringElement(root, u"Omitted", null, omit);
    // The cast selects the narrow-character overload; a bare nullptr would not say which string
    // type is meant.
    WriteStringElement(root, u"NarrowNull", static_cast<const char*>(nullptr), omit);
    // The byte E9 stands for the accented e in the Windows-1252 code page, and it has to come out
    // as the character U+00E9.
    WriteStringElement(root, u"Narrow", "caf\xE9", nullptr);
    const std::u16string out = xml(root);
    // Without a context, a null string is written as an element marked nil. With the flag for
    // omitting nulls, no element appears at all.
    EXPECT_TRUE(contains(out, u"<Null xsi:nil=\"true\"></Null>"))
        << RecordingWriter::narrow(out.c_str());
    EXPECT_TRUE(contains(out, u"<Text>a &lt; b &amp; c</Text>"));
    EXPECT_FALSE(contains(out, u"Omitted"));
    EXPECT_FALSE(contains(out, u"NarrowNull"));
    EXPECT_TRUE(contains(out, u"<Narrow>caf\u00E9</Narrow>"));

    // In memory and after a text round trip alike.
    for (CComPtr<IXMLDOMElement> element : {root, reparse(root)}) {
        // Starting from a non-null value means a read that leaves its argument untouched fails the
        // null check. The same variable is reused below, so each read must replace the previous
        // result.
        CComBSTR value(u"x");
        ReadStringElement(element, u"Null", value);
        EXPECT_TRUE(value.m_str == nullptr);
        ReadStringElement(element, u"Empty", value);
        EXPECT_TRUE(value.m_str != nullptr && value.Length() == 0);
        ReadStringElement(element, u"Text", value);
        EXPECT_TRUE(value == u"a < b & c");
        ReadStringElement(element, u"Omitted", value);  // left out: reads as empty, not null
        EXPECT_TRUE(value.m_str != nullptr && value.Length() == 0);
    }
}

TEST_F(XmlUtil, StringReadRules) {
    // Text wins over a nil mark, and the mark's value is matched without regard to case. Text
    // behind a comment or inside a nested element is not picked up. The first of two equal names
    // is used, names are case sensitive, and an absent element reads as an empty string.
    const struct {
        const char16_t* body;
        const char16_t* expected;  // null: a null string
    } cases[] = {
        {u"<A xsi:nil=\"true\">text</A>", u"text"},
        {u"<A xsi:nil=\"TRUE\"/>", nullptr},
        {u"<A xsi:nil=\"false\"/>", u""},
        {u"<A><!--note-->text</A>", u""},
        {u"<A><B>inner</B></A>", u""},
        {u"<A>first</A><A>second</A>", u"first"},
        {u"<a>lower</a>", u""},
        {u"<Other>x</Other>", u""},
    };
    for (const auto& c : cases) {
        CComPtr<IXMLDOMElement> root = parse(rooted(c.body));
        // None of the cases expects this starting value, so it would reveal a read that did not
        // assign.
        CComBSTR value(u"before");
        ReadStringElement(root, u"A", value);
        if (c.expected == nullptr)
            EXPECT_TRUE(value.m_str == nullptr) << RecordingWriter::narrow(c.body);
        else
            EXPECT_TRUE(value == c.expected) << RecordingWriter::narrow(c.body);
    }
}

TEST_F(XmlUtil, ObjectElements) {
    CComPtr<IXMLDOMElement> root = newRoot();
    CComPtr<CTestField> field = make<CTestField>();
    field->m_name = u"City";
    WriteObjectElement(root, u"Field", field, nullptr);
    // A null object becomes a plain empty element without a nil mark, unlike a null string. The
    // omit flag drops it entirely.
    WriteObjectElement(root, u"Missing", nullptr, nullptr);
    WriteObjectElement(root, u"Omitted", nullptr, newContext(XmlSerialization_OmitNulls));
    const std::u16string out = xml(root);
    EXPECT_TRUE(contains(out, u"<Field xsi:type=\"TestField\" version=\"2\"><Name>City</Name>"));
    EXPECT_TRUE(contains(out, u"<Missing/>"));
    EXPECT_FALSE(contains(out, u"Omitted"));

    CComPtr<IXMLDOMElement> again = reparse(root);
    CComPtr<ISPersistXml> loaded;
    ReadObjectElement(again, u"Field", &loaded, nullptr, nullptr);
    ASSERT_NE(loaded, nullptr);
    // The static cast is valid because the type name in the element leads to the class that was
    // saved, CTestField.
    EXPECT_TRUE(static_cast<CTestField*>(loaded.p)->m_name == u"City");
    CComPtr<ISPersistXml> none;
    ReadObjectElement(again, u"Missing", &none, nullptr, nullptr);
    EXPECT_EQ(none, nullptr);
    ReadObjectElement(again, u"Omitted", &none, nullptr, nullptr);
    EXPECT_EQ(none, nullptr);
}

TEST_F(XmlUtil, ReferencesByIdAndContentId) {
    CComPtr<IXMLDOMElement> root = newRoot();
    CComPtr<CTestField> shared = make<CTestField>();
    shared->m_name = u"Shared";
    // One context serves both writes, since it has to remember that the object was already saved.
    // The first element gets id 1 and the content; the second gets id 2 and points back with
    // content-id 1, without a Name child.
    CComPtr<IXmlSerializationContext> writing = newContext(XmlSerialization_ContentReferences);
    WriteObjectElement(root, u"First", shared, writing);
    WriteObjectElement(root, u"Second", shared, writing);
    CComPtr<IXMLDOMElement> first = child(root, u"First");
    CComPtr<IXMLDOMElement> second = child(root, u"Second");
    EXPECT_TRUE(attribute(first, u"id") == u"1");
    EXPECT_TRUE(child(first, u"Name") != nullptr);
    EXPECT_TRUE(attribute(second, u"xsi:type") == u"TestField");
    EXPECT_TRUE(attribute(second, u"id") == u"2");
    EXPECT_TRUE(attribute(second, u"content-id") == u"1");
    EXPECT_TRUE(child(second, u"Name") == nullptr);
    EXPECT_TRUE(contains(xml(second), u"xsi:type=\"TestField\" id=\"2\" content-id=\"1\""));

    CComPtr<IXMLDOMElement> again = reparse(root);
    // Reading also shares one context, and First has to come before Second: the second element has
    // no content of its own and resolves to the object created for the first.
    CComPtr<IXmlSerializationContext> reading = newContext();
    // The counter is static and may already hold creations from other tests, so the check compares
    // against this starting value.
    const int created = TestFactory<CTestField>::s_created;
    CComPtr<ISPersistXml> a;
    CComPtr<ISPersistXml> b;
    ReadObjectElement(again, u"First", &a, nullptr, reading);
    ReadObjectElement(again, u"Second", &b, nullptr, reading);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(TestFactory<CTestField>::s_created, created + 1);

    // An id the context already knows gives the known object; the content is not read.
    CComPtr<IXMLDOMElement> byId =
        parse(rooted(u"<F xsi:type=\"TestField\" id=\"7\"><Name>ignored</Name></F>"));
    CComPtr<CTestField> known = make<CTestField>();
    known->m_name = u"Known";
    // The object is registered under the pointer that QueryInterface returns for IUnknown, which
    // COM defines as the identity of an object.
    CComPtr<IUnknown> identity;
    known->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    reading->RegisterObjectId(7, identity);
    CComPtr<ISPersistXml> found;
    ReadObjectElement(byId, u"F", &found, nullptr, reading);
    EXPECT_EQ(found, static_cast<ISPersistXml*>(known));
    EXPECT_TRUE(known->m_name == u"Known");

    // An id that is not a number is an error, not a reason to treat the object as having no id.
    CComPtr<IXMLDOMElement> badId = parse(rooted(u"<F xsi:type=\"TestField\" id=\"seven\"/>"));
    CComPtr<ISPersistXml> never;
    EXPECT_EQ(failure([&] { ReadObjectElement(badId, u"F", &never, nullptr, reading); }),
              DISP_E_TYPEMISMATCH);
}

TEST_F(XmlUtil, VersionAttributeRule) {
    // With the on-change flag, the attribute appears only if the object's version differs from the
    // context's: 2 against 2 writes nothing, 3 against 2 writes 3 and leaves the context at 2. A
    // context without a version adopts the object's. Without the flag the version is written even
    // when equal, and the context moves on to it.
    const struct {
        LONG flags;
        const char16_t* documentVersion;
        const char16_t* objectVersion;
        const char16_t* written;  // null: no attribute
        const char16_t* versionAfter;
    } cases[] = {
        {XmlSerialization_VersionOnChange, u"2", u"2", nullptr, u"2"},
        {XmlSerialization_VersionOnChange, u"2", u"3", u"3", u"2"},
        {XmlSerialization_VersionOnChange, u"2", u"", nullptr, u"2"},
        {XmlSerialization_VersionOnChange, nullptr, u"3", u"3", u"3"},
        {0, u"2", u"2", u"2", u"2"},
        {0, u"2", u"3", u"3", u"3"},
    };
    for (const auto& c : cases) {
        CComPtr<IXMLDOMElement> root = newRoot();
        CComPtr<IXmlSerializationContext> context = newContext(c.flags, c.documentVersion);
        WriteVersionAttribute(root, context, c.objectVersion);
        const CComBSTR written = attribute(root, u"version");
        if (c.written)
            EXPECT_TRUE(written == c.written);
        else
            EXPECT_TRUE(written.m_str == nullptr);
        CComBSTR after;
        context->GetVersion(&after);
        EXPECT_TRUE(after == c.versionAfter);
    }
    CComPtr<IXMLDOMElement> root = newRoot();
    // Without a context there is nothing to compare with, so any non-empty version is written and
    // an empty one leaves no attribute.
    WriteVersionAttribute(root, nullptr, u"");
    EXPECT_TRUE(attribute(root, u"version").m_str == nullptr);
    WriteVersionAttribute(root, nullptr, u"5");
    EXPECT_TRUE(attribute(root, u"version") == u"5");
    EXPECT_EQ(failure([] { WriteVersionAttribute(nullptr, nullptr, u"2"); }), E_INVALIDARG);
}

TEST_F(XmlUtil, VersionOfANestedObjectNamesItsProgID) {
    // Only one ProgID of the type is registered per case: a wrong one finds no class.
    const struct {
        const char16_t* documentVersion;
        bool withContext;
        const char16_t* progID;
        const char16_t* versionAfter;
    } cases[] = {
        {u"2", true, u"Node.2", u"2"},
        {nullptr, true, u"Node.1", u"1"},
        {nullptr, false, u"Node", nullptr},
    };
    for (const auto& c : cases) {
        ClassRegistration node;
        ASSERT_EQ(node.add<CTestField>(CLSID_TestNode, c.progID), S_OK);
        CComPtr<IXMLDOMElement> root = parse(rooted(u"<F xsi:type=\"Node\"><Name>n</Name></F>"));
        CComPtr<IXmlSerializationContext> context = newContext(0, c.documentVersion);
        CComPtr<ISPersistXml> loaded;
        ReadObjectElement(root, u"F", &loaded, nullptr, c.withContext ? context.p : nullptr);
        EXPECT_NE(loaded, nullptr) << RecordingWriter::narrow(c.progID);
        // In the last case the context was never passed to the read, so its version must still be
        // empty.
        CComBSTR after;
        context->GetVersion(&after);
        if (c.versionAfter)
            EXPECT_TRUE(after == c.versionAfter);
        else
            EXPECT_EQ(after.Length(), 0u);
        const std::u16string key(c.progID);
        // RegDeleteKeyW refuses a key that still has subkeys, so CLSID goes first. Removing both
        // keeps this ProgID from being found in the next pass, where a different one is expected.
        RegDeleteKeyW(HKEY_CLASSES_ROOT, (key + u"\\CLSID").c_str());
        RegDeleteKeyW(HKEY_CLASSES_ROOT, key.c_str());
    }
}

TEST_F(XmlUtil, EncryptedStrings) {
    CComPtr<IXMLDOMElement> root = newRoot();
    const std::u16string tokenText = u"cms:6400@" + std::u16string(testsupport::kSentinelTokenW);
    CComBSTR token(tokenText.c_str());
    // The token mixes a readable prefix with the suite's marker text, and the search on the saved
    // form looks for the marker.
    WriteEncryptedStringElement(root, u"Token", token, nullptr);
    WriteEncryptedStringElement(root, u"Empty", CComBSTR(u""), nullptr);
    WriteEncryptedStringElement(root, u"Null", CComBSTR(), nullptr);
    WriteEncryptedStringElement(root, u"Omitted", CComBSTR(),
                                newContext(XmlSerialization_OmitNulls));
    const std::u16string out = xml(root);
    EXPECT_FALSE(contains(out, testsupport::kSentinelTokenW));
    // The attribute records how the text was encoded, which lets a reader tell it from a value
    // written in clear.
    EXPECT_TRUE(contains(out, u"<Token EncrAlgo=\"OX8-EncryptPasswordDB\">z"));
    EXPECT_TRUE(contains(out, u"<Empty EncrAlgo=\"OX8-EncryptPasswordDB\"/>"));
    EXPECT_TRUE(contains(out, u"<Null EncrAlgo=\"OX8-EncryptPasswordDB\"></Null>"));
    EXPECT_FALSE(contains(out, u"Omitted"));

    CComPtr<IXMLDOMElement> again = reparse(root);
    CComBSTR value;
    ReadEncryptedStringElement(again, u"Token", value);
    EXPECT_TRUE(value == tokenText.c_str());
    // An empty secret comes back as a null string here, while ReadStringElement returns an
    // allocated empty one for an empty element.
    ReadEncryptedStringElement(again, u"Empty", value);
    EXPECT_TRUE(value.m_str == nullptr);
    // This reader handles both forms: it decodes the encrypted element here and takes plain text
    // as it stands further down.
    ReadSecretStringElement(again, u"Token", value);
    EXPECT_TRUE(value == tokenText.c_str());

    // Documents written in clear still read; a plain text read as scrambled does not.
    CComPtr<IXMLDOMElement> clear =
        parse(rooted(u"<Token>" + std::u16string(testsupport::kSentinelTokenW) + u"</Token>"));
    ReadSecretStringElement(clear, u"Token", value);
    EXPECT_TRUE(value == testsupport::kSentinelTokenW);
    ReadEncryptedStringElement(clear, u"Token", value);
    EXPECT_FALSE(value == testsupport::kSentinelTokenW);
    // An absent element yields an empty string, not null, just as it does for ordinary strings.
    ReadSecretStringElement(clear, u"Missing", value);
    EXPECT_TRUE(value.m_str != nullptr && value.Length() == 0);
}

TEST_F(XmlUtil, SecretOutsideTheAnsiCodePageIsRefused) {
    CComPtr<IXMLDOMElement> root = newRoot();
    // The text holds the euro sign and a Chinese character. The second has no place in code page
    // 1252, so the whole value is refused instead of being stored with a substitute character.
    CComBSTR token((std::u16string(testsupport::kSentinelTokenW) + u"-\u20AC-\u4E2D").c_str());
    EXPECT_EQ(failure([&] { WriteEncryptedStringElement(root, u"Token", token, nullptr); }),
              HRESULT_FROM_WIN32(ERROR_NO_UNICODE_TRANSLATION));
    // The failure must come before anything is attached, so no half-written element is left in the
    // document.
    EXPECT_TRUE(child(root, u"Token") == nullptr);
    // The euro sign is in 1252 and goes through.
    const std::u16string euroText = std::u16string(testsupport::kSentinelTokenW) + u"-\u20AC";
    CComBSTR euro(euroText.c_str());
    WriteEncryptedStringElement(root, u"Euro", euro, nullptr);
    CComBSTR back;
    // Reading from the reparsed copy shows that the encoded form survives being written as text
    // and parsed again.
    ReadEncryptedStringElement(reparse(root), u"Euro", back);
    EXPECT_TRUE(back == euroText.c_str());
}

TEST_F(XmlUtil, DocumentChoosesNoCodeToRun) {
    CComPtr<IXmlSerializationContext> context = newContext();
    // The first four names fail while the class is being looked up: a path, a name with a space, a
    // class id in braces and a name nobody registered. The last two are found but do not offer the
    // interfaces needed for loading, which gives a different error.
    const struct {
        const char16_t* type;
        HRESULT expected;
    } cases[] = {
        {u"../../lib/evil", CO_E_CLASSSTRING},
        {u"Bad Type", CO_E_CLASSSTRING},
        {u"{4C1F0D1E-5A6B-4E0C-9B21-6E330A715201}", CO_E_CLASSSTRING},
        {u"Unregistered", CO_E_CLASSSTRING},
        {u"PlainThing", E_NOINTERFACE},
        {u"HalfPersistable", E_NOINTERFACE},
    };
    for (const auto& c : cases) {
        const std::u16string body =
            u"<F xsi:type=\"" + std::u16string(c.type) + u"\" version=\"2\"><Name>n</Name></F>";
        CComPtr<IXMLDOMElement> root = parse(rooted(body));
        CComPtr<ISPersistXml> loaded;
        EXPECT_EQ(failure([&] { ReadObjectElement(root, u"F", &loaded, nullptr, context); }),
                  c.expected)
            << RecordingWriter::narrow(c.type);
        // A refused element must leave the output pointer null, so a caller never receives a
        // partly loaded object.
        EXPECT_EQ(loaded, nullptr);
    }
    // The count shows that Load was not called on this class before it was turned down.
    EXPECT_EQ(CHalfPersistable::s_loads, 0);
    // The version attribute can become part of the ProgID, as in Node.2, so it is checked in the
    // same way as the type name.
    CComPtr<IXMLDOMElement> badVersion =
        parse(rooted(u"<F xsi:type=\"TestField\" version=\"2;x\"/>"));
    CComPtr<ISPersistXml> loaded;
    EXPECT_EQ(failure([&] { ReadObjectElement(badVersion, u"F", &loaded, nullptr, nullptr); }),
              CO_E_CLASSSTRING);
}

TEST_F(XmlUtil, NestingLimit) {
    // Nested far deeper than any schema, built in memory: the parser would stop it first.
    CComPtr<IXMLDOMElement> root = newRoot();
    CComPtr<IXMLDOMElement> parent = root;
    // The chain is ten elements longer than the limit, so the reader has to stop inside it. The
    // outermost element is called Field, the name the read asks for; the deeper ones are called
    // Child.
    for (int depth = 0; depth < kMaxObjectNesting + 10; ++depth) {
        CComPtr<IXMLDOMElement> element;
        CComBSTR tag(depth == 0 ? u"Field" : u"Child");
        m_document->createElement(tag, &element);
        // The variant merely borrows the string owned by the CComBSTR beside it. It must not be
        // cleared, or the string would be freed twice.
        VARIANT type;
        CComBSTR typeName(u"TestField");
        type.vt = VT_BSTR;
        type.bstrVal = typeName;
        CComBSTR xsiType(u"xsi:type");
        element->setAttribute(xsiType, type);
        CComBSTR two(u"2");
        VARIANT version;
        version.vt = VT_BSTR;
        version.bstrVal = two;
        CComBSTR versionName(u"version");
        element->setAttribute(versionName, version);
        CComPtr<IXMLDOMNode> added;
        parent->appendChild(element, &added);
        // Moving the parent down makes the next element a child of this one instead of a sibling.
        parent = element;
    }
    CComPtr<ISPersistXml> loaded;
    EXPECT_EQ(failure([&] { ReadObjectElement(root, u"Field", &loaded, nullptr, nullptr); }),
              XMLUTIL_E_NESTING_TOO_DEEP);
    EXPECT_EQ(loaded, nullptr);

    // The same through ISPersistXml: the code and an error object come back.
    CComPtr<CTestSource> source = make<CTestSource>();
    // Load is a COM method, so the error arrives as a return code where the free helper throws it.
    EXPECT_EQ(static_cast<ISPersistXml*>(source)->Load(root, nullptr), XMLUTIL_E_NESTING_TOO_DEEP);
    CComPtr<IErrorInfo> info;
    // S_OK means that an error object was actually set for this thread; with none present the call
    // would return S_FALSE.
    EXPECT_EQ(GetErrorInfo(0, &info), S_OK);

    // A cycle in memory cannot recurse for ever when saved.
    CComPtr<CTestField> loop = make<CTestField>();
    // The field now holds a reference to itself, so saving it follows the child pointer until the
    // nesting limit ends the walk.
    loop->m_child = static_cast<ISPersistXml*>(loop);
    CComPtr<IXMLDOMElement> out = newRoot();
    EXPECT_EQ(failure([&] { WriteObjectElement(out, u"Loop", loop, nullptr); }),
              XMLUTIL_E_NESTING_TOO_DEEP);
    // Dropping the self-reference by hand is needed, because otherwise the count never reaches
    // zero and the object is never freed.
    loop->m_child.Release();
}

TEST_F(XmlUtil, WholeSourceRoundTripThroughText) {
    CComPtr<CTestSource> source = buildSource(20, 50);
    CComBSTR text;
    SaveObjectToString(source, nullptr, &text);
    const std::u16string out(text.m_str);
    // The text must open directly with the root element and its namespace declarations; a check
    // below confirms that no XML declaration appears.
    EXPECT_TRUE(
        out.starts_with(u"<TestSource xmlns=\"urn:orvane-reports:schemas:persistence\" "
                        u"xmlns:xsi="));
    EXPECT_FALSE(contains(out, u"abcdef0123456789"));
    EXPECT_FALSE(contains(out, u"<?xml"));

    CComPtr<ISPersistXml> created;
    CreateObjectFromString(text, nullptr, newContext(), &created);
    ASSERT_NE(created, nullptr);
    CTestSource* loaded = static_cast<CTestSource*>(created.p);
    EXPECT_TRUE(loaded->Name == source->Name);
    EXPECT_TRUE(loaded->Desc == source->Desc);
    EXPECT_TRUE(loaded->Cuid == source->Cuid);
    EXPECT_TRUE(loaded->EnterpriseToken == source->EnterpriseToken);
    // The null string is still null after the trip and has not turned into an empty one.
    EXPECT_TRUE(loaded->RptInstanceCUID.m_str == nullptr);
    EXPECT_EQ(loaded->GroupFields, nullptr);
    // Each of the 20 levels has its own node plus 50 descriptions, so 20 times 51 gives 1020
    // nodes.
    EXPECT_EQ(countSchema(loaded->Field), 20 * 51);
    // Following the child pointers visits one node per level. The levels are lettered from A, so
    // the twentieth and deepest is LevelT.
    CTestField* deepest = static_cast<CTestField*>(loaded->Field.p);
    while (deepest->m_child) deepest = static_cast<CTestField*>(deepest->m_child.p);
    EXPECT_TRUE(deepest->m_name == u"LevelT");

    // Into an existing object through the document functions.
    CComPtr<CTestSource> target = make<CTestSource>();
    // The target starts with a group object that the document does not contain. Finding null
    // afterwards proves that loading clears old members and does not merge into them.
    target->GroupFields = static_cast<ISPersistXml*>(make<CTestField>());
    LoadObjectFromString(target, nullptr, text);
    EXPECT_TRUE(target->Name == u"Regions");
    EXPECT_EQ(target->GroupFields, nullptr);
}

TEST_F(XmlUtil, ParseFailureCarriesItsErrorObject) {
    CComPtr<CTestSource> target = make<CTestSource>();
    // The Name element is still open when the root's end tag arrives, which makes the text not
    // well formed.
    CComBSTR bad(u"<TestSource><Name>x</TestSource>");
    try {
        LoadObjectFromString(target, nullptr, bad);
        FAIL();
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), XML_E_NOTWELLFORMED);
        CComBSTR source;
        source.Attach(e.Source());
        EXPECT_TRUE(source == u"msxmldom");
        CComBSTR description;
        description.Attach(e.Description());
        // The input is a single line, so the position in the message starts with 1. The number
        // after the comma is left open.
        EXPECT_TRUE(contains(description.m_str, u" (1, "));
    }
}

TEST_F(XmlUtil, TypedValues) {
    CComPtr<IXMLDOMElement> root = newRoot();
    WriteShortElement(root, u"Short", -7);
    WriteCharElement(root, u"Char", -3);
    WriteDoubleElement(root, u"Double", 0.25);
    WriteBoolElement(root, u"Bool", true);
    SYSTEMTIME time{};
    time.wYear = 2005;
    time.wMonth = 3;
    time.wDay = 4;
    time.wHour = 7;
    time.wMinute = 5;
    time.wSecond = 9;
    // A variant date cannot take over the milliseconds: the conversion ignores them, so the text
    // ends in .0 and the value read back has zero.
    time.wMilliseconds = 250;
    DATE date = 0;
    ASSERT_TRUE(SystemTimeToVariantTime(&time, &date));
    _variant_t dateValue(date, VT_DATE);
    WriteVariantElement(root, u"When", dateValue, nullptr);
    // A 16-bit value is written under the name Integer, and that name maps to VT_I4 on reading.
    // The number 12 survives, but the type becomes wider.
    _variant_t shortValue(static_cast<SHORT>(12));
    WriteVariantElement(root, u"Number", shortValue, nullptr);
    WriteVariantElement(root, u"Nothing", _variant_t(), nullptr);
    // VT_NULL and the VT_EMPTY of a default variant are different states, and both have to come
    // back as they were.
    VARIANT nullValue;
    nullValue.vt = VT_NULL;
    WriteVariantElement(root, u"Null", nullValue, nullptr);
    CComPtr<CTestField> field = make<CTestField>();
    field->m_name = u"InVariant";
    // The cast to IUnknown goes by way of ISPersistXml, which names one definite base to convert
    // through.
    _variant_t objectValue(static_cast<IUnknown*>(static_cast<ISPersistXml*>(field)));
    WriteVariantElement(root, u"Object", objectValue, nullptr);
    const std::u16string out = xml(root);
    EXPECT_TRUE(contains(out, u"<When xsi:type=\"dateTime\">2005-3-4T7:5:9.0</When>"));
    EXPECT_TRUE(contains(out, u"<Number VariantType=\"Integer\">12</Number>"));
    EXPECT_TRUE(contains(out, u"<Bool>true</Bool>"));

    for (CComPtr<IXMLDOMElement> element : {root, reparse(root)}) {
        SHORT s = 0;
        ReadShortElement(element, u"Short", s);
        EXPECT_EQ(s, -7);
        signed char ch = 0;
        ReadCharElement(element, u"Char", ch);
        EXPECT_EQ(ch, -3);
        double d = 0;
        ReadDoubleElement(element, u"Double", d);
        EXPECT_EQ(d, 0.25);
        // The absent element must reset the variable to zero and not leave the 5 in place.
        LONG missing = 5;
        ReadLongElement(element, u"Missing", missing);
        EXPECT_EQ(missing, 0);
        // One variant is reused for all the reads, so each of them has to replace both the type
        // and the value left by the one before.
        _variant_t v;
        ReadVariantElement(element, u"When", v, nullptr, nullptr);
        ASSERT_EQ(v.vt, VT_DATE);
        SYSTEMTIME back{};
        VariantTimeToSystemTime(v.date, &back);
        EXPECT_EQ(back.wSecond, 9);
        EXPECT_EQ(back.wMilliseconds, 0);
        ReadVariantElement(element, u"Number", v, nullptr, nullptr);
        EXPECT_EQ(v.vt, VT_I4);
        EXPECT_EQ(v.lVal, 12);
        ReadVariantElement(element, u"Nothing", v, nullptr, nullptr);
        EXPECT_EQ(v.vt, VT_EMPTY);
        ReadVariantElement(element, u"Null", v, nullptr, nullptr);
        EXPECT_EQ(v.vt, VT_NULL);
        ReadVariantElement(element, u"Object", v, nullptr, nullptr);
        // The type is checked fatally before the union member is used, since reading punkVal from
        // any other type would yield a meaningless pointer.
        ASSERT_EQ(v.vt, VT_UNKNOWN);
        CComPtr<ISPersistXml> object;
        v.punkVal->QueryInterface(IID_ISPersistXml, reinterpret_cast<void**>(&object));
        EXPECT_TRUE(static_cast<CTestField*>(object.p)->m_name == u"InVariant");
    }
    // Only the word true counts, in any letter case. The digit 1 reads as false, although XML
    // Schema allows it as a boolean.
    const struct {
        const char16_t* text;
        bool expected;
    } bools[] = {{u"TRUE", true}, {u"yes", false}, {u"1", false}, {u"", false}};
    for (const auto& b : bools) {
        CComPtr<IXMLDOMElement> element = parse(rooted(u"<B>" + std::u16string(b.text) + u"</B>"));
        // Starting from the opposite of the expected result exposes a read that does not assign.
        bool value = !b.expected;
        ReadBoolElement(element, u"B", value);
        EXPECT_EQ(value, b.expected) << RecordingWriter::narrow(b.text);
    }
    EXPECT_EQ(failure([] { NameToVarType(u"Pointer"); }), E_UNEXPECTED);
    // Type names are matched without regard to case, while names and types that are not in the
    // table raise an error.
    EXPECT_EQ(NameToVarType(u"dEcImAl"), VT_DECIMAL);
    EXPECT_EQ(failure([] { VarTypeToName(VT_I8); }), E_UNEXPECTED);
}

// Adapts a plain string vector to the vector helpers. Writing asks for the count and then fills
// one element per index; reading clears the vector and appends one entry per matching element, in
// document order.
class NameVector : public CXmlVectorAdapter {
public:
    int GetCount() override { return static_cast<int>(names.size()); }
    void Clear() override { names.clear(); }
    void ReadItem(IXMLDOMElement* item, IUnknown*) override {
        CComBSTR text;
        GetElementText(item, text);
        names.emplace_back(text.m_str);
    }
    void WriteItem(IXMLDOMElement* item, IUnknown*, int index) override {
        // The index comes from the count reported above, so it stays within the vector as long as
        // the list does not change during the write.
        SetElementText(item, names[static_cast<std::size_t>(index)].c_str());
    }
    std::vector<std::u16string> names;
};

TEST_F(XmlUtil, VectorsAndCData) {
    CComPtr<IXMLDOMElement> root = newRoot();
    NameVector names;
    names.names = {u"a", u"b"};
    WriteVectorElement(root, u"Names", u"Name", names, nullptr);
    EXPECT_TRUE(contains(xml(root), u"<Names><Name>a</Name><Name>b</Name></Names>"));
    CComPtr<IXMLDOMElement> mixed =
        parse(rooted(u"<Names><Name>x</Name><Other>y</Other><Name>z</Name></Names>"));
    // The old entries a and b are gone, and the element with another name is skipped, which leaves
    // x and z.
    ReadVectorElement(mixed, u"Names", u"Name", names, nullptr);
    EXPECT_EQ(names.names, (std::vector<std::u16string>{u"x", u"z"}));
    // A missing container still clears the vector, so stale entries cannot be mistaken for loaded
    // ones.
    ReadVectorElement(mixed, u"Missing", u"Name", names, nullptr);
    EXPECT_TRUE(names.names.empty());

    CComPtr<IXMLDOMElement> cdata = parse(
        u"<Root xmlns:p=\"urn:p\"><p:Script><![CDATA[a < b]]></p:Script><Plain>t</Plain></Root>");
    CComBSTR text;
    // The CDATA reader finds the element by its local name, ignoring the prefix. HasChildElement
    // compares the full name, so it needs p:Script.
    ReadCDataElement(cdata, u"Script", text);
    EXPECT_TRUE(text == u"a < b");
    EXPECT_FALSE(HasChildElement(cdata, u"Script"));
    EXPECT_TRUE(HasChildElement(cdata, u"p:Script"));
    CComBSTR none;
    // Ordinary text is not CDATA, so the result stays null even though the element has content.
    ReadCDataElement(cdata, u"Plain", none);
    EXPECT_TRUE(none.m_str == nullptr);
}

TEST_F(XmlUtil, TypeNameFromClassId) {
    // A trailing version number is cut off the ProgID, so Vendor.Thing.2 becomes Vendor.Thing.
    // Names without one, with or without a dot, are returned unchanged.
    const struct {
        const char16_t* progID;
        const char16_t* typeName;
    } cases[] = {{u"Vendor.Thing.2", u"Vendor.Thing"},
                 {u"Vendor.Thing", u"Vendor.Thing"},
                 {u"Thing", u"Thing"}};
    for (const auto& c : cases) {
        const std::u16string key =
            u"CLSID\\" + testsupport::guidText(CLSID_PlainThing) + u"\\ProgID";
        HKEY hkey = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &hkey, nullptr),
                  ERROR_SUCCESS);
        const std::u16string value(c.progID);
        // The null name selects the key's default value. The size is in bytes and includes the
        // terminator: Vendor.Thing.2 has 14 characters, so (14 + 1) * 2 gives 30. Every pass
        // overwrites the value under the same class id.
        RegSetValueExW(hkey, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * 2));
        RegCloseKey(hkey);
        CComBSTR typeName;
        ASSERT_EQ(GetTypeNameFromCLSID(CLSID_PlainThing, &typeName), S_OK);
        EXPECT_TRUE(typeName == c.typeName);
    }
    CComBSTR none;
    // This test writes no ProgID for that class, and the lookup has to report a failure instead of
    // returning a made-up name.
    EXPECT_TRUE(FAILED(GetTypeNameFromCLSID(CLSID_TestSource, &none)));
}

}  // namespace
