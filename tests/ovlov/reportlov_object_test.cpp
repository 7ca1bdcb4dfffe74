// The report data source as an object: its slots, copying and cloning, and its XML form
// saved into a host's document and loaded again, query definition included, with no
// password in clear.
#include "reportengine_test_server.h"
#include "reportlov_fixture.h"
#include "sentinel.h"

using namespace rltest;
using ATL::CComBSTR;
using ATL::CComPtr;
using ATL::CComQIPtr;
using ATL::CComVariant;

namespace {

CComPtr<ITOVQueryDefinition> definitionOf(ILOVDataSource* s) {
    CComVariant v;
    EXPECT_EQ(s->get_Definition(&v), S_OK);
    EXPECT_EQ(v.vt, VT_DISPATCH);
    return CComQIPtr<ITOVQueryDefinition>(v.pdispVal);
}

CComPtr<ILOVField> schemaOf(ILOVDataSource* s) {
    CComPtr<ILOVField> f;
    EXPECT_EQ(s->get_Schema(&f), S_OK);
    return f;
}

std::string nameOf(ILOVDataSource* s) {
    CComBSTR b;
    s->get_Name(&b);
    return narrow(b, true);
}

std::string passwordOfFirstTable(ITOVQueryDefinition* def) {
    CComPtr<ITOVTables> tables;
    def->get_Tables(&tables);
    CComPtr<ITOVTable> t;
    tables->get_Item(0, &t);
    CComPtr<ITOVConnectionInfo> info;
    t->get_ConnectionInfo(&info);
    return mitest::passwordOf(info);
}

// The object saved into the element of a new host document and loaded into a new data source
// from the document's text; xml receives that text.
CComPtr<ILOVDataSource> savedAndLoaded(ILOVDataSource* source, std::u16string& xml) {
    CComQIPtr<ISPersistXml> persist(source);
    CComPtr<IXMLDOMDocument> document;
    CComPtr<IXMLDOMElement> root = hostElement(document);
    auto context = make<IXmlSerializationContext>(CLSID_OVXmlSerializationContext);
    EXPECT_EQ(persist->Save(root, 1, context), S_OK);
    CComBSTR text;
    document->get_xml(&text);
    xml.assign(text.m_str, text.Length());
    auto reread = make<IXMLDOMDocument>(CLSID_DOMDocument40);
    VARIANT_BOOL ok = VARIANT_FALSE;
    EXPECT_EQ(reread->loadXML(text, &ok), S_OK);
    CComPtr<IXMLDOMElement> element;
    reread->get_documentElement(&element);
    auto loaded = nxtest::createDataSource(CLSID_ReportLOVDataSource);
    EXPECT_EQ(CComQIPtr<ISPersistXml>(loaded)->Load(
                  element, make<IXmlSerializationContext>(CLSID_OVXmlSerializationContext)),
              S_OK);
    return loaded;
}

class ReportObject : public ReportTest {
protected:
    CComPtr<ILOVDataSource> filled() {
        auto s = nxtest::createDataSource(CLSID_ReportLOVDataSource);
        s->put_Name(CComBSTR(u"Cities"));
        s->put_Description(CComBSTR(u"All cities & towns"));
        s->put_Schema(schema());
        auto def = definition();
        CComPtr<ITOVTables> tables;
        def->get_Tables(&tables);
        CComPtr<ITOVTable> t;
        tables->get_Item(0, &t);
        CComPtr<ITOVConnectionInfo> info;
        t->get_ConnectionInfo(&info);
        info->put_Password(CComBSTR(kVaultPassword));
        EXPECT_EQ(s->put_Definition(CComVariant(static_cast<IDispatch*>(def.p))), S_OK);
        return s;
    }
};

TEST_F(ReportObject, ANewObjectIsEmpty) {
    auto s = nxtest::createDataSource(CLSID_ReportLOVDataSource);
    EXPECT_EQ(nameOf(s), "");
    EXPECT_FALSE(schemaOf(s));
    EXPECT_FALSE(definitionOf(s));
    CComBSTR className;
    ASSERT_EQ(s->get_ClassName(&className), S_OK);
    EXPECT_EQ(narrow(className, true), "ReportLOVDataSource");
    EXPECT_EQ(s->get_Definition(nullptr), E_POINTER);
    EXPECT_EQ(s->put_EnterpriseToken(CComBSTR(testsupport::kSentinelTokenW)), E_NOTIMPL);
    EXPECT_EQ(s->Equals(s, nullptr), E_NOTIMPL);
    CComQIPtr<ISupportErrorInfo> support(s);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ILOVDataSource), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_ITOVCursor), S_FALSE);
}

TEST_F(ReportObject, PutDefinitionTakesQueryDefinitionsByType) {
    auto s = filled();
    struct Case {
        VARTYPE vt;
        bool object;
        HRESULT expected;
        bool kept;
    } cases[] = {{VT_BSTR, false, E_INVALIDARG, true}, {VT_I4, false, E_INVALIDARG, true},
                 {VT_EMPTY, false, E_POINTER, true},   {VT_NULL, false, E_POINTER, true},
                 {VT_DISPATCH, false, S_OK, false},    {VT_UNKNOWN, true, E_INVALIDARG, true}};
    for (const auto& c : cases) {
        s->put_Definition(CComVariant(static_cast<IDispatch*>(definition().p)));
        VARIANT v;
        VariantInit(&v);
        v.vt = c.vt;
        CComPtr<ITOVFields> notADefinition = make<ITOVFields>(CLSID_TOVFields);
        if (c.vt == VT_BSTR) v.bstrVal = nullptr;
        if (c.vt == VT_DISPATCH) v.pdispVal = nullptr;
        if (c.vt == VT_UNKNOWN) v.punkVal = notADefinition.p;
        EXPECT_EQ(s->put_Definition(v), c.expected) << c.vt;
        EXPECT_EQ(static_cast<bool>(definitionOf(s)), c.kept) << c.vt;
    }
}

TEST_F(ReportObject, CopiesShareOrCloneSchemaAndDefinition) {
    auto s = filled();
    for (VARIANT_BOOL deep : {VARIANT_TRUE, VARIANT_FALSE, VARIANT_BOOL(1)}) {
        CComPtr<ILOVDataSource> copy;
        ASSERT_EQ(s->Clone(deep, &copy), S_OK);
        EXPECT_EQ(nameOf(copy), "Cities");
        const bool shared = deep != VARIANT_TRUE;
        EXPECT_EQ(schemaOf(copy).IsEqualObject(schemaOf(s)), shared);
        EXPECT_EQ(definitionOf(copy).IsEqualObject(definitionOf(s)), shared);
        ASSERT_TRUE(definitionOf(copy));
        EXPECT_EQ(passwordOfFirstTable(definitionOf(copy)), testsupport::kSentinelPassword);
        copy->put_Name(CComBSTR(u"Other"));
        EXPECT_EQ(nameOf(s), "Cities");
    }
    // A deep copy from an object without schema leaves the target's schema; a shallow one
    // clears it.
    auto empty = nxtest::createDataSource(CLSID_ReportLOVDataSource);
    auto target = filled();
    ASSERT_EQ(empty->CopyTo(target, VARIANT_TRUE), S_OK);
    EXPECT_TRUE(schemaOf(target));
    ASSERT_EQ(empty->CopyTo(target, VARIANT_FALSE), S_OK);
    EXPECT_FALSE(schemaOf(target));
    EXPECT_FALSE(definitionOf(target));
    EXPECT_EQ(s->CopyTo(nullptr, VARIANT_TRUE), E_INVALIDARG);
    EXPECT_EQ(s->Clone(VARIANT_TRUE, nullptr), E_POINTER);
}

TEST_F(ReportObject, SavedIntoAHostDocumentAndLoadedAgain) {
    auto s = filled();
    std::u16string xml;
    auto loaded = savedAndLoaded(s, xml);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(nameOf(loaded), "Cities");
    ASSERT_TRUE(schemaOf(loaded));
    ASSERT_TRUE(definitionOf(loaded));
    EXPECT_EQ(passwordOfFirstTable(definitionOf(loaded)), testsupport::kSentinelPassword);
    EXPECT_EQ(xml.find(testsupport::kSentinelPasswordW), std::u16string::npos);
    EXPECT_NE(xml.find(u"QueryDefinition"), std::u16string::npos);
    // The SAX-style form holds the same members, the password scrambled.
    CComPtr<IStream> stream = make<IStream>(CLSID_MemoryStream);
    auto writer = make<IOVXmlSerializer>(CLSID_OVXmlSerializer);
    ASSERT_EQ(writer->Serialize(CComQIPtr<IOVXmlSerialize>(s), stream, 7), S_OK);
    STATSTG stat{};
    stream->Stat(&stat, STATFLAG_NONAME);
    std::string sax(static_cast<std::size_t>(stat.cbSize.QuadPart), '\0');
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    ULONG got = 0;
    stream->Read(sax.data(), static_cast<ULONG>(sax.size()), &got);
    EXPECT_NE(sax.find("QueryDefinition"), std::string::npos);
    EXPECT_NE(sax.find("Cities"), std::string::npos);
    EXPECT_EQ(sax.find(testsupport::kSentinelPassword), std::string::npos);
    // The loaded object gives values like the saved one.
    CComPtr<ITOVCursor> cursor;
    ASSERT_EQ(loaded->GetValues(nullptr, names({u"Country"}), &cursor), S_OK);
    EXPECT_EQ(walk(cursor), "France;Germany;Japan");
}

}  // namespace
