// The XML persistence of the schema node, the field collection and the database field:
// the DOM path, the SAX-style path, both read by each other, and refusals of bad documents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "atl/atlbase.h"
#include "msxml/msxml.h"
#include "msxml_test_server.h"
#include "typelib/ovlovlib.h"
#include "typelib/xmlpersist.h"
#include "win32/text.h"
#include "xmlserial/xmlserial.h"

using ATL::CComBSTR;
using ATL::CComPtr;
using ATL::CComQIPtr;

namespace {

// Keeps a null BSTR apart from an empty one: null gives the marker "<null>", empty gives "". The
// comparisons of described trees rest on that difference, and withoutNulls strips the same marker,
// so the two must change together.
std::string text(BSTR b) {
    return b == nullptr ? std::string("<null>") : win32::toUtf8(b);
}

// Creates an object of the class and returns it through the interface asked for. EXPECT is used
// because an ASSERT needs a function that returns void, so a failed creation is recorded and the
// caller still gets the pointer back, null.
template <class I>
CComPtr<I> create(REFCLSID clsid) {
    CComPtr<I> object;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, __uuidof(I),
                               reinterpret_cast<void**>(&object)),
              S_OK);
    return object;
}

// The class a ProgID names, as the registry has it.
template <class I>
CComPtr<I> createByProgId(const char16_t* progId) {
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
    return create<I>(clsid);
}

// A null text, as a document written without null members gives it back.
std::string withoutNulls(std::string s) {
    // The marker is six characters long and each search starts again at the front, until none is
    // left. "(<null> 2 -" becomes "( 2 -", the form of a node whose name is empty.
    for (std::size_t at; (at = s.find("<null>")) != std::string::npos;) s.erase(at, 6);
    return s;
}

// Builds a database field whose description holds the five characters XML has to escape, so every
// round trip of such a field also tests escaping. The name serves as the database field name too.
// The heading text is left unset, so a comparison covers a member nobody assigned.
CComPtr<ITOVDatabaseField> dbField(const char16_t* alias, const char16_t* name, LONG length) {
    auto f = create<ITOVDatabaseField>(CLSID_TOVDatabaseField);
    f->put_TableAlias(CComBSTR(alias));
    f->put_Name(CComBSTR(name));
    f->put_DatabaseFieldName(CComBSTR(name));
    f->put_Description(CComBSTR(u"d<&>\"'"));
    f->put_Type(ovFieldValueTypeStringField);
    f->put_Length(length);
    return f;
}

// A null name skips put_Name altogether, while u"" calls it with an allocated empty string.
// NullAndEmptyNamesKeepTheirForm depends on these being two different states.
CComPtr<ILOVField> node(const char16_t* name, ITOVField* field, LOVDSSortOrderEnum order) {
    auto n = create<ILOVField>(CLSID_LOVField);
    if (name) n->put_Name(CComBSTR(name));
    n->put_Field(field);
    n->put_SortOrder(order);
    return n;
}

// Three levels, each with description fields as its siblings; one node without a name.
CComPtr<ILOVField> schema() {
    const char16_t* levels[] = {u"Country", u"Region", u"City"};
    CComPtr<ILOVField> root;
    CComPtr<ILOVField> above;
    // Gives nine nodes: each level links to an unnamed node and then to "Population" by Sibling,
    // and to the next level by Child. The lengths differ (10, 11, 12 for the levels, 0 and 1 for
    // the descriptions), so a field that lands on the wrong node usually shows up in the described
    // text.
    for (int i = 0; i < 3; ++i) {
        auto level = node(levels[i], dbField(u"geo", levels[i], 10 + i), LOVDSSortOrderAscending);
        CComPtr<ILOVField> last = level;
        for (int d = 0; d < 2; ++d) {
            auto desc = node(d == 0 ? nullptr : u"Population", dbField(u"stat", u"pop", d),
                             LOVDSSortOrderDescending);
            last->put_Sibling(desc);
            last = desc;
        }
        // The first level becomes the root, and later ones hang from the level before, not from
        // the end of its sibling chain. Returning the root is enough, as each node's links hold
        // the rest.
        if (above)
            above->put_Child(level);
        else
            root = level;
        above = level;
    }
    return root;
}

// Turns a field into one comparable line: "-" for no field, "?" for a field that is not a database
// field, otherwise the members joined by bars. With alias "t", name "a" and length 1 the line
// starts with "t.a|" and ends with "|1".
std::string describeField(ITOVField* field) {
    if (field == nullptr) return "-";
    CComQIPtr<ITOVDatabaseField> f(field);
    if (!f) return "?";
    CComBSTR name, desc, heading, alias, dbName;
    // The number members start at zero because the getters' results are not checked; a getter that
    // writes nothing then gives a fixed text instead of a random one.
    OvFieldValueTypeEnum type{};
    LONG length = 0;
    f->get_Name(&name);
    f->get_Description(&desc);
    f->get_HeadingText(&heading);
    f->get_TableAlias(&alias);
    f->get_DatabaseFieldName(&dbName);
    f->get_Type(&type);
    f->get_Length(&length);
    return text(alias) + "." + text(name) + "|" + text(desc) + "|" + text(heading) + "|" +
           text(dbName) + "|" + std::to_string(type) + "|" + std::to_string(length);
}

// The whole tree below a node, as text.
std::string describe(ILOVField* n) {
    // Ends the recursion, which goes down the sibling first and then the child. A descending node
    // "n" with no field, sibling or child reads "(n 2 - s c)". The brackets and the s and c marks
    // keep a sibling from being mistaken for a child. The call depth grows with the length of the
    // chain.
    if (n == nullptr) return "";
    CComBSTR name;
    n->get_Name(&name);
    CComPtr<ITOVField> field;
    n->get_Field(&field);
    LOVDSSortOrderEnum order{};
    n->get_SortOrder(&order);
    CComPtr<ILOVField> sibling, child;
    n->get_Sibling(&sibling);
    n->get_Child(&child);
    return "(" + text(name) + " " + std::to_string(order) + " " + describeField(field) + " s" +
           describe(sibling) + " c" + describe(child) + ")";
}

// Each test gets its own COM start-up, server registrations and current document. newElement and
// parse both replace m_document, and saveText reads its text from the document newElement has just
// made, so no other document may be put there between those steps.
class ReportModelPersist : public ::testing::Test {
protected:
    void SetUp() override {
        // S_OK is demanded, not just success: S_FALSE would mean that COM was already initialised
        // on this thread, for example because an earlier test had not balanced its call. The
        // registrations follow because creating the classes by CLSID or ProgID needs them.
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        ASSERT_EQ(msxmltest::registerXmlSerialServer(), S_OK);
        ASSERT_EQ(msxmltest::registerServer(REPORTMODEL_SERVER), S_OK);
    }
    void TearDown() override {
        // The member would otherwise be released by the fixture's destructor, which runs after
        // TearDown and so after COM has been shut down.
        m_document.Release();
        CoUninitialize();
    }

    // Loading uses the default of 0 whatever flags the text was saved with, so a reader gets no
    // hint from its context about how the document was written.
    CComPtr<IXmlSerializationContext> context(LONG flags = 0) {
        auto c = create<IXmlSerializationContext>(CLSID_OVXmlSerializationContext);
        c->SetFlags(flags);
        return c;
    }

    // A new document whose element declares xsi.
    CComPtr<IXMLDOMElement> newElement() {
        // Released before its address is passed on below, since the new pointer is written
        // straight over the old one and a reference still held would be lost.
        m_document.Release();
        EXPECT_EQ(CoCreateInstance(CLSID_DOMDocument40, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IXMLDOMDocument, reinterpret_cast<void**>(&m_document)),
                  S_OK);
        CComPtr<IXMLDOMElement> root;
        m_document->createElement(CComBSTR(u"Object"), &root);
        VARIANT uri;
        CComBSTR uriText(xmlserial::kXmlSchemaInstanceNamespaceUri);
        // The VARIANT borrows the string that uriText owns. It is not cleared here, as that would
        // free the same BSTR twice.
        uri.vt = VT_BSTR;
        uri.bstrVal = uriText;
        root->setAttribute(CComBSTR(u"xmlns:xsi"), uri);
        m_document->putref_documentElement(root);
        return root;
    }

    // Makes the text the current document and returns its root element. Both the result and the
    // success flag are checked, so the texts in the refusal tests are shown to be well-formed XML
    // and their errors come from Load, not from the parser.
    CComPtr<IXMLDOMElement> parse(const std::u16string& xml) {
        m_document.Release();
        CoCreateInstance(CLSID_DOMDocument40, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                         reinterpret_cast<void**>(&m_document));
        VARIANT_BOOL ok = VARIANT_FALSE;
        EXPECT_EQ(m_document->loadXML(CComBSTR(xml.c_str()), &ok), S_OK);
        EXPECT_EQ(ok, VARIANT_TRUE);
        CComPtr<IXMLDOMElement> root;
        m_document->get_documentElement(&root);
        return root;
    }

    // Saved into a document's element, written out as text.
    std::u16string saveText(IUnknown* object, LONG flags) {
        // Asks the object itself for its persistence interface, so a schema node and a field
        // collection go through the same helper.
        CComQIPtr<ISPersistXml> persist(object);
        EXPECT_TRUE(persist);
        CComPtr<IXMLDOMElement> root = newElement();
        EXPECT_EQ(persist->Save(root, 1, context(flags)), S_OK);
        CComBSTR xml;
        m_document->get_xml(&xml);
        return std::u16string(xml.m_str);
    }

    // The class comes from the ProgID, not from the document, so the root element needs no
    // xsi:type on this path. The result is another interface of the object that was loaded;
    // callers that expect a refusal ignore it.
    template <class I>
    CComPtr<I> loadText(const char16_t* progId, const std::u16string& xml,
                        HRESULT expected = S_OK) {
        auto object = createByProgId<ISPersistXml>(progId);
        CComPtr<IXMLDOMElement> root = parse(xml);
        EXPECT_EQ(object->Load(root, context()), expected);
        CComQIPtr<I> result(object);
        return result;
    }

    CComPtr<IXMLDOMDocument> m_document;
};

TEST_F(ReportModelPersist, SchemaRoundTripsThroughTheDomInEveryFlagSet) {
    CComPtr<ILOVField> root = schema();
    // Bit 0 decides how nulls come back. With 0 and 2 the loaded tree must match exactly; with 1,
    // 3 and 7 an unnamed node returns with an empty name, so "(<null> 2" is expected as "( 2".
    for (LONG flags : {0, 1, 2, 3, 7}) {
        const std::u16string xml = saveText(root, flags);
        // The saved root does not carry this attribute, as DomWrittenTextLoadsThroughTheSaxPath
        // has to add it; the match comes from a nested node.
        EXPECT_NE(xml.find(u"xsi:type=\"Tolvane.ReportModel.LOVField\""), std::u16string::npos);
        auto loaded = loadText<ILOVField>(u"Tolvane.ReportModel.LOVField.1", xml);
        ASSERT_TRUE(loaded) << flags;
        const std::string expected = describe(root);
        EXPECT_EQ(describe(loaded), (flags & 1) ? withoutNulls(expected) : expected) << flags;
    }
}

TEST_F(ReportModelPersist, NullAndEmptyNamesKeepTheirForm) {
    // One document holds both states: the outer node has a null name and its sibling an empty one.
    // Flags 0 are needed, because with bit 0 set the DOM path gives a null back as empty.
    auto a = node(nullptr, nullptr, LOVDSSortOrderNoSort);
    auto b = node(u"", nullptr, LOVDSSortOrderNoSort);
    a->put_Sibling(b);
    auto loaded = loadText<ILOVField>(u"Tolvane.ReportModel.LOVField.1", saveText(a, 0));
    CComBSTR name;
    loaded->get_Name(&name);
    EXPECT_EQ(name.m_str, nullptr);
    CComPtr<ILOVField> sibling;
    loaded->get_Sibling(&sibling);
    ASSERT_TRUE(sibling);
    CComBSTR empty;
    sibling->get_Name(&empty);
    // This check is the one that tells the states apart, because SysStringLen gives 0 for a null
    // BSTR as well.
    ASSERT_NE(empty.m_str, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
}

TEST_F(ReportModelPersist, SharedFieldsComeBackSharedWithContentReferences) {
    auto fields = createByProgId<ITOVFields>(u"Tolvane.ReportModel.TOVFields.1");
    // The same object goes in at positions 0 and 2 with a different field between them, so the
    // reader must connect the two places by reference and not by their being neighbours.
    auto shared = dbField(u"t", u"a", 1);
    fields->Add(shared);
    fields->Add(dbField(u"t", u"b", 2));
    fields->Add(shared);
    const std::u16string xml = saveText(fields, 2);
    EXPECT_NE(xml.find(u"content-id=\"1\""), std::u16string::npos);
    auto loaded = loadText<ITOVFields>(u"Tolvane.ReportModel.TOVFields.1", xml);
    LONG count = 0;
    loaded->get_Count(&count);
    ASSERT_EQ(count, 3);
    CComPtr<ITOVField> first, second, third;
    loaded->get_Item(0, &first);
    loaded->get_Item(1, &second);
    loaded->get_Item(2, &third);
    EXPECT_EQ(describeField(first), describeField(shared));
    EXPECT_EQ(describeField(second), describeField(dbField(u"t", u"b", 2)));
    // Compares COM identity, not content. Two separate fields with equal members would pass the
    // describeField checks above but fail here.
    EXPECT_TRUE(first.IsEqualObject(third));
}

TEST_F(ReportModelPersist, SaxWrittenTextLoadsThroughBothPaths) {
    CComPtr<ILOVField> root = schema();
    auto serializer = createByProgId<IOVXmlSerializer>(xmlserial::kProgIdSerializer);
    CComQIPtr<IOVXmlSerialize> serialize(root);
    CComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    // Flags 7 include bit 0, so null members are left out of the text. That makes the two readers
    // below differ on the same bytes: an unnamed node comes back as "<null>" from the serializer
    // and as an empty name from the DOM path.
    ASSERT_EQ(serializer->Serialize(serialize, stream, 7), S_OK);

    CComPtr<IUnknown> read;
    ASSERT_EQ(serializer->Deserialize(stream, &read), S_OK);
    CComQIPtr<ILOVField> sax(read);
    ASSERT_TRUE(sax);
    // Omitted null members are never delivered, so they stay null here.
    EXPECT_EQ(describe(sax), describe(root));

    // The same bytes; this path reads a missing text as empty. through the DOM path.
    m_document.Release();
    CoCreateInstance(CLSID_DOMDocument40, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                     reinterpret_cast<void**>(&m_document));
    LARGE_INTEGER start{};
    // Deserialize has already read from this stream, and the DOM reads from the current position,
    // so it has to be set back to the start.
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    VARIANT source;
    source.vt = VT_UNKNOWN;
    // A borrowed pointer: the VARIANT takes no reference of its own, and the local stream outlives
    // the load.
    source.punkVal = stream;
    VARIANT_BOOL ok = VARIANT_FALSE;
    ASSERT_EQ(m_document->load(source, &ok), S_OK);
    CComPtr<IXMLDOMElement> element;
    m_document->get_documentElement(&element);
    auto dom = createByProgId<ISPersistXml>(u"Tolvane.ReportModel.LOVField.1");
    ASSERT_EQ(dom->Load(element, context()), S_OK);
    CComQIPtr<ILOVField> domField(dom);
    EXPECT_EQ(describe(domField), withoutNulls(describe(root)));
}

TEST_F(ReportModelPersist, DomWrittenTextLoadsThroughTheSaxPath) {
    CComPtr<ILOVField> root = schema();
    // Saved with flags 0, so null names survive and the comparison at the end needs no
    // withoutNulls.
    std::u16string xml = saveText(root, 0);
    // The serializer's reader takes the root's type from the root element.
    xml.insert(xml.find(u' '), u" xsi:type=\"Tolvane.ReportModel.LOVField\"");
    // The first space in the text is the one after "<Object", so the type has become the root's
    // first attribute. The reader gets bytes from a stream, hence the conversion to UTF-8.
    const std::string utf8 = win32::toUtf8(xml.c_str());
    CComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    stream->Write(utf8.data(), static_cast<ULONG>(utf8.size()), nullptr);
    auto serializer = createByProgId<IOVXmlSerializer>(xmlserial::kProgIdSerializer);
    CComPtr<IUnknown> read;
    ASSERT_EQ(serializer->Deserialize(stream, &read), S_OK);
    CComQIPtr<ILOVField> sax(read);
    ASSERT_TRUE(sax);
    EXPECT_EQ(describe(sax), describe(root));
}

TEST_F(ReportModelPersist, InterfacesAndEvents) {
    auto n = node(u"n", nullptr, LOVDSSortOrderNoSort);
    CComQIPtr<ISPersistXml> persist(n);
    ULONG count = 0;
    IID* ids = nullptr;
    ASSERT_EQ(persist->GetSupportedInterfaces(&count, &ids), S_OK);
    // The order is part of the check, as the loop compares position by position. The count is
    // asserted first so that the loop cannot run past the end of this array.
    const IID expected[] = {IID_ILOVField,          IID_IDispatch,       IID_ISupportErrorInfo,
                            IID_IOVSAXEventHandler, IID_IOVXmlSerialize, IID_ISPersistXml};
    ASSERT_EQ(count, std::size(expected));
    for (ULONG i = 0; i < count; ++i) EXPECT_EQ(ids[i], expected[i]) << i;
    // The callee allocated the array with the COM task allocator and the caller owns it.
    CoTaskMemFree(ids);
    CComQIPtr<IOVXmlSerialize> serialize(n);
    CComBSTR version;
    EXPECT_EQ(serialize->GetVersion(&version), S_OK);
    EXPECT_EQ(text(version), "1");
    EXPECT_EQ(serialize->Serialize(nullptr, nullptr), E_INVALIDARG);

    CComQIPtr<IOVSAXEventHandler> handler(n);
    // The empty path stands for the object itself. Names are matched by case, so "sortorder" is as
    // unknown as "Nothing", and an unknown name is answered with S_FALSE and SaxKind_None rather
    // than an error.
    const struct {
        const char16_t* path;
        HRESULT hr;
        SaxValueKind kind;
    } kinds[] = {{u"", S_OK, SaxKind_Object},        {u"Name", S_OK, SaxKind_String},
                 {u"Field", S_OK, SaxKind_Object},   {u"Child", S_OK, SaxKind_Object},
                 {u"SortOrder", S_OK, SaxKind_Long}, {u"sortorder", S_FALSE, SaxKind_None},
                 {u"Nothing", S_FALSE, SaxKind_None}};
    for (const auto& k : kinds) {
        // Preset to a kind that no row expects, so the handler has to write the value even for a
        // name it does not know.
        SaxValueKind kind = SaxKind_Variant;
        EXPECT_EQ(handler->StartElement(k.path, 0, &kind), k.hr) << text(CComBSTR(k.path));
        EXPECT_EQ(kind, k.kind);
    }
    // Three different answers: a number for a string member is unexpected, 7 is of the right kind
    // but no sort order, and 2 is accepted as descending. The getters at the end show that the
    // accepted values were stored and that the refused ones left no trace.
    EXPECT_EQ(handler->OnLongValue(u"Name", 5), E_UNEXPECTED);
    EXPECT_EQ(handler->OnLongValue(u"SortOrder", 7), E_INVALIDARG);
    EXPECT_EQ(handler->OnLongValue(u"SortOrder", 2), S_OK);
    EXPECT_EQ(handler->OnStringValue(u"Name", CComBSTR(u"x")), S_OK);
    // A schema node is no report field: the member stays null.
    auto other = node(u"o", nullptr, LOVDSSortOrderNoSort);
    EXPECT_EQ(handler->OnObjectValue(u"Field", other), E_NOINTERFACE);
    CComPtr<ITOVField> field;
    n->get_Field(&field);
    EXPECT_FALSE(field);
    CComBSTR name;
    n->get_Name(&name);
    EXPECT_EQ(text(name), "x");
    LOVDSSortOrderEnum order{};
    n->get_SortOrder(&order);
    EXPECT_EQ(order, LOVDSSortOrderDescending);
}

TEST_F(ReportModelPersist, BadDocumentsAreRefused) {
    // Without this declaration on the root the xsi prefix in the bodies would be unbound, and the
    // parser would refuse the text before Load saw it.
    const char16_t* xsi = u"xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"";
    const struct {
        std::u16string body;
        HRESULT hr;
    } cases[] = {
        {u"<SortOrder>7</SortOrder>", E_INVALIDARG},
        {u"<SortOrder>x1</SortOrder>", DISP_E_TYPEMISMATCH},
        {u"<SortOrder>99999999999</SortOrder>", DISP_E_OVERFLOW},
        // A registered class without the persistence interfaces.
        {u"<Child xsi:type=\"Msxml2.DOMDocument\" version=\"4.0\"/>", E_NOINTERFACE},
        {u"<Child xsi:type=\"No.Such.Type\"/>", CO_E_CLASSSTRING},
        {u"<Child xsi:type=\"CLSID\\{00000000-0000-0000-0000-000000000000}\"/>", CO_E_CLASSSTRING},
        // A field collection where a schema node belongs.
        {u"<Child xsi:type=\"Tolvane.ReportModel.TOVFields\"/>", E_NOINTERFACE},
        {u"<Child xsi:type=\"Tolvane.ReportModel.LOVField\" id=\"one\"/>", DISP_E_TYPEMISMATCH},
    };
    // Each body is the whole content of the root, so one fault is tested at a time. The three sort
    // orders fail at different stages: 7 is a number outside the enumeration, "x1" is no number,
    // and 99999999999 does not fit a 32-bit LONG, whose largest value is 2147483647.
    for (const auto& c : cases) {
        const std::u16string xml = u"<Object " + std::u16string(xsi) + u">" + c.body + u"</Object>";
        loadText<ILOVField>(u"Tolvane.ReportModel.LOVField.1", xml, c.hr);
    }
    auto persist = createByProgId<ISPersistXml>(u"Tolvane.ReportModel.LOVField.1");
    EXPECT_EQ(persist->Save(nullptr, 1, nullptr), E_INVALIDARG);
    // m_document is still the one parsed for the last case. The null context is not the cause of
    // the refusal: the nesting test also passes null and gets E_FAIL from the depth check.
    EXPECT_EQ(persist->Load(m_document, nullptr), E_INVALIDARG);  // a document, not an element
}

// A document that repeats an object's id inside the object's own content is refused, instead of
// linking the object into a loop that would never be freed; the same id beside the object, not
// inside it, is the same object.
TEST_F(ReportModelPersist, AnIdRepeatedInsideItsOwnContentIsRefused) {
    const std::u16string open = u"<Object xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
    const std::u16string node = u"xsi:type=\"Tolvane.ReportModel.LOVField\"";
    // The repeat of id 1 is placed two elements down, directly inside, and below a Field member.
    // The check therefore has to cover every object still being read, not just the parent, and
    // must come before the type of the outer member is judged.
    const std::u16string inside[] = {
        open + u"<Child " + node + u" id=\"1\"><Child " + node + u" id=\"5\"><Sibling " + node +
            u" id=\"1\"/></Child></Child></Object>",
        open + u"<Child " + node + u" id=\"1\"><Sibling " + node + u" id=\"1\"/></Child></Object>",
        // As the probe wrote it: a field member that holds a schema node.
        open + u"<Field " + node + u" id=\"1\"><Child " + node + u" id=\"5\"><Sibling " + node +
            u" id=\"1\"/></Child></Field></Object>",
    };
    auto serializer = createByProgId<IOVXmlSerializer>(xmlserial::kProgIdSerializer);
    // GetErrorInfo hands over the thread's error object and clears it, so each refusal has to
    // supply its own. The ASSERT leaves only the lambda, and the loop goes on.
    auto expectRefusal = [](HRESULT hr) {
        EXPECT_EQ(hr, E_FAIL);
        CComPtr<IErrorInfo> info;
        ASSERT_EQ(GetErrorInfo(0, &info), S_OK);
        CComBSTR description;
        info->GetDescription(&description);
        EXPECT_EQ(text(description), "An object's id is repeated inside its own content.");
    };
    for (std::u16string xml : inside) {
        // Clears any error left on the thread, so that an old description cannot satisfy the check
        // that follows.
        SetErrorInfo(0, nullptr);
        loadText<ILOVField>(u"Tolvane.ReportModel.LOVField.1", xml, E_FAIL);
        // loadText has already compared the result of Load, so E_FAIL is passed as a constant and
        // the call is there for the error text.
        expectRefusal(E_FAIL);
        // The serializer's reader (the parse events' path), with the root's type and id.
        xml.insert(xml.find(u' '), u" " + node + u" id=\"9\"");
        const std::string utf8 = win32::toUtf8(xml.c_str());
        CComPtr<IStream> stream;
        ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
        stream->Write(utf8.data(), static_cast<ULONG>(utf8.size()), nullptr);
        LARGE_INTEGER start{};
        stream->Seek(start, STREAM_SEEK_SET, nullptr);
        CComPtr<IUnknown> read;
        expectRefusal(serializer->Deserialize(stream, &read));
        // A refused document must not hand out a partly built tree.
        EXPECT_FALSE(read);
    }
    // The allowed case: the Sibling element is closed before its id comes up again, so the empty
    // Child resolves to the finished object, and no loop arises.
    auto shared = loadText<ILOVField>(u"Tolvane.ReportModel.LOVField.1",
                                      open + u"<Sibling " + node + u" id=\"1\"><Name>s</Name>" +
                                          u"</Sibling><Child " + node + u" id=\"1\"/></Object>");
    CComPtr<ILOVField> sibling, child;
    shared->get_Sibling(&sibling);
    shared->get_Child(&child);
    ASSERT_TRUE(sibling);
    // COM promises one fixed pointer per object for IUnknown alone, so both members are compared
    // through that interface.
    EXPECT_EQ(CComPtr<IUnknown>(CComQIPtr<IUnknown>(sibling)),
              CComPtr<IUnknown>(CComQIPtr<IUnknown>(child)));
}

TEST_F(ReportModelPersist, NestingBeyondTheLimitIsRefused) {
    // A chain of siblings deeper than the limit, built in memory (the parser has its own).
    CComPtr<ILOVField> head = node(u"0", nullptr, LOVDSSortOrderNoSort);
    CComPtr<ILOVField> last = head;
    // Siblings count as depth because each one is written inside the element of the node before
    // it. With the head this makes 301 nested nodes.
    for (int i = 0; i < 300; ++i) {
        auto next = node(u"n", nullptr, LOVDSSortOrderNoSort);
        last->put_Sibling(next);
        last = next;
    }
    CComQIPtr<ISPersistXml> persist(head);
    CComPtr<IXMLDOMElement> root = newElement();
    EXPECT_EQ(persist->Save(root, 1, nullptr), E_FAIL);

    // The same depth of elements, loaded.
    root = newElement();
    CComPtr<IXMLDOMElement> parent = root;
    // Builds the nested elements by hand, since Save refuses such a chain and so cannot produce
    // the input. Each element names its type, so that the reader can create a node for it.
    for (int i = 0; i < 300; ++i) {
        CComPtr<IXMLDOMElement> child;
        m_document->createElement(CComBSTR(u"Sibling"), &child);
        VARIANT type;
        CComBSTR typeText(u"Tolvane.ReportModel.LOVField");
        type.vt = VT_BSTR;
        type.bstrVal = typeText;
        child->setAttribute(CComBSTR(u"xsi:type"), type);
        CComPtr<IXMLDOMNode> added;
        parent->appendChild(child, &added);
        parent = child;
    }
    auto target = createByProgId<ISPersistXml>(u"Tolvane.ReportModel.LOVField.1");
    EXPECT_EQ(target->Load(root, nullptr), E_FAIL);

    // A chain well inside the limit saves and loads.
    CComPtr<ILOVField> shortHead = node(u"0", nullptr, LOVDSSortOrderNoSort);
    last = shortHead;
    // Together with the 300 above, this places the limit: a chain of 100 siblings has to pass and
    // one of 300 has to fail. A change to the limit must stay between the two.
    for (int i = 0; i < 100; ++i) {
        auto next = node(u"n", nullptr, LOVDSSortOrderNoSort);
        last->put_Sibling(next);
        last = next;
    }
    auto loaded = loadText<ILOVField>(u"Tolvane.ReportModel.LOVField.1", saveText(shortHead, 0));
    EXPECT_EQ(describe(loaded), describe(shortHead));
}

}  // namespace

namespace {

// A large schema (20 levels of 50 description fields) stays well inside the nesting limits of
// both paths.
TEST_F(ReportModelPersist, LargeSchemaRoundTrips) {
    CComPtr<ILOVField> root, above;
    // Makes 1020 nodes, yet the nesting stays low because each Child hangs from the head of its
    // level and not from the last description. The deepest element is 20 levels plus 50 siblings
    // down, which is 70, less than the chain of 100 that is known to pass.
    for (int level = 0; level < 20; ++level) {
        auto head = node(u"level", dbField(u"t", u"v", level), LOVDSSortOrderAscending);
        CComPtr<ILOVField> last = head;
        for (int d = 0; d < 50; ++d) {
            auto desc = node(u"desc", nullptr, LOVDSSortOrderNoSort);
            last->put_Sibling(desc);
            last = desc;
        }
        if (above)
            above->put_Child(head);
        else
            root = head;
        above = head;
    }
    auto loaded = loadText<ILOVField>(u"Tolvane.ReportModel.LOVField.1", saveText(root, 7));
    // Flags 7 again, so the DOM result is compared without nulls, while the serializer's result
    // below has to match the original exactly.
    EXPECT_EQ(describe(loaded), withoutNulls(describe(root)));

    auto serializer = createByProgId<IOVXmlSerializer>(xmlserial::kProgIdSerializer);
    CComQIPtr<IOVXmlSerialize> serialize(root);
    CComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    ASSERT_EQ(serializer->Serialize(serialize, stream, 7), S_OK);
    CComPtr<IUnknown> read;
    ASSERT_EQ(serializer->Deserialize(stream, &read), S_OK);
    CComQIPtr<ILOVField> sax(read);
    EXPECT_EQ(describe(sax), describe(root));
}

}  // namespace
