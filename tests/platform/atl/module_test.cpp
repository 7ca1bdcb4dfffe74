#include "win32/module.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "com/objbase.h"
#include "com/typelib.h"
#include "com_server_support.h"
#include "helper_process.h"
#include "registry_snapshot.h"
#include "test_interfaces.h"
#include "test_support.h"
#include "test_text.h"
#include "win32/text.h"

using atltest::keyExists;
using atltest::readString;
using atltest::snapshot;
using servertest::Outer;
using servertest::realPath;
using testsupport::runHelper;
using testsupport::widen;

namespace {

const std::u16string kThingKey = u"CLSID\\{5A1E1001-7A11-4C0E-9001-100000000001}";
const std::u16string kPlainKey = u"CLSID\\{5A1E1002-7A11-4C0E-9001-100000000002}";
const CLSID CLSID_Plain{0x5A1E1002, 0x7A11, 0x4C0E, {0x90, 0x01, 0x10, 0, 0, 0, 0, 0x02}};

// The test server, loaded for each test as a host would load it.
class ServerModule : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        m_module = LoadLibraryW(widen(ATL_TEST_SERVER).c_str());
        ASSERT_NE(m_module, nullptr);
        m_getClassObject = entry<LPFNGETCLASSOBJECT>("DllGetClassObject");
        m_canUnloadNow = entry<LPFNCANUNLOADNOW>("DllCanUnloadNow");
        m_register = entry<LPFNCANUNLOADNOW>("DllRegisterServer");
        m_unregister = entry<LPFNCANUNLOADNOW>("DllUnregisterServer");
        ASSERT_TRUE(m_getClassObject && m_canUnloadNow && m_register && m_unregister);
    }
    void TearDown() override {
        if (m_module != nullptr) {
            EXPECT_EQ(m_canUnloadNow(), S_OK);
            FreeLibrary(m_module);
        }
        CoUninitialize();
    }
    template <class F>
    F entry(const char* name) {
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m_module, name)));
    }
    IClassFactory* factory(REFCLSID clsid) {
        IClassFactory* cf = nullptr;
        EXPECT_EQ(m_getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&cf)), S_OK);
        return cf;
    }

    HMODULE m_module = nullptr;
    LPFNGETCLASSOBJECT m_getClassObject = nullptr;
    LPFNCANUNLOADNOW m_canUnloadNow = nullptr;
    LPFNCANUNLOADNOW m_register = nullptr;
    LPFNCANUNLOADNOW m_unregister = nullptr;
};

TEST_F(ServerModule, RegisteredClassIsCreatedByProgIdInAnotherProcess) {
    // The shared keys of a real registry exist beforehand and stay.
    for (const char16_t* key : {u"CLSID", u"TypeLib", u"Interface"})
        atltest::createKey(HKEY_CLASSES_ROOT, key);
    const auto before = snapshot();

    ASSERT_EQ(m_register(), S_OK);
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, u"AtlTest.Thing.1"), "AtlTest Thing 1.0");
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, u"AtlTest.Thing.1\\CLSID"),
              "{5A1E1001-7A11-4C0E-9001-100000000001}");
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, u"AtlTest.Thing\\CurVer"), "AtlTest.Thing.1");
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, kThingKey + u"\\InprocServer32"),
              realPath(ATL_TEST_SERVER));
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, kThingKey + u"\\InprocServer32", u"ThreadingModel"),
              "Both");
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, kThingKey + u"\\TypeLib"),
              "{5A1E2001-7A11-4C0E-9001-200000000001}");
    EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, kThingKey + u"\\Programmable"));
    EXPECT_EQ(readString(HKEY_CLASSES_ROOT, kPlainKey + u"\\InprocServer32"),
              realPath(ATL_TEST_SERVER));
    EXPECT_TRUE(keyExists(HKEY_CLASSES_ROOT, u"TypeLib\\{5A1E2001-7A11-4C0E-9001-200000000001}"));

    const std::string expected =
        "value=42\n"
        "add=0x00000000 vt=3 5\n"
        "unknown=0x80020006\n"
        "name=0x00000000 0x00000000 hello\n"
        "fail=0x80020009 scode=0x80070057 source=AtlTest.Thing.1 description=bad input\n"
        "typeinfo=0x00000000 IAtlTestName\n";
    for (const char* progId : {"AtlTest.Thing", "AtlTest.Thing.1"}) {
        std::string output;
        EXPECT_EQ(runHelper({"atl_server_client", progId}, output), 0) << progId;
        EXPECT_EQ(output, expected) << progId;
    }

    ASSERT_EQ(m_unregister(), S_OK);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ServerModule, EntryPointsServeTheObjectMapAndCountLocks) {
    void* p = reinterpret_cast<void*>(1);
    const CLSID unknown{0x5A1E9999, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
    EXPECT_EQ(m_getClassObject(unknown, IID_IClassFactory, &p), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(m_getClassObject(CLSID_AtlTestServerThing, IID_IClassFactory, nullptr), E_POINTER);
    EXPECT_EQ(m_canUnloadNow(), S_OK);

    IClassFactory* cf = factory(CLSID_AtlTestServerThing);
    ASSERT_NE(cf, nullptr);
    EXPECT_EQ(m_canUnloadNow(), S_FALSE);  // a client holds the class object
    IClassFactory* again = factory(CLSID_AtlTestServerThing);
    EXPECT_EQ(again, cf);  // cached per class id
    again->Release();

    IAtlTestValue* value = nullptr;
    ASSERT_EQ(cf->CreateInstance(nullptr, IID_IAtlTestValue, reinterpret_cast<void**>(&value)),
              S_OK);
    EXPECT_EQ(cf->LockServer(TRUE), S_OK);
    cf->Release();
    EXPECT_EQ(m_canUnloadNow(), S_FALSE);  // the object and the server lock
    value->Release();
    EXPECT_EQ(m_canUnloadNow(), S_FALSE);
    cf = factory(CLSID_AtlTestServerThing);
    EXPECT_EQ(cf->LockServer(FALSE), S_OK);

    // Without a registered type library there is no type information.
    IDispatch* dispatch = nullptr;
    ASSERT_EQ(cf->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&dispatch)),
              S_OK);
    ITypeInfo* typeInfo = reinterpret_cast<ITypeInfo*>(1);
    EXPECT_EQ(dispatch->GetTypeInfo(0, 0, &typeInfo), TYPE_E_LIBNOTREGISTERED);
    EXPECT_EQ(typeInfo, nullptr);
    EXPECT_EQ(dispatch->GetTypeInfo(1, 0, &typeInfo), DISP_E_BADINDEX);
    dispatch->Release();

    // Aggregated into an object of another module: the outer asks for IUnknown only.
    Outer outer;
    EXPECT_EQ(cf->CreateInstance(&outer, IID_IAtlTestValue, &p), CLASS_E_NOAGGREGATION);
    ASSERT_EQ(cf->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)),
              S_OK);
    EXPECT_EQ(outer.QueryInterface(IID_IAtlTestValue, reinterpret_cast<void**>(&value)), S_OK);
    EXPECT_EQ(outer.refs, 2);  // the inner interface counts on the outer object
    IUnknown* identity = nullptr;
    value->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
    identity->Release();
    value->Release();
    EXPECT_EQ(outer.refs, 1);
    outer.inner->Release();
    cf->Release();

    IClassFactory* plain = factory(CLSID_Plain);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->CreateInstance(&outer, IID_IUnknown, &p), CLASS_E_NOAGGREGATION);
    plain->Release();
}

}  // namespace
