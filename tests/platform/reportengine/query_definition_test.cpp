// The query definition a host hands over: its classes as a host finds them, its tables and
// joins through the XML form (DOM and serializer component) with no password in clear, and
// deep and shallow clones.
#include <gtest/gtest.h>

#include <string>

#include "reportengine_test_server.h"
#include "sentinel.h"

using ATL::CComBSTR;
using ATL::CComPtr;
using ATL::CComQIPtr;
using reportenginetest::create;

namespace {

// A null BSTR becomes "<null>" while an empty one becomes "", so a description shows which of the
// two a getter returned.
std::string text(BSTR b) {
    return b == nullptr ? std::string("<null>") : win32::toUtf8(b);
}

// Builds a table with one field, Name, carrying the table's own alias, and a connection whose user
// is "reader" and whose password is the sentinel. The single field is what gives the "/1" at the
// end of each table in kExpected, so adding another here means changing that string too.
CComPtr<ITOVTable> table(const char16_t* name, const char16_t* alias, const char16_t* server) {
    auto t = create<ITOVTable>(CLSID_TOVTable);
    t->put_Name(CComBSTR(name));
    t->put_Alias(CComBSTR(alias));
    auto f = create<ITOVDatabaseField>(CLSID_TOVDatabaseField);
    f->put_Name(CComBSTR(u"Name"));
    f->put_TableAlias(CComBSTR(alias));
    CComPtr<ITOVFields> fields;
    t->get_Fields(&fields);
    fields->Add(f);
    auto info = create<ITOVConnectionInfo>(CLSID_TOVConnectionInfo);
    info->put_UserName(CComBSTR(u"reader"));
    info->put_Password(CComBSTR(testsupport::kSentinelPasswordW));
    auto attributes = create<ITOVPropertyBag>(CLSID_TOVPropertyBag);
    attributes->put_StringValue(CComBSTR(u"Server Name"), CComBSTR(server));
    info->put_Attributes(attributes);
    t->put_ConnectionInfo(info);
    return t;
}

// The link setters take the general field interface, which has no table alias here, so the object
// is made as a database field, given its alias and then asked for ITOVField.
CComPtr<ITOVField> field(const char16_t* alias, const char16_t* name) {
    auto f = create<ITOVDatabaseField>(CLSID_TOVDatabaseField);
    f->put_Name(CComBSTR(name));
    f->put_TableAlias(CComBSTR(alias));
    return CComQIPtr<ITOVField>(f);
}

// Country joined to City on Code = CountryCode, kind 1 with operator 8.
CComPtr<ITOVQueryDefinition> definition() {
    auto def = create<ITOVQueryDefinition>(CLSID_TOVQueryDefinition);
    CComPtr<ITOVTables> tables;
    // The getter hands out the definition's own collection, so adding to it changes the definition
    // and nothing has to be put back. The join's links and the definition's joins below work the
    // same way.
    def->get_Tables(&tables);
    tables->Add(table(u"Country", u"co", u"geo"));
    tables->Add(table(u"City", u"ci", u"geo"));
    auto join = create<ITOVQueryJoin>(CLSID_TOVQueryJoin);
    join->put_SourceTableAlias(CComBSTR(u"co"));
    join->put_TargetTableAlias(CComBSTR(u"ci"));
    join->put_JoinKind(1);
    auto link = create<ITOVQueryLink>(CLSID_TOVQueryLink);
    link->put_SourceField(field(u"co", u"Code"));
    link->put_TargetField(field(u"ci", u"CountryCode"));
    link->put_LinkOperator(8);
    CComPtr<ITOVQueryLinks> links;
    join->get_Links(&links);
    links->Add(link);
    CComPtr<ITOVQueryJoins> joins;
    def->get_TableJoin(&joins);
    joins->Add(join);
    return def;
}

// The definition as one line: tables (name/alias/user/password/server) and joins.
std::string describe(ITOVQueryDefinition* def) {
    std::string s;
    CComPtr<ITOVTables> tables;
    EXPECT_EQ(def->get_Tables(&tables), S_OK);
    LONG count = 0;
    tables->get_Count(&count);
    for (LONG i = 0; i < count; ++i) {
        // Declared inside the loop so that each pass gives the getters empty pointers and strings
        // to fill.
        CComPtr<ITOVTable> t;
        tables->get_Item(i, &t);
        CComBSTR name, alias, user, password, server;
        t->get_Name(&name);
        t->get_Alias(&alias);
        CComPtr<ITOVConnectionInfo> info;
        t->get_ConnectionInfo(&info);
        if (info) {
            info->get_UserName(&user);
            info->get_Password(&password);
            CComPtr<ITOVPropertyBag> attributes;
            info->get_Attributes(&attributes);
            // Without a connection, or without attributes on it, the server text stays null and
            // prints as "<null>" instead of stopping the walk.
            if (attributes) attributes->get_StringValue(CComBSTR(u"Server Name"), &server);
        }
        CComPtr<ITOVFields> fields;
        t->get_Fields(&fields);
        LONG nFields = 0;
        fields->get_Count(&nFields);
        // Fields enter only as a number, so a renamed field would not show here. A complete table
        // reads name, alias, user, password, server and count, as in "T(City/ci/reader/" followed
        // by the password and "/geo/1)".
        s += "T(" + text(name) + "/" + text(alias) + "/" + text(user) + "/" + text(password) + "/" +
             text(server) + "/" + std::to_string(nFields) + ")";
    }
    CComPtr<ITOVQueryJoins> joins;
    EXPECT_EQ(def->get_TableJoin(&joins), S_OK);
    joins->get_Count(&count);
    for (LONG i = 0; i < count; ++i) {
        CComPtr<ITOVQueryJoin> j;
        joins->get_Item(i, &j);
        CComBSTR source, target;
        j->get_SourceTableAlias(&source);
        j->get_TargetTableAlias(&target);
        LONG kind = 0;
        j->get_JoinKind(&kind);
        s += "J(" + text(source) + ">" + text(target) + "/" + std::to_string(kind);
        CComPtr<ITOVQueryLinks> links;
        j->get_Links(&links);
        LONG nLinks = 0;
        links->get_Count(&nLinks);
        for (LONG k = 0; k < nLinks; ++k) {
            CComPtr<ITOVQueryLink> l;
            links->get_Item(k, &l);
            CComPtr<ITOVField> from, to;
            l->get_SourceField(&from);
            l->get_TargetField(&to);
            CComBSTR fromName, toName;
            // A link end may be missing; its name then prints as "<null>" and the rest of the join
            // is still described.
            if (from) from->get_Name(&fromName);
            if (to) to->get_Name(&toName);
            LONG op = 0;
            l->get_LinkOperator(&op);
            // Each link adds one piece inside the join's brackets: Code to CountryCode with
            // operator 8 gives "/Code=CountryCode@8", so several links would follow each other
            // before the closing bracket.
            s += "/" + text(fromName) + "=" + text(toName) + "@" + std::to_string(op);
        }
        s += ")";
    }
    return s;
}

// The index counts from 0 and must exist, because the result of get_Item is not checked and infoAt
// uses the returned pointer at once.
CComPtr<ITOVTable> tableAt(ITOVQueryDefinition* def, LONG index) {
    CComPtr<ITOVTables> tables;
    def->get_Tables(&tables);
    CComPtr<ITOVTable> t;
    tables->get_Item(index, &t);
    return t;
}

// Returns the connection the table really holds, not a copy. The clone test depends on this: it
// sets a password through one definition's connection and looks for it through another's.
CComPtr<ITOVConnectionInfo> infoAt(ITOVQueryDefinition* def, LONG index) {
    CComPtr<ITOVConnectionInfo> info;
    tableAt(def, index)->get_ConnectionInfo(&info);
    return info;
}

// The narrow form of the password that table() sets in its wide form. It has to stay above
// kExpected, which is built from it during the same start-up initialisation, in order of
// definition.
const std::string kPassword = testsupport::kSentinelPassword;
const std::string kExpected = "T(Country/co/reader/" + kPassword + "/geo/1)T(City/ci/reader/" +
                              kPassword + "/geo/1)J(co>ci/1/Code=CountryCode@8)";

class QueryDefinition : public ::testing::Test {
protected:
    // S_OK is demanded, not just success: CoInitializeEx answers S_FALSE when the thread already
    // has COM initialised, which would mean an earlier initialisation was never balanced.
    void SetUp() override {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        ASSERT_EQ(reportenginetest::registerServers(), S_OK);
    }
    // The tests keep their COM pointers in local variables, which are released before this runs. A
    // pointer kept as a fixture member would be released only after COM is gone.
    void TearDown() override { CoUninitialize(); }
};

TEST_F(QueryDefinition, ClassesAreFoundByIdProgIdAndTypeName) {
    const reportmodeltest::ClassCase cases[] = {
        {&CLSID_TOVQueryDefinition, &IID_ITOVQueryDefinition,
         reportengine::kTypeTOVQueryDefinition},
        {&CLSID_TOVQueryJoin, &IID_ITOVQueryJoin, reportengine::kTypeTOVQueryJoin},
        {&CLSID_TOVQueryLink, &IID_ITOVQueryLink, reportengine::kTypeTOVQueryLink},
    };
    for (const auto& c : cases) reportmodeltest::expectCreatable(c);
}

TEST_F(QueryDefinition, ANewDefinitionHasEmptyCollectionsOfItsOwn) {
    auto def = create<ITOVQueryDefinition>(CLSID_TOVQueryDefinition);
    // An empty text says more than that the counts are 0: describe() also expects both getters to
    // succeed and then calls through the collections they return, so they must exist.
    EXPECT_EQ(describe(def), "");
    EXPECT_EQ(def->get_Tables(nullptr), E_POINTER);
    EXPECT_EQ(def->get_TableJoin(nullptr), E_POINTER);
    CComPtr<ITOVQueryJoins> joins;
    def->get_TableJoin(&joins);
    // Any answer but S_OK will do, since only the refusal of a null join matters here.
    EXPECT_NE(joins->Add(nullptr), S_OK);
}

TEST_F(QueryDefinition, TravelsThroughBothXmlFormsWithoutThePasswordInClear) {
    auto def = definition();
    std::u16string dom;
    auto byDom = reportmodeltest::domRoundTrip<ITOVQueryDefinition>(def, 0, &dom);
    ASSERT_TRUE(byDom);
    // This comparison and the search below belong together. A password lost on the way would pass
    // the search alone, and one written in clear would pass the comparison alone.
    EXPECT_EQ(describe(byDom), kExpected);
    EXPECT_EQ(dom.find(testsupport::kSentinelPasswordW), std::u16string::npos);
    std::string sax;
    auto bySerializer = reportmodeltest::serializerRoundTrip<ITOVQueryDefinition>(def, &sax);
    ASSERT_TRUE(bySerializer);
    EXPECT_EQ(describe(bySerializer), kExpected);
    EXPECT_EQ(sax.find(kPassword), std::string::npos);
}

TEST_F(QueryDefinition, ADeepCloneSharesNothingAShallowOneSharesItsTables) {
    auto def = definition();
    // The definition is built once for both passes, so each pass must leave it matching kExpected.
    for (VARIANT_BOOL deep : {VARIANT_TRUE, VARIANT_FALSE}) {
        CComPtr<ITOVQueryDefinition> copy;
        ASSERT_EQ(def->Clone(deep, &copy), S_OK);
        EXPECT_EQ(describe(copy), kExpected);
        // IsEqualObject compares COM identity, so equal contents in two separate tables do not
        // count as the same.
        const bool same = tableAt(copy, 1).IsEqualObject(tableAt(def, 1));
        EXPECT_EQ(same, deep == VARIANT_FALSE);
        // A logon answered on the copy reaches the original only through shared tables.
        infoAt(copy, 0)->put_Password(CComBSTR(testsupport::kSentinelOtherPasswordW));
        CComBSTR original;
        infoAt(def, 0)->get_Password(&original);
        EXPECT_EQ(text(original), deep ? kPassword : testsupport::kSentinelOtherPassword);
        // Puts the first password back after a shallow copy has changed it through the shared
        // table. The deep pass leaves the definition as it was, so this line is what keeps the
        // passes independent of their order.
        infoAt(def, 0)->put_Password(CComBSTR(testsupport::kSentinelPasswordW));
    }
    EXPECT_EQ(def->Clone(VARIANT_TRUE, nullptr), E_POINTER);
}

}  // namespace
