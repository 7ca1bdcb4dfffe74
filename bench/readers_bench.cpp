// Readers of outside input over inputs that grow in one direction, each at two sizes, so that
// the time of the larger over the smaller shows how the reader scales (4 for linear, 16 for
// quadratic): a configuration file nested N levels deep; a type library of a chain of N
// interfaces, each the parent of the next; an INI file of N keys in one section; a registrar
// script of N nested keys; the ${NAME} expansion of a text of N references to a 32 K value,
// with the process's peak resident memory after it.
//
// Run by hand: bench_readers [benchmark options]. It works in a folder of its own.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "atl/registrar.h"
#include "com/objbase.h"
#include "com/typelib.h"
#include "configtext.h"
#include "iniparser.h"
#include "xmlconfig.h"

namespace {

namespace fs = std::filesystem;

std::string g_folder;

std::string writeFile(const std::string& name, const std::string& text) {
    const std::string path = g_folder + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

SWCharString wide(const std::string& text) {
    return SWCharString::fromUtf8(text);
}

void ConfigDeep(benchmark::State& state) {
    const auto depth = static_cast<std::size_t>(state.range(0));
    std::string text = "<Javaserver-configuration><DataDriverCommon><JavaDir>x</JavaDir>";
    for (std::size_t i = 0; i < depth; ++i) text += "<a>";
    for (std::size_t i = 0; i < depth; ++i) text += "</a>";
    text += "</DataDriverCommon></Javaserver-configuration>";
    const SWCharString path = wide(writeFile("deep.xml", text));
    for (auto _ : state) {
        XmlConfigReader reader(path);
        benchmark::DoNotOptimize(reader.load());
        benchmark::DoNotOptimize(getConfigValue(reader, u"DataDriverCommon", u"Threads", u"1"));
    }
}

void TypeLibChain(benchmark::State& state) {
    const auto count = static_cast<unsigned>(state.range(0));
    std::string text =
        "typelib 1\nlibrary Chain\n uuid {0C0A0000-0000-0000-0000-000000000001}\n"
        " version 1.0\n";
    char line[160];
    for (unsigned i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "interface I%u\n uuid {1C0A0000-0000-0000-0000-%012x}\n",
                      i, i);
        text += line;
        if (i > 0) {
            std::snprintf(line, sizeof line, " parent I%u\n", i - 1);
            text += line;
        }
    }
    const std::u16string path = wide(writeFile("chain.tlb", text)).c_str();
    for (auto _ : state) {
        ITypeLib* library = nullptr;
        if (FAILED(LoadTypeLib(path.c_str(), &library))) {
            state.SkipWithError("LoadTypeLib failed");
            break;
        }
        library->Release();
    }
}

void IniKeys(benchmark::State& state) {
    const auto count = static_cast<unsigned>(state.range(0));
    std::string text = "[Section]\n";
    for (unsigned i = 0; i < count; ++i) text += "Key" + std::to_string(i) + "=value\n";
    const SWCharString path = wide(writeFile("keys.ini", text));
    for (auto _ : state) {
        IniParser parser(path);
        benchmark::DoNotOptimize(parser.load());
    }
}

void RegistrarNested(benchmark::State& state) {
    const auto depth = static_cast<std::size_t>(state.range(0));
    std::u16string script = u"HKCU { NoRemove Software { ";
    for (std::size_t i = 0; i < depth; ++i) script += u"k { ";
    for (std::size_t i = 0; i < depth; ++i) script += u"} ";
    script += u"} }";
    ATL::CRegObject registrar;
    for (auto _ : state) {
        if (FAILED(registrar.StringRegister(script.c_str()))) {
            state.SkipWithError("StringRegister failed");
            break;
        }
        state.PauseTiming();
        registrar.StringUnregister(script.c_str());
        state.ResumeTiming();
    }
}

void ExpandReferences(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::string refs;
    for (std::size_t i = 0; i < count; ++i) refs += "${BENCH_VALUE}";
    setenv("BENCH_REFS", refs.c_str(), 1);
    setenv("BENCH_VALUE", std::string(32768, 'v').c_str(), 1);
    std::vector<WCHAR> buffer(4001);
    for (auto _ : state) {
        const std::u16string start = u"${BENCH_REFS}";
        std::copy(start.begin(), start.end() + 1, buffer.begin());
        expandEnvironmentVariables(buffer.data(), u"${", u"}", 4000);
        benchmark::DoNotOptimize(buffer.data());
    }
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

BENCHMARK(ConfigDeep)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(TypeLibChain)->Arg(12500)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(IniKeys)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);
BENCHMARK(RegistrarNested)->Arg(125)->Arg(500)->Unit(benchmark::kMillisecond);
BENCHMARK(ExpandReferences)->Arg(2048)->Arg(8192)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    char folder[] = "/tmp/bench_readers.XXXXXX";
    if (mkdtemp(folder) == nullptr) return 1;
    g_folder = folder;
    setenv("OVLOV_REGISTRY_DIR", (g_folder + "/registry").c_str(), 1);
    benchmark::Initialize(&argc, argv);
    CoInitialize(nullptr);
    benchmark::RunSpecifiedBenchmarks();
    CoUninitialize();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(g_folder, ignored);
    return 0;
}
