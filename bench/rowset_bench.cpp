// getNextRowset round trips to the stand-in Java server, started and connected by the real
// launcher, beside a bare omniORB server that sends the same bytes, in the same run and
// through the same client ORB. Prints the ratio of the two for each rowset size.
//
// Run by hand: bench_rowset [benchmark options]. The program starts its own bare server as
// a second process (bench_rowset --echo-server <IOR file>).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bare_server.h"
#include "echo.hh"
#include "javaserver.h"
#include "orb/orb.h"
#include "times_reporter.h"

namespace {

// The order matters in two places: sessionOf numbers the sessions by position, and EchoServant
// sizes its buffer from the last entry, so the largest size must stay last. The BENCHMARK lines
// take the entries by index, so a new size has to be added there too.
constexpr long kSizes[] = {1024, 64 * 1024, 1024 * 1024};

KTI_KTIjavaserver_JavaServer_var g_server;
BenchEcho::BareServer_var g_echo;

// The stand-in answers each size on a session of its own.
CORBA::Long sessionOf(long size) {
    // Sessions count from 1 in the order of kSizes: 65536 is at index 1 and gets session 2. main
    // writes the script with the same function, so both sides agree.
    for (std::size_t i = 0; i < std::size(kSizes); ++i)
        if (kSizes[i] == size) return static_cast<CORBA::Long>(i + 1);
    return 0;
}

void StandInGetNextRowset(benchmark::State& state) {
    const long size = static_cast<long>(state.range(0));
    const CORBA::Long session = sessionOf(size);
    for (auto _ : state) {
        // Declared inside the loop, so freeing the reply is part of each timed iteration, as it is
        // in BareEchoFetch.
        KTI_KTIovlov_SeqOctet_var rowset;
        KTI_KTIovlov_ErrorInfo_var err;
        CORBA::Boolean more = false;
        g_server->getNextRowset(session, rowset.out(), more, err.out());
        // A run marked with an error is left out by TimesReporter, so its ratio becomes 0 and
        // printRatios prints no line for that size.
        if (static_cast<long>(rowset->length()) != size) state.SkipWithError("wrong rowset size");
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void BareEchoFetch(benchmark::State& state) {
    const long size = static_cast<long>(state.range(0));
    for (auto _ : state) {
        BenchEcho::Bytes_var data;
        g_echo->fetch(static_cast<CORBA::Long>(size), data.out());
        if (static_cast<long>(data->length()) != size) state.SkipWithError("wrong reply size");
    }
    state.SetBytesProcessed(state.iterations() * size);
}

void BareEchoBothWays(benchmark::State& state) {
    const long size = static_cast<long>(state.range(0));
    BenchEcho::Bytes bytes;
    // The length is set first so that get_buffer returns storage of that size for memset to fill.
    bytes.length(static_cast<CORBA::ULong>(size));
    std::memset(bytes.get_buffer(), 'x', static_cast<std::size_t>(size));
    for (auto _ : state) {
        BenchEcho::Bytes_var back = g_echo->echo(bytes);
        if (static_cast<long>(back->length()) != size) state.SkipWithError("wrong reply size");
    }
    // The payload crosses the connection twice per iteration, hence the factor 2.
    state.SetBytesProcessed(state.iterations() * size * 2);
}

// The servers work in other processes, whose time this process's CPU clock would miss. UseRealTime
// also adds the "/real_time" suffix that printRatios looks up.
BENCHMARK(StandInGetNextRowset)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->UseRealTime();
BENCHMARK(BareEchoFetch)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->UseRealTime();
BENCHMARK(BareEchoBothWays)->Arg(kSizes[0])->Arg(kSizes[1])->Arg(kSizes[2])->UseRealTime();

void printRatios(const bench::TimesReporter& times) {
    std::printf("\ngetNextRowset to the stand-in / bare echo of the same bytes:\n");
    for (long size : kSizes) {
        // Must match the registered names exactly, for example
        // "StandInGetNextRowset/65536/real_time".
        const std::string suffix = "/" + std::to_string(size) + "/real_time";
        const double ratio = times.ratio("StandInGetNextRowset" + suffix, "BareEchoFetch" + suffix);
        if (ratio > 0) std::printf("  %7ld bytes: %.2f\n", size, ratio);
    }
}

// The bare server.

class EchoServant : public POA_BenchEcho::BareServer {
public:
    EchoServant() : m_bytes(static_cast<std::size_t>(kSizes[std::size(kSizes) - 1])) {
        for (std::size_t i = 0; i < m_bytes.size(); ++i)
            m_bytes[i] = static_cast<CORBA::Octet>('a' + i % 26);
    }
    void fetch(CORBA::Long size, BenchEcho::Bytes_out data) override {
        auto* bytes = new BenchEcho::Bytes;
        // A negative size gives 0 bytes, and a size above the prepared buffer is cut to 1048576.
        const std::size_t n = std::min(m_bytes.size(), static_cast<std::size_t>(std::max(size, 0)));
        bytes->length(static_cast<CORBA::ULong>(n));
        std::memcpy(bytes->get_buffer(), m_bytes.data(), n);
        // The sequence must be on the heap: ownership passes through the out parameter, and the
        // ORB frees it after sending the reply.
        data = bytes;
    }
    BenchEcho::Bytes* echo(const BenchEcho::Bytes& data) override {
        return new BenchEcho::Bytes(data);
    }
    void shutdown() override { m_done = true; }
    bool done() const { return m_done; }

private:
    std::vector<CORBA::Octet> m_bytes;
    // Atomic because the ORB may run shutdown on a different thread from the one that reads done.
    std::atomic<bool> m_done{false};
};

bool startEchoServer(const std::filesystem::path& iorFile, PROCESS_INFORMATION& process) {
    return bench::startBare("--echo-server \"" + iorFile.string() + "\"", iorFile, process);
}

}  // namespace

int main(int argc, char** argv) {
    // Checked before anything else, so the child process creates no temporary directory and starts
    // no launcher.
    if (argc == 3 && std::strcmp(argv[1], "--echo-server") == 0)
        return bench::serveBare(new EchoServant, argv[2]);

    std::string pattern = (std::filesystem::temp_directory_path() / "ovlov-bench-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so the directory's real name is in pattern only
    // after this call.
    if (!mkdtemp(pattern.data())) return 1;
    const std::filesystem::path root = pattern;
    bench::configureStandIn(root, OVLOV_STANDIN_JAVA_DIR);
    std::string script;
    // One line per size; for 65536 it is "getNextRowset session=2 outsize=65536 more=1".
    for (long size : kSizes)
        script += "getNextRowset session=" + std::to_string(sessionOf(size)) +
                  " outsize=" + std::to_string(size) + " more=1\n";
    bench::writeText(root / "script.txt", script);
    setenv("JAVASERVER_STANDIN_SCRIPT", (root / "script.txt").c_str(), 1);
    unsetenv("JAVASERVER_STANDIN_LOG");

    int status = 0;
    CJavaServer* launcher = CJavaServer::getJavaServer();
    // Zeroed because reapBare receives it below even when the bare server was never started.
    PROCESS_INFORMATION echoProcess{};
    if (!launcher || launcher->startJavaServer(&g_server, u"com.tolvane.ovlov.KTIovlovImpl",
                                               u"ovlov", u"ovlov.dll") != 1) {
        std::fprintf(stderr, "the launcher could not start the stand-in\n");
        status = 1;
    } else if (!startEchoServer(root / "echo.ior", echoProcess)) {
        std::fprintf(stderr, "the bare server did not start\n");
        status = 1;
    } else {
        CORBA::Object_var object =
            launcher->orb.get()->string_to_object(bench::readText(root / "echo.ior").c_str());
        g_echo = BenchEcho::BareServer::_narrow(object);
        benchmark::Initialize(&argc, argv);
        bench::TimesReporter reporter(bench::TimesReporter::Clock::Wall);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        printRatios(reporter);
        benchmark::Shutdown();
    }

    // A CORBA exception here is dropped so that the clean-up below still runs.
    try {
        if (!CORBA::is_nil(g_echo)) g_echo->shutdown();
        if (!CORBA::is_nil(g_server)) g_server->shutdownServer();
    } catch (const CORBA::Exception&) {
    }
    // Both references are let go before releaseORB.
    g_echo = BenchEcho::BareServer::_nil();
    g_server = KTI_KTIjavaserver_JavaServer::_nil();
    bench::reapBare(echoProcess);
    if (launcher) {
        if (launcher->processInfo.hProcess)
            WaitForSingleObject(launcher->processInfo.hProcess, 10000);
        launcher->releaseORB();
        launcher->releaseProcess();
    }
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    return status;
}
