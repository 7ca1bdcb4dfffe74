// The platform layers' hot paths, each beside the floor it is measured against, in the same
// run: a registry value read beside an std::map look-up; a cold parse of a 1 MB hive beside
// reading the file; activation by ProgID beside new + QueryInterface of the same object;
// text-number conversions with the user's default locale beside an explicit one; registering
// the three modules beside writing the keys they leave once. Prints each pair's ratio.
//
// Run by hand: bench_platform [benchmark options]. It works in a registry folder of its own.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "NXLOVDataSource.h"
#include "atl/atlbase.h"
#include "com/objbase.h"
#include "com/oleauto.h"
#include "times_reporter.h"
#include "typelib/ovlovlib.h"
#include "win32/module.h"
#include "win32/registry.h"
#include "win32/text.h"

namespace {

namespace fs = std::filesystem;

// Runs benchmarks in pairs, a path through the platform layer and a cheaper way to the same work,
// in one process over one temporary registry folder, then prints the ratio of their wall times.
// main names the folder in OVLOV_REGISTRY_DIR before the first registry call; prepare then loads
// and registers the modules and keeps a copy of the hive they leave. The benchmarks only read
// these globals, but they share the hive files on disk, and some of them replace or delete those
// files. The order of the BENCHMARK lines is therefore part of the design.
std::string g_folder;
std::vector<HMODULE> g_modules;  // kept loaded, so that registering does not load them
std::string g_registeredHive;    // HKEY_LOCAL_MACHINE.reg as registering leaves it
std::u16string g_inprocKey;      // CLSID\{NX data source}\InprocServer32

// The registry keeps one file for each root key, named after it, so the root must be spelled in
// full: "HKEY_CURRENT_USER" gives HKEY_CURRENT_USER.reg in g_folder.
std::string hiveFile(const char* root) {
    return g_folder + "/" + root + ".reg";
}

// Sizes the string once from fstat and fills it with plain read calls, which keeps this a low
// floor for HiveColdParse. A file that cannot be opened gives an empty string, the same as an
// empty file.
std::string readFile(const std::string& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    struct stat st {};
    ::fstat(fd, &st);
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    // read may return fewer bytes than asked for, so it is repeated until the text is full. An
    // error or an early end stops the loop, and the resize below cuts the text to what arrived.
    while (done < text.size()) {
        const ssize_t n = ::read(fd, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    text.resize(done);
    return text;
}

// Stops at the first module that fails and leaves the earlier ones registered. A module without
// the entry point counts as E_FAIL.
HRESULT registerModules() {
    for (HMODULE module : g_modules) {
        auto entry = reinterpret_cast<HRESULT (*)()>(
            reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")));
        const HRESULT hr = entry ? entry() : E_FAIL;
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// A file that is not there is no error here, so this can run before every iteration. It also drops
// the locale that setUserLocale stores under HKEY_CURRENT_USER.
void removeHives() {
    for (const char* root : {"HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"})
        ::unlink(hiveFile(root).c_str());
}

// --- registry reads ---------------------------------------------------------------------

void RegQueryWarm(benchmark::State& state) {
    // The key is opened once, outside the loop, so that only the value read is timed.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, g_inprocKey.c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        state.SkipWithError("no key");
        return;
    }
    BYTE buffer[1024];
    for (auto _ : state) {
        DWORD type = 0;
        // The size goes in as the buffer's capacity and comes back as the value's length. Without
        // this reset the second iteration would offer only the room that the first value took.
        DWORD size = sizeof buffer;
        // A null value name asks for the key's default value, the one MapLookup finds under the
        // name @.
        if (RegQueryValueExW(key, nullptr, nullptr, &type, buffer, &size) != ERROR_SUCCESS)
            state.SkipWithError("query failed");
        benchmark::DoNotOptimize(buffer);
    }
    RegCloseKey(key);
}

// Every value of the registered hive in one map by key path and name, the same value
// looked up and copied out.
void MapLookup(benchmark::State& state) {
    std::map<std::u16string, std::vector<BYTE>> values;
    // Built from the file's own lines: key sections and their default values.
    std::u16string section;
    // A last line without a newline ends at the text's size; start then passes the size and the
    // loop ends.
    for (std::size_t start = 0; start < g_registeredHive.size();) {
        std::size_t end = g_registeredHive.find('\n', start);
        if (end == std::string::npos) end = g_registeredHive.size();
        const std::string line = g_registeredHive.substr(start, end - start);
        start = end + 1;
        if (line.size() > 2 && line[0] == '[') {
            section = win32::fromUtf8(line.substr(1, line.size() - 2));
        } else if (!line.empty()) {
            // Splits at the first '='. Under [HKEY_LOCAL_MACHINE\A] the line @="x" is stored as
            // HKEY_LOCAL_MACHINE\A\@ with the data "x", quotes included. In a line without '=',
            // find gives npos, and npos + 1 wraps to 0, so the whole line serves as both name and
            // data and is counted as a value too.
            const std::string data = line.substr(line.find('=') + 1);
            values[section + u"\\" + win32::fromUtf8(line.substr(0, line.find('=')))] =
                std::vector<BYTE>(data.begin(), data.end());
        }
    }
    const std::u16string wanted =
        u"HKEY_LOCAL_MACHINE\\Software\\Classes\\" + g_inprocKey + u"\\@";
    // Checked before timing, so that the loop measures a look-up that succeeds.
    if (!values.count(wanted)) {
        state.SkipWithError("no value");
        return;
    }
    BYTE buffer[1024];
    for (auto _ : state) {
        auto it = values.find(wanted);
        if (it == values.end() || it->second.size() > sizeof buffer)
            state.SkipWithError("lookup failed");
        else
            std::copy(it->second.begin(), it->second.end(), buffer);
        benchmark::DoNotOptimize(buffer);
    }
    // Reported because the cost of a look-up in the map grows with the number of its entries.
    state.counters["values"] = static_cast<double>(values.size());
}

// A 1 MB hive of HKEY_CURRENT_USER: 2,000 keys of 10 values each, in the file's order.
void writeLargeHive() {
    std::string text = "REGEDIT4\n";
    // The size is tested only before a key is begun, so the last key is complete and the text
    // passes 1,000,000 bytes by less than one key.
    for (int k = 0; text.size() < 1000000; ++k) {
        char line[160];
        // A hundred keys share a group: key 250 becomes Group02\Key00250.
        std::snprintf(line, sizeof line, "\n[HKEY_CURRENT_USER\\Software\\Bench\\Group%02d\\Key%05d]\n",
                      k / 100, k);
        text += line;
        for (int v = 0; v < 10; ++v) {
            std::snprintf(line, sizeof line, "\"Value%d\"=\"text of value %d of key %d\"\n", v, v,
                          k);
            text += line;
        }
        text += "\"Number\"=dword:0000002a\n";
    }
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // anyone reads it or asks for its size.
    std::ofstream(hiveFile("HKEY_CURRENT_USER"), std::ios::binary) << text;
}

// The file touched before each read, so that the registry parses it again.
void touch(const std::string& path, long& tick) {
    struct timespec times[2];
    // Each call moves the time on by a whole second, from 1700000001 upwards. Two touches in quick
    // succession thus still leave different times, which the current time might not.
    times[0].tv_sec = times[1].tv_sec = 1700000000 + (++tick);
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Times one query after each touch, which makes the registry parse the whole file again. The
// pauses keep the touch itself out of the measured time; HiveReadFile has the same pauses, so
// their overhead falls on both sides of the ratio.
void HiveColdParse(benchmark::State& state) {
    writeLargeHive();
    const std::string path = hiveFile("HKEY_CURRENT_USER");
    long tick = 0;
    BYTE buffer[256];
    for (auto _ : state) {
        state.PauseTiming();
        touch(path, tick);
        state.ResumeTiming();
        DWORD size = sizeof buffer;
        // The value does not exist, so ERROR_FILE_NOT_FOUND is the expected answer and any other
        // result is a failure.
        if (RegQueryValueExW(HKEY_CURRENT_USER, u"Missing", nullptr, nullptr, buffer, &size) !=
            ERROR_FILE_NOT_FOUND)
            state.SkipWithError("query failed");
    }
    // Has to come before the unlink, since file_size throws when the file is gone.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(path)));
    ::unlink(path.c_str());
}

void HiveReadFile(benchmark::State& state) {
    writeLargeHive();
    const std::string path = hiveFile("HKEY_CURRENT_USER");
    long tick = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Reading does not depend on the file's time; the touch keeps the steps of this loop equal
        // to those of HiveColdParse.
        touch(path, tick);
        state.ResumeTiming();
        std::string text = readFile(path);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(path)));
    ::unlink(path.c_str());
}

// --- activation -------------------------------------------------------------------------

void ActivateByProgId(benchmark::State& state) {
    // The ProgID is resolved in every iteration, so the registry look-ups count along with the
    // creation. The modules stay loaded through g_modules, which keeps library loading out of the
    // figure.
    for (auto _ : state) {
        CLSID clsid;
        ILOVDataSource* object = nullptr;
        if (FAILED(CLSIDFromProgID(u"Ovlov.NXLOVDataSource", &clsid)) ||
            FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_ILOVDataSource,
                                    reinterpret_cast<void**>(&object)))) {
            state.SkipWithError("activation failed");
            break;
        }
        object->Release();
    }
}

void NewAndQuery(benchmark::State& state) {
    for (auto _ : state) {
        ATL::CComObject<CNXLOVDataSource>* created = nullptr;
        // CreateInstance hands out the object with a reference count of zero. The QueryInterface
        // below takes the first reference, and the Release at the end of the loop destroys the
        // object.
        ATL::CComObject<CNXLOVDataSource>::CreateInstance(&created);
        ILOVDataSource* object = nullptr;
        if (!created || FAILED(created->QueryInterface(IID_ILOVDataSource,
                                                       reinterpret_cast<void**>(&object)))) {
            state.SkipWithError("creation failed");
            // After a failed query nothing holds a reference, so Release cannot free the object
            // and it is deleted directly. A null pointer is harmless here.
            delete created;
            break;
        }
        object->Release();
    }
}

// --- conversions ------------------------------------------------------------------------

constexpr LCID kGerman = 0x0407;

void setUserLocale();

void textToNumber(benchmark::State& state, bool userDefault) {
    // Set again in every run, because the hive benchmarks delete the HKEY_CURRENT_USER file that
    // holds the locale.
    setUserLocale();
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_BSTR;
    source.bstrVal = SysAllocString(u"1234567,125");
    for (auto _ : state) {
        VARIANT number;
        VariantInit(&number);
        // Both branches do the same German conversion; only the first has to find out the user's
        // locale, and that is the difference being measured.
        const HRESULT hr = userDefault
                               ? VariantChangeType(&number, &source, 0, VT_R8)
                               : VariantChangeTypeEx(&number, &source, kGerman, 0, VT_R8);
        // The exact comparison works because .125 is an eighth, which a double holds without
        // rounding. It also checks the locale: with the comma taken as a digit separator the
        // number would be a different one.
        if (FAILED(hr) || number.dblVal != 1234567.125) state.SkipWithError("conversion failed");
    }
    VariantClear(&source);
}

void numberToText(benchmark::State& state, bool userDefault) {
    setUserLocale();
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_R8;
    source.dblVal = 1234567.125;
    for (auto _ : state) {
        VARIANT text;
        VariantInit(&text);
        const HRESULT hr = userDefault ? VariantChangeType(&text, &source, 0, VT_BSTR)
                                       : VariantChangeTypeEx(&text, &source, kGerman, 0, VT_BSTR);
        if (FAILED(hr)) state.SkipWithError("conversion failed");
        // The result owns its string, so it is freed within the timed loop, in both variants
        // alike. The VT_R8 results of textToNumber own nothing and need no clearing.
        VariantClear(&text);
    }
}

// printRatios finds the results by the names of the benchmark functions, so a renamed function
// must be renamed there as well.
void BstrToR8UserDefault(benchmark::State& state) {
    textToNumber(state, true);
}
void BstrToR8Explicit(benchmark::State& state) {
    textToNumber(state, false);
}
void R8ToBstrUserDefault(benchmark::State& state) {
    numberToText(state, true);
}
void R8ToBstrExplicit(benchmark::State& state) {
    numberToText(state, false);
}

// --- registration -----------------------------------------------------------------------

void RegisterThreeModules(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // Every iteration starts without hive files, so the modules write all their keys anew
        // instead of meeting those of the previous round.
        removeHives();
        state.ResumeTiming();
        if (FAILED(registerModules())) state.SkipWithError("registration failed");
    }
}

// The hive that registering leaves, written once as the registry writes a file: a new file,
// synced, renamed over, the folder synced.
void WriteKeysOnce(benchmark::State& state) {
    const std::string path = hiveFile("HKEY_LOCAL_MACHINE");
    const std::string temp = path + ".tmp";
    for (auto _ : state) {
        state.PauseTiming();
        removeHives();
        state.ResumeTiming();
        // O_EXCL demands that the temporary file does not exist yet. The rename below moves it
        // away in each iteration, which lets the next open succeed.
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, g_registeredHive.data(), g_registeredHive.size()) !=
                          static_cast<ssize_t>(g_registeredHive.size()))
            state.SkipWithError("write failed");
        ::fsync(fd);
        ::close(fd);
        ::rename(temp.c_str(), path.c_str());
        const int dir = ::open(g_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::fsync(dir);
        ::close(dir);
    }
}

// Benchmarks run in the order of registration. The last two remove the hive files, so they stand
// after RegQueryWarm and ActivateByProgId, which need the registered keys.
BENCHMARK(MapLookup);
BENCHMARK(RegQueryWarm);
BENCHMARK(HiveReadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(HiveColdParse)->Unit(benchmark::kMillisecond);
BENCHMARK(NewAndQuery);
BENCHMARK(ActivateByProgId);
BENCHMARK(BstrToR8Explicit);
BENCHMARK(BstrToR8UserDefault);
BENCHMARK(R8ToBstrExplicit);
BENCHMARK(R8ToBstrUserDefault);
BENCHMARK(WriteKeysOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(RegisterThreeModules)->Unit(benchmark::kMillisecond);

void printRatios(const bench::TimesReporter& times) {
    std::printf("\nWall time of each path / its floor:\n");
    const std::pair<const char*, const char*> pairs[] = {
        {"RegQueryWarm", "MapLookup"},
        {"HiveColdParse", "HiveReadFile"},
        {"ActivateByProgId", "NewAndQuery"},
        {"BstrToR8UserDefault", "BstrToR8Explicit"},
        {"R8ToBstrUserDefault", "R8ToBstrExplicit"},
        {"RegisterThreeModules", "WriteKeysOnce"},
    };
    for (const auto& [path, floor] : pairs) {
        const double ratio = times.ratio(path, floor);
        // A pair without a positive ratio is left out of the table.
        if (ratio > 0) std::printf("  %-21s / %-17s %8.2f\n", path, floor, ratio);
    }
}

bool prepare() {
    for (const char* path : {OVLOV_MODULE_PATH, OVENTERPRISE_PATH, OVREPORTMODEL_PATH}) {
        HMODULE module = LoadLibraryW(win32::fromUtf8(path).c_str());
        if (!module) return false;
        // Stored as soon as it is loaded, so that main can free it even when a later step of the
        // set-up fails.
        g_modules.push_back(module);
    }
    if (FAILED(registerModules())) return false;
    // Must follow the registration, whose result it captures, and precede the benchmarks that
    // delete the file.
    g_registeredHive = readFile(hiveFile("HKEY_LOCAL_MACHINE"));
    // A GUID in braces takes 38 characters and its terminator one more, so 40 are enough.
    OLECHAR clsid[40];
    StringFromGUID2(CLSID_NXLOVDataSource, clsid, 40);
    g_inprocKey = u"CLSID\\" + std::u16string(clsid) + u"\\InprocServer32";
    return true;
}

// The user's default locale, as the conversions read it.
void setUserLocale() {
    HKEY international = nullptr;
    const std::u16string german = u"00000407";
    if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Control Panel\\International", 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &international,
                        nullptr) != ERROR_SUCCESS)
        return;
    // The size is in bytes and includes the terminator: (8 + 1) * 2 = 18.
    RegSetValueExW(international, u"Locale", 0, REG_SZ,
                   reinterpret_cast<const BYTE*>(german.c_str()),
                   static_cast<DWORD>((german.size() + 1) * 2));
    RegCloseKey(international);
}

}  // namespace

int main(int argc, char** argv) {
    char folder[] = "/tmp/ovlov-bench-platform-XXXXXX";
    if (mkdtemp(folder) == nullptr) return 1;
    g_folder = folder;
    // Set before COM starts and the modules register, so that their keys go to the temporary
    // folder.
    setenv("OVLOV_REGISTRY_DIR", folder, 1);
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
    int result = 1;
    if (prepare()) {
        benchmark::Initialize(&argc, argv);
        bench::TimesReporter reporter(bench::TimesReporter::Clock::Wall);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        printRatios(reporter);
        result = 0;
    } else {
        std::fprintf(stderr, "bench_platform: set-up failed\n");
    }
    CoUninitialize();
    // The list also holds what prepare loaded before it failed, so both outcomes clean up here.
    for (HMODULE module : g_modules) FreeLibrary(module);
    fs::remove_all(folder);
    return result;
}
