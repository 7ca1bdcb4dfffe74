#include <gtest/gtest.h>

#include <set>
#include <string>

#include "com/objbase.h"
#include "win32/registry.h"

namespace {

constexpr GUID kSample{
    0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

std::u16string text(REFGUID g) {
    OLECHAR buffer[39];
    EXPECT_EQ(StringFromGUID2(g, buffer, 39), 39);
    return buffer;
}

void setDefault(const std::u16string& path, const std::u16string& value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             static_cast<DWORD>((value.size() + 1) * 2)),
              ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST(GuidText, RoundTrips) {
    const GUID cases[] = {
        GUID_NULL, kSample, IID_IUnknown, IID_IClassFactory,
        GUID{0xFFFFFFFF, 0xFFFF, 0xFFFF, {255, 255, 255, 255, 255, 255, 255, 255}}};
    for (const GUID& g : cases) {
        const std::u16string t = text(g);
        ASSERT_EQ(t.size(), 38u);
        GUID back{};
        EXPECT_EQ(CLSIDFromString(t.c_str(), &back), S_OK);
        EXPECT_EQ(back, g);
        EXPECT_EQ(IIDFromString(t.c_str(), &back), S_OK);
        EXPECT_EQ(back, g);
    }
    EXPECT_EQ(text(kSample), u"{12345678-9ABC-DEF0-0123-456789ABCDEF}");
    GUID lower{};
    EXPECT_EQ(CLSIDFromString(u"{12345678-9abc-def0-0123-456789abcdef}", &lower), S_OK);
    EXPECT_EQ(lower, kSample);
}

TEST(GuidText, AllocatedFormsAndBufferSize) {
    LPOLESTR s = nullptr;
    ASSERT_EQ(StringFromCLSID(kSample, &s), S_OK);
    EXPECT_EQ(std::u16string(s), text(kSample));
    CoTaskMemFree(s);
    ASSERT_EQ(StringFromIID(IID_IUnknown, &s), S_OK);
    EXPECT_EQ(std::u16string(s), u"{00000000-0000-0000-C000-000000000046}");
    CoTaskMemFree(s);

    OLECHAR small[38];
    EXPECT_EQ(StringFromGUID2(kSample, small, 38), 0);  // no room for the terminator
    EXPECT_EQ(StringFromGUID2(kSample, nullptr, 39), 0);
}

TEST(GuidText, MalformedTextIsRefused) {
    const char16_t* cases[] = {
        u"",
        u"12345678-9ABC-DEF0-0123-456789ABCDEF",     // no braces
        u"{12345678-9ABC-DEF0-0123-456789ABCDEF",    // no closing brace
        u"{12345678-9ABC-DEF0-0123-456789ABCDEF}x",  // trailing text
        u"{12345678-9ABC-DEF0-0123-456789ABCDEG}",   // not hex
        u"{1234567-89ABC-DEF0-0123-456789ABCDEF}",   // dash out of place
        u"{12345678-9ABC-DEF0-0123456789ABCDEF}",    // dash missing
        u"{12345678-9ABC-DEF0-0123-456789ABCDE }",
        u"{+2345678-9ABC-DEF0-0123-456789ABCDEF}",
    };
    for (const char16_t* c : cases) {
        GUID g = kSample;
        EXPECT_EQ(CLSIDFromString(c, &g), CO_E_CLASSSTRING);
        EXPECT_EQ(g, GUID_NULL);
        g = kSample;
        EXPECT_EQ(IIDFromString(c, &g), E_INVALIDARG);
        EXPECT_EQ(g, GUID_NULL);
    }
    GUID g = kSample;
    EXPECT_EQ(CLSIDFromString(nullptr, &g), S_OK);  // null text: the null GUID
    EXPECT_EQ(g, GUID_NULL);
    EXPECT_EQ(CLSIDFromString(u"{}", nullptr), E_INVALIDARG);
}

TEST(GuidText, CreatedGuidsAreRandomVersion4) {
    std::set<std::u16string> seen;
    for (int i = 0; i < 64; ++i) {
        GUID g;
        ASSERT_EQ(CoCreateGuid(&g), S_OK);
        EXPECT_EQ(g.Data3 >> 12, 4);
        EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
        seen.insert(text(g));
    }
    EXPECT_EQ(seen.size(), 64u);
    UUID u;
    EXPECT_EQ(UuidCreate(&u), RPC_S_OK);
    EXPECT_EQ(CoCreateGuid(nullptr), E_INVALIDARG);
}

TEST(ProgId, ResolvesOwnClsidThenCurVer) {
    const std::u16string clsidText = text(kSample);
    setDefault(u"Test.Thing.2\\CLSID", clsidText);
    setDefault(u"Test.Thing\\CurVer", u"Test.Thing.2");  // version-independent: no CLSID

    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"Test.Thing.2", &clsid), S_OK);
    EXPECT_EQ(clsid, kSample);
    clsid = GUID_NULL;
    EXPECT_EQ(CLSIDFromProgID(u"Test.Thing", &clsid), S_OK);
    EXPECT_EQ(clsid, kSample);
    // CLSIDFromString takes a ProgID as well.
    clsid = GUID_NULL;
    EXPECT_EQ(CLSIDFromString(u"Test.Thing", &clsid), S_OK);
    EXPECT_EQ(clsid, kSample);

    // A CLSID of its own wins over CurVer.
    setDefault(u"Test.Thing\\CLSID", text(IID_IClassFactory));
    EXPECT_EQ(CLSIDFromProgID(u"Test.Thing", &clsid), S_OK);
    EXPECT_EQ(clsid, IID_IClassFactory);

    setDefault(u"Test.Bad\\CLSID", u"not a guid");
    setDefault(u"Test.Loop\\CurVer", u"Test.Loop");
    for (const char16_t* bad : {u"Test.Missing", u"Test.Bad", u"Test.Loop", u"", u"CLSID\\x"}) {
        clsid = kSample;
        EXPECT_EQ(CLSIDFromProgID(bad, &clsid), CO_E_CLASSSTRING);
        EXPECT_EQ(clsid, GUID_NULL);
    }
    EXPECT_EQ(CLSIDFromProgID(nullptr, &clsid), E_INVALIDARG);
}

TEST(ProgId, FromClsid) {
    setDefault(u"CLSID\\" + text(kSample) + u"\\ProgID", u"Test.Thing.2");
    LPOLESTR progId = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(kSample, &progId), S_OK);
    EXPECT_EQ(std::u16string(progId), u"Test.Thing.2");
    CoTaskMemFree(progId);
    EXPECT_EQ(ProgIDFromCLSID(IID_IUnknown, &progId), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(progId, nullptr);
}

TEST(TaskMemory, ReallocRules) {
    void* p = CoTaskMemRealloc(nullptr, 8);  // null: allocates
    ASSERT_NE(p, nullptr);
    std::memset(p, 0xAB, 8);
    p = CoTaskMemRealloc(p, 4096);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(static_cast<BYTE*>(p)[7], 0xAB);
    EXPECT_EQ(CoTaskMemRealloc(p, 0), nullptr);  // zero: frees
    void* empty = CoTaskMemAlloc(0);
    EXPECT_NE(empty, nullptr);
    CoTaskMemFree(empty);
    CoTaskMemFree(nullptr);

    IMalloc* malloc = nullptr;
    ASSERT_EQ(CoGetMalloc(MEMCTX_TASK, &malloc), S_OK);
    void* q = malloc->Alloc(16);
    EXPECT_GE(malloc->GetSize(q), 16u);
    CoTaskMemFree(q);  // the same heap
    malloc->Release();
}

}  // namespace
