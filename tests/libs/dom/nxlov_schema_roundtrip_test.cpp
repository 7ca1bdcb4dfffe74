// An NX data source with a schema tree and group fields: saved to a document, written out as
// text, parsed again and loaded, it comes back whole, nested objects included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dom_fixture.h"
#include "ovlov/ovlov_private_i.h"
#include "sentinel.h"
#include "typelib/ovlovlib.h"

namespace {

// The suite's token as the NX data source keeps it (with "SERVER" appended).
const std::u16string kServerToken = std::u16string(testsupport::kSentinelTokenW) + u"SERVER";

using namespace _xml_util;
using namespace xmltest;

// Records every member, walking into nested objects through their own Serialize.
class DeepWriter : public RecordingWriter {
public:
    // Objects are opened up here instead of being noted as one call. The unnamed last argument has
    // no influence on the record.
    HRESULT WriteObject(LPCOLESTR name, IOVXmlSerialize* object, IXmlSerializationContext* context,
                        LONG) override {
        return nested("Object " + narrow(name), object, context);
    }
    HRESULT WriteObjectItem(LPCOLESTR name, IOVXmlSerialize* object, LONG index,
                            IXmlSerializationContext* context, LONG) override {
        return nested("ObjectItem " + narrow(name) + " " + std::to_string(index), object, context);
    }

private:
    // Passing this writer on to the object puts its members into the same list, depth first,
    // between an opening line and a closing brace. A schema node opens with "Object
    // Field=Tolvane.ReportModel.LOVField.1 {", built from the member name, the type and the
    // version. The walk ends only where no further object is nested, so the tree must not contain
    // a cycle.
    HRESULT nested(const std::string& what, IOVXmlSerialize* object,
                   IXmlSerializationContext* context) {
        // A null object gets a line of its own and counts as success, so an unset member stays
        // distinguishable from one that was never written.
        if (object == nullptr) {
            calls.push_back(what + "=null");
            return S_OK;
        }
        CComBSTR type, version;
        object->GetTypeName(&type);
        object->GetVersion(&version);
        calls.push_back(what + "=" + narrow(type) + "." + narrow(version) + " {");
        const HRESULT hr = object->Serialize(this, context);
        // The brace is added before the result is returned, so the record stays balanced even when
        // the nested object reports a failure.
        calls.push_back("}");
        return hr;
    }
};

// The interface identifier is derived from the template argument, so the pointer type and the
// requested interface cannot drift apart. On failure the test is marked as failed and the returned
// pointer is null.
template <class I>
CComPtr<I> create(REFCLSID clsid) {
    CComPtr<I> object;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, __uuidof(I),
                               reinterpret_cast<void**>(&object)),
              S_OK);
    return object;
}

// One name fills three properties, while the heading holds angle brackets, an ampersand and
// quotes, so every field in the tree exercises escaping.
CComPtr<ITOVDatabaseField> field(const char16_t* alias, const char16_t* name) {
    auto f = create<ITOVDatabaseField>(CLSID_TOVDatabaseField);
    f->put_TableAlias(CComBSTR(alias));
    f->put_Name(CComBSTR(name));
    f->put_DatabaseFieldName(CComBSTR(name));
    f->put_Description(CComBSTR(name));
    f->put_HeadingText(CComBSTR(u"Heading <1> & \"2\""));
    f->put_Type(ovFieldValueTypeStringField);
    f->put_Length(40);
    return f;
}

class NXLOVSchemaRoundTrip : public DomTest {
protected:
    // Both servers have to be registered before a body runs, and a fatal failure in either step
    // keeps the body from running.
    void SetUp() override {
        DomTest::SetUp();
        ASSERT_EQ(msxmltest::registerServer(OVLOV_MODULE_PATH), S_OK);
        ASSERT_EQ(msxmltest::registerServer(REPORTMODEL_SERVER), S_OK);
    }

    static std::vector<std::string> members(IUnknown* source) {
        CComQIPtr<IOVXmlSerialize> serialize(source);
        EXPECT_TRUE(serialize);
        DeepWriter writer;
        EXPECT_EQ(serialize->Serialize(&writer, nullptr), S_OK);
        return writer.calls;
    }

    // Three levels (Country, Region, City), each with two description fields, a sort order
    // per level, and the value field of each level in the group fields.
    static CComPtr<IUnknown> filledSource() {
        auto source = create<IUnknown>(CLSID_NXLOVDataSource);
        CComQIPtr<IOVSAXEventHandler> handler(source);
        SaxValueKind kind;
        EXPECT_EQ(handler->StartElement(u"", 0, &kind), S_OK);
        const struct {
            const char16_t* path;
            const char16_t* value;
        } texts[] = {{u"Name", u"Places"},
                     {u"Desc", u"Country > Region > City"},
                     {u"Cuid", u"AbCdEf0123"},
                     {u"EnterpriseToken", kServerToken.c_str()},
                     {u"RptInstanceCUID", u"Inst-77"}};
        for (const auto& t : texts)
            EXPECT_EQ(handler->OnStringValue(t.path, CComBSTR(t.value)), S_OK);

        // This collection receives the value field of each level, the same object that is also set
        // on the level's own node. Such a field therefore appears twice in the dump.
        auto groups = create<ITOVFields>(CLSID_TOVFields);
        const char16_t* levels[] = {u"Country", u"Region", u"City"};
        const LOVDSSortOrderEnum orders[] = {LOVDSSortOrderAscending, LOVDSSortOrderDescending,
                                             LOVDSSortOrderNoSort};
        CComPtr<ILOVField> root, above;
        // Two pointers drive the linking: "above" is the previous level and takes the next one as
        // its child, "last" is the end of the current sibling chain. Country ends up with the
        // siblings Code and Population, and with Region as its child; Region in turn gets City.
        for (int i = 0; i < 3; ++i) {
            auto level = create<ILOVField>(CLSID_LOVField);
            auto value = field(u"geo", levels[i]);
            level->put_Name(CComBSTR(levels[i]));
            level->put_Field(value);
            level->put_SortOrder(orders[i]);
            groups->Add(value);
            // The chain starts at the level node itself, so the first description becomes its
            // direct sibling and the second hangs on the first.
            CComPtr<ILOVField> last = level;
            for (const char16_t* d : {u"Code", u"Population"}) {
                auto desc = create<ILOVField>(CLSID_LOVField);
                desc->put_Name(CComBSTR(d));
                desc->put_Field(field(levels[i], d));
                last->put_Sibling(desc);
                last = desc;
            }
            // Only the first pass has no level above it, and that level becomes the root handed to
            // the source.
            if (above)
                above->put_Child(level);
            else
                root = level;
            above = level;
        }
        EXPECT_EQ(handler->OnObjectValue(u"Field", root), S_OK);
        EXPECT_EQ(handler->OnObjectValue(u"GroupFields", groups), S_OK);
        return source;
    }
};

TEST_F(NXLOVSchemaRoundTrip, SavedTextLoadsBackWhole) {
    CComPtr<IUnknown> source = filledSource();
    const std::vector<std::string> expected = members(source);
    // The nested objects are really there to compare: 3 levels x 3 nodes, 12 fields.
    std::size_t nodes = 0, fields = 0;
    // A match adds one, since the comparison yields a bool. The leading equals sign and the
    // trailing brace restrict the match to opening lines. Nine fields come from the nodes and
    // three more from the group collection, which makes twelve.
    for (const std::string& call : expected) {
        nodes += call.find("=Tolvane.ReportModel.LOVField.1 {") != std::string::npos;
        fields += call.find("=Tolvane.ReportModel.TOVDatabaseField.1 {") != std::string::npos;
    }
    EXPECT_EQ(nodes, 9u);
    EXPECT_EQ(fields, 12u);

    // The text is saved under different context flags but loaded with a context created without
    // passing any, so loading has to work from the text alone.
    for (LONG flags : {0, 2, 7}) {
        CComQIPtr<ISPersistXml> persist(source);
        CComBSTR text;
        SaveObjectToString(persist, newContext(flags), &text);
        const std::u16string xml(text.m_str);
        EXPECT_EQ(xml.find(testsupport::kSentinelTokenW), std::u16string::npos) << flags;
        EXPECT_EQ(xml.find(u"cms01"), std::u16string::npos) << flags;
        // The type attribute on the nested element names the class to create on loading. The
        // searched text stops before the closing bracket, so further attributes may follow.
        EXPECT_NE(xml.find(u"<Field xsi:type=\"Tolvane.ReportModel.LOVField\""),
                  std::u16string::npos);
        EXPECT_NE(xml.find(u"<GroupFields xsi:type=\"Tolvane.ReportModel.TOVFields\""),
                  std::u16string::npos);

        CComPtr<IUnknown> loaded = create<IUnknown>(CLSID_NXLOVDataSource);
        CComQIPtr<ISPersistXml> target(loaded);
        LoadObjectFromString(target, newContext(), text);
        EXPECT_EQ(members(loaded), expected) << flags;

        // The loaded schema is what the data source hands out.
        CComQIPtr<ILOVDataSource> lov(loaded);
        CComPtr<ILOVField> schema;
        // Both checks are fatal because the schema pointer is dereferenced right after them.
        ASSERT_EQ(lov->get_Schema(&schema), S_OK);
        ASSERT_TRUE(schema);
        CComPtr<ITOVField> first;
        schema->get_Field(&first);
        EXPECT_TRUE(first);
    }
}

TEST_F(NXLOVSchemaRoundTrip, SaxWrittenFormLoadsThroughTheDomWhole) {
    registerPersistenceServices();
    CComPtr<IUnknown> source = filledSource();
    CComPtr<IOVXmlSerializer> serializer;
    ASSERT_EQ(CoCreateInstance(CLSID_OVXmlSerializer, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IOVXmlSerializer, reinterpret_cast<void**>(&serializer)),
              S_OK);
    CComQIPtr<IOVXmlSerialize> serialize(source);
    CComPtr<IStream> stream;
    ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &stream), S_OK);
    ASSERT_EQ(serializer->Serialize(serialize, stream, 2), S_OK);
    LARGE_INTEGER start{};
    // The loader reads from the current position, so the stream is rewound after the serializer
    // has written to it.
    stream->Seek(start, STREAM_SEEK_SET, nullptr);

    CComPtr<IUnknown> loaded = create<IUnknown>(CLSID_NXLOVDataSource);
    CComQIPtr<ISPersistXml> target(loaded);
    LoadObjectFromStream(target, newContext(), stream);
    // The deep dump covers nested nodes and fields too, so an object lost or reordered on the way
    // through the stream shows up as a difference.
    EXPECT_EQ(members(loaded), members(source));
}

}  // namespace
