// Values of a list through the NX data source, created by activation: GetValues, then every
// record read through its cursor, against the stand-in Java server serving a real list from
// a SQLite file (its real-list mode), for lists of 10 000 and 100 000 values. Beside it, in
// the same run and through the same client ORB, a bare omniORB server hands out the same
// rowset octets in the shape of getNextRowset's reply; the program prints values per second
// of both and their ratio. Two more figures show where the time goes: the client's share
// alone (the rowset octets read into the record store and walked, in this process, no ORB)
// and the stand-in's share alone (the same rows written as rowset octets, in this process).
//
// MemoryPerList reads each list once more and reports, in its counters, the high-water of
// the heap in use and of the resident set while it reads, over what they were before: both
// stay about one rowset whatever the length of the list.
//
// Run by hand: bench_values [benchmark options]. The program starts its bare server as a
// second process (bench_values --bare-server <rowsets file> <IOR file>).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "atl/atlbase.h"
#include "atl/comvariant.h"
#include "bare_server.h"
#include "com/objbase.h"
#include "enterprise/repository_description.h"
#include "enterprise/repository_setting.h"
#include "enterprise/repository_writer.h"
#include "lovCursor.h"
#include "orb/orb.h"
#include "rowsets.hh"
#include "times_reporter.h"
#include "typelib/ovlovlib.h"
#include "typelib/tov.h"
#include "vevid/swcharstring.h"
#include "win32/module.h"
#include "win32/process.h"
#include "win32/text.h"
#include "wire_objects.h"

namespace {

namespace fs = std::filesystem;

constexpr long kLengths[] = {10000, 100000};
// Records in one rowset of the stand-in (its default is 100).
constexpr std::size_t kRowsetSize = 1000;

// The rows of a list as the stand-in reads them: the level's value and its description.
std::vector<standin::Row> rowsOf(long length) {
    std::vector<standin::Row> rows;
    rows.reserve(static_cast<std::size_t>(length));
    char value[32], code[32];
    for (long i = 0; i < length; ++i) {
        std::snprintf(value, sizeof value, "Value %07ld", i);
        std::snprintf(code, sizeof code, "C%07ld", i);
        rows.push_back({std::u16string(value, value + std::strlen(value)),
                        std::u16string(code, code + std::strlen(code))});
    }
    return rows;
}

// The rowsets that the stand-in sends for a list, as it writes them.
std::vector<standin::Octets> rowsetsOf(const std::vector<standin::Row>& rows) {
    std::vector<standin::Octets> out;
    for (std::size_t start = 0; start < rows.size(); start += kRowsetSize) {
        const std::size_t end = std::min(rows.size(), start + kRowsetSize);
        std::vector<standin::Row> part(rows.begin() + static_cast<std::ptrdiff_t>(start),
                                       rows.begin() + static_cast<std::ptrdiff_t>(end));
        out.push_back(standin::serializeRowset(part, 0));
    }
    return out;
}

std::map<long, std::vector<standin::Row>> g_rows;
std::map<long, std::vector<standin::Octets>> g_rowsets;
std::map<long, ATL::CComPtr<ILOVDataSource>> g_sources;
BenchRowsets::BareRowsets_var g_bare;
// What MemoryPerList found per list: the heap's and the resident set's growth, in KiB.
std::map<long, std::pair<double, double>> g_memory;

std::u16string widen(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// The field names of a request.
ATL::CComPtr<ITOVStrings> namesOf(const char16_t* name) {
    ATL::CComPtr<ITOVStrings> names;
    if (FAILED(CoCreateInstance(CLSID_TOVStrings, nullptr, CLSCTX_INPROC_SERVER, IID_ITOVStrings,
                                reinterpret_cast<void**>(&names))) ||
        !names)
        return names;
    names->Add(ATL::CComBSTR(name));
    return names;
}

// Reads one value of a record, as a host shows it.
bool readValue(ITOVRecord* record) {
    ATL::CComVariant value;
    return record && record->get_Item(0, &value) == S_OK && value.vt == VT_BSTR;
}

// What sampling the heap between records finds.
struct HeapWatch {
    std::size_t base = 0;
    std::size_t high = 0;
    static std::size_t inUse() {
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    }
    void start() { base = high = inUse(); }
    void sample() { high = std::max(high, inUse()); }
};

// One request and every record through its cursor: the number of values read, -1 on a
// failure. watch, when given, is sampled after each record.
long readList(long length, HeapWatch* watch) {
    ILOVDataSource* source = g_sources[length];
    ATL::CComPtr<ITOVStrings> names = namesOf(u"Value");
    ATL::CComPtr<ITOVCursor> cursor;
    if (!source || source->GetValues(nullptr, names, &cursor) != S_OK || !cursor) return -1;
    if (watch) watch->sample();
    long n = 0;
    VARIANT_BOOL more = VARIANT_FALSE;
    while (cursor->MoveNext(&more) == S_OK && more != VARIANT_FALSE) {
        ATL::CComPtr<ITOVRecord> record;
        if (cursor->get_CurrentRecord(&record) != S_OK || !readValue(record)) return -1;
        ++n;
        if (watch) watch->sample();
    }
    return n;
}

void GetValuesAndCursor(benchmark::State& state) {
    const long length = static_cast<long>(state.range(0));
    for (auto _ : state) {
        if (readList(length, nullptr) != length) {
            state.SkipWithError("the list did not come back whole");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * length);
}

std::size_t bytesOf(long length) {
    std::size_t total = 0;
    for (const standin::Octets& o : g_rowsets[length]) total += o.size();
    return total;
}

// The same rowset octets over the bare ORB, one reply a rowset.
void BareOrbSameBytes(benchmark::State& state) {
    const long length = static_cast<long>(state.range(0));
    const std::size_t count = g_rowsets[length].size();
    for (auto _ : state) {
        std::size_t bytes = 0;
        for (std::size_t i = 0; i < count; ++i) {
            BenchRowsets::Bytes_var rowset;
            CORBA::Boolean more = false;
            g_bare->getNextRowset(static_cast<CORBA::Long>(length), rowset.out(), more);
            bytes += rowset->length();
        }
        if (bytes != bytesOf(length)) {
            state.SkipWithError("wrong bytes");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * length);
}

// The client's share alone: the rowset octets read into a record store and walked record by
// record, as the cursor does, with no ORB call.
void ClientReadsRowsets(benchmark::State& state) {
    const long length = static_cast<long>(state.range(0));
    ATL::CComPtr<ITOVRecordStore> store;
    if (FAILED(CoCreateInstance(CLSID_TOVRecordStore, nullptr, CLSCTX_INPROC_SERVER,
                                IID_ITOVRecordStore, reinterpret_cast<void**>(&store)))) {
        state.SkipWithError("no record store");
        return;
    }
    for (auto _ : state) {
        long n = 0;
        try {
            for (standin::Octets& octets : g_rowsets[length]) {
                const KTI_KTIovlov_SeqOctet wire(static_cast<CORBA::ULong>(octets.size()),
                                                 static_cast<CORBA::ULong>(octets.size()),
                                                 octets.data(), false);
                store->RemoveAll();
                ClovCursor::appendBatches(ClovCursor::getITOVRecordBatches(wire), store);
                VARIANT_BOOL more = store->MoveFirst() == S_OK ? VARIANT_TRUE : VARIANT_FALSE;
                while (more != VARIANT_FALSE) {
                    ATL::CComPtr<ITOVRecord> record;
                    if (store->get_CurrentRecord(&record) != S_OK || !readValue(record)) break;
                    ++n;
                    if (store->MoveNext(&more) != S_OK) break;
                }
            }
        } catch (...) {
        }
        if (n != length) {
            state.SkipWithError("the rowsets did not read whole");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * length);
}

// The stand-in's share alone: the same rows written as rowset octets.
void StandInWritesRowsets(benchmark::State& state) {
    const long length = static_cast<long>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(rowsetsOf(g_rows[length]));
    state.SetItemsProcessed(state.iterations() * length);
}

long residentKb(const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "re");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0) kb = std::atol(line + n);
    std::fclose(f);
    return kb;
}

// Resets the resident set's high-water mark to the current resident set.
void resetResidentPeak() {
    if (std::FILE* f = std::fopen("/proc/self/clear_refs", "we")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

void MemoryPerList(benchmark::State& state) {
    const long length = static_cast<long>(state.range(0));
    HeapWatch watch;
    long rssBefore = 0, rssPeak = 0;
    for (auto _ : state) {
        malloc_trim(0);
        resetResidentPeak();
        rssBefore = residentKb("VmRSS:");
        watch.start();
        if (readList(length, &watch) != length) {
            state.SkipWithError("the list did not come back whole");
            break;
        }
        rssPeak = residentKb("VmHWM:");
    }
    const double heap = static_cast<double>(watch.high - watch.base) / 1024.0;
    const double rss = static_cast<double>(rssPeak - rssBefore);
    g_memory[length] = {heap, rss};
    state.counters["heap_peak_KiB"] = heap;
    state.counters["rss_peak_KiB"] = rss;
    state.counters["rowset_KiB"] = static_cast<double>(bytesOf(length)) /
                                   static_cast<double>(g_rowsets[length].size()) / 1024.0;
}

// Each list length, timed in milliseconds.
void overLengths(benchmark::internal::Benchmark* b) {
    for (long length : kLengths) b->Arg(length);
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK(GetValuesAndCursor)->Apply(overLengths)->UseRealTime();
BENCHMARK(BareOrbSameBytes)->Apply(overLengths)->UseRealTime();
BENCHMARK(ClientReadsRowsets)->Apply(overLengths)->UseRealTime();
BENCHMARK(StandInWritesRowsets)->Apply(overLengths)->UseRealTime();
BENCHMARK(MemoryPerList)->Apply(overLengths)->Iterations(1);

void printRatios(const bench::TimesReporter& times) {
    std::printf("\nValues per second, and GetValues with the cursor over the bare ORB's time:\n");
    for (long length : kLengths) {
        const std::string suffix = "/" + std::to_string(length) + "/real_time";
        const double full = times.time("GetValuesAndCursor" + suffix);
        const double bare = times.time("BareOrbSameBytes" + suffix);
        const double client = times.time("ClientReadsRowsets" + suffix);
        const double server = times.time("StandInWritesRowsets" + suffix);
        if (full <= 0 || bare <= 0) continue;
        // The times are in milliseconds.
        std::printf(
            "  %6ld values (%zu rowsets, %zu bytes): %.0f values/s, bare ORB %.0f values/s,"
            " ratio %.1f\n",
            length, g_rowsets[length].size(), bytesOf(length), length * 1e3 / full,
            length * 1e3 / bare, full / bare);
        if (client > 0 && server > 0)
            std::printf(
                "         of the request's time: client reading the rowsets %.0f%%,"
                " stand-in writing them %.0f%%\n",
                100 * client / full, 100 * server / full);
        auto memory = g_memory.find(length);
        if (memory != g_memory.end())
            std::printf(
                "         held while reading: heap %.0f KiB, resident set %.0f KiB"
                " (one rowset is %.0f KiB of octets)\n",
                memory->second.first, memory->second.second,
                static_cast<double>(bytesOf(length)) /
                    static_cast<double>(g_rowsets[length].size()) / 1024.0);
    }
}

// The rowsets file of the bare server: per list its length, its number of rowsets, then each
// rowset's size and octets, all sizes as 8-byte numbers.
void appendNumber(std::string& out, std::uint64_t n) {
    out.append(reinterpret_cast<const char*>(&n), sizeof n);
}

std::string rowsetsFile() {
    std::string out;
    for (const auto& [length, rowsets] : g_rowsets) {
        appendNumber(out, static_cast<std::uint64_t>(length));
        appendNumber(out, rowsets.size());
        for (const standin::Octets& o : rowsets) {
            appendNumber(out, o.size());
            out.append(reinterpret_cast<const char*>(o.data()), o.size());
        }
    }
    return out;
}

// The bare server.

class BareServant : public POA_BenchRowsets::BareRowsets {
public:
    explicit BareServant(const std::string& file) {
        std::size_t pos = 0;
        auto number = [&]() {
            std::uint64_t n = 0;
            if (pos + sizeof n <= file.size()) std::memcpy(&n, file.data() + pos, sizeof n);
            pos += sizeof n;
            return n;
        };
        while (pos < file.size()) {
            const auto length = static_cast<CORBA::Long>(number());
            List& list = m_lists[length];
            for (std::uint64_t count = number(); count > 0 && pos < file.size(); --count) {
                const std::uint64_t size = number();
                list.rowsets.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(pos),
                                          file.begin() + static_cast<std::ptrdiff_t>(pos + size));
                pos += size;
            }
        }
    }
    CORBA::Long getNextRowset(CORBA::Long list, BenchRowsets::Bytes_out rowset,
                              CORBA::Boolean& more) override {
        auto* bytes = new BenchRowsets::Bytes;
        more = false;
        auto it = m_lists.find(list);
        if (it != m_lists.end() && !it->second.rowsets.empty()) {
            List& l = it->second;
            const std::string& octets = l.rowsets[l.next];
            bytes->length(static_cast<CORBA::ULong>(octets.size()));
            std::memcpy(bytes->get_buffer(), octets.data(), octets.size());
            l.next = (l.next + 1) % l.rowsets.size();
            more = l.next != 0;
        }
        rowset = bytes;
        return 0;
    }
    void shutdown() override { m_done = true; }
    bool done() const { return m_done; }

private:
    struct List {
        std::vector<std::string> rowsets;
        std::size_t next = 0;
    };
    std::map<CORBA::Long, List> m_lists;
    std::atomic<bool> m_done{false};
};

// The client side.

bool startBareServer(const fs::path& rowsets, const fs::path& iorFile,
                     PROCESS_INFORMATION& process) {
    return bench::startBare(
        "--bare-server \"" + rowsets.string() + "\" \"" + iorFile.string() + "\"", iorFile,
        process);
}

bool registerModules(std::vector<HMODULE>& modules) {
    for (const char* path : {OVLOV_MODULE_PATH, OVENTERPRISE_PATH, OVREPORTMODEL_PATH,
                             OVPROMPT_PATH, OVXMLSERIAL_PATH, OVMSXML_PATH}) {
        HMODULE module = LoadLibraryW(SWCharString::fromUtf8(path).str().c_str());
        if (!module) return false;
        modules.push_back(module);
        auto entry = reinterpret_cast<HRESULT (*)()>(
            reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
        if (!entry || FAILED(entry())) return false;
    }
    return true;
}

// A SQLite file with the table Items of a list's rows.
bool writeData(const fs::path& file, const std::vector<standin::Row>& rows) {
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(file.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, "CREATE TABLE Items (Value TEXT, Code TEXT); BEGIN", nullptr,
                           nullptr, nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO Items VALUES (?1, ?2)", -1, &insert, nullptr) ==
                   SQLITE_OK;
    for (const standin::Row& row : rows) {
        if (!ok) break;
        for (int i = 0; i < 2; ++i) {
            const std::u16string& text = std::get<std::u16string>(row[static_cast<std::size_t>(i)]);
            sqlite3_bind_text16(insert, i + 1, text.data(), static_cast<int>(text.size() * 2),
                                SQLITE_TRANSIENT);
        }
        ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
    }
    sqlite3_finalize(insert);
    ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The registry, the repository with one list per length, the server list and data files of
// the stand-in, and its configuration: false when a step failed.
bool prepare(const fs::path& root, std::vector<HMODULE>& modules) {
    bench::configureStandIn(root, OVLOV_STANDIN_JAVA_DIR);
    if (!registerModules(modules)) {
        std::fprintf(stderr, "registering the modules failed\n");
        return false;
    }
    std::string description = "token benchSERVER\n";
    std::string servers = "rowset-size " + std::to_string(kRowsetSize) + "\n";
    for (long length : kLengths) {
        const std::string n = std::to_string(length);
        description += "lov Bench" + n + "\nconnection-kind 3\n" +
                       "connection-attributes Provider=SQLite;Server=s" + n + "\n" + "file bench" +
                       n + ".tmp\n" + "level Bench" + n + ".Value\n" +
                       "  name Value\n  table Items\n  sort 1\n" + "  describe Bench" + n +
                       ".Code\n    name Code\n    table Items\n";
        servers += "server s" + n + " file=" + (root / ("data" + n + ".db")).string() + "\n";
        g_rows[length] = rowsOf(length);
        g_rowsets[length] = rowsetsOf(g_rows[length]);
        if (!writeData(root / ("data" + n + ".db"), g_rows[length])) {
            std::fprintf(stderr, "writing the data file failed\n");
            return false;
        }
    }
    try {
        enterprise::RepositoryWriter writer(root / "repository.db");
        enterprise::loadDescription(writer, description, "bench");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "filling the repository failed: %s\n", e.what());
        return false;
    }
    if (enterprise::writeRepositoryPath(HKEY_CURRENT_USER,
                                        widen((root / "repository.db").string())) != ERROR_SUCCESS)
        return false;
    bench::writeText(root / "servers.txt", servers);
    setenv("JAVASERVER_STANDIN_SERVERS", (root / "servers.txt").c_str(), 1);
    unsetenv("JAVASERVER_STANDIN_SCRIPT");
    unsetenv("JAVASERVER_STANDIN_LOG");
    // The cut at the maximum lies beyond the longest list.
    setenv("TVX_OVLOVMAXSIZE", std::to_string(kLengths[std::size(kLengths) - 1]).c_str(), 1);
    bench::writeText(root / "rowsets.bin", rowsetsFile());
    return true;
}

// A data source per list, by activation, and a first request that starts the stand-in.
bool createSources() {
    CLSID clsid{};
    if (FAILED(CLSIDFromProgID(u"Ovlov.NXLOVDataSource", &clsid))) return false;
    for (long length : kLengths) {
        ATL::CComPtr<ILOVDataSource> source;
        if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ILOVDataSource,
                                    reinterpret_cast<void**>(&source))) ||
            !source)
            return false;
        if (source->put_EnterpriseToken(ATL::CComBSTR(u"bench")) != S_OK) return false;
        const std::u16string cuid = widen("Bench" + std::to_string(length));
        if (source->put_Definition(ATL::CComVariant(cuid.c_str())) != S_OK) return false;
        g_sources[length] = source;
        const long read = readList(length, nullptr);
        if (read != length) {
            std::fprintf(stderr, "the first request of %ld values read %ld\n", length, read);
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--bare-server") == 0)
        return bench::serveBare(new BareServant(bench::readText(argv[2])), argv[3]);

    std::string pattern = (fs::temp_directory_path() / "ovlov-bench-values-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return 1;
    const fs::path root = pattern;
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;

    int status = 1;
    std::vector<HMODULE> modules;
    PROCESS_INFORMATION bareProcess{};
    CORBA::ORB_var orb;
    if (!prepare(root, modules)) {
        std::fprintf(stderr, "bench_values: set-up failed\n");
    } else if (!createSources()) {
        std::fprintf(stderr, "bench_values: the data sources did not answer\n");
    } else if (!startBareServer(root / "rowsets.bin", root / "bare.ior", bareProcess)) {
        std::fprintf(stderr, "bench_values: the bare server did not start\n");
    } else {
        // The ORB that the module's requests started.
        int orbArgc = 0;
        orb = CORBA::ORB_init(orbArgc, nullptr);
        CORBA::Object_var object =
            orb->string_to_object(bench::readText(root / "bare.ior").c_str());
        g_bare = BenchRowsets::BareRowsets::_narrow(object);
        benchmark::Initialize(&argc, argv);
        bench::TimesReporter reporter(bench::TimesReporter::Clock::Wall);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        printRatios(reporter);
        benchmark::Shutdown();
        status = 0;
    }

    try {
        if (!CORBA::is_nil(g_bare)) g_bare->shutdown();
    } catch (const CORBA::Exception&) {
    }
    g_bare = BenchRowsets::BareRowsets::_nil();
    orb = CORBA::ORB::_nil();
    bench::reapBare(bareProcess);
    g_sources.clear();
    CoFreeUnusedLibraries();
    CoUninitialize();
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return status;
}
