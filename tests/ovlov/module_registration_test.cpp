// The module as a COM server: what its registration writes and removes, activation of both
// classes by ProgID in another process, plain and aggregated objects, and the entry points.
#include <algorithm>
#include <atomic>
#include <fstream>
#include <set>

#include "../platform/atl/registry_snapshot.h"
#include "com/errorinfo.h"
#include "guid_text.h"
#include "nx_fixture.h"
#include "ovlov/ovlov_private_i.h"
#include "typelib/xmlpersist.h"

namespace {

using namespace nxtest;

std::string guid(REFGUID id) {
    return narrow(testsupport::guidText(id).c_str());
}

// The keys a machine has before anything is registered.
void machineWithClassesRoot() {
    for (const char16_t* key : {u"Software\\Classes\\CLSID", u"Software\\Classes\\TypeLib",
                                u"Software\\Classes\\Interface"})
        atltest::createKey(HKEY_LOCAL_MACHINE, key);
}

// The registry as its files hold it: one line per key ("HKEY_...\\path") and one per value
// (the key, a blank and the value's line as written), sorted.
std::vector<std::string> registryFiles() {
    std::vector<std::string> lines;
    for (const char* root : {"HKEY_LOCAL_MACHINE.reg", "HKEY_CURRENT_USER.reg"}) {
        std::ifstream in(testsupport::currentRegistryDir() / root);
        std::string line, key;
        while (std::getline(in, line)) {
            if (line.empty() || line == "REGEDIT4") continue;
            if (line.front() == '[' && line.back() == ']') {
                key = line.substr(1, line.size() - 2);
                lines.push_back(key);
            } else {
                lines.push_back(key + " " + line);
            }
        }
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::vector<std::string> added(const std::vector<std::string>& before,
                               const std::vector<std::string>& after) {
    std::vector<std::string> lines;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                        std::back_inserter(lines));
    return lines;
}

// Exactly what the registrar data of one class writes below HKEY_CLASSES_ROOT.
std::vector<std::string> classLines(const std::string& clsid, const std::string& help,
                                    const std::string& progId, const std::string& viProgId) {
    const std::string root = "HKEY_LOCAL_MACHINE\\Software\\Classes\\";
    const std::string key = root + "CLSID\\" + clsid;
    auto text = [](const std::string& value) { return "@=\"" + value + "\""; };
    return {
        root + progId,
        root + progId + " " + text(help),
        root + progId + "\\CLSID",
        root + progId + "\\CLSID " + text(clsid),
        root + viProgId,
        root + viProgId + " " + text(help),
        root + viProgId + "\\CLSID",
        root + viProgId + "\\CLSID " + text(clsid),
        root + viProgId + "\\CurVer",
        root + viProgId + "\\CurVer " + text(progId),
        key,
        key + " " + text(help),
        key + "\\InprocServer32",
        key + "\\InprocServer32 " + text(kModulePath),
        key + "\\InprocServer32 \"ThreadingModel\"=\"Both\"",
        key + "\\ProgID",
        key + "\\ProgID " + text(progId),
        key + "\\Programmable",
        key + "\\TypeLib",
        key + "\\TypeLib " + text(guid(LIBID_OVLOVLib)),
        key + "\\Version",
        key + "\\Version " + text("12"),
        key + "\\VersionIndependentProgID",
        key + "\\VersionIndependentProgID " + text(viProgId),
    };
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

TEST(ModuleRegistration, WritesExactlyTheClassKeysAndTheTypeLibraryAndRemovesThemAgain) {
    machineWithClassesRoot();
    const std::vector<std::string> before = registryFiles();
    ASSERT_EQ(registerModule(kModulePath), S_OK);
    const std::vector<std::string> after = registryFiles();
    ASSERT_EQ(registerModule(kModulePath), S_OK);  // registering again changes nothing
    EXPECT_EQ(registryFiles(), after);

    std::vector<std::string> expected =
        classLines(guid(CLSID_NXLOVDataSource), "OVLOV NXLOVDataSource 1.5",
                   "OVLOV.NXLOVDataSource.1.5", "OVLOV.NXLOVDataSource");
    const std::vector<std::string> report =
        classLines(guid(CLSID_ReportLOVDataSource), "OVLOV ReportLOVDataSource 1.5",
                   "OVLOV.ReportLOVDataSource.1.5", "OVLOV.ReportLOVDataSource");
    expected.insert(expected.end(), report.begin(), report.end());
    std::sort(expected.begin(), expected.end());

    const std::string typeLib =
        "HKEY_LOCAL_MACHINE\\Software\\Classes\\TypeLib\\" + guid(LIBID_OVLOVLib);
    std::vector<std::string> classes;
    std::vector<std::string> library;
    for (const std::string& line : added(before, after)) {
        if (startsWith(line, typeLib) ||
            startsWith(line, "HKEY_LOCAL_MACHINE\\Software\\Classes\\Interface\\"))
            library.push_back(line);
        else
            classes.push_back(line);
    }
    EXPECT_EQ(classes, expected);
    EXPECT_NE(
        std::find(library.begin(), library.end(), typeLib + "\\1.5 @=\"ovlov Type Library 1.5\""),
        library.end());
    EXPECT_NE(std::find(library.begin(), library.end(),
                        typeLib + "\\1.5\\0\\linux64 @=\"" + kModulePath + "\""),
              library.end());
    // The cursor class is not registered.
    EXPECT_FALSE(atltest::keyExists(HKEY_CLASSES_ROOT, u"CLSID\\" + widen(guid(CLSID_lovCursor))));

    ASSERT_EQ(unregisterModule(kModulePath), S_OK);
    EXPECT_EQ(registryFiles(), before);
}

TEST(ModuleActivation, AnotherProcessCreatesBothClassesByProgId) {
    ASSERT_EQ(registerModule(kModulePath), S_OK);  // the child inherits this test's registry
    std::string output;
    EXPECT_EQ(
        runHelper({"ovlov_create_by_progid", "OVLOV.NXLOVDataSource", "OVLOV.NXLOVDataSource.1.5",
                   "OVLOV.ReportLOVDataSource", "OVLOV.ReportLOVDataSource.1.5"},
                  output),
        0)
        << output;
    EXPECT_EQ(output,
              "OVLOV.NXLOVDataSource=Ovlov.NXLOVDataSource\n"
              "OVLOV.NXLOVDataSource.1.5=Ovlov.NXLOVDataSource\n"
              "OVLOV.ReportLOVDataSource=ReportLOVDataSource\n"
              "OVLOV.ReportLOVDataSource.1.5=ReportLOVDataSource\n");
    output.clear();
    EXPECT_EQ(runHelper({"ovlov_create_by_progid", "OVLOV.lovCursor"}, output), 1);
}

class ModuleObjects : public ComTest {
protected:
    void SetUp() override {
        ComTest::SetUp();
        registerModules();
    }
};

struct InterfaceCase {
    const IID* iid;
    const char* name;
    bool onReport;
};

const InterfaceCase kInterfaces[] = {
    {&IID_ILOVDataSource, "ILOVDataSource", true},
    {&IID_IDispatch, "IDispatch", true},
    {&IID_ISupportErrorInfo, "ISupportErrorInfo", true},
    {&IID_IOVSAXEventHandler, "IOVSAXEventHandler", true},
    {&IID_IOVXmlSerialize, "IOVXmlSerialize", true},
    {&IID_ISPersistXml, "ISPersistXml", true},
    {&IID_ILOVReport, "ILOVReport", false},
    {&IID_IReportData, "IReportData", false},
    {&IID_IJavaServer, "IJavaServer", false},
};

TEST_F(ModuleObjects, PlainObjectsOfferTheirInterfaceMaps) {
    for (const CLSID* clsid : {&CLSID_NXLOVDataSource, &CLSID_ReportLOVDataSource}) {
        const bool report = clsid == &CLSID_ReportLOVDataSource;
        ATL::CComPtr<IUnknown> object;
        ASSERT_EQ(CoCreateInstance(*clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   reinterpret_cast<void**>(&object)),
                  S_OK);
        for (const InterfaceCase& c : kInterfaces) {
            ATL::CComPtr<IUnknown> itf;
            const HRESULT hr = object->QueryInterface(*c.iid, reinterpret_cast<void**>(&itf));
            EXPECT_EQ(hr, (!report || c.onReport) ? S_OK : E_NOINTERFACE)
                << c.name << (report ? " of the report data source" : " of the NX data source");
            if (hr != S_OK) continue;
            // Every interface leads back to the one identity.
            ATL::CComPtr<IUnknown> identity;
            ASSERT_EQ(itf->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
            EXPECT_EQ(identity.p, object.p) << c.name;
        }
        ATL::CComPtr<ISupportErrorInfo> errorInfo;
        ASSERT_EQ(object.QueryInterface(&errorInfo), S_OK);
        EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID_ILOVDataSource), S_OK);
        EXPECT_EQ(errorInfo->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
    }
}

// An outer object that aggregates a data source and counts its own references.
class Outer : public IUnknown {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (IsEqualGUID(riid, IID_IUnknown)) {
            *ppv = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return inner ? inner->QueryInterface(riid, ppv) : E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++count); }
    ULONG Release() override { return static_cast<ULONG>(--count); }

    std::atomic<long> count{1};
    IUnknown* inner = nullptr;
};

TEST_F(ModuleObjects, BothClassesAggregateIntoAnOuterObject) {
    for (const CLSID* clsid : {&CLSID_NXLOVDataSource, &CLSID_ReportLOVDataSource}) {
        Outer outer;
        EXPECT_EQ(CoCreateInstance(*clsid, &outer, CLSCTX_INPROC_SERVER, IID_ILOVDataSource,
                                   reinterpret_cast<void**>(&outer.inner)),
                  CLASS_E_NOAGGREGATION);
        ASSERT_EQ(CoCreateInstance(*clsid, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   reinterpret_cast<void**>(&outer.inner)),
                  S_OK);
        ATL::CComPtr<ILOVDataSource> source;
        ASSERT_EQ(outer.QueryInterface(IID_ILOVDataSource, reinterpret_cast<void**>(&source)),
                  S_OK);
        // The aggregated object's interfaces count on the outer object and lead back to it.
        EXPECT_EQ(outer.count, 2);
        ATL::CComPtr<IUnknown> identity;
        ASSERT_EQ(source->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
        EXPECT_EQ(identity.p, static_cast<IUnknown*>(&outer));
        identity.Release();
        ATL::CComBSTR name(u"aggregated");
        EXPECT_EQ(source->put_Name(name), S_OK);
        ATL::CComBSTR read;
        EXPECT_EQ(source->get_Name(&read), S_OK);
        EXPECT_EQ(narrow(read.m_str), "aggregated");
        source.Release();
        EXPECT_EQ(outer.count, 1);
        outer.inner->Release();
        outer.inner = nullptr;
    }
}

using EntryGetClassObject = HRESULT (*)(REFCLSID, REFIID, LPVOID*);
using EntryCanUnloadNow = HRESULT (*)();

class ModuleEntryPoints : public ComTest {
protected:
    void SetUp() override {
        ComTest::SetUp();
        m_module = LoadLibraryW(widen(kModulePath).c_str());
        ASSERT_NE(m_module, nullptr);
        getClassObject = reinterpret_cast<EntryGetClassObject>(
            reinterpret_cast<void*>(GetProcAddress(m_module, "DllGetClassObject")));
        canUnloadNow = reinterpret_cast<EntryCanUnloadNow>(
            reinterpret_cast<void*>(GetProcAddress(m_module, "DllCanUnloadNow")));
        ASSERT_NE(getClassObject, nullptr);
        ASSERT_NE(canUnloadNow, nullptr);
    }
    void TearDown() override {
        if (m_module) FreeLibrary(m_module);
        ComTest::TearDown();
    }

    HMODULE m_module = nullptr;
    EntryGetClassObject getClassObject = nullptr;
    EntryCanUnloadNow canUnloadNow = nullptr;
};

TEST_F(ModuleEntryPoints, CanUnloadNowOnlyWithoutLiveObjectsOrServerLocks) {
    for (const CLSID* clsid : {&CLSID_NXLOVDataSource, &CLSID_ReportLOVDataSource}) {
        EXPECT_EQ(canUnloadNow(), S_OK);
        ATL::CComPtr<IClassFactory> factory;
        ASSERT_EQ(getClassObject(*clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
                  S_OK);
        EXPECT_EQ(canUnloadNow(), S_FALSE);  // a client holds the class object
        ATL::CComPtr<ILOVDataSource> source;
        ASSERT_EQ(
            factory->CreateInstance(nullptr, IID_ILOVDataSource, reinterpret_cast<void**>(&source)),
            S_OK);
        factory.Release();
        EXPECT_EQ(canUnloadNow(), S_FALSE);  // one live object
        source.Release();
        EXPECT_EQ(canUnloadNow(), S_OK);
        ASSERT_EQ(getClassObject(*clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
                  S_OK);
        EXPECT_EQ(factory->LockServer(TRUE), S_OK);
        factory.Release();
        EXPECT_EQ(canUnloadNow(), S_FALSE);
        ASSERT_EQ(getClassObject(*clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
                  S_OK);
        EXPECT_EQ(factory->LockServer(FALSE), S_OK);
        factory.Release();
        EXPECT_EQ(canUnloadNow(), S_OK);
    }
}

TEST_F(ModuleEntryPoints, GetClassObjectServesOnlyTheTwoDataSources) {
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject(CLSID_lovCursor, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(getClassObject(CLSID_LOVField, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(getClassObject(CLSID_NXLOVDataSource, IID_IClassFactory, nullptr), E_POINTER);
    ATL::CComPtr<IUnknown> first, second;
    ASSERT_EQ(getClassObject(CLSID_NXLOVDataSource, IID_IUnknown, reinterpret_cast<void**>(&first)),
              S_OK);
    ASSERT_EQ(
        getClassObject(CLSID_NXLOVDataSource, IID_IUnknown, reinterpret_cast<void**>(&second)),
        S_OK);
    EXPECT_EQ(first.p, second.p);  // made once and kept
}

// The ORB library keeps what the module's IDL code registered with it until the process
// ends, so the module stays mapped when it is let go, and serves again.
TEST_F(ModuleEntryPoints, AModuleLetGoStaysInPlaceAndServesAgain) {
    registerModules();
    FreeLibrary(m_module);
    m_module = nullptr;
    for (int round = 0; round < 2; ++round) {
        ATL::CComPtr<ILOVDataSource> source = createDataSource(CLSID_NXLOVDataSource);
        ASSERT_TRUE(source);
        ATL::CComBSTR name;
        EXPECT_EQ(source->get_ClassName(&name), S_OK);
        source.Release();
        EXPECT_EQ(canUnloadNow(), S_OK);
        CoFreeUnusedLibrariesEx(0, 0);  // found unused: let go by the next call
        CoFreeUnusedLibrariesEx(0, 0);
        EXPECT_NE(GetModuleHandleW(widen(kModulePath).c_str()), nullptr) << "round " << round;
    }
}

}  // namespace
