#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "guid_text.h"
#include "helper_process.h"
#include "server_registration.h"
#include "servers/widget.h"
#include "test_support.h"
#include "test_text.h"
#include "win32/module.h"
#include "win32/registry.h"

namespace {

using testsupport::guidText;
using testsupport::runHelper;
using testsupport::widen;

const std::string kWidgetPath = COM_TEST_WIDGET;  // the widget server library
const std::string kPlainPath = COM_TEST_PLAIN;    // a library that is no COM server

constexpr CLSID kOther{
    0x6F012D6D, 0x5729, 0x4F01, {0xB9, 0x16, 0xE3, 0xAE, 0xC5, 0x47, 0x2B, 0x41}};

// Joins COM for the length of a scope.
struct ComScope {
    explicit ComScope(DWORD mode = COINIT_MULTITHREADED) : hr(CoInitializeEx(nullptr, mode)) {}
    ~ComScope() {
        if (SUCCEEDED(hr)) CoUninitialize();
    }
    HRESULT hr;
};

bool isLoaded(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

// Unloads at once what can go: a library that the first call finds unused and the second
// finds unused still. Only for a caller that knows no thread is still running in a library.
void unloadUnused() {
    CoFreeUnusedLibrariesEx(0, 0);
    CoFreeUnusedLibrariesEx(0, 0);
}

void setInprocServer(REFCLSID clsid, const std::u16string& path) {
    const std::u16string key = u"CLSID\\" + guidText(clsid) + u"\\InprocServer32";
    ASSERT_EQ(RegSetValueW(HKEY_CLASSES_ROOT, key.c_str(), REG_SZ, path.c_str(), 0), ERROR_SUCCESS);
}

// Registers the widget through its own DllRegisterServer, then unloads it again.
void registerWidget() {
    EXPECT_EQ(testsupport::runRegistration(kWidgetPath, true), S_OK);
}

LONG answerOf(IUnknown* object) {
    IWidget* widget = nullptr;
    if (FAILED(object->QueryInterface(IID_IWidget, reinterpret_cast<void**>(&widget)))) return -1;
    LONG answer = -1;
    widget->GetAnswer(&answer);
    widget->Release();
    return answer;
}

// Creates a widget through the registry's server, checks its answer and lets it go.
void useWidget() {
    IUnknown* object = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_Widget, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    EXPECT_EQ(answerOf(object), kWidgetAnswer);
    object->Release();
}

// A class factory of the test itself, for the process's class table.
class RecordingFactory final : public IClassFactory {
public:
    std::atomic<int> refs{1};
    int created = 0;
    IUnknown* lastOuter = nullptr;

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++refs); }
    ULONG Release() override { return static_cast<ULONG>(--refs); }
    HRESULT CreateInstance(IUnknown* outer, REFIID, void** ppv) override {
        ++created;
        lastOuter = outer;
        *ppv = static_cast<IClassFactory*>(this);  // any object will do
        AddRef();
        return S_OK;
    }
    HRESULT LockServer(BOOL) override { return S_OK; }
};

enum class Call { Sta, Mta, CoInit, OleInit, Uninit, Reserved, BadFlags };

HRESULT run(Call call) {
    static int reserved;
    switch (call) {
        case Call::Sta:
            return CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        case Call::Mta:
            return CoInitializeEx(nullptr, COINIT_MULTITHREADED | COINIT_DISABLE_OLE1DDE);
        case Call::CoInit:
            return CoInitialize(nullptr);
        case Call::OleInit:
            return OleInitialize(nullptr);
        case Call::Uninit:
            CoUninitialize();
            return S_OK;
        case Call::Reserved:
            return CoInitializeEx(&reserved, COINIT_MULTITHREADED);
        case Call::BadFlags:
            return CoInitializeEx(nullptr, 0x100);
    }
    return E_UNEXPECTED;
}

TEST(Apartment, ModeRules) {
    struct Step {
        Call call;
        HRESULT expected;
    };
    const std::vector<std::vector<Step>> sequences = {
        {{Call::Sta, S_OK},
         {Call::Sta, S_FALSE},
         {Call::Mta, RPC_E_CHANGED_MODE},
         {Call::CoInit, S_FALSE},
         {Call::OleInit, S_FALSE},
         {Call::Uninit, S_OK},
         {Call::Uninit, S_OK},
         {Call::Uninit, S_OK},
         {Call::Uninit, S_OK},
         // Left completely: the other kind is free again.
         {Call::Mta, S_OK},
         {Call::Sta, RPC_E_CHANGED_MODE},
         {Call::OleInit, RPC_E_CHANGED_MODE},
         {Call::Mta, S_FALSE},
         {Call::Uninit, S_OK},
         {Call::Uninit, S_OK}},
        {{Call::Uninit, S_OK}, {Call::Mta, S_OK}, {Call::Uninit, S_OK}},  // unbalanced: ignored
        {{Call::Reserved, E_INVALIDARG},
         {Call::BadFlags, E_INVALIDARG},
         {Call::CoInit, S_OK},
         {Call::Uninit, S_OK}},
    };
    for (size_t i = 0; i < sequences.size(); ++i) {
        std::thread([&, i] {
            for (size_t s = 0; s < sequences[i].size(); ++s)
                EXPECT_EQ(run(sequences[i][s].call), sequences[i][s].expected)
                    << "sequence " << i << " step " << s;
        }).join();
    }
}

TEST(Apartment, ActivationNeedsComOrAProcessMta) {
    auto callsFromFreshThread = [] {
        HRESULT create = S_OK, get = S_OK, reg = S_OK;
        std::thread([&] {
            void* p = nullptr;
            create = CoCreateInstance(kOther, nullptr, CLSCTX_ALL, IID_IUnknown, &p);
            get = CoGetClassObject(kOther, CLSCTX_ALL, nullptr, IID_IClassFactory, &p);
            RecordingFactory factory;
            DWORD cookie = 0;
            reg = CoRegisterClassObject(kOther, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                        &cookie);
            if (SUCCEEDED(reg)) CoRevokeClassObject(cookie);
        }).join();
        return std::vector<HRESULT>{create, get, reg};
    };
    const HRESULT uninit = CO_E_NOTINITIALIZED;
    EXPECT_EQ(callsFromFreshThread(), (std::vector<HRESULT>{uninit, uninit, uninit}));

    // While another thread is in the multithreaded apartment, every thread may activate.
    std::mutex mutex;
    std::condition_variable cv;
    bool ready = false, done = false;
    std::thread mta([&] {
        ComScope com;
        std::unique_lock<std::mutex> lock(mutex);
        ready = true;
        cv.notify_all();
        cv.wait(lock, [&] { return done; });
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait(lock, [&] { return ready; });
    }
    EXPECT_EQ(callsFromFreshThread(),
              (std::vector<HRESULT>{REGDB_E_CLASSNOTREG, REGDB_E_CLASSNOTREG, S_OK}));
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
    }
    cv.notify_all();
    mta.join();
}

TEST(Activation, ProcessClassesComeFirst) {
    ComScope com(COINIT_APARTMENTTHREADED);
    registerWidget();
    RecordingFactory factory;
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_Widget, &factory, CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    EXPECT_NE(cookie, 0u);
    EXPECT_EQ(factory.refs, 2);
    DWORD second = 0;
    EXPECT_EQ(CoRegisterClassObject(CLSID_Widget, &factory, CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &second),
              CO_E_OBJISREG);

    IClassFactory* got = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_Widget, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&got)),
              S_OK);
    EXPECT_EQ(got, &factory);
    got->Release();

    // The outer object reaches the factory, and must ask for IUnknown.
    IUnknown* object = nullptr;
    IUnknown* outer = reinterpret_cast<IUnknown*>(&factory);
    ASSERT_EQ(CoCreateInstance(CLSID_Widget, outer, CLSCTX_ALL, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    EXPECT_EQ(factory.lastOuter, outer);
    object->Release();
    EXPECT_EQ(CoCreateInstance(CLSID_Widget, outer, CLSCTX_ALL, IID_IWidget,
                               reinterpret_cast<void**>(&object)),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(factory.created, 1);

    // Registered for in-process use only: a request for a local server alone finds nothing.
    EXPECT_EQ(CoCreateInstance(CLSID_Widget, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);

    ASSERT_EQ(CoRevokeClassObject(cookie), S_OK);
    EXPECT_EQ(factory.refs, 1);
    EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
    // Now the registry's server answers.
    useWidget();
    unloadUnused();
}

TEST(Activation, RegistryFailures) {
    ComScope com;
    const std::string folder = kWidgetPath.substr(0, kWidgetPath.rfind('/'));
    struct Case {
        std::u16string server;  // empty: no registration at all
        DWORD context;
        HRESULT expected;
    };
    const Case cases[] = {
        {u"", CLSCTX_ALL, REGDB_E_CLASSNOTREG},
        {widen(folder + "/no_such_library.so"), CLSCTX_ALL, CO_E_DLLNOTFOUND},
        {widen(kPlainPath), CLSCTX_INPROC_SERVER, CO_E_ERRORINDLL},
        // The widget server does not know this class: its own answer comes back.
        {widen(kWidgetPath), CLSCTX_INPROC_HANDLER, CLASS_E_CLASSNOTAVAILABLE},
        {widen(kWidgetPath), CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER, REGDB_E_CLASSNOTREG},
    };
    for (const Case& c : cases) {
        RegDeleteKeyW(HKEY_CLASSES_ROOT,
                      (u"CLSID\\" + guidText(kOther) + u"\\InprocServer32").c_str());
        if (!c.server.empty()) setInprocServer(kOther, c.server);
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(CoCreateInstance(kOther, nullptr, c.context, IID_IUnknown, &object), c.expected);
        EXPECT_EQ(object, nullptr);
    }
    EXPECT_EQ(CoCreateInstance(kOther, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr), E_POINTER);
    unloadUnused();
    EXPECT_FALSE(isLoaded(kWidgetPath));
}

TEST(Activation, ServerPathForms) {
    ComScope com;
    const std::string folder = kWidgetPath.substr(0, kWidgetPath.rfind('/'));
    const std::string file = kWidgetPath.substr(kWidgetPath.rfind('/') + 1);
    ASSERT_EQ(setenv("COM_TEST_SERVER_DIR", folder.c_str(), 1), 0);
    struct Case {
        std::u16string path;
        DWORD type;
    };
    const Case cases[] = {
        // The Windows name of the library is loaded as the Linux library beside it.
        {widen(folder + "/com_test_widget.dll"), REG_SZ},
        {widen("%COM_TEST_SERVER_DIR%/" + file), REG_EXPAND_SZ},
    };
    const std::u16string key = u"CLSID\\" + guidText(CLSID_Widget) + u"\\InprocServer32";
    for (const Case& c : cases) {
        HKEY hkey = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                  &hkey, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(
            RegSetValueExW(hkey, nullptr, 0, c.type, reinterpret_cast<const BYTE*>(c.path.c_str()),
                           static_cast<DWORD>((c.path.size() + 1) * 2)),
            ERROR_SUCCESS);
        RegCloseKey(hkey);
        useWidget();
        unloadUnused();
        EXPECT_FALSE(isLoaded(kWidgetPath));
    }
    unsetenv("COM_TEST_SERVER_DIR");
}

TEST(Activation, LibraryStaysUntilItCanUnload) {
    ComScope com;
    registerWidget();
    unloadUnused();
    ASSERT_FALSE(isLoaded(kWidgetPath));

    IUnknown* object = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_Widget, nullptr, CLSCTX_ALL, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    EXPECT_TRUE(isLoaded(kWidgetPath));
    unloadUnused();  // an object is alive: DllCanUnloadNow says S_FALSE
    EXPECT_TRUE(isLoaded(kWidgetPath));
    EXPECT_EQ(answerOf(object), kWidgetAnswer);

    IClassFactory* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_Widget, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    factory->Release();
    object->Release();
    unloadUnused();  // locked
    EXPECT_TRUE(isLoaded(kWidgetPath));

    ASSERT_EQ(CoGetClassObject(CLSID_Widget, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    factory->LockServer(FALSE);
    factory->Release();
    unloadUnused();
    EXPECT_FALSE(isLoaded(kWidgetPath));
}

// A library found unused is only a candidate: a later call unloads it once the delay has
// passed, if it is unused still and nothing was created from it meanwhile.
TEST(Activation, UnusedLibraryGoesAtALaterCallOnceItsDelayHasPassed) {
    ComScope com;
    registerWidget();
    enum class Do { Use, Free, FreeDefault, Wait };
    struct Step {
        Do what;
        DWORD delay;  // ms: of Free, or to Wait
        bool loaded;  // afterwards
    };
    // clang-format off
    const Step steps[] = {
        {Do::Use, 0, true},
        {Do::Free, 0, true},  // found unused: a candidate only
        {Do::Free, 0, false},
        {Do::Use, 0, true},
        {Do::Free, 0, true},
        {Do::Use, 0, true},   // used again: no longer a candidate
        {Do::Free, 0, true},  // a candidate anew
        {Do::Free, 60000, true},
        {Do::FreeDefault, 0, true},
        {Do::Free, INFINITE, true},  // the default delay too
        {Do::Wait, 20, true},
        {Do::Free, 10, false},
    };
    // clang-format on
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& step = steps[i];
        switch (step.what) {
            case Do::Use:
                useWidget();
                break;
            case Do::Free:
                CoFreeUnusedLibrariesEx(step.delay, 0);
                break;
            case Do::FreeDefault:
                CoFreeUnusedLibraries();
                break;
            case Do::Wait:
                std::this_thread::sleep_for(std::chrono::milliseconds(step.delay));
                break;
        }
        EXPECT_EQ(isLoaded(kWidgetPath), step.loaded) << "step " << i;
    }
}

// A gate in which a widget's last Release waits, after the server's count has dropped to zero.
class ReleaseGate final : public IReleaseGate {
public:
    void Pass() override {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_inside = true;
        m_cv.notify_all();
        m_cv.wait(lock, [&] { return m_open; });
    }
    void waitUntilInside() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait(lock, [&] { return m_inside; });
    }
    void open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_cv.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_inside = false;
    bool m_open = false;
};

// The server answers that it can be unloaded the moment its last object is gone, while that
// object's Release has not yet left the library: no call unloads it before its delay.
TEST(Activation, LibraryStaysWhileAReleaseStillRunsInIt) {
    ComScope com;
    registerWidget();
    IWidgetLinger* linger = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_Widget, nullptr, CLSCTX_INPROC_SERVER, IID_IWidgetLinger,
                               reinterpret_cast<void**>(&linger)),
              S_OK);
    ReleaseGate gate;
    ASSERT_EQ(linger->LingerInRelease(&gate), S_OK);
    std::thread releasing([&] { linger->Release(); });
    gate.waitUntilInside();
    EXPECT_EQ(testsupport::canUnloadNow(kWidgetPath), S_OK);
    CoFreeUnusedLibrariesEx(0, 0);
    CoFreeUnusedLibrariesEx(60000, 0);
    CoFreeUnusedLibraries();
    EXPECT_TRUE(isLoaded(kWidgetPath));
    gate.open();
    releasing.join();
    CoFreeUnusedLibrariesEx(0, 0);  // a candidate since the first call
    EXPECT_FALSE(isLoaded(kWidgetPath));
}

// Some threads create and use objects while the others unload what is unused; the objects
// are let go only while nobody unloads, since a delay of 0 is for callers that know no
// thread still runs in the library.
TEST(Activation, ConcurrentCreationAndUnloading) {
    ComScope com;
    registerWidget();
    constexpr int kCreators = 3, kUnloaders = 3, kRounds = 20;
    std::barrier<> phase(kCreators + kUnloaders);
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kCreators + kUnloaders; ++t) {
        threads.emplace_back([&, creator = t < kCreators] {
            for (int round = 0; round < kRounds; ++round) {
                IUnknown* object = nullptr;
                if (creator) {
                    if (SUCCEEDED(CoCreateInstance(CLSID_Widget, nullptr, CLSCTX_ALL, IID_IUnknown,
                                                   reinterpret_cast<void**>(&object))) &&
                        answerOf(object) == kWidgetAnswer)
                        ++good;
                } else {
                    for (int i = 0; i < 5; ++i) unloadUnused();
                }
                phase.arrive_and_wait();
                if (object) object->Release();
                CoFreeUnusedLibraries();  // the default delay: marks, never unloads here
                phase.arrive_and_wait();
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(good, kCreators * kRounds);
    unloadUnused();
    EXPECT_FALSE(isLoaded(kWidgetPath));
}

TEST(Activation, ClassRegisteredHereIsCreatedInAnotherProcess) {
    registerWidget();  // writes this test's registry folder, which the child inherits
    for (const char* progId : {"ComTest.Widget", "ComTest.Widget.1"}) {
        std::string output;
        EXPECT_EQ(runHelper({"com_create_widget", progId}, output), 0) << progId;
        EXPECT_EQ(output, "answer=42\n") << progId;
    }
    std::string output;
    EXPECT_EQ(runHelper({"com_create_widget", "ComTest.Unknown"}, output), 1);
}

// What activation remembers of the registry is dropped when another process changes it: the
// next call finds a class registered again elsewhere, and a ProgID's new class.
TEST(Activation, RegistryChangedByAnotherProcessIsSeenByTheNextCall) {
    ComScope com;
    registerWidget();
    CLSID clsid{};
    ASSERT_EQ(CLSIDFromProgID(kWidgetViProgId, &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_Widget);
    IUnknown* object = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_Widget, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    object->Release();

    // The same server in another place, registered there by a second process.
    testsupport::TempDir folder;
    const std::string moved = folder.str() + "/libmoved_widget.so";
    std::filesystem::copy_file(kWidgetPath, moved);
    const std::u16string clsidText = guidText(CLSID_Widget);
    const std::string inprocKey =
        "CLSID\\" + std::string(clsidText.begin(), clsidText.end()) + "\\InprocServer32";
    std::string output;
    ASSERT_EQ(runHelper({"reg_child", "set", "HKCR", inprocKey, "@", "sz", moved}, output), 0)
        << output;
    ASSERT_FALSE(isLoaded(moved));
    ASSERT_EQ(CoCreateInstance(CLSID_Widget, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    EXPECT_TRUE(isLoaded(moved));
    EXPECT_EQ(answerOf(object), kWidgetAnswer);
    object->Release();

    const std::u16string otherText = guidText(kOther);
    ASSERT_EQ(runHelper({"reg_child", "set", "HKCR", "ComTest.Widget.1\\CLSID", "@", "sz",
                         std::string(otherText.begin(), otherText.end())},
                        output),
              0);
    ASSERT_EQ(CLSIDFromProgID(kWidgetViProgId, &clsid), S_OK);
    EXPECT_EQ(clsid, kOther);
    unloadUnused();
    EXPECT_FALSE(isLoaded(moved));
}

}  // namespace
