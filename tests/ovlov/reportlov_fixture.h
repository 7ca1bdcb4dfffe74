// What the report data source's tests share: the module and the platform's modules
// registered in the test's registry, a Country table (alias co) joined to a City table
// (alias ci) in real SQLite files behind the report engine's server list, a query definition
// and a two-level schema over them.
#pragma once

#include <sqlite3.h>

#include <cstdlib>
#include <fstream>

#include "missinginfo_fixture.h"
#include "reportengine/reportengine.h"
#include "sentinel.h"
#include "typelib/lovcontext.h"
#include "xmlserial/xmlserial.h"

namespace rltest {

using mitest::make;
using nxtest::narrow;

// The password the "vault" server requires of "ana", and its SHA-256 digest (in hex) that the
// server list holds.
inline constexpr const char* kVaultDigest = testsupport::kSentinelPasswordSha256;
inline constexpr const char16_t* kVaultPassword = testsupport::kSentinelPasswordW;

// Brazil has no city and France has three. An inner join of the two tables on the country code
// gives five records, and a join that keeps all countries gives six.
inline constexpr const char* kPlaces =
    "CREATE TABLE Country (Code TEXT, Name TEXT);"
    "INSERT INTO Country VALUES ('FR','France'),('JP','Japan'),('DE','Germany'),('BR','Brazil');"
    "CREATE TABLE City (Name TEXT, CountryCode TEXT, Population INTEGER);"
    "INSERT INTO City VALUES ('Paris','FR',2100000),('Lyon','FR',520000),"
    "('Nice','FR',340000),('Tokyo','JP',14000000),('Berlin','DE',3600000);";

// Expects a new file, as the CREATE TABLE statements fail on tables that exist. The function
// returns void so that ASSERT_EQ can be used; a failed open leaves this function but does not stop
// the caller.
inline void writeDb(const std::filesystem::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    // The message is allocated by SQLite and has to be freed with its own function, which accepts
    // null when there was no error. It is freed after the check above has printed it.
    sqlite3_free(message);
    sqlite3_close(db);
}

// The display name and the database name are the same. The type is the string type for all fields,
// Population included, although its column is an INTEGER.
inline ATL::CComPtr<ITOVDatabaseField> dbField(const char16_t* alias, const char16_t* name) {
    auto f = make<ITOVDatabaseField>(CLSID_TOVDatabaseField);
    f->put_TableAlias(ATL::CComBSTR(alias));
    f->put_Name(ATL::CComBSTR(name));
    f->put_DatabaseFieldName(ATL::CComBSTR(name));
    f->put_Type(ovFieldValueTypeStringField);
    return f;
}

inline ATL::CComPtr<ITOVTable> table(const char16_t* name, const char16_t* alias,
                                     std::initializer_list<const char16_t*> columns,
                                     const char16_t* server) {
    auto t = make<ITOVTable>(CLSID_TOVTable);
    t->put_Name(ATL::CComBSTR(name));
    t->put_Alias(ATL::CComBSTR(alias));
    ATL::CComPtr<ITOVFields> fields;
    // The table's own collection is fetched and filled in place, so nothing is put back
    // afterwards. The tables, links and joins of the definition below work the same way.
    t->get_Fields(&fields);
    for (const char16_t* c : columns) fields->Add(ATL::CComQIPtr<ITOVField>(dbField(alias, c)));
    t->put_ConnectionInfo(mitest::connection(1, {{u"Server Name", server}}));
    return t;
}

// Country (co) joined to City (ci) on Code = CountryCode, both on the server; the join's kind
// and its link's operator as given.
inline ATL::CComPtr<ITOVQueryDefinition> definition(const char16_t* server = u"geo", LONG kind = 1,
                                                    LONG linkOperator = 0) {
    auto def = make<ITOVQueryDefinition>(CLSID_TOVQueryDefinition);
    ATL::CComPtr<ITOVTables> tables;
    def->get_Tables(&tables);
    tables->Add(table(u"Country", u"co", {u"Code", u"Name"}, server));
    tables->Add(table(u"City", u"ci", {u"Name", u"CountryCode", u"Population"}, server));
    auto join = make<ITOVQueryJoin>(CLSID_TOVQueryJoin);
    // The join refers to its tables by alias, so these two must match the aliases given to the
    // tables above, as must those of the link's fields.
    join->put_SourceTableAlias(ATL::CComBSTR(u"co"));
    join->put_TargetTableAlias(ATL::CComBSTR(u"ci"));
    join->put_JoinKind(kind);
    auto link = make<ITOVQueryLink>(CLSID_TOVQueryLink);
    link->put_SourceField(ATL::CComQIPtr<ITOVField>(dbField(u"co", u"Code")));
    link->put_TargetField(ATL::CComQIPtr<ITOVField>(dbField(u"ci", u"CountryCode")));
    link->put_LinkOperator(linkOperator);
    ATL::CComPtr<ITOVQueryLinks> links;
    join->get_Links(&links);
    links->Add(link);
    ATL::CComPtr<ITOVQueryJoins> joins;
    def->get_TableJoin(&joins);
    joins->Add(join);
    return def;
}

inline ATL::CComPtr<ILOVField> node(const char16_t* name, ITOVDatabaseField* field,
                                    LOVDSSortOrderEnum order) {
    auto n = make<ILOVField>(CLSID_LOVField);
    n->put_Name(ATL::CComBSTR(name));
    n->put_Field(ATL::CComQIPtr<ITOVField>(field));
    n->put_SortOrder(order);
    return n;
}

// Country, ascending; below it City, descending, with Population as its description.
inline ATL::CComPtr<ILOVField> schema() {
    auto country = node(u"Country", dbField(u"co", u"Name"), LOVDSSortOrderAscending);
    auto city = node(u"City", dbField(u"ci", u"Name"), LOVDSSortOrderDescending);
    // Population hangs beside City as a sibling, not below it, so it adds no third level. It takes
    // no part in the sorting.
    city->put_Sibling(node(u"Population", dbField(u"ci", u"Population"), LOVDSSortOrderNoSort));
    country->put_Child(city);
    return country;
}

inline ATL::CComPtr<ITOVStrings> names(std::initializer_list<const char16_t*> list) {
    auto s = make<ITOVStrings>(CLSID_TOVStrings);
    for (const char16_t* n : list) s->Add(ATL::CComBSTR(n));
    return s;
}

inline ATL::CComPtr<ILOVContext> context(const char16_t* level, const char16_t* value) {
    auto c = make<ILOVContext>(CLSID_LOVContext);
    ATL::CComPtr<ILOVContextBuilder> builder;
    // The builder is another interface of the same context object, so a node added through it is
    // part of the context returned.
    c.QueryInterface(&builder);
    auto n = make<ILOVNode>(CLSID_LOVNode);
    n->put_Name(ATL::CComBSTR(level));
    ATL::CComPtr<ITOVValues> values;
    n->get_Values(&values);
    // The coclass is the discrete parameter value, used through the general value interface that
    // the node's collection takes.
    auto one = make<ITOVValue>(CLSID_TOVParameterDiscreteValue);
    one->put_Value(ATL::CComVariant(value));
    values->Add(one);
    builder->AddNode(n);
    return c;
}

// Every record, fields joined by "|", records by ";".
inline std::string walk(ITOVCursor* cursor) {
    std::string s;
    // Stops a cursor that does not come to its end. It also limits the walk to 100 records, so a
    // test with more data than that would see a shortened text.
    for (int guard = 0; guard < 100; ++guard) {
        VARIANT_BOOL more = VARIANT_FALSE;
        // The move comes before the first read, so the cursor must be new; one already standing on
        // a record would lose that record from the text.
        EXPECT_EQ(cursor->MoveNext(&more), S_OK);
        if (more == VARIANT_FALSE) break;
        ATL::CComPtr<ITOVRecord> record;
        cursor->get_CurrentRecord(&record);
        LONG n = 0;
        record->get_Count(&n);
        if (!s.empty()) s += ";";
        for (LONG i = 0; i < n; ++i) {
            ATL::CComVariant v;
            record->get_Item(i, &v);
            // Converts in place, so numbers can be joined as text like the strings. Two records of
            // country and city read as "France|Paris;France|Lyon".
            v.ChangeType(VT_BSTR);
            s += (i ? "|" : "") + narrow(v.bstrVal, true);
        }
    }
    return s;
}

// A new host document whose element "LOV" a data source is saved into: the element.
inline ATL::CComPtr<IXMLDOMElement> hostElement(ATL::CComPtr<IXMLDOMDocument>& document) {
    // The caller holds the document through this reference while it works with the element that is
    // returned.
    document = make<IXMLDOMDocument>(CLSID_DOMDocument40);
    ATL::CComPtr<IXMLDOMElement> root;
    document->createElement(ATL::CComBSTR(u"LOV"), &root);
    // Declares the xsi prefix on the element, so that attributes with this prefix in what is saved
    // below it have a namespace.
    root->setAttribute(ATL::CComBSTR(u"xmlns:xsi"),
                       ATL::CComVariant(xmlserial::kXmlSchemaInstanceNamespaceUri));
    document->putref_documentElement(root);
    return root;
}

// Each test gets its own directory with three databases and a server list, and the environment
// variable that leads the report engine there. A test may call servers() again to replace the
// list.
class ReportTest : public nxtest::ComTest {
protected:
    void SetUp() override {
        nxtest::ComTest::SetUp();
        nxtest::registerModules();
        writeDb(m_dir.path() / "places.db", kPlaces);
        // The table describes the parameters a server asks for: "filtered" has Code alone, and
        // "twofold" adds Land on the column CountryCode.
        const std::string parameters =
            "CREATE TABLE ovlov_parameters (name TEXT, description TEXT, column_name TEXT);"
            "INSERT INTO ovlov_parameters VALUES ('Code','Country code','Code');";
        writeDb(m_dir.path() / "filtered.db", std::string(kPlaces) + parameters);
        writeDb(m_dir.path() / "twofold.db",
                std::string(kPlaces) + parameters +
                    "INSERT INTO ovlov_parameters VALUES ('Land','Land code','CountryCode');");
        servers(
            "server geo file=places.db\nserver filtered file=filtered.db\n"
            "server twofold file=twofold.db\n");
        setenv("OVREPORTENGINE_SERVERS", (m_dir.path() / "servers.txt").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("OVREPORTENGINE_SERVERS");
        // SetUp does not set this variable; it is cleared for the tests that set a maximum
        // themselves, so that the limit does not reach the next test.
        unsetenv("TVX_OVLOVMAXSIZE");
        nxtest::ComTest::TearDown();
    }
    void servers(const std::string& text) {
        // The file is written anew at each call, and the vault server is added to whatever list is
        // given. The temporary stream closes at the end of the statement, so the list is complete
        // when the function returns.
        std::ofstream(m_dir.path() / "servers.txt")
            << text << "server vault file=places.db user=ana password-sha256=" << kVaultDigest
            << "\n";
    }

    testsupport::TempDir m_dir;
};

}  // namespace rltest
