// Many host threads at once, each with data sources of its own made through COM activation,
// reading values on the three paths together: the NX data source through the stand-in Java
// server across the ORB (its real-list mode over the demo's repository and data), the NX data
// source of a scheduled list through the page server, and the report data source through the
// report engine over the same SQLite data. Every record of every request must be exactly the
// expected one; the run's figures are printed in one line.
#include <barrier>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "enterprise/repository_description.h"
#include "enterprise/repository_writer.h"
#include "nx_values_fixture.h"
#include "ovlov/ovlov_private_i.h"
#include "reportlov_fixture.h"
#include "sentinel.h"

namespace {

using ATL::CComPtr;

constexpr int kThreads = 64;
constexpr int kRounds = 3;

const std::filesystem::path kScripts = std::filesystem::path(DEMO_REPOSITORY).parent_path();

// Every record of a cursor read with MoveNext from the start, fields joined by "|", records
// by ";"; a failing call ends the walk with its result.
HRESULT readAll(ITOVCursor* cursor, std::string& out) {
    out.clear();
    for (;;) {
        VARIANT_BOOL more = VARIANT_FALSE;
        HRESULT hr = cursor->MoveNext(&more);
        if (FAILED(hr)) return hr;
        if (more == VARIANT_FALSE) return S_OK;
        CComPtr<ITOVRecord> record;
        if (FAILED(hr = cursor->get_CurrentRecord(&record))) return hr;
        if (!record) return E_POINTER;
        LONG count = 0;
        if (FAILED(hr = record->get_Count(&count))) return hr;
        if (!out.empty()) out += ";";
        for (LONG i = 0; i < count; ++i) {
            ATL::CComVariant value;
            if (FAILED(hr = record->get_Item(i, &value))) return hr;
            if (FAILED(hr = value.ChangeType(VT_BSTR))) return hr;
            out += (i ? "|" : "") + nxtest::narrow(value.bstrVal, true);
        }
    }
}

// One request of a thread: the level's names, the value chosen above it (or none) and the
// records it must give.
struct Request {
    const char* path;
    int source;  // index into a thread's data sources
    std::vector<const char16_t*> names;
    const char16_t* above = nullptr;
    const char16_t* chosen = nullptr;
    const char* records;
};

enum { kJavaServer, kLogon, kPageServer, kReport, kSources };

// The CUID of each NX data source's list: an open server, a server behind a logon, a list
// the platform runs on a schedule.
const char16_t* const kLists[] = {u"oxcuid:///DemoPlacesLOV", u"oxcuid:///DemoVaultLOV",
                                  u"oxcuid:///DemoScheduledCountriesLOV"};

// The demo's servers, with the test's own logon in front of "vault": the user "loader" and
// the SHA-256 digest of testsupport::kSentinelPassword.
constexpr const char* kServers =
    "rowset-size 5\n"
    "server places file=places.db\n"
    "server vault file=places.db user=loader "
    "password-sha256=a157e65a0d7f9fef02e4ba0e208d488d7dacd6dc51c3f637af857a36545989c8\n";

const Request kRequests[] = {
    {"Java server",
     kJavaServer,
     {u"Country", u"CountryCode"},
     nullptr,
     nullptr,
     "France|FR;Germany|DE;Italy|IT;Spain|ES"},
    {"Java server",
     kJavaServer,
     {u"Region", u"RegionCode"},
     u"Country",
     u"Germany",
     "Bayern|BY;Sachsen|SN"},
    {"Java server, logged on",
     kLogon,
     {u"Country"},
     nullptr,
     nullptr,
     "France;Germany;Italy;Spain"},
    // Seventeen cities: four rowsets of the server list's five records.
    {"Java server",
     kJavaServer,
     {u"City"},
     nullptr,
     nullptr,
     "Barcelona;Brest;Caen;Dresden;Firenze;Girona;Leipzig;Montpellier;München;Nürnberg;Pisa;"
     "Quimper;Rennes;Rouen;Sevilla;Torino;Toulouse"},
    {"page server",
     kPageServer,
     {u"Country", u"CountryCode"},
     nullptr,
     nullptr,
     "Austria|AT;Belgium|BE;Denmark|DK;Portugal|PT"},
    {"report",
     kReport,
     {u"Country", u"Code"},
     nullptr,
     nullptr,
     "France|FR;Germany|DE;Italy|IT;Spain|ES"},
    {"report",
     kReport,
     {u"Region", u"Code"},
     u"Country",
     u"France",
     "Bretagne|BRE;Normandie|NOR;Occitanie|OCC"},
};

// What every thread adds to.
struct Tally {
    std::atomic<long> requests{0};
    std::atomic<long> errors{0};
    std::mutex mutex;
    std::vector<std::string> failures;

    void fail(const std::string& what) {
        ++errors;
        std::lock_guard lock(mutex);
        if (failures.size() < 20) failures.push_back(what);
    }
};

class LoadTest : public launchertest::LauncherTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        nxtest::registerModules();
        const std::filesystem::path repository = root() / "repository.db";
        {
            enterprise::RepositoryWriter writer(repository);
            enterprise::loadDescriptionFile(writer, kScripts / "demo-repository.txt");
            // The NX data source sends its token with "SERVER" appended.
            writer.addLogonToken(std::u16string(testsupport::kSentinelTokenW) + u"SERVER");
        }
        ASSERT_EQ(
            enterprise::writeRepositoryPath(HKEY_CURRENT_USER, nxtest::widen(repository.string())),
            ERROR_SUCCESS);
        LauncherTest::SetUp();
        rltest::writeDb(root() / "places.db", launchertest::readFile(kScripts / "demo-places.sql"));
        launchertest::writeFile(root() / "servers.txt", kServers);
        ::setenv("JAVASERVER_STANDIN_SERVERS", (root() / "servers.txt").c_str(), 1);
        ::setenv("OVREPORTENGINE_SERVERS", (root() / "servers.txt").c_str(), 1);
        ::unsetenv("TVX_OVLOVMAXSIZE");
    }

    void TearDown() override {
        // The module that activation loaded started the Java server: it is asked to end it.
        CComPtr<ILOVDataSource> source = nxtest::createDataSource(CLSID_NXLOVDataSource);
        CComPtr<IJavaServer> server;
        if (source) source.QueryInterface(&server);
        if (server) {
            EXPECT_EQ(server->ShutDown(), S_OK);
        }
        server.Release();
        source.Release();
        ::unsetenv("JAVASERVER_STANDIN_SERVERS");
        ::unsetenv("OVREPORTENGINE_SERVERS");
        LauncherTest::TearDown();
        CoFreeUnusedLibraries();
        CoUninitialize();
    }

    // A thread's data sources, made through activation of their registered classes.
    static std::vector<CComPtr<ILOVDataSource>> makeSources(Tally& tally) {
        std::vector<CComPtr<ILOVDataSource>> sources(kSources);
        const ATL::CComBSTR token(testsupport::kSentinelTokenW);
        for (int i : {kJavaServer, kLogon, kPageServer}) {
            if (FAILED(CoCreateInstance(CLSID_NXLOVDataSource, nullptr, CLSCTX_INPROC_SERVER,
                                        IID_ILOVDataSource,
                                        reinterpret_cast<void**>(&sources[i]))) ||
                FAILED(sources[i]->put_EnterpriseToken(token)) ||
                FAILED(sources[i]->put_Definition(ATL::CComVariant(kLists[i])))) {
                tally.fail("making the NX data source " + std::to_string(i));
                sources[i].Release();
            }
        }
        if (FAILED(CoCreateInstance(CLSID_ReportLOVDataSource, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_ILOVDataSource,
                                    reinterpret_cast<void**>(&sources[kReport]))) ||
            FAILED(sources[kReport]->put_Definition(
                ATL::CComVariant(static_cast<IDispatch*>(reportDefinition().p)))) ||
            FAILED(sources[kReport]->put_Schema(reportSchema()))) {
            tally.fail("making the report data source");
            sources[kReport].Release();
        }
        return sources;
    }

    // The Places table (alias p) of the server "places", as the demo's report definition has it.
    static CComPtr<ITOVQueryDefinition> reportDefinition() {
        auto definition = rltest::make<ITOVQueryDefinition>(CLSID_TOVQueryDefinition);
        CComPtr<ITOVTables> tables;
        definition->get_Tables(&tables);
        tables->Add(rltest::table(
            u"Places", u"p", {u"Country", u"CountryCode", u"Region", u"RegionCode"}, u"places"));
        return definition;
    }

    // Country, with its code as description; below it Region, with its own.
    static CComPtr<ILOVField> reportSchema() {
        using rltest::dbField;
        using rltest::node;
        auto country = node(u"Country", dbField(u"p", u"Country"), LOVDSSortOrderAscending);
        country->put_Sibling(node(u"Code", dbField(u"p", u"CountryCode"), LOVDSSortOrderNoSort));
        auto region = node(u"Region", dbField(u"p", u"Region"), LOVDSSortOrderAscending);
        region->put_Sibling(node(u"Code", dbField(u"p", u"RegionCode"), LOVDSSortOrderNoSort));
        country->put_Child(region);
        return country;
    }

    static void ask(ILOVDataSource* source, const Request& request, int thread, Tally& tally) {
        ++tally.requests;
        const std::string where = std::string(request.path) + " " +
                                  nxtest::narrow(request.names.front()) + " (thread " +
                                  std::to_string(thread) + ")";
        if (source == nullptr) return tally.fail(where + ": no data source");
        CComPtr<ILOVContext> context;
        if (request.above) context = rltest::context(request.above, request.chosen);
        CComPtr<ITOVStrings> names = rltest::make<ITOVStrings>(CLSID_TOVStrings);
        for (const char16_t* name : request.names) names->Add(ATL::CComBSTR(name));
        CComPtr<ITOVCursor> cursor;
        HRESULT hr = source->GetValues(context, names, &cursor);
        if (FAILED(hr) || !cursor)
            return tally.fail(where + ": GetValues " + std::to_string(hr) + " " +
                              nxvalues::errorDescription());
        std::string records;
        if (FAILED(hr = readAll(cursor, records)))
            return tally.fail(where + ": MoveNext " + std::to_string(hr));
        if (records != request.records) tally.fail(where + ": " + records);
    }

    // The first request of the list behind a logon asks for it; the host answers the "Logon:"
    // group (user and password), and the data source's later requests are served.
    static void logOn(ILOVDataSource* source, int thread, Tally& tally) {
        ++tally.requests;
        const std::string where = "logon (thread " + std::to_string(thread) + ")";
        if (source == nullptr) return tally.fail(where + ": no data source");
        CComPtr<ITOVStrings> names = rltest::make<ITOVStrings>(CLSID_TOVStrings);
        names->Add(ATL::CComBSTR(u"Country"));
        CComPtr<ITOVCursor> cursor;
        HRESULT hr = source->GetValues(nullptr, names, &cursor);
        if (hr != LOV_E_MISSING_INFO)
            return tally.fail(where + ": GetValues " + std::to_string(hr));
        CComPtr<IPromptGroups> groups;
        if (FAILED(hr = source->GetMissingInfo(&groups)) || mitest::countOf(groups) != 1)
            return tally.fail(where + ": GetMissingInfo " + std::to_string(hr));
        CComPtr<IPromptGroup> group = mitest::groupAt(groups, 0);
        mitest::promptAt(group, 3)->put_Values(
            mitest::valueList({mitest::discreteValue(u"loader")}));
        mitest::promptAt(group, 4)->put_Values(
            mitest::valueList({mitest::discreteValue(testsupport::kSentinelPasswordW)}));
        if (FAILED(hr = source->SetMissingInfo(groups)))
            tally.fail(where + ": SetMissingInfo " + std::to_string(hr));
    }

    static void worker(int thread, std::barrier<>& start, Tally& tally) {
        if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {
            start.arrive_and_drop();
            return tally.fail("CoInitializeEx");
        }
        start.arrive_and_wait();
        {
            const std::vector<CComPtr<ILOVDataSource>> sources = makeSources(tally);
            logOn(sources[kLogon], thread, tally);
            for (int round = 0; round < kRounds; ++round)
                for (std::size_t i = 0; i < std::size(kRequests); ++i) {
                    // Each thread starts at another request, so that all paths are asked at once.
                    const Request& request =
                        kRequests[(i + static_cast<std::size_t>(thread)) % std::size(kRequests)];
                    ask(sources[static_cast<std::size_t>(request.source)], request, thread, tally);
                }
        }
        CoUninitialize();
    }
};

TEST_F(LoadTest, ManyThreadsReadExactlyTheirValuesOnTheThreePathsAtOnce) {
    Tally tally;
    std::barrier<> start(kThreads + 1);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back(worker, i, std::ref(start), std::ref(tally));
    start.arrive_and_wait();
    const auto began = std::chrono::steady_clock::now();
    for (std::thread& t : threads) t.join();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    std::printf("load: %d threads, %ld requests, %ld errors, %.2f s\n", kThreads,
                tally.requests.load(), tally.errors.load(), seconds);
    EXPECT_EQ(tally.requests.load(), long{kThreads} * (1 + kRounds * long{std::size(kRequests)}));
    EXPECT_EQ(tally.errors.load(), 0);
    for (const std::string& failure : tally.failures) ADD_FAILURE() << failure;
    // One Java server served them all, and every session ended with its data source.
    EXPECT_EQ(standinStarts(), 1);
    EXPECT_EQ(calls("initializationEx").size(), calls("terminationEx").size());
}

}  // namespace
