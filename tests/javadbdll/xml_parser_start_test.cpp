// The Java server's configuration reader and the DOM documents share the process's one parser
// library: configuration reads and document loads on many threads at once, round after round,
// with the DOM module unloaded at the end of each round while the configuration is still read.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "atl/atlbase.h"
#include "com/objbase.h"
#include "com/oleauto.h"
#include "config_fixture.h"
#include "msxml/msxml.h"
#include "msxml_test_server.h"
#include "xmlconfig.h"

namespace {

using namespace configtest;

constexpr int kRounds = 12;
constexpr int kConfigThreads = 4;
constexpr int kDomThreads = 4;
constexpr int kLoadsPerThread = 8;
constexpr int kMinConfigReads = 4;

bool isLoaded(const char* path) {
    void* handle = dlopen(path, RTLD_LAZY | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

// One configuration read: the file parses and its value reads back.
bool readConfiguration(const SWCharString& path) {
    XmlConfigReader reader(path);
    if (!reader.load()) return false;
    return reader.getText(reader.findElement(nullptr, u"DataDriverCommon")) == u"ready";
}

// One document load through activation: the text parses and reads back the same.
bool loadDocument(int n) {
    CComPtr<IXMLDOMDocument2> doc;
    if (FAILED(CoCreateInstance(CLSID_DOMDocument40, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IXMLDOMDocument2, reinterpret_cast<void**>(&doc))))
        return false;
    const std::string text = "<r n=\"" + std::to_string(n) + "\"><c/></r>";
    VARIANT_BOOL ok = VARIANT_FALSE;
    if (doc->loadXML(CComBSTR(std::u16string(text.begin(), text.end()).c_str()), &ok) != S_OK ||
        ok != VARIANT_TRUE)
        return false;
    CComBSTR xml;
    if (doc->get_xml(&xml) != S_OK) return false;
    const std::string expected = text + "\r\n";
    return std::u16string(xml.m_str, xml.Length()) ==
           std::u16string(expected.begin(), expected.end());
}

TEST(XmlParserStart, ConfigurationReadsAndDocumentLoadsRunAtOnceOnManyThreads) {
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    ASSERT_EQ(msxmltest::registerDomServer(), S_OK);
    testsupport::TempDir dir;
    const auto file = dir.path() / "OVConfig.xml";
    writeFile(file,
              "<Javaserver-configuration><DataDriverCommon>ready</DataDriverCommon>"
              "</Javaserver-configuration>");
    const SWCharString path = wide(file.string());

    for (int round = 0; round < kRounds; ++round) {
        std::atomic<int> configFailures{0};
        std::atomic<int> domFailures{0};
        std::atomic<bool> unloaded{false};
        // Every thread's first parse waits for all the others, so that the first start of the
        // round's DOM module meets configuration reads.
        std::latch ready(kConfigThreads + kDomThreads);
        std::vector<std::thread> readers;
        for (int t = 0; t < kConfigThreads; ++t) {
            readers.emplace_back([&] {
                ready.arrive_and_wait();
                // Reads go on until the DOM module has been unloaded: a stop of the parser
                // library under them would fail them.
                for (int reads = 0; reads < kMinConfigReads || !unloaded.load(); ++reads) {
                    if (!readConfiguration(path)) ++configFailures;
                }
            });
        }
        std::vector<std::thread> loaders;
        for (int t = 0; t < kDomThreads; ++t) {
            loaders.emplace_back([&, t] {
                const HRESULT joined = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
                ready.arrive_and_wait();
                for (int i = 0; i < kLoadsPerThread; ++i) {
                    if (!loadDocument(t * kLoadsPerThread + i)) ++domFailures;
                }
                if (SUCCEEDED(joined)) CoUninitialize();
            });
        }
        for (auto& t : loaders) t.join();
        // Every document is gone: the module unloads, and the next round loads it afresh.
        CoFreeUnusedLibrariesEx(0, 0);
        CoFreeUnusedLibrariesEx(0, 0);
        EXPECT_FALSE(isLoaded(OVLOV_MSXML_SERVER)) << "round " << round;
        unloaded = true;
        for (auto& t : readers) t.join();
        EXPECT_EQ(configFailures.load(), 0) << "round " << round;
        EXPECT_EQ(domFailures.load(), 0) << "round " << round;
    }
    CoUninitialize();
}

}  // namespace
