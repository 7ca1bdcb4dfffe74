// The group path of a request and the octet form of objects: one path per request whatever
// the context, the element texts, values that cannot be texts, objects that cannot be
// serialized, a round trip through the serializer component, and empty octet sequences.
#include <filesystem>

#include "facade_fixture.h"
#include "logger/logger_api.h"
#include "lovhelper.h"
#include "lovwire.h"
#include "nx_fixture.h"
#include "nx_objects.h"
#include "ovlov/com_error.h"
#include "ovlov/logger_facade.h"
#include "typelib/lovcontext.h"
#include "typelib/tov.h"
#include "typelib/xmlpersist.h"

namespace {

using namespace nxtest;
using namespace nxobjects;

class WireTest : public ovlovtest::FacadeTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        registerModules();
        configureLogger(50, true);
        ovlovtest::setCommonFiles(ovlovtest::kLoggerDir);
        LoadLogger(50, 0);
        ASSERT_TRUE(LogIsActive());
    }
    void TearDown() override {
        UnloadLogger();
        CoFreeUnusedLibraries();
        CoUninitialize();
    }

    // Country (field CountryName) > Region (field Region).
    ATL::CComPtr<ILOVField> schema() {
        ATL::CComPtr<ITOVFields> fields = make<ITOVFields>(CLSID_TOVFields);
        for (const char16_t* name : {u"Country", u"Region"}) {
            ATL::CComPtr<ITOVField> field = make<ITOVField>(CLSID_TOVDatabaseField);
            field->put_Name(ATL::CComBSTR(name));
            fields->Add(field);
        }
        ATL::CComPtr<ILOVField> root;
        EXPECT_EQ(buildLOVSchema(fields, nullptr, nullptr, &root), S_OK);
        ATL::CComPtr<ITOVField> first;
        root->get_Field(&first);
        first->put_Name(ATL::CComBSTR(u"CountryName"));
        return root;
    }

    ATL::CComPtr<ILOVContext> context(
        const std::vector<std::pair<const char16_t*, VARIANT>>& nodes) {
        ATL::CComPtr<ILOVContext> result = make<ILOVContext>(CLSID_LOVContext);
        ATL::CComPtr<ILOVContextBuilder> builder;
        result.QueryInterface(&builder);
        for (const auto& [name, value] : nodes) {
            ATL::CComPtr<ILOVNode> node = make<ILOVNode>(CLSID_LOVNode);
            node->put_Name(ATL::CComBSTR(name));
            ATL::CComPtr<ITOVValues> values;
            node->get_Values(&values);
            ATL::CComPtr<ITOVValue> one = make<ITOVValue>(CLSID_TOVParameterDiscreteValue);
            one->put_Value(value);
            values->Add(one);
            builder->AddNode(node);
        }
        return result;
    }

    // The elements of the one path that a build gives.
    std::vector<std::string> build(ILOVContext* context) {
        GroupPathList list;
        EXPECT_EQ(buildGroupPaths(context, schema(), &list), S_OK);
        EXPECT_EQ(list.size(), 1u);
        return list.empty() ? std::vector<std::string>() : elements(list[0]);
    }

    static std::vector<std::string> elements(ITOVGroupPath* path) {
        std::vector<std::string> out;
        LONG count = 0;
        path->get_Count(&count);
        for (LONG i = 0; i < count; ++i) {
            ATL::CComVariant element;
            path->get_Item(i, &element);
            out.push_back(narrow(element.bstrVal));
        }
        return out;
    }
};

VARIANT text(const char16_t* value) {
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(value);
    return v;
}

VARIANT boolean(SHORT value) {
    VARIANT v;
    v.vt = VT_BOOL;
    v.boolVal = value;
    return v;
}

VARIANT number(LONG value) {
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

TEST_F(WireTest, OnePathForEveryContext) {
    EXPECT_EQ(build(nullptr), std::vector<std::string>());
    EXPECT_EQ(build(context({})), std::vector<std::string>());
    struct Case {
        std::vector<std::pair<const char16_t*, VARIANT>> nodes;
        std::vector<std::string> elements;
    } cases[] = {
        {{{u"Country", text(u"France")}}, {"CountryName[France]"}},
        {{{u"Country", text(u"France")}, {u"Region", text(u"Alsace")}, {u"City", number(42)}},
         {"CountryName[France]", "Region[Alsace]", "[42]"}},
        {{{u"country", text(u"x")}}, {"[x]"}},
        {{{u"Region", boolean(VARIANT_TRUE)}, {u"Region", boolean(1)}, {u"Region", boolean(0)}},
         {"Region[True]", "Region[True]", "Region[False]"}},
    };
    for (Case& c : cases) {
        EXPECT_EQ(build(context(c.nodes)), c.elements);
        for (auto& node : c.nodes) VariantClear(&node.second);
    }
}

TEST_F(WireTest, AValueThatIsNoTextEndsTheBuildAndLeavesTheList) {
    VARIANT object;
    object.vt = VT_UNKNOWN;
    object.punkVal = make<IUnknown>(CLSID_TOVFields).Detach();
    ATL::CComPtr<ILOVContext> bad = context({{u"Country", object}});
    VariantClear(&object);
    GroupPathList list;
    EXPECT_TRUE(FAILED(raised([&] { buildGroupPaths(bad, schema(), &list); })));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(raised([&] { buildGroupPaths(nullptr, nullptr, &list); }), E_POINTER);
    EXPECT_TRUE(logged(log(), "\nNULL pointer@buildGroupPaths"));
}

TEST_F(WireTest, SerializeAndReadBack) {
    ATL::CComPtr<ITOVGroupPath> path = make<ITOVGroupPath>(CLSID_TOVGroupPath);
    path->Add(ATL::CComVariant(u"Country[France]"));
    path->Add(ATL::CComVariant(u"Region[]]"));
    KTI_KTIovlov_SeqOctet octets;
    EXPECT_EQ(serialize(path, &octets), S_OK);
    ASSERT_GT(octets.length(), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(octets.get_buffer()), 5), "<?xml");
    ATL::CComPtr<IUnknown> back;
    EXPECT_EQ(deSerialize(&octets, back), S_OK);
    ATL::CComPtr<ITOVGroupPath> read;
    ASSERT_EQ(back.QueryInterface(&read), S_OK);
    EXPECT_EQ(elements(read), (std::vector<std::string>{"Country[France]", "Region[]]"}));

    // An object without the XML interface, and none at all.
    ATL::CComPtr<IUnknown> context = make<IUnknown>(CLSID_LOVContext);
    EXPECT_EQ(raised([&] { serialize(context, &octets); }), E_POINTER);
    EXPECT_TRUE(logged(log(), "\nNULL IOVXmlSerializer pointer@serialize"));
    EXPECT_EQ(raised([&] { serialize(nullptr, &octets); }), E_POINTER);
    EXPECT_TRUE(logged(log(), "\nNULL pointer@serialize"));
    EXPECT_EQ(raised([&] { deSerialize(nullptr, back); }), E_POINTER);
    EXPECT_TRUE(logged(log(), "\nNULL pointer@deSerialize"));
}

TEST_F(WireTest, ZeroOctetsGiveAnEmptyStreamWithOrWithoutABuffer) {
    KTI_KTIovlov_SeqOctet none;
    KTI_KTIovlov_SeqOctet emptied;
    emptied.length(4);
    emptied.length(0);
    for (const KTI_KTIovlov_SeqOctet* octets : {&none, &emptied}) {
        ATL::CComPtr<IStream> stream;
        EXPECT_EQ(BinaryArrayToIStream(octets, &stream), S_OK);
        ASSERT_TRUE(stream);
        STATSTG stat{};
        stream->Stat(&stat, STATFLAG_NONAME);
        EXPECT_EQ(stat.cbSize.QuadPart, 0u);
        KTI_KTIovlov_SeqOctet copy;
        EXPECT_EQ(IStreamToBinaryArray(stream.Detach(), &copy), S_OK);
        EXPECT_EQ(copy.length(), 0u);
    }
    EXPECT_EQ(raised([&] { BinaryArrayToIStream(nullptr, nullptr); }), E_POINTER);
    EXPECT_EQ(raised([&] { IStreamToBinaryArray(nullptr, &none); }), E_POINTER);
}

}  // namespace
