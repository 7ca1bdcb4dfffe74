// The schema tree of a LOV, its walks by name, the lookups of report fields and the rowset
// metadata, over the report object model's real objects; failures with their traces and
// error objects, texts exactly as they are written.
#include "atl/comdef.h"
#include "com/errorinfo.h"
#include "facade_fixture.h"
#include "lovhelper.h"
#include "nx_repository.h"
#include "ovlov/logger_facade.h"

namespace {

using namespace nxtest;
// The logger writes one line per record: line feeds in a text become blanks.
bool logged(const std::string& log, std::string text) {
    for (char& c : text)
        if (c == '\n') c = ' ';
    return log.find(text) != std::string::npos;
}

template <class T>
ATL::CComPtr<T> make(REFCLSID clsid) {
    ATL::CComPtr<T> object;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, __uuidof(T),
                               reinterpret_cast<void**>(&object)),
              S_OK);
    return object;
}

ATL::CComPtr<ITOVField> databaseField(const char16_t* name, const char16_t* alias) {
    ATL::CComPtr<ITOVField> f = make<ITOVField>(CLSID_TOVDatabaseField);
    f->put_Name(ATL::CComBSTR(name));
    ATL::CComPtr<ITOVDatabaseField> d;
    f.QueryInterface(&d);
    d->put_TableAlias(ATL::CComBSTR(alias));
    return f;
}

ATL::CComPtr<ITOVFields> fieldsOf(const std::vector<ATL::CComPtr<ITOVField>>& list) {
    ATL::CComPtr<ITOVFields> fields = make<ITOVFields>(CLSID_TOVFields);
    for (const auto& f : list) fields->Add(f);
    return fields;
}

ATL::CComPtr<ITOVIndexedCollection> sortsOf(const std::vector<LONG>& orders) {
    ATL::CComPtr<ITOVIndexedCollection> sorts =
        make<ITOVIndexedCollection>(CLSID_TOVIndexedCollection);
    for (LONG order : orders) {
        ATL::CComPtr<ITOVPropertyBag> bag = make<ITOVPropertyBag>(CLSID_TOVPropertyBag);
        bag->put_LongValue(ATL::CComBSTR(kLOVFieldSortTypeKey), order);
        sorts->Add(bag);
    }
    return sorts;
}

ATL::CComPtr<ITOVIndexedCollection> collectionOf(const std::vector<ATL::CComPtr<IUnknown>>& items) {
    ATL::CComPtr<ITOVIndexedCollection> c = make<ITOVIndexedCollection>(CLSID_TOVIndexedCollection);
    for (const auto& item : items) c->Add(item);
    return c;
}

ATL::CComPtr<ITOVTable> table(const char16_t* alias, const char16_t* name,
                              const std::vector<ATL::CComPtr<ITOVField>>& fields) {
    ATL::CComPtr<ITOVTable> t = make<ITOVTable>(CLSID_TOVTable);
    t->put_Alias(ATL::CComBSTR(alias));
    t->put_Name(ATL::CComBSTR(name));
    ATL::CComPtr<ITOVFields> own;
    t->get_Fields(&own);
    for (const auto& f : fields) own->Add(f);
    return t;
}

ATL::CComPtr<ITOVDatabase> databaseOf(const std::vector<ATL::CComPtr<ITOVTable>>& list) {
    ATL::CComPtr<ITOVDatabase> database = make<ITOVDatabase>(CLSID_TOVDatabase);
    ATL::CComPtr<ITOVTables> tables;
    database->get_Tables(&tables);
    for (const auto& t : list) tables->Add(t);
    return database;
}

ATL::CComPtr<ITOVStrings> stringsOf(const std::vector<const char16_t*>& texts) {
    ATL::CComPtr<ITOVStrings> strings = make<ITOVStrings>(CLSID_TOVStrings);
    for (const char16_t* text : texts) strings->Add(ATL::CComBSTR(text));
    return strings;
}

std::string nameOf(ILOVField* node) {
    ATL::CComBSTR name;
    node->get_Name(&name);
    return textOf(name);
}

std::string nameOf(ITOVField* field) {
    ATL::CComBSTR name;
    field->get_Name(&name);
    return textOf(name);
}

// The thread's error object as "source | description", and whether its GUID is the NX data
// source's class id.
std::string errorObject() {
    ATL::CComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, &info) != S_OK || !info) return "(none)";
    ATL::CComBSTR source, description;
    info->GetSource(&source);
    info->GetDescription(&description);
    GUID guid = GUID_NULL;
    info->GetGUID(&guid);
    return textOf(source) + " | " + textOf(description) +
           (IsEqualGUID(guid, CLSID_NXLOVDataSource) ? "" : " | other GUID");
}

// The code a routine raised (S_OK when it returned).
template <class Body>
HRESULT raised(Body&& body) {
    try {
        body();
        return S_OK;
    } catch (const _com_error& e) {
        return e.Error();
    }
}

class LOVHelperTest : public ovlovtest::FacadeTest {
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
        CoUninitialize();
    }

    // The logger keeps its file open: what was written since the last clearLog.
    void clearLog() { m_mark = FacadeTest::log().size(); }
    std::string log() const { return FacadeTest::log().substr(m_mark); }

    // Country (sort 2) > Region (0) > City (1); Country and Region have description fields.
    ATL::CComPtr<ILOVField> geography() {
        ATL::CComPtr<ITOVFields> fields =
            fieldsOf({databaseField(u"Country", u"C"), databaseField(u"Region", u"R"),
                      databaseField(u"City", u"Ci")});
        ATL::CComPtr<ITOVIndexedCollection> descriptions = collectionOf(
            {fieldsOf({databaseField(u"CountryCode", u"C")}).p,
             fieldsOf({databaseField(u"RegionCode", u"R"), databaseField(u"Population", u"R")}).p,
             fieldsOf({}).p});
        ATL::CComPtr<ILOVField> root;
        EXPECT_EQ(buildLOVSchema(fields, sortsOf({2, 0, 1}), descriptions, &root), S_OK);
        return root;
    }

    // The report database behind the geography schema.
    ATL::CComPtr<ITOVDatabase> geographyDatabase() {
        return databaseOf(
            {table(u"C", u"Countries",
                   {databaseField(u"Country", u"C"), databaseField(u"CountryCode", u"C")}),
             table(u"R", u"Regions",
                   {databaseField(u"Region", u"R"), databaseField(u"RegionCode", u"R"),
                    databaseField(u"Population", u"R")}),
             table(u"Ci", u"Cities", {databaseField(u"City", u"Ci")})});
    }

private:
    std::size_t m_mark = 0;
};

TEST_F(LOVHelperTest, TheSchemaChainsTheLevelsAndTheirDescriptionFields) {
    ATL::CComPtr<ILOVField> root = geography();
    ASSERT_TRUE(root);
    EXPECT_EQ(
        describeSchema(root),
        "Country sort=2 [Country in C, '', 255/0] | CountryCode [CountryCode in C, '', 255/0]\n"
        "Region sort=0 [Region in R, '', 255/0] | RegionCode [RegionCode in R, '', 255/0] | "
        "Population [Population in R, '', 255/0]\n"
        "City sort=1 [City in Ci, '', 255/0]\n");
}

TEST_F(LOVHelperTest, WithoutSortsOrDescriptionsOrFields) {
    ATL::CComPtr<ILOVField> fresh = make<ILOVField>(CLSID_LOVField);
    LOVDSSortOrderEnum newOrder = LOVDSSortOrderDescending;
    fresh->get_SortOrder(&newOrder);
    ATL::CComPtr<ILOVField> root;
    ASSERT_EQ(buildLOVSchema(fieldsOf({databaseField(u"A", u"T"), databaseField(u"B", u"T")}),
                             nullptr, nullptr, &root),
              S_OK);
    ASSERT_TRUE(root);
    LOVDSSortOrderEnum order = LOVDSSortOrderDescending;
    root->get_SortOrder(&order);
    EXPECT_EQ(order, newOrder);
    ATL::CComPtr<ILOVField> sibling;
    root->get_Sibling(&sibling);
    EXPECT_FALSE(sibling);
    // No fields: the root is left as it was.
    ATL::CComPtr<ILOVField> none;
    EXPECT_EQ(buildLOVSchema(fieldsOf({}), nullptr, nullptr, &none), S_OK);
    EXPECT_FALSE(none);
}

TEST_F(LOVHelperTest, SchemaBuildFailures) {
    ATL::CComPtr<ILOVField> root;
    EXPECT_EQ(raised([&] { buildLOVSchema(nullptr, nullptr, nullptr, &root); }), E_POINTER);
    EXPECT_TRUE(logged(log(), "\nNULL pointer@buildGroupPaths")) << log();

    // Fewer sort entries than fields: the assertion, then the failing entry is raised.
    clearLog();
    EXPECT_EQ(raised([&] {
                  buildLOVSchema(fieldsOf({databaseField(u"A", u"T"), databaseField(u"B", u"T")}),
                                 sortsOf({1}), nullptr, &root);
              }),
              DISP_E_BADINDEX);
    EXPECT_TRUE(logged(log(), "nFields==nSorts")) << log();
    EXPECT_FALSE(root);

    // A description entry that is no field collection.
    clearLog();
    ATL::CComPtr<ITOVPropertyBag> notFields = make<ITOVPropertyBag>(CLSID_TOVPropertyBag);
    EXPECT_EQ(raised([&] {
                  buildLOVSchema(fieldsOf({databaseField(u"A", u"T")}), nullptr,
                                 collectionOf({notFields.p}), &root);
              }),
              E_POINTER);
    EXPECT_TRUE(logged(log(), "spDescFields != NULL")) << log();
    EXPECT_TRUE(logged(log(), "\nNULL pointer@buildGroupPaths")) << log();
    EXPECT_FALSE(root);
}

TEST_F(LOVHelperTest, FindChildAndSibling) {
    ATL::CComPtr<ILOVField> root = geography();
    struct Case {
        bool child;
        const char16_t* name;
        const char* found;  // null: none
    } cases[] = {
        {true, u"Country", "Country"},  {true, u"City", "City"},
        {true, u"country", nullptr},    {true, u"CountryCode", nullptr},
        {false, u"Country", "Country"}, {false, u"CountryCode", "CountryCode"},
        {false, u"Region", nullptr},    {true, u"", nullptr},
    };
    for (const Case& c : cases) {
        ATL::CComPtr<ILOVField> found;
        EXPECT_EQ(c.child ? findChild(root, c.name, &found) : findSibling(root, c.name, &found),
                  S_OK);
        if (c.found == nullptr)
            EXPECT_FALSE(found) << narrow(c.name);
        else
            EXPECT_EQ(found ? nameOf(found) : "(none)", c.found) << narrow(c.name);
    }
    ATL::CComPtr<ILOVField> found;
    EXPECT_EQ(findChild(nullptr, u"Country", &found), S_OK);
    EXPECT_FALSE(found);
    // A tree that links back on itself ends the walk.
    ATL::CComPtr<ILOVField> loop = make<ILOVField>(CLSID_LOVField);
    loop->put_Name(ATL::CComBSTR(u"loop"));
    loop->put_Child(loop);
    EXPECT_EQ(findChild(loop, u"other", &found), S_OK);
    EXPECT_FALSE(found);
    loop->put_Child(nullptr);
}

TEST_F(LOVHelperTest, FindTableByAlias) {
    ATL::CComPtr<ITOVDatabase> database = geographyDatabase();
    ATL::CComPtr<ITOVTables> tables;
    database->get_Tables(&tables);
    ATL::CComPtr<ITOVTable> found = findTableByAlias(tables, u"R");
    ASSERT_TRUE(found);
    ATL::CComBSTR name;
    found->get_Name(&name);
    EXPECT_EQ(textOf(name), "Regions");
    EXPECT_FALSE(findTableByAlias(tables, u"r"));
    EXPECT_FALSE(findTableByAlias(tables, u"Regions"));
}

TEST_F(LOVHelperTest, FindFieldInTables) {
    ATL::CComPtr<ITOVDatabase> database =
        databaseOf({table(u"", u"Unaliased", {databaseField(u"Code", u"")}),
                    table(u"T1", u"Orders", {databaseField(u"Id", u"T1")}),
                    table(u"T2", u"Orders", {databaseField(u"Customer", u"T2")})});
    ATL::CComPtr<ITOVTables> tables;
    database->get_Tables(&tables);
    struct Case {
        const char16_t* table;
        const char16_t* field;
        bool byAlias;
        HRESULT result;
    } cases[] = {
        {u"T1", u"Id", true, S_OK},
        {u"t1", u"ID", true, S_OK},         // both ignore case
        {u"Orders", u"Id", true, S_FALSE},  // by alias, not by name
        {u"Orders", u"Id", false, S_OK},
        {u"Orders", u"Customer", false, S_OK},  // the second table of that name
        {u"T1", u"Customer", true, S_FALSE},
        {u"", u"Code", true, S_FALSE},  // an empty alias never matches
        {u"Unaliased", u"Code", false, S_OK},
        {u"", u"Id", false, S_FALSE},
    };
    for (const Case& c : cases) {
        ATL::CComPtr<ITOVField> found;
        EXPECT_EQ(findFieldInTables(tables, c.table, c.field, c.byAlias, &found), c.result)
            << narrow(c.table) << "." << narrow(c.field) << (c.byAlias ? " by alias" : " by name");
        EXPECT_EQ(found != nullptr, c.result == S_OK);
    }
    ATL::CComPtr<ITOVField> found;
    for (auto call : std::vector<std::function<void()>>{
             [&] { findFieldInTables(nullptr, u"T1", u"Id", true, &found); },
             [&] { findFieldInTables(tables, nullptr, u"Id", true, &found); },
             [&] { findFieldInTables(tables, u"T1", nullptr, true, &found); },
             [&] { findFieldInTables(tables, u"T1", u"", true, &found); }}) {
        clearLog();
        EXPECT_EQ(raised(call), E_INVALIDARG);
        EXPECT_TRUE(logged(log(), "\nfindFieldInTables:\nInvalid argument")) << log();
    }
}

TEST_F(LOVHelperTest, FindFieldInDatabase) {
    ATL::CComPtr<ITOVDatabase> database = geographyDatabase();
    ATL::CComPtr<ITOVField> found;
    EXPECT_EQ(findFieldInDatabase(database, u"{R.Population}", ATL::CComBSTR(u"R"), &found), S_OK);
    ASSERT_TRUE(found);
    EXPECT_EQ(nameOf(found), "Population");

    found.Release();
    SetErrorInfo(0, nullptr);
    clearLog();
    EXPECT_EQ(findFieldInDatabase(database, u"{X.City}", ATL::CComBSTR(u"X"), &found),
              E_UNEXPECTED);
    EXPECT_FALSE(found);
    EXPECT_EQ(errorObject(),
              "Ovlov.NXLOVDataSource | lovhelper  \nFindByAlias@findFieldInDatabase:\nFail to find "
              "table X");
    EXPECT_TRUE(logged(log(), "\nFindByAlias@findFieldInDatabase:\nFail to find table X"));

    clearLog();
    EXPECT_EQ(findFieldInDatabase(database, u"{R.City}", ATL::CComBSTR(u"R"), &found),
              E_UNEXPECTED);
    EXPECT_EQ(errorObject(),
              "Ovlov.NXLOVDataSource | lovhelper  \nFind(bsFormulaForm...)@findFieldInDatabase:\n"
              "Fail to find Field {R.City}");
    EXPECT_TRUE(logged(log(), "Fail to find Field {R.City}"));

    EXPECT_EQ(raised([&] { findFieldInDatabase(database, u"", ATL::CComBSTR(u"R"), &found); }),
              E_INVALIDARG);
    EXPECT_EQ(raised([&] { findFieldInDatabase(database, nullptr, ATL::CComBSTR(u"R"), &found); }),
              E_INVALIDARG);
}

TEST_F(LOVHelperTest, RowsetMetadataOfRequestedNames) {
    ATL::CComPtr<ILOVField> root = geography();
    ATL::CComPtr<ITOVDatabase> database = geographyDatabase();
    struct Case {
        std::vector<const char16_t*> names;
        std::vector<std::string> fields;
    } cases[] = {
        {{u"Region", u"Population"}, {"Region", "Population"}},
        {{u"Region", u"Population", u"RegionCode", u"Region"},
         {"Region", "Population", "RegionCode", "Region"}},
        {{u"Country"}, {"Country"}},
        {{u"City"}, {"City"}},
    };
    for (const Case& c : cases) {
        ATL::CComPtr<ITOVRowsetMetadata> meta = make<ITOVRowsetMetadata>(CLSID_TOVRowsetMetadata);
        ASSERT_EQ(buildRowsetMeta(database, stringsOf(c.names), root, meta, true), S_OK);
        ATL::CComPtr<ITOVFields> fields;
        ASSERT_EQ(meta->get_Fields(&fields), S_OK);
        LONG count = 0;
        fields->get_Count(&count);
        std::vector<std::string> names;
        for (LONG i = 0; i < count; ++i) {
            ATL::CComPtr<ITOVField> f;
            fields->get_Item(i, &f);
            names.push_back(nameOf(f));
        }
        EXPECT_EQ(names, c.fields);
    }
    // The fields are the database's own.
    ATL::CComPtr<ITOVFields> result = make<ITOVFields>(CLSID_TOVFields);
    ATL::CComPtr<ITOVTables> tables;
    database->get_Tables(&tables);
    ASSERT_EQ(convertITOVNamesToFields(tables, stringsOf({u"City"}), root, result, true), S_OK);
    ATL::CComPtr<ITOVField> converted;
    result->get_Item(0, &converted);
    ATL::CComPtr<ITOVField> own;
    ASSERT_EQ(findFieldInTables(tables, u"Ci", u"City", true, &own), S_OK);
    EXPECT_EQ(converted.p, own.p);
}

TEST_F(LOVHelperTest, TablesAreMatchedByAliasOrByName) {
    ATL::CComPtr<ILOVField> root = geography();
    // Aliases of the schema's fields name the tables "C", "R", "Ci": a database whose tables
    // are named so, with other aliases, serves only the match by name.
    ATL::CComPtr<ITOVDatabase> byName = databaseOf(
        {table(u"x", u"C", {databaseField(u"Country", u"x")}),
         table(u"y", u"R", {databaseField(u"Region", u"y"), databaseField(u"Population", u"y")})});
    ATL::CComPtr<ITOVRowsetMetadata> meta = make<ITOVRowsetMetadata>(CLSID_TOVRowsetMetadata);
    EXPECT_EQ(buildRowsetMeta(byName, stringsOf({u"Region", u"Population"}), root, meta, false),
              S_OK);
    EXPECT_EQ(raised([&] { buildRowsetMeta(byName, stringsOf({u"Region"}), root, meta, true); }),
              E_INVALIDARG);
}

TEST_F(LOVHelperTest, NameConversionFailures) {
    ATL::CComPtr<ILOVField> root = geography();
    ATL::CComPtr<ITOVDatabase> database = geographyDatabase();
    ATL::CComPtr<ITOVTables> tables;
    database->get_Tables(&tables);
    ATL::CComPtr<ITOVFields> result = make<ITOVFields>(CLSID_TOVFields);

    struct Case {
        std::vector<const char16_t*> names;
        std::string detail;
        bool traced;
    } cases[] = {
        // A description field named first: no level bears that name.
        {{u"Population"},
         "\nfindChild@convertITOVNamesToFields:Fail to find child Population",
         true},
        {{u"Region", u"CountryCode"},
         "\nfindSibling@convertITOVNamesToFields:Fail to find Sibling: CountryCode",
         false},
        {{u"Region", u"region"},
         "\nfindSibling@convertITOVNamesToFields:Fail to find Sibling: region",
         false},
    };
    for (const Case& c : cases) {
        SetErrorInfo(0, nullptr);
        clearLog();
        EXPECT_EQ(convertITOVNamesToFields(tables, stringsOf(c.names), root, result, true),
                  E_INVALIDARG);
        EXPECT_EQ(errorObject(), "Ovlov.NXLOVDataSource | lovhelper  " + c.detail);
        EXPECT_EQ(logged(log(), c.detail), c.traced) << log();
    }

    // A schema field that the database does not hold.
    ATL::CComPtr<ITOVDatabase> withoutCities = databaseOf({table(u"C", u"Countries", {})});
    ATL::CComPtr<ITOVTables> fewTables;
    withoutCities->get_Tables(&fewTables);
    clearLog();
    EXPECT_EQ(convertITOVNamesToFields(fewTables, stringsOf({u"City"}), root, result, true),
              E_INVALIDARG);
    const std::string detail =
        "\nfindFieldInTables@convertITOVNamesToFields: Cannnot find field Cityin Table Ci";
    EXPECT_EQ(errorObject(), "Ovlov.NXLOVDataSource | lovhelper  " + detail);
    EXPECT_TRUE(logged(log(), detail)) << log();

    clearLog();
    EXPECT_EQ(raised([&] { convertITOVNamesToFields(tables, stringsOf({}), root, result, true); }),
              E_INVALIDARG);
    EXPECT_TRUE(
        logged(log(), "\npFieldNames->get_Count()@convertITOVNamesToFields:\nInvalid argument"));
    clearLog();
    EXPECT_EQ(raised([&] { convertITOVNamesToFields(tables, nullptr, root, result, true); }),
              E_POINTER);
    EXPECT_TRUE(logged(log(), "\nNULL pointer@convertITOVNamesToFields"));
    clearLog();
    EXPECT_EQ(raised([&] { buildRowsetMeta(nullptr, stringsOf({u"City"}), root, nullptr, true); }),
              E_POINTER);
    EXPECT_TRUE(logged(log(), "\nNULL pointer@buildRowsetMeta"));

    // A schema node without a field.
    ATL::CComPtr<ILOVField> bare = make<ILOVField>(CLSID_LOVField);
    bare->put_Name(ATL::CComBSTR(u"Bare"));
    clearLog();
    EXPECT_EQ(
        raised([&] { convertITOVNamesToFields(tables, stringsOf({u"Bare"}), bare, result, true); }),
        E_INVALIDARG);
    EXPECT_TRUE(logged(log(), "\nfindSibling@convertITOVNamesToFields:\nInvalid argument"));
}

}  // namespace
