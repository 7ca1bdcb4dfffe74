// Values through the report data source: GetValues for a level's values with a description
// and the walk of its cursor, over a Country table joined to a City table in SQLite, beside
// SQLite running the same query alone in the same run. Prints the ratio.
//
// Run by hand: bench_report [benchmark options]. It works in a registry folder and a data
// folder of its own.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "atl/atlbase.h"
#include "com/objbase.h"
#include "com/oleauto.h"
#include "reportengine/reportengine.h"
#include "times_reporter.h"
#include "typelib/lovcontext.h"
#include "typelib/ovlovlib.h"
#include "win32/module.h"
#include "win32/text.h"

namespace {

namespace fs = std::filesystem;

// Compares reading a level's values through the report data source with running a fixed SQL query
// on the same SQLite file, and prints the ratio of the wall times. main first has writeData create
// the database and the server list, then loads and registers the modules, and only then runs the
// benchmarks. ReportGetValues describes the query as objects (tables, a join, a tree of fields and
// a context that picks one country), while SqliteAlone opens the file directly. Aliases, field
// names and the chosen country appear on both sides and have to stay in step.
constexpr int kCountries = 50;
// 50 * 200 makes 10,000 City rows, of which the filter on one country leaves 200, well below the
// LIMIT of 1000 in SqliteAlone.
constexpr int kCitiesPerCountry = 200;
// Used directly only by writeData and SqliteAlone; the data source is led to the file by the
// server name geo.
std::string g_dbFile;

// Takes the interface id from I, so the id and the pointer type cannot disagree. The HRESULT is
// dropped; a class that cannot be created shows as a null pointer.
template <class I>
ATL::CComPtr<I> make(REFCLSID clsid) {
    ATL::CComPtr<I> object;
    CoCreateInstance(clsid, nullptr, CLSCTX_ALL, __uuidof(I), reinterpret_cast<void**>(&object));
    return object;
}

// The alias must be one given to a table of the definition, co or ci, since the field refers to
// its table by that alias.
ATL::CComPtr<ITOVDatabaseField> field(const char16_t* alias, const char16_t* name) {
    auto f = make<ITOVDatabaseField>(CLSID_TOVDatabaseField);
    f->put_TableAlias(ATL::CComBSTR(alias));
    f->put_Name(ATL::CComBSTR(name));
    f->put_DatabaseFieldName(ATL::CComBSTR(name));
    f->put_Type(ovFieldValueTypeStringField);
    return f;
}

ATL::CComPtr<ITOVTable> table(const char16_t* name, const char16_t* alias,
                              std::initializer_list<const char16_t*> columns) {
    auto t = make<ITOVTable>(CLSID_TOVTable);
    t->put_Name(ATL::CComBSTR(name));
    t->put_Alias(ATL::CComBSTR(alias));
    ATL::CComPtr<ITOVFields> fields;
    t->get_Fields(&fields);
    // The collection takes ITOVField, so each new field is queried for that interface. The
    // temporary pointers live until Add returns.
    for (const char16_t* c : columns) fields->Add(ATL::CComQIPtr<ITOVField>(field(alias, c)));
    auto info = make<ITOVConnectionInfo>(CLSID_TOVConnectionInfo);
    auto attributes = make<ITOVPropertyBag>(CLSID_TOVPropertyBag);
    // geo is the name under which writeData lists the database in servers.txt; the two must match.
    attributes->put_StringValue(ATL::CComBSTR(u"Server Name"), ATL::CComBSTR(u"geo"));
    info->put_Attributes(attributes);
    t->put_ConnectionInfo(info);
    return t;
}

// The name given here is the one by which ReportGetValues refers to the level, in the context's
// node and in the list of names. f is only borrowed for the call, so a temporary field may be
// passed.
ATL::CComPtr<ILOVField> node(const char16_t* name, ITOVDatabaseField* f, LOVDSSortOrderEnum o) {
    auto n = make<ILOVField>(CLSID_LOVField);
    n->put_Name(ATL::CComBSTR(name));
    n->put_Field(ATL::CComQIPtr<ITOVField>(f));
    n->put_SortOrder(o);
    return n;
}

ATL::CComPtr<ILOVDataSource> dataSource() {
    auto def = make<ITOVQueryDefinition>(CLSID_TOVQueryDefinition);
    ATL::CComPtr<ITOVTables> tables;
    def->get_Tables(&tables);
    tables->Add(table(u"Country", u"co", {u"Code", u"Name"}));
    tables->Add(table(u"City", u"ci", {u"Name", u"CountryCode", u"Population"}));
    auto join = make<ITOVQueryJoin>(CLSID_TOVQueryJoin);
    join->put_SourceTableAlias(ATL::CComBSTR(u"co"));
    join->put_TargetTableAlias(ATL::CComBSTR(u"ci"));
    join->put_JoinKind(1);
    auto link = make<ITOVQueryLink>(CLSID_TOVQueryLink);
    // Links Country.Code to City.CountryCode, the same condition as the ON clause in SqliteAlone.
    link->put_SourceField(ATL::CComQIPtr<ITOVField>(field(u"co", u"Code")));
    link->put_TargetField(ATL::CComQIPtr<ITOVField>(field(u"ci", u"CountryCode")));
    ATL::CComPtr<ITOVQueryLinks> links;
    join->get_Links(&links);
    links->Add(link);
    ATL::CComPtr<ITOVQueryJoins> joins;
    def->get_TableJoin(&joins);
    joins->Add(join);
    auto country = node(u"Country", field(u"co", u"Name"), LOVDSSortOrderAscending);
    auto city = node(u"City", field(u"ci", u"Name"), LOVDSSortOrderDescending);
    // Population hangs beside City as a sibling, not below it, so it describes the same level and
    // can be asked for together with the city. City itself is the child of Country.
    city->put_Sibling(node(u"Population", field(u"ci", u"Population"), LOVDSSortOrderNoSort));
    country->put_Child(city);
    auto source = make<ILOVDataSource>(CLSID_ReportLOVDataSource);
    if (!source) return source;
    // The cast makes this a variant holding an IDispatch pointer, with a reference of its own for
    // the length of the call.
    source->put_Definition(ATL::CComVariant(static_cast<IDispatch*>(def.p)));
    source->put_Schema(country);
    return source;
}

void ReportGetValues(benchmark::State& state) {
    auto source = dataSource();
    if (!source) {
        state.SkipWithError("no data source");
        return;
    }
    auto context = make<ILOVContext>(CLSID_LOVContext);
    ATL::CComPtr<ILOVContextBuilder> builder;
    // The builder is a second interface of the same object, so a node added through it is part of
    // the context passed to GetValues.
    context.QueryInterface(&builder);
    auto n = make<ILOVNode>(CLSID_LOVNode);
    n->put_Name(ATL::CComBSTR(u"Country"));
    ATL::CComPtr<ITOVValues> values;
    n->get_Values(&values);
    auto one = make<ITOVValue>(CLSID_TOVParameterDiscreteValue);
    // The same country that SqliteAlone binds to its parameter; with another one the two sides
    // would read different rows.
    one->put_Value(ATL::CComVariant(u"Country 7"));
    values->Add(one);
    builder->AddNode(n);
    // City comes before Population, matching items 0 and 1 that the loop reads from each record.
    auto names = make<ITOVStrings>(CLSID_TOVStrings);
    names->Add(ATL::CComBSTR(u"City"));
    names->Add(ATL::CComBSTR(u"Population"));
    std::int64_t read = 0;
    for (auto _ : state) {
        ATL::CComPtr<ITOVCursor> cursor;
        if (FAILED(source->GetValues(context, names, &cursor))) {
            state.SkipWithError("GetValues failed");
            return;
        }
        for (VARIANT_BOOL more = VARIANT_TRUE;;) {
            // The cursor is moved before the first record is read, and the end shows in more, so
            // an empty result never reaches get_CurrentRecord.
            cursor->MoveNext(&more);
            if (more == VARIANT_FALSE) break;
            ATL::CComPtr<ITOVRecord> record;
            cursor->get_CurrentRecord(&record);
            // Declared inside the loop, so both values and the record are released for every row,
            // and that cost is part of the measured time.
            ATL::CComVariant name, population;
            record->get_Item(0, &name);
            record->get_Item(1, &population);
            ++read;
        }
    }
    // Counts rows over all iterations, which turns the report into rows per second, comparable
    // with SqliteAlone.
    state.SetItemsProcessed(read);
}

void SqliteAlone(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(g_dbFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    // The descending order is one of text, not of numbers: Town 99 comes first, and Town 199 comes
    // after Town 20.
    const char* sql =
        "SELECT DISTINCT \"ci\".\"Name\", \"ci\".\"Population\" FROM \"Country\" AS \"co\" "
        "INNER JOIN \"City\" AS \"ci\" ON \"co\".\"Code\" = \"ci\".\"CountryCode\" "
        "WHERE \"co\".\"Name\" = ? ORDER BY \"ci\".\"Name\" DESC LIMIT 1000";
    std::int64_t read = 0;
    for (auto _ : state) {
        sqlite3_stmt* s = nullptr;
        // Prepared within the loop, so parsing and planning the statement count in every
        // iteration.
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        sqlite3_bind_text(s, 1, "Country 7", -1, SQLITE_TRANSIENT);
        std::vector<std::pair<std::u16string, sqlite3_int64>> rows;
        while (sqlite3_step(s) == SQLITE_ROW) {
            // SQLite keeps this text only until the next step or finalize, so each row is copied
            // into a string of its own.
            const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(s, 0));
            rows.emplace_back(std::u16string(text), sqlite3_column_int64(s, 1));
            ++read;
        }
        sqlite3_finalize(s);
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_close(db);
    state.SetItemsProcessed(read);
}

BENCHMARK(SqliteAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(ReportGetValues)->Unit(benchmark::kMicrosecond);

// Returns true only when the database was opened and all its statements succeeded.
bool writeData(const fs::path& folder) {
    g_dbFile = (folder / "places.db").string();
    sqlite3* db = nullptr;
    if (sqlite3_open(g_dbFile.c_str(), &db) != SQLITE_OK) return false;
    // One transaction holds all 10,050 inserts, so SQLite commits once instead of once for each
    // row. The indexes serve the filter on the country's name and the join on its code.
    std::string sql =
        "BEGIN; CREATE TABLE Country (Code TEXT, Name TEXT);"
        "CREATE TABLE City (Name TEXT, CountryCode TEXT, Population INTEGER);"
        "CREATE INDEX CountryByName ON Country (Name);"
        "CREATE INDEX CityByCountry ON City (CountryCode);";
    for (int c = 0; c < kCountries; ++c) {
        sql += "INSERT INTO Country VALUES ('C" + std::to_string(c) + "','Country " +
               std::to_string(c) + "');";
        // Country 7 with t = 3 gives ('Town 3','C7',1003). The same town names recur in every
        // country, so only the code tells them apart.
        for (int t = 0; t < kCitiesPerCountry; ++t)
            sql += "INSERT INTO City VALUES ('Town " + std::to_string(t) + "','C" +
                   std::to_string(c) + "'," + std::to_string(1000 + t) + ");";
    }
    sql += "COMMIT;";
    const bool ok = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    std::ofstream(folder / "servers.txt") << "server geo file=places.db\n";
    setenv("OVREPORTENGINE_SERVERS", (folder / "servers.txt").c_str(), 1);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    char folder[] = "/tmp/ovlov-bench-report-XXXXXX";
    if (mkdtemp(folder) == nullptr) return 1;
    // Has to be set before the modules are loaded and registered, so that their keys go to this
    // folder.
    setenv("OVLOV_REGISTRY_DIR", folder, 1);
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
    std::vector<HMODULE> modules;
    bool ready = writeData(folder);
    for (const char* path :
         {OVLOV_MODULE_PATH, OVREPORTMODEL_PATH, OVPROMPT_PATH, OVREPORTENGINE_PATH}) {
        HMODULE module = LoadLibraryW(win32::fromUtf8(path).c_str());
        if (!module) {
            ready = false;
            break;
        }
        // Added before the registration is tried, so a module that fails to register is still
        // freed at the end.
        modules.push_back(module);
        auto entry = reinterpret_cast<HRESULT (*)()>(
            reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
        // A failed registration does not end the loop, but it does keep the benchmarks from
        // running.
        if (!entry || FAILED(entry())) ready = false;
    }
    int result = 1;
    if (ready) {
        benchmark::Initialize(&argc, argv);
        bench::TimesReporter reporter(bench::TimesReporter::Clock::Wall);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        const double ratio = reporter.ratio("ReportGetValues", "SqliteAlone");
        if (ratio > 0) std::printf("\nReportGetValues / SqliteAlone (wall time): %.2f\n", ratio);
        result = 0;
    } else {
        std::fprintf(stderr, "bench_report: set-up failed\n");
    }
    CoUninitialize();
    // The benchmarks' COM pointers are local to their functions and are released by now, so no
    // object is left that needs the code of these modules.
    for (HMODULE module : modules) FreeLibrary(module);
    fs::remove_all(folder);
    return result;
}
