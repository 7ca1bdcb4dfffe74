// The in-process report engine over real SQLite files: a report of Country joined to City
// built through its controllers, the cursors of its group paths (distinct values, a level's
// values with descriptions, the record limit), logons, parameters, and cursors that outlive
// their report.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "reportengine_test_server.h"
#include "sentinel.h"
#include "test_support.h"

using ATL::CComBSTR;
using ATL::CComPtr;
using ATL::CComQIPtr;
using ATL::CComVariant;
using reportenginetest::create;

namespace {

// The literal is too large for a signed 32-bit HRESULT, hence the explicit cast. The result is
// negative, which is what FAILED looks for.
constexpr HRESULT kLogonFailed = static_cast<HRESULT>(0x8004100F);
constexpr HRESULT kParameterValuesMissing = static_cast<HRESULT>(0x8004100E);
// SHA-256 of the suite's password, which the "vault" server requires of "ana".
constexpr const char* kVaultDigest = testsupport::kSentinelPasswordSha256;

// The ASSERT returns only from this function, so a caller carries on after a failed open. The file
// must be new, because CREATE TABLE fails where the table already exists. The message is allocated
// by SQLite and has to be released with sqlite3_free, which accepts null.
void writeDb(const std::filesystem::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &message), SQLITE_OK)
        << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

// The rows are chosen for the expected results. Brazil has no city, so joining drops it; Lyon
// appears twice with the same population, so distinct values must merge it; France owns four of
// the six cities, which matters for the record limit.
constexpr const char* kPlaces =
    "CREATE TABLE Country (Code TEXT, Name TEXT, Continent TEXT);"
    "INSERT INTO Country VALUES ('FR','France','Europe'),('JP','Japan','Asia'),"
    "('DE','Germany','Europe'),('BR','Brazil','America');"
    "CREATE TABLE City (Name TEXT, CountryCode TEXT, Population INTEGER);"
    "INSERT INTO City VALUES ('Paris','FR',2100000),('Lyon','FR',520000),"
    "('Nice','FR',340000),('Tokyo','JP',14000000),('Berlin','DE',3600000),"
    "('Lyon','FR',520000);";

// Database nulls get a word of their own, other values are converted to text, and "?" marks one
// that cannot be. An integer 2100000 therefore reads "2100000", whatever numeric type the cursor
// used.
std::string show(const VARIANT& v) {
    CComVariant text;
    if (v.vt == VT_NULL) return "null";
    if (FAILED(VariantChangeType(&text, &v, 0, VT_BSTR))) return "?";
    return win32::toUtf8(text.bstrVal);
}

// Every record from where the cursor stands, fields joined by "|", records by ";".
std::string walk(ITOVCursor* cursor) {
    std::string s;
    // The bound ends the loop even if a cursor never reports its end. Results longer than 100
    // records would be cut here, so larger data needs a larger bound.
    for (int guard = 0; guard < 100; ++guard) {
        VARIANT_BOOL more = VARIANT_FALSE;
        // The cursor starts in front of its first record, so it is moved before anything is read.
        // Reaching the end is not an error: the call still returns S_OK and only the flag turns
        // false.
        EXPECT_EQ(cursor->MoveNext(&more), S_OK);
        if (more == VARIANT_FALSE) break;
        CComPtr<ITOVRecord> record;
        cursor->get_CurrentRecord(&record);
        LONG n = 0;
        record->get_Count(&n);
        if (!s.empty()) s += ";";
        for (LONG i = 0; i < n; ++i) {
            CComVariant v;
            record->get_Item(i, &v);
            s += (i ? "|" : "") + show(v);
        }
    }
    return s;
}

// Every call in this file leaves the type at string, even for Population, which is an INTEGER
// column. The name is set twice, as the field's own name and as the database column's.
CComPtr<ITOVDatabaseField> dbField(const char16_t* alias, const char16_t* name,
                                   OvFieldValueTypeEnum type = ovFieldValueTypeStringField) {
    auto f = create<ITOVDatabaseField>(CLSID_TOVDatabaseField);
    f->put_TableAlias(CComBSTR(alias));
    f->put_Name(CComBSTR(name));
    f->put_DatabaseFieldName(CComBSTR(name));
    f->put_Type(type);
    return f;
}

// The server name has to match a "server" line of the list written in SetUp. A null user or
// password leaves that property unset, which is different from setting an empty text.
CComPtr<ITOVConnectionInfo> connection(const char16_t* server, const char16_t* user = nullptr,
                                       const char16_t* password = nullptr) {
    auto info = create<ITOVConnectionInfo>(CLSID_TOVConnectionInfo);
    auto attributes = create<ITOVPropertyBag>(CLSID_TOVPropertyBag);
    attributes->put_StringValue(CComBSTR(u"Server Name"), CComBSTR(server));
    info->put_Attributes(attributes);
    if (user) info->put_UserName(CComBSTR(user));
    if (password) info->put_Password(CComBSTR(password));
    return info;
}

// Each column becomes a database field under the table's alias, in the order given. The connection
// may be null, which the logon test uses for a table without one.
CComPtr<ITOVTable> table(const char16_t* name, const char16_t* alias,
                         std::initializer_list<const char16_t*> columns, ITOVConnectionInfo* info) {
    auto t = create<ITOVTable>(CLSID_TOVTable);
    t->put_Name(CComBSTR(name));
    t->put_Alias(CComBSTR(alias));
    CComPtr<ITOVFields> fields;
    t->get_Fields(&fields);
    for (const char16_t* c : columns) fields->Add(CComQIPtr<ITOVField>(dbField(alias, c)));
    t->put_ConnectionInfo(info);
    return t;
}

// The join's setters take lists of column names. One name on each side is enough here, as the
// tables are joined on a single pair of columns.
CComPtr<ITOVStrings> strings(const char16_t* text) {
    auto s = create<ITOVStrings>(CLSID_TOVStrings);
    s->Add(CComBSTR(text));
    return s;
}

// No element means the top level, the countries. One element such as "Name[France]" picks a value
// of that level, and a cursor then gives the level below it, the cities of France.
CComPtr<ITOVGroupPath> path(std::initializer_list<const char16_t*> elements) {
    auto p = create<ITOVGroupPath>(CLSID_TOVGroupPath);
    for (const char16_t* e : elements) p->Add(CComVariant(e));
    return p;
}

// The order of the fields is the order of the columns in each record: name, then population, makes
// walk() print "Paris|2100000".
CComPtr<ITOVRowsetMetadata> metadata(std::initializer_list<CComPtr<ITOVDatabaseField>> fields) {
    auto m = create<ITOVRowsetMetadata>(CLSID_TOVRowsetMetadata);
    CComPtr<ITOVFields> list;
    m->get_Fields(&list);
    for (const auto& f : fields) list->Add(CComQIPtr<ITOVField>(f));
    return m;
}

class ReportEngine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        ASSERT_EQ(reportenginetest::registerServers(), S_OK);
        writeDb(m_dir.path() / "places.db", kPlaces);
        // The same places plus a table that declares one parameter, Continent, tied to the column
        // of that name. The joined string is a temporary that lives until the call returns, which
        // is long enough for writeDb.
        writeDb(m_dir.path() / "filtered.db",
                (std::string(kPlaces) +
                 "CREATE TABLE ovlov_parameters (name TEXT, description TEXT, column_name TEXT);"
                 "INSERT INTO ovlov_parameters VALUES ('Continent','Which continent','Continent');")
                    .c_str());
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file. A named stream would still be open, and perhaps not fully written, when a test
        // starts the engine.
        std::ofstream(m_dir.path() / "servers.txt")
            << "server geo file=places.db\n"
               "server vault file=places.db user=ana password-sha256="
            << kVaultDigest << "\nserver filtered file=filtered.db\n";
        // The variable belongs to the whole process, not to the fixture, so TearDown has to remove
        // it or later tests would inherit a path into a deleted directory.
        setenv("OVREPORTENGINE_SERVERS", (m_dir.path() / "servers.txt").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("OVREPORTENGINE_SERVERS");
        CoUninitialize();
    }

    // A new report of Country (alias co) joined to City (alias ci) on the server, grouped by
    // the country's name and then the city's name, the cities sorted descending.
    CComPtr<ITOVReportDocument> report(const char16_t* server = u"geo", LONG limit = 0) {
        auto doc = create<ITOVReportDocument>(CLSID_TOVReportDocument);
        EXPECT_EQ(doc->put_ReportEngineLocation(CComBSTR(u"inproc:multithreaded")), S_OK);
        // Has to come before the controllers are fetched: a document without a report answers
        // E_UNEXPECTED for them.
        EXPECT_EQ(doc->NewReport(), S_OK);
        CComPtr<ITOVReportOptions> options;
        // The options are read, changed and put back as a whole, so the settings not touched here
        // keep their values. A limit of 0 leaves results uncut, as the three countries of the
        // first test show.
        doc->get_ReportOptions(&options);
        options->put_RecordLimit(limit);
        EXPECT_EQ(doc->put_ReportOptions(options), S_OK);
        CComPtr<ITOVDatabaseController> database;
        EXPECT_EQ(doc->get_DatabaseController(&database), S_OK);
        // Both tables go in before the join, which refers to them only by their aliases co and ci.
        EXPECT_EQ(database->AddTable(table(u"Country", u"co", {u"Code", u"Name", u"Continent"},
                                           connection(server)),
                                     CComVariant()),
                  S_OK);
        EXPECT_EQ(database->AddTable(table(u"City", u"ci", {u"Name", u"CountryCode", u"Population"},
                                           connection(server)),
                                     CComVariant()),
                  S_OK);
        auto join = create<ITOVTableJoin>(CLSID_TOVTableJoin);
        join->put_SourceTableAlias(CComBSTR(u"co"));
        join->put_TargetTableAlias(CComBSTR(u"ci"));
        join->put_SourceFieldNames(strings(u"Code"));
        join->put_TargetFieldNames(strings(u"CountryCode"));
        // With this type a country without cities drops out of the result, which is why Brazil is
        // in none of the expected lists.
        join->put_JoinType(0);
        EXPECT_EQ(database->AddTableJoin(join), S_OK);
        CComPtr<ITOVDataDefController> dataDef;
        EXPECT_EQ(doc->get_DataDefController(&dataDef), S_OK);
        CComPtr<ITOVGroupController> groups;
        dataDef->get_GroupController(&groups);
        const char16_t* levels[][2] = {{u"co", u"Name"}, {u"ci", u"Name"}};
        for (LONG i = 0; i < 2; ++i) {
            auto group = create<ITOVGroup>(CLSID_TOVGroup);
            group->put_ConditionField(CComQIPtr<ITOVField>(dbField(levels[i][0], levels[i][1])));
            LONG number = -1;
            // The position asked for is also the number handed back: 0 for countries and 1 for
            // cities. Starting from -1 shows that the call really wrote it.
            EXPECT_EQ(groups->Add(group, i, &number), S_OK);
            EXPECT_EQ(number, i);
        }
        CComPtr<ITOVSortController> sorts;
        dataDef->get_SortController(&sorts);
        // Addresses the second group by its number, 1, and turns it to descending. The countries
        // are not touched and keep their ascending order.
        EXPECT_EQ(sorts->SetSortDirection(CComVariant(1L), 1), S_OK);
        return doc;
    }

    // Returns the result code instead of expecting success, because some callers want a failure.
    // The pointer is released first, since passing its address while it still held a cursor would
    // lose that reference.
    static HRESULT cursor(ITOVReportDocument* doc, ITOVGroupPath* p, ITOVRowsetMetadata* m,
                          CComPtr<ITOVCursor>& out) {
        CComPtr<ITOVRowsetController> rowsets;
        EXPECT_EQ(doc->get_RowsetController(&rowsets), S_OK);
        out.Release();
        return rowsets->CreateCursor(p, m, 0, &out);
    }

    // A failure becomes text as well, so one comparison covers both outcomes. The code is printed
    // as a signed decimal: 0x8004100E reads "failed -2147217394".
    static std::string values(ITOVReportDocument* doc, ITOVGroupPath* p, ITOVRowsetMetadata* m) {
        CComPtr<ITOVCursor> c;
        const HRESULT hr = cursor(doc, p, m, c);
        if (FAILED(hr)) return "failed " + std::to_string(hr);
        return walk(c);
    }

    // As a member it is created before SetUp and removed after TearDown, so the databases and the
    // server list exist for as long as the variable points to them.
    testsupport::TempDir m_dir;
};

TEST_F(ReportEngine, GroupPathsGiveTheDistinctValuesOfTheirLevelInTheGroupsSort) {
    auto doc = report();
    // The top level: the countries that have cities, once each, ascending.
    EXPECT_EQ(values(doc, path({}), metadata({dbField(u"co", u"Name")})), "France;Germany;Japan");
    // A country's cities with their population, descending; Lyon once.
    EXPECT_EQ(values(doc, path({u"Name[France]"}),
                     metadata({dbField(u"ci", u"Name"), dbField(u"ci", u"Population")})),
              "Paris|2100000;Nice|340000;Lyon|520000");
    // A value that needs quoting stays a value.
    EXPECT_EQ(values(doc, path({u"Name[x' OR '1'='1]"}), metadata({dbField(u"ci", u"Name")})), "");
}

TEST_F(ReportEngine, TheRecordLimitCutsTheDistinctValues) {
    auto doc = report(u"geo", 2);
    // The limit counts distinct values. France fills the first four of the sorted joined rows, so
    // cutting those rows at two would leave France alone.
    EXPECT_EQ(values(doc, path({}), metadata({dbField(u"co", u"Name")})), "France;Germany");
    CComPtr<ITOVReportOptions> options;
    doc->get_ReportOptions(&options);
    LONG limit = 0;
    options->get_RecordLimit(&limit);
    EXPECT_EQ(limit, 2);
    // The setter itself refuses a negative limit, before the options are handed to a document.
    EXPECT_EQ(options->put_RecordLimit(-1), E_INVALIDARG);
}

TEST_F(ReportEngine, AServerThatNeedsALogonTakesOnlyTheRightOne) {
    struct Case {
        const char16_t* user;
        const char16_t* password;
        HRESULT expected;
    } cases[] = {{nullptr, nullptr, kLogonFailed},
                 {u"ana", testsupport::kSentinelOtherPasswordW, kLogonFailed},
                 {u"bob", testsupport::kSentinelPasswordW, kLogonFailed},
                 {u"ana", testsupport::kSentinelPasswordW, S_OK}};
    // A new document for each case keeps one logon from influencing the next. The logon is tried
    // while the table is added, so the failure shows there and not first at a cursor.
    for (const auto& c : cases) {
        auto doc = create<ITOVReportDocument>(CLSID_TOVReportDocument);
        doc->NewReport();
        CComPtr<ITOVDatabaseController> database;
        doc->get_DatabaseController(&database);
        EXPECT_EQ(database->AddTable(
                      table(u"Country", u"co", {u"Name"}, connection(u"vault", c.user, c.password)),
                      CComVariant()),
                  c.expected);
    }
    auto doc = create<ITOVReportDocument>(CLSID_TOVReportDocument);
    doc->NewReport();
    CComPtr<ITOVDatabaseController> database;
    doc->get_DatabaseController(&database);
    // A table without connection information fails like one with a wrong logon. The two calls
    // after it tell other mistakes apart: a missing table on a known server is E_INVALIDARG, an
    // unknown server is E_FAIL.
    EXPECT_EQ(database->AddTable(table(u"Country", u"co", {u"Name"}, nullptr), CComVariant()),
              kLogonFailed);
    EXPECT_EQ(
        database->AddTable(table(u"Nowhere", u"n", {u"Name"}, connection(u"geo")), CComVariant()),
        E_INVALIDARG);
    EXPECT_EQ(database->AddTable(table(u"Country", u"co", {u"Name"}, connection(u"unknown")),
                                 CComVariant()),
              E_FAIL);
}

TEST_F(ReportEngine, AParameterWithoutValueFailsUntilItHasOne) {
    // Building the report succeeds without the parameter's value; it is only missed when a cursor
    // is created.
    auto doc = report(u"filtered");
    auto countries = metadata({dbField(u"co", u"Name")});
    EXPECT_EQ(values(doc, path({}), countries),
              "failed " + std::to_string(kParameterValuesMissing));
    CComPtr<ITOVDataDefController> dataDef;
    doc->get_DataDefController(&dataDef);
    CComPtr<ITOVParameterController> parameters;
    ASSERT_EQ(dataDef->get_ParameterController(&parameters), S_OK);
    auto options = create<ITOVPropertyBag>(CLSID_TOVPropertyBag);
    options->put_LongValue(CComBSTR(u"Options"), 3);
    CComPtr<ITOVFields> fields;
    ASSERT_EQ(parameters->GetParameterFields(options, &fields), S_OK);
    LONG count = 0;
    fields->get_Count(&count);
    ASSERT_EQ(count, 1);
    CComPtr<ITOVField> field;
    fields->get_Item(0, &field);
    CComBSTR name;
    field->get_Name(&name);
    EXPECT_EQ(win32::toUtf8(name.m_str), "Continent");
    auto value = create<ITOVParameterDiscreteValue>(CLSID_TOVParameterDiscreteValue);
    value->put_Value(CComVariant(u"Europe"));
    auto list = create<ITOVValues>(CLSID_TOVValues);
    list->Add(value);
    ASSERT_EQ(parameters->SetCurrentValues(CComBSTR(u""), name, list), S_OK);
    // The same document and metadata are used again, so the earlier failure has not spoiled the
    // report. With Europe as the value, Japan drops out and France and Germany remain.
    EXPECT_EQ(values(doc, path({}), countries), "France;Germany");
    // Only a declared parameter can be given values; an unknown name is refused and not stored for
    // later.
    EXPECT_EQ(parameters->SetCurrentValues(CComBSTR(u""), CComBSTR(u"Other"), list), E_INVALIDARG);
}

TEST_F(ReportEngine, CursorsOutliveTheirReportAndAppendIntoACompositeCursor) {
    auto doc = report();
    CComPtr<ITOVCursor> countries, cities;
    ASSERT_EQ(cursor(doc, path({}), metadata({dbField(u"co", u"Name")}), countries), S_OK);
    ASSERT_EQ(cursor(doc, path({u"Name[Japan]"}), metadata({dbField(u"ci", u"Name")}), cities),
              S_OK);
    // Starting a new report discards the one the cursors came from, and the next line drops the
    // document too. Whatever the cursors need they must hold themselves.
    ASSERT_EQ(doc->NewReport(), S_OK);
    doc.Release();
    auto composite = create<ITOVCompositeCursor>(CLSID_TOVCompositeCursor);
    // The order of appending is the order of reading: the three countries come first, then Japan's
    // only city. A refused null leaves the two earlier cursors in place.
    ASSERT_EQ(composite->AppendCursor(countries), S_OK);
    ASSERT_EQ(composite->AppendCursor(cities), S_OK);
    EXPECT_EQ(composite->AppendCursor(nullptr), E_INVALIDARG);
    EXPECT_EQ(walk(composite), "France;Germany;Japan;Tokyo");
}

TEST_F(ReportEngine, GroupHeadersHoldTheFieldObjectsAddedToTheirSection) {
    auto doc = report();
    CComPtr<ITOVReportDefController> reportDef;
    ASSERT_EQ(doc->get_ReportDefController(&reportDef), S_OK);
    CComPtr<ITOVReportDefinition> definition;
    reportDef->get_ReportDefinition(&definition);
    CComPtr<ITOVReportObjectController> objects;
    reportDef->get_ReportObjectController(&objects);
    CComPtr<ITOVArea> area;
    // Areas are numbered from 0 like the groups, so 1 is the header of the cities. The report has
    // two groups, which makes 2 the first bad index, tried at the end.
    ASSERT_EQ(definition->GetGroupHeaderArea(1, &area), S_OK);
    CComPtr<ITOVSections> sections;
    area->get_Sections(&sections);
    LONG count = 0;
    sections->get_Count(&count);
    EXPECT_EQ(count, 1);
    CComPtr<ITOVSection> section;
    ASSERT_EQ(sections->get_Item(CComVariant(0L), &section), S_OK);
    for (const char16_t* formula : {u"{ci.Population}", u"{ci.CountryCode}"}) {
        auto object = create<ITOVFieldObject>(CLSID_TOVFieldObject);
        object->put_DataSource(CComBSTR(formula));
        // A position of -1 appends, so the second formula ends up at index 1, where it is read
        // back below.
        EXPECT_EQ(objects->Add(CComQIPtr<IDispatch>(object), section, -1), S_OK);
    }
    CComPtr<ITOVIndexedCollection> placed;
    section->get_ReportObjects(&placed);
    placed->get_Count(&count);
    ASSERT_EQ(count, 2);
    CComPtr<IUnknown> second;
    // The collection hands out plain IUnknown pointers, so the field object's interface has to be
    // asked for before its formula can be read.
    placed->get_Item(1, &second);
    CComBSTR formula;
    CComQIPtr<ITOVFieldObject>(second)->get_DataSource(&formula);
    EXPECT_EQ(win32::toUtf8(formula.m_str), "{ci.CountryCode}");
    CComPtr<ITOVArea> none;
    EXPECT_EQ(definition->GetGroupHeaderArea(2, &none), DISP_E_BADINDEX);
}

TEST_F(ReportEngine, ADocumentRefusesOtherEnginesAndWorkBeforeItsReport) {
    auto doc = create<ITOVReportDocument>(CLSID_TOVReportDocument);
    CComBSTR location;
    doc->get_ReportEngineLocation(&location);
    // The in-process location is there before anything sets it; another engine's location is
    // refused by the setter.
    EXPECT_EQ(win32::toUtf8(location.m_str), "inproc:multithreaded");
    EXPECT_EQ(doc->put_ReportEngineLocation(CComBSTR(u"remote:host")), E_INVALIDARG);
    CComPtr<ITOVDatabaseController> database;
    EXPECT_EQ(doc->get_DatabaseController(&database), E_UNEXPECTED);
    // Unlike the controllers, the locale can be set while the document has no report yet.
    EXPECT_EQ(doc->put_LocaleID(1031), S_OK);
    ULONG locale = 0;
    doc->get_LocaleID(&locale);
    EXPECT_EQ(locale, 1031u);
}

}  // namespace
