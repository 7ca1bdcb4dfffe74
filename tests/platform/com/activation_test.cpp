#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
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
    ASSERT_EQ(CoCreateInstance(CLSID_Widget, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    EXPECT_EQ(answerOf(object), kWidgetAnswer);
    object->Release();
    CoFreeUnusedLibraries();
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
    CoFreeUnusedLibraries();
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
        IUnknown* object = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_Widget, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   reinterpret_cast<void**>(&object)),
                  S_OK);
        EXPECT_EQ(answerOf(object), kWidgetAnswer);
        object->Release();
        CoFreeUnusedLibraries();
        EXPECT_FALSE(isLoaded(kWidgetPath));
    }
    unsetenv("COM_TEST_SERVER_DIR");
}

TEST(Activation, LibraryStaysUntilItCanUnload) {
    ComScope com;
    registerWidget();
    CoFreeUnusedLibraries();
    ASSERT_FALSE(isLoaded(kWidgetPath));

    IUnknown* object = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_Widget, nullptr, CLSCTX_ALL, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    EXPECT_TRUE(isLoaded(kWidgetPath));
    CoFreeUnusedLibraries();  // an object is alive: DllCanUnloadNow says S_FALSE
    EXPECT_TRUE(isLoaded(kWidgetPath));
    EXPECT_EQ(answerOf(object), kWidgetAnswer);

    IClassFactory* factory = nullptr;
    ASSERT_EQ(CoGetClassObject(CLSID_Widget, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    ASSERT_EQ(factory->LockServer(TRUE), S_OK);
    factory->Release();
    object->Release();
    CoFreeUnusedLibraries();  // locked
    EXPECT_TRUE(isLoaded(kWidgetPath));

    ASSERT_EQ(CoGetClassObject(CLSID_Widget, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                               reinterpret_cast<void**>(&factory)),
              S_OK);
    factory->LockServer(FALSE);
    factory->Release();
    CoFreeUnusedLibrariesEx(0, 0);
    EXPECT_FALSE(isLoaded(kWidgetPath));
}

TEST(Activation, ConcurrentCreationAndUnloading) {
    ComScope com;
    registerWidget();
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                IUnknown* object = nullptr;
                if (SUCCEEDED(CoCreateInstance(CLSID_Widget, nullptr, CLSCTX_ALL, IID_IUnknown,
                                               reinterpret_cast<void**>(&object)))) {
                    if (answerOf(object) == kWidgetAnswer) ++good;
                    object->Release();
                }
                CoFreeUnusedLibraries();
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(good, 120);
    CoFreeUnusedLibraries();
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

}  // namespace
