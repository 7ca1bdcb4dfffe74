#include <gtest/gtest.h>

#include <vector>

#include "atl/atlcom.h"
#include "dispatch_stub.h"
#include "test_interfaces.h"

using namespace ATL;

// Another id for IAtlTestName.
OVLOV_INTERFACE_ID(IAtlTestAlias, 0x5A1E0004, 0x7A11, 0x4C0E, 0x90, 0x01, 0, 0, 0, 0, 0, 4);
struct IAtlTestAlias : public IAtlTestName {};

namespace {

CComModule g_module;

// Counts of constructions, FinalReleases and destructions of each test class.
struct Counts {
    int constructed = 0;
    int finalReleased = 0;
    int destroyed = 0;
};

const CLSID CLSID_Inner{0x5A1E3001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
const CLSID CLSID_Outer{0x5A1E3002, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};

// An object with two interfaces; aggregatable by default.
class ATL_NO_VTABLE CInner : public CComObjectRootEx<CComMultiThreadModel>,
                             public CComCoClass<CInner, &CLSID_Inner>,
                             public IAtlTestValue,
                             public IAtlTestOther {
public:
    static inline Counts counts;
    static inline HRESULT finalConstructResult = S_OK;

    CInner() { ++counts.constructed; }
    ~CInner() { ++counts.destroyed; }

    BEGIN_COM_MAP(CInner)
    COM_INTERFACE_ENTRY(IAtlTestValue)
    COM_INTERFACE_ENTRY(IAtlTestOther)
    END_COM_MAP()

    DECLARE_PROTECT_FINAL_CONSTRUCT()

    HRESULT FinalConstruct() {
        // With the protected count, handing out and dropping a reference here is safe.
        IAtlTestOther* other = nullptr;
        if (SUCCEEDED(QueryInterface(&other))) other->Release();
        return finalConstructResult;
    }
    void FinalRelease() { ++counts.finalReleased; }

    HRESULT GetValue(LONG* value) override {
        *value = 7;
        return S_OK;
    }
    HRESULT Ping() override { return S_OK; }
};

// An outer object that aggregates a CInner and hands out its IAtlTestValue.
class ATL_NO_VTABLE COuter : public CComObjectRootEx<CComMultiThreadModel>,
                             public CComCoClass<COuter, &CLSID_Outer>,
                             public testsupport::DispatchStub<IAtlTestName> {
public:
    static inline Counts counts;

    COuter() { ++counts.constructed; }
    ~COuter() { ++counts.destroyed; }

    DECLARE_NOT_AGGREGATABLE(COuter)
    DECLARE_GET_CONTROLLING_UNKNOWN()
    DECLARE_PROTECT_FINAL_CONSTRUCT()

    BEGIN_COM_MAP(COuter)
    COM_INTERFACE_ENTRY(IAtlTestName)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY_AGGREGATE(IID_IAtlTestValue, m_spInner)
    END_COM_MAP()

    HRESULT FinalConstruct() {
        return CInner::_CreatorClass::CreateInstance(GetControllingUnknown(), IID_IUnknown,
                                                     reinterpret_cast<void**>(&m_spInner));
    }
    void FinalRelease() {
        ++counts.finalReleased;
        m_spInner.Release();
    }

    HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
    HRESULT Add(LONG, LONG, LONG*) override { return E_NOTIMPL; }
    HRESULT Fail(BSTR) override { return E_NOTIMPL; }

    CComPtr<IUnknown> m_spInner;
};

// A class whose map holds the base's map by a chain entry, and an id served by another base.
class ATL_NO_VTABLE CChained : public CInner, public testsupport::DispatchStub<IAtlTestName> {
public:
    BEGIN_COM_MAP(CChained)
    COM_INTERFACE_ENTRY(IAtlTestName)
    COM_INTERFACE_ENTRY2(IDispatch, IAtlTestName)
    COM_INTERFACE_ENTRY_IID(IID_IAtlTestAlias, IAtlTestName)
    COM_INTERFACE_ENTRY_CHAIN(CInner)
    END_COM_MAP()

    HRESULT get_Name(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_Name(BSTR) override { return E_NOTIMPL; }
    HRESULT Add(LONG, LONG, LONG*) override { return E_NOTIMPL; }
    HRESULT Fail(BSTR) override { return E_NOTIMPL; }
};

class ATL_NO_VTABLE COnlyAggregated : public CInner {
public:
    DECLARE_ONLY_AGGREGATABLE(COnlyAggregated)
};

class ATL_NO_VTABLE CPoly : public CInner {
public:
    DECLARE_POLY_AGGREGATABLE(CPoly)
};

ULONG refCount(IUnknown* p) {
    p->AddRef();
    return p->Release();
}

class AtlObjects : public ::testing::Test {
protected:
    void SetUp() override {
        CInner::counts = {};
        COuter::counts = {};
        CInner::finalConstructResult = S_OK;
        m_locks = g_module.GetLockCount();
    }
    void TearDown() override { EXPECT_EQ(g_module.GetLockCount(), m_locks); }
    LONG m_locks = 0;
};

TEST_F(AtlObjects, PlainObjectCountsAndIsDestroyedOnce) {
    CComPtr<IAtlTestValue> value;
    ASSERT_EQ(CInner::CreateInstance(&value), S_OK);
    EXPECT_EQ(refCount(value), 1u);
    EXPECT_EQ(g_module.GetLockCount(), m_locks + 1);  // a live object locks its module

    CComPtr<IAtlTestOther> other;
    ASSERT_EQ(value->QueryInterface(&other), S_OK);
    EXPECT_EQ(refCount(value), 2u);
    CComPtr<IUnknown> unk1, unk2;
    ASSERT_EQ(value->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk1)), S_OK);
    ASSERT_EQ(other->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk2)), S_OK);
    EXPECT_EQ(unk1.p, unk2.p);  // one identity
    IAtlTestName* none = reinterpret_cast<IAtlTestName*>(1);
    EXPECT_EQ(value->QueryInterface(IID_IAtlTestName, reinterpret_cast<void**>(&none)),
              E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(value->QueryInterface(IID_IAtlTestName, nullptr), E_POINTER);

    unk1.Release();
    unk2.Release();
    other.Release();
    value.Release();
    EXPECT_EQ(CInner::counts.constructed, 1);
    EXPECT_EQ(CInner::counts.finalReleased, 1);
    EXPECT_EQ(CInner::counts.destroyed, 1);
}

TEST_F(AtlObjects, FailingFinalConstructDestroysTheObjectAndReturnsItsCode) {
    const HRESULT codes[] = {E_OUTOFMEMORY, static_cast<HRESULT>(0x80044001u)};
    int expected = 0;
    for (HRESULT code : codes) {
        CInner::finalConstructResult = code;
        IAtlTestValue* value = reinterpret_cast<IAtlTestValue*>(1);
        EXPECT_EQ(CInner::CreateInstance(&value), code);
        EXPECT_EQ(value, nullptr);
        CComObject<CInner>* raw = reinterpret_cast<CComObject<CInner>*>(1);
        EXPECT_EQ(CComObject<CInner>::CreateInstance(&raw), code);
        EXPECT_EQ(raw, nullptr);
        expected += 2;
        EXPECT_EQ(CInner::counts.destroyed, expected);
        EXPECT_EQ(CInner::counts.constructed, expected);
    }
}

TEST_F(AtlObjects, AggregateReachesTheInnerObjectWithOneIdentityAndCount) {
    CComPtr<IAtlTestName> name;
    ASSERT_EQ(COuter::CreateInstance(&name), S_OK);
    EXPECT_EQ(CInner::counts.constructed, 1);

    // The outer object's QueryInterface reaches the inner one...
    CComPtr<IAtlTestValue> value;
    ASSERT_EQ(name->QueryInterface(&value), S_OK);
    LONG v = 0;
    EXPECT_EQ(value->GetValue(&v), S_OK);
    EXPECT_EQ(v, 7);
    // ... whose references are the outer object's.
    EXPECT_EQ(refCount(name), 2u);
    CComPtr<IUnknown> outerUnk, innerSide;
    name->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&outerUnk));
    value->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&innerSide));
    EXPECT_EQ(outerUnk.p, innerSide.p);
    // The inner object's interfaces answer for the outer object.
    CComPtr<IAtlTestName> back;
    EXPECT_EQ(value->QueryInterface(&back), S_OK);
    CComPtr<IAtlTestOther> hidden;
    EXPECT_EQ(name->QueryInterface(&hidden), E_NOINTERFACE);
    EXPECT_EQ(value->QueryInterface(&hidden), E_NOINTERFACE);

    back.Release();
    innerSide.Release();
    outerUnk.Release();
    name.Release();
    EXPECT_EQ(COuter::counts.destroyed, 0);  // still held through the inner interface
    value.Release();
    EXPECT_EQ(COuter::counts.destroyed, 1);
    EXPECT_EQ(COuter::counts.finalReleased, 1);
    EXPECT_EQ(CInner::counts.destroyed, 1);
    EXPECT_EQ(CInner::counts.finalReleased, 1);
}

TEST_F(AtlObjects, ClassFactoryAndCreatorsFollowAggregationRules) {
    CComPtr<IClassFactory> factory;
    ASSERT_EQ(CInner::_ClassFactoryCreatorClass::CreateInstance(
                  reinterpret_cast<void*>(&CInner::_CreatorClass::CreateInstance),
                  IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              S_OK);
    CComPtr<IUnknown> outer;
    ASSERT_EQ(COuter::CreateInstance(&outer), S_OK);
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->CreateInstance(outer, IID_IAtlTestValue, &p), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IAtlTestValue, nullptr), E_POINTER);
    CComPtr<IAtlTestValue> plain;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IAtlTestValue, reinterpret_cast<void**>(&plain)),
              S_OK);

    const LONG before = g_module.GetLockCount();
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    EXPECT_EQ(g_module.GetLockCount(), before + 1);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(g_module.GetLockCount(), before);

    CComPtr<IUnknown> none;
    EXPECT_EQ(
        COuter::_CreatorClass::CreateInstance(outer, IID_IUnknown, reinterpret_cast<void**>(&none)),
        CLASS_E_NOAGGREGATION);
    EXPECT_EQ(COnlyAggregated::_CreatorClass::CreateInstance(nullptr, IID_IUnknown,
                                                             reinterpret_cast<void**>(&none)),
              E_FAIL);
    ASSERT_EQ(COnlyAggregated::_CreatorClass::CreateInstance(outer, IID_IUnknown,
                                                             reinterpret_cast<void**>(&none)),
              S_OK);
    CComPtr<IAtlTestName> viaInner;
    CComQIPtr<IAtlTestValue> innerValue(none);
    ASSERT_TRUE(innerValue);
    EXPECT_EQ(innerValue->QueryInterface(&viaInner), S_OK);  // delegates to the outer object
}

TEST_F(AtlObjects, AggregateCreatorAggregatesThroughActivation) {
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
    CComPtr<IUnknown> factory;
    ASSERT_EQ(CInner::_ClassFactoryCreatorClass::CreateInstance(
                  reinterpret_cast<void*>(&CInner::_CreatorClass::CreateInstance), IID_IUnknown,
                  reinterpret_cast<void**>(&factory)),
              S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_Inner, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                    &cookie),
              S_OK);
    {
        CComObject<COuter>* outer = nullptr;
        ASSERT_EQ(CComObject<COuter>::CreateInstance(&outer), S_OK);
        CComPtr<IUnknown> keep(outer->GetUnknown());
        CComPtr<IUnknown> inner;
        EXPECT_EQ((CComAggregateCreator<COuter, &CLSID_Inner>::CreateInstance(
                      outer, IID_IUnknown, reinterpret_cast<void**>(&inner))),
                  S_OK);
        CComQIPtr<IAtlTestOther> other(inner);
        ASSERT_TRUE(other);
        EXPECT_TRUE(other.IsEqualObject(keep));
    }
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    factory.Release();
    CoUninitialize();
    EXPECT_EQ(CInner::counts.destroyed, CInner::counts.constructed);
}

TEST_F(AtlObjects, PolyObjectIsPlainOrAggregated) {
    CComPtr<IAtlTestValue> plain;
    ASSERT_EQ(CPoly::CreateInstance(&plain), S_OK);
    EXPECT_EQ(refCount(plain), 1u);
    CComQIPtr<IAtlTestOther> other(plain);
    EXPECT_TRUE(other);
    EXPECT_TRUE(plain.IsEqualObject(other));

    CComPtr<IUnknown> outer;
    ASSERT_EQ(COuter::CreateInstance(&outer), S_OK);
    CComPtr<IUnknown> inner;
    ASSERT_EQ(
        CPoly::_CreatorClass::CreateInstance(outer, IID_IUnknown, reinterpret_cast<void**>(&inner)),
        S_OK);
    CComQIPtr<IAtlTestValue> value(inner);
    ASSERT_TRUE(value);
    EXPECT_FALSE(value.IsEqualObject(inner));  // its identity is the outer object's
    EXPECT_TRUE(value.IsEqualObject(outer));
    other.Release();
    plain.Release();
    value.Release();
    inner.Release();
    outer.Release();
    EXPECT_EQ(CInner::counts.destroyed, CInner::counts.constructed);
}

TEST_F(AtlObjects, InterfaceMapListsTheDeclaredIdsInOrder) {
    struct Expected {
        const _ATL_INTMAP_ENTRY* entries;
        std::vector<const IID*> ids;
    };
    const Expected cases[] = {
        {CInner::_GetEntries(), {&IID_IAtlTestValue, &IID_IAtlTestOther}},
        {COuter::_GetEntries(), {&IID_IAtlTestName, &IID_IDispatch, &IID_IAtlTestValue}},
        {CChained::_GetEntries(), {&IID_IAtlTestName, &IID_IDispatch, &IID_IAtlTestAlias}},
    };
    for (const auto& c : cases) {
        std::vector<GUID> listed;
        for (const _ATL_INTMAP_ENTRY* e = c.entries; e->pFunc != nullptr; ++e)
            if (e->piid != nullptr) listed.push_back(*e->piid);
        ASSERT_EQ(listed.size(), c.ids.size());
        for (std::size_t i = 0; i < listed.size(); ++i) EXPECT_EQ(listed[i], *c.ids[i]) << i;
        EXPECT_EQ(c.entries[0].pFunc, _ATL_SIMPLEMAPENTRY);
    }
}

TEST_F(AtlObjects, MapEntriesReachTheRightSubobjects) {
    CComObject<CChained>* raw = nullptr;
    ASSERT_EQ(CComObject<CChained>::CreateInstance(&raw), S_OK);
    CComPtr<IUnknown> unk(raw->GetUnknown());
    CComQIPtr<IAtlTestName> name(unk);
    CComQIPtr<IAtlTestAlias, &IID_IAtlTestAlias> alias(unk);  // any type: reads the id
    CComQIPtr<IDispatch> dispatch(unk);
    CComQIPtr<IAtlTestValue> value(unk);  // through the chained base map
    CComQIPtr<IAtlTestOther> other(unk);
    ASSERT_TRUE(name && alias && dispatch && value && other);
    EXPECT_EQ(static_cast<void*>(name.p), static_cast<IAtlTestName*>(raw));
    EXPECT_EQ(static_cast<void*>(alias.p), static_cast<IAtlTestName*>(raw));
    EXPECT_EQ(static_cast<void*>(dispatch.p),
              static_cast<IDispatch*>(static_cast<IAtlTestName*>(raw)));
    EXPECT_EQ(static_cast<void*>(value.p), static_cast<IAtlTestValue*>(raw));
    EXPECT_EQ(static_cast<void*>(other.p), static_cast<IAtlTestOther*>(raw));
    LONG v = 0;
    value->GetValue(&v);
    EXPECT_EQ(v, 7);
}

}  // namespace
