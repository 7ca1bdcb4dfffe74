// Saving and loading a data-source-like object with a large schema (20 levels, each with 50
// description fields), through the DOM utilities and through the host's SAX-style
// serializer, beside Xerces-C parsing the same text, in the same run. Prints each path's
// ratio to the bare parse.
//
// Run by hand: bench_xml [benchmark options]. It works in a registry folder of its own.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>

#include "msxml_test_server.h"
#include "persistable_classes.h"
#include "times_reporter.h"
#include "xmllib/xmlutil.h"
#include "xmlparser/parser_library.h"

namespace {

using namespace xmltest;
using ATL::CComBSTR;
using ATL::CComPtr;

// Each level adds one node of its own to its 50 descriptions, so the schema has 20 * (50 + 1) =
// 1020 nodes, the figure main prints.
constexpr int kLevels = 20;
constexpr int kDescriptions = 50;

// prepare fills these four globals once and the benchmarks share them. They hold COM references
// and a BSTR, so main empties them itself, before CoUninitialize; their destructors would run only
// after main has returned.
CComPtr<CTestSource> g_source;
CComBSTR g_text;               // the DOM utilities' form of g_source
std::string g_utf16Bytes;      // the same text as UTF-16LE bytes
CComPtr<IStream> g_saxStream;  // the serializer's form of g_source

// Works only after CoInitializeEx and after prepare has registered the serializer's server. The
// caller receives the reference.
CComPtr<IOVXmlSerializer> newSerializer() {
    CComPtr<IOVXmlSerializer> serializer;
    CoCreateInstance(CLSID_OVXmlSerializer, nullptr, CLSCTX_INPROC_SERVER, IID_IOVXmlSerializer,
                     reinterpret_cast<void**>(&serializer));
    return serializer;
}

// The stream's position outlasts a call: prepare leaves it behind the written text and each load
// moves it on, so SaxLoad must come back to offset 0 before it reads.
void rewind(IStream* stream) {
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
}

void DomSave(benchmark::State& state) {
    for (auto _ : state) {
        // Declared inside the loop so that every pass starts with an empty string; freeing the
        // text is therefore part of the measured time.
        CComBSTR text;
        _xml_util::SaveObjectToString(g_source, nullptr, &text);
        benchmark::DoNotOptimize(text.m_str);
    }
    // Every benchmark here counts the UTF-16 size of the DOM text, also where it handles the
    // serializer's stream, so the throughput figures share one base.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(g_utf16Bytes.size()));
}

void DomLoad(benchmark::State& state) {
    for (auto _ : state) {
        CComPtr<ISPersistXml> object;
        _xml_util::CreateObjectFromString(g_text, nullptr, nullptr, &object);
        // SkipWithError does not leave the loop body at once; the loop ends when the next pass
        // would begin.
        if (object == nullptr) state.SkipWithError("no object");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(g_utf16Bytes.size()));
}

// The DOM layer's parse alone, the first part of DomLoad.
void DomParseOnly(benchmark::State& state) {
    for (auto _ : state) {
        CComPtr<IXMLDOMDocument> document;
        _xml_util::NewXmlDocument(&document);
        VARIANT_BOOL ok = VARIANT_FALSE;
        document->loadXML(g_text, &ok);
        if (ok != VARIANT_TRUE) state.SkipWithError("parse failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(g_utf16Bytes.size()));
}

void SaxSave(benchmark::State& state) {
    // Created outside the loop, so the cost of CoCreateInstance stays out of the timing and one
    // serializer serves all passes.
    CComPtr<IOVXmlSerializer> serializer = newSerializer();
    for (auto _ : state) {
        CComPtr<IStream> stream;
        // A null handle makes the stream allocate its own memory and TRUE frees that memory with
        // the last reference, so each pass writes into a new, empty stream.
        CreateStreamOnHGlobal(nullptr, TRUE, &stream);
        if (FAILED(serializer->Serialize(static_cast<IOVXmlSerialize*>(g_source.p), stream, 0)))
            state.SkipWithError("serialize failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(g_utf16Bytes.size()));
}

void SaxLoad(benchmark::State& state) {
    CComPtr<IOVXmlSerializer> serializer = newSerializer();
    for (auto _ : state) {
        rewind(g_saxStream);
        CComPtr<IUnknown> object;
        if (FAILED(serializer->Deserialize(g_saxStream, &object)))
            state.SkipWithError("deserialize failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(g_utf16Bytes.size()));
}

void XercesParse(benchmark::State& state) {
    xercesc::XercesDOMParser parser;
    parser.setDoNamespaces(true);
    // Entities are expanded into plain text instead of adding reference nodes to the tree.
    parser.setCreateEntityReferenceNodes(false);
    for (auto _ : state) {
        // The last argument, false, leaves the buffer with g_utf16Bytes; the source only points
        // into it, so the string must not change during a parse.
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(g_utf16Bytes.data()),
                                          g_utf16Bytes.size(), "bench", false);
        // Names the encoding outright, so the parser need not work it out from the first bytes or
        // from the XML declaration.
        source.setEncoding(u"UTF-16LE");
        parser.parse(source);
        // With no error handler set, a malformed text shows up in the error count, so a document
        // that exists is not enough.
        if (parser.getDocument() == nullptr || parser.getErrorCount() != 0)
            state.SkipWithError("parse failed");
        // The parser keeps the documents of earlier parses until it is told to drop them; without
        // this, memory would grow with each pass.
        parser.resetDocumentPool();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(g_utf16Bytes.size()));
}

// The parse alone, no tree: the floor of every load.
void XercesSaxParse(benchmark::State& state) {
    std::unique_ptr<xercesc::SAX2XMLReader> reader(xercesc::XMLReaderFactory::createXMLReader());
    reader->setFeature(xercesc::XMLUni::fgSAX2CoreNameSpaces, true);
    reader->setFeature(xercesc::XMLUni::fgSAX2CoreValidation, false);
    // Its content callbacks do nothing, so the time is that of parsing and of delivering the
    // events.
    xercesc::DefaultHandler handler;
    reader->setContentHandler(&handler);
    reader->setErrorHandler(&handler);
    for (auto _ : state) {
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(g_utf16Bytes.data()),
                                          g_utf16Bytes.size(), "bench", false);
        source.setEncoding(u"UTF-16LE");
        reader->parse(source);
        if (reader->getErrorCount() != 0) state.SkipWithError("parse failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(g_utf16Bytes.size()));
}

// The function names become the benchmark names that printRatios looks up as text, so a renamed
// function must be renamed there too.
BENCHMARK(XercesParse)->Unit(benchmark::kMillisecond);
BENCHMARK(XercesSaxParse)->Unit(benchmark::kMillisecond);
BENCHMARK(DomParseOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(DomLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(DomSave)->Unit(benchmark::kMillisecond);
BENCHMARK(SaxLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(SaxSave)->Unit(benchmark::kMillisecond);

void printRatios(const bench::TimesReporter& times) {
    // Both Xerces-C times are divisors. If a command-line filter leaves one of them out, no table
    // is printed.
    if (times.time("XercesParse") <= 0 || times.time("XercesSaxParse") <= 0) return;
    std::printf(
        "\nCPU time of each path / Xerces-C parsing the same text"
        " (into its DOM | SAX events only):\n");
    for (const char* name : {"DomParseOnly", "DomLoad", "DomSave", "SaxLoad", "SaxSave"}) {
        if (times.time(name) > 0)
            std::printf("  %-13s %7.2f | %7.2f\n", name, times.ratio(name, "XercesParse"),
                        times.ratio(name, "XercesSaxParse"));
    }
}

// The order matters: the servers and classes must be registered before g_source is built and
// saved, and g_text must exist before its bytes are copied.
bool prepare(ClassRegistration& classes) {
    if (FAILED(msxmltest::registerDomServer()) ||
        FAILED(msxmltest::registerServer(OVLOV_XMLSERIAL_SERVER)))
        return false;
    if (FAILED(classes.add<CTestField>(CLSID_TestField, u"TestField.2")) ||
        FAILED(classes.add<CTestSource>(CLSID_TestSource, u"TestSource.2")))
        return false;
    g_source = buildSource(kLevels, kDescriptions);
    _xml_util::SaveObjectToString(g_source, nullptr, &g_text);
    // Length counts 16-bit units without the terminator, hence the factor 2. The explicit size is
    // needed because the bytes contain zeros: '<' is stored as 3C 00.
    g_utf16Bytes.assign(reinterpret_cast<const char*>(g_text.m_str), g_text.Length() * 2);
    CreateStreamOnHGlobal(nullptr, TRUE, &g_saxStream);
    return SUCCEEDED(
        newSerializer()->Serialize(static_cast<IOVXmlSerialize*>(g_source.p), g_saxStream, 0));
}

}  // namespace

int main(int argc, char** argv) {
    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char folder[] = "/tmp/ovlov-bench-xml-XXXXXX";
    if (mkdtemp(folder) == nullptr) return 1;
    // Set before COM starts and before prepare registers anything, so that the registrations go to
    // the temporary folder.
    setenv("OVLOV_REGISTRY_DIR", folder, 1);
    if (!xmlparser::startParserLibrary()) return 1;
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
    int result = 1;
    try {
        // Lives inside the try block, so it is destroyed before CoUninitialize, on the exception
        // path as well.
        ClassRegistration classes;
        if (prepare(classes)) {
            std::printf("Document: %zu characters, %d schema nodes\n", g_utf16Bytes.size() / 2,
                        kLevels * (kDescriptions + 1));
            // Removes the options it recognises from argc and argv.
            benchmark::Initialize(&argc, argv);
            bench::TimesReporter reporter(bench::TimesReporter::Clock::Cpu);
            benchmark::RunSpecifiedBenchmarks(&reporter);
            printRatios(reporter);
            result = 0;
        } else {
            std::fprintf(stderr, "bench_xml: set-up failed\n");
        }
        g_saxStream.Release();
        g_source.Release();
        g_text.Empty();
    } catch (const _com_error& e) {
        std::fprintf(stderr, "bench_xml: failure 0x%08X\n", static_cast<unsigned>(e.Error()));
    }
    CoUninitialize();
    std::filesystem::remove_all(folder);
    return result;
}
