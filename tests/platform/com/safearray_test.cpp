#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "com/dispatch.h"
#include "com/oleauto.h"

namespace {

class Counted : public IUnknown {
public:
    HRESULT QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    ULONG refs = 1;
};

TEST(SafeArray, BoundsFollowTheDeclaredDimensions) {
    SAFEARRAYBOUND bounds[2] = {{42, 1}, {2, 23}};
    SAFEARRAY* sa = SafeArrayCreate(VT_I4, 2, bounds);
    ASSERT_NE(sa, nullptr);
    EXPECT_EQ(SafeArrayGetDim(sa), 2u);
    EXPECT_EQ(SafeArrayGetElemsize(sa), 4u);
    LONG l = 0;
    EXPECT_EQ(SafeArrayGetLBound(sa, 0, &l), DISP_E_BADINDEX);
    ASSERT_EQ(SafeArrayGetLBound(sa, 1, &l), S_OK);
    EXPECT_EQ(l, 1);
    ASSERT_EQ(SafeArrayGetLBound(sa, 2, &l), S_OK);
    EXPECT_EQ(l, 23);
    EXPECT_EQ(SafeArrayGetLBound(sa, 3, &l), DISP_E_BADINDEX);
    ASSERT_EQ(SafeArrayGetUBound(sa, 1, &l), S_OK);
    EXPECT_EQ(l, 42);
    ASSERT_EQ(SafeArrayGetUBound(sa, 2, &l), S_OK);
    EXPECT_EQ(l, 24);

    // The first index varies fastest.
    char* base = nullptr;
    ASSERT_EQ(SafeArrayAccessData(sa, reinterpret_cast<void**>(&base)), S_OK);
    const struct {
        LONG i, j;
        HRESULT hr;
        std::ptrdiff_t offset;
    } cells[] = {{1, 23, S_OK, 0},
                 {3, 23, S_OK, 8},
                 {3, 24, S_OK, 176},
                 {20, 23, S_OK, 76},
                 {42, 24, S_OK, 332},
                 {0, 23, DISP_E_BADINDEX, 0},
                 {1, 22, DISP_E_BADINDEX, 0},
                 {43, 23, DISP_E_BADINDEX, 0},
                 {1, 25, DISP_E_BADINDEX, 0}};
    for (const auto& c : cells) {
        const LONG index[2] = {c.i, c.j};
        char* p = nullptr;
        EXPECT_EQ(SafeArrayPtrOfIndex(sa, index, reinterpret_cast<void**>(&p)), c.hr);
        if (c.hr == S_OK) {
            EXPECT_EQ(p - base, c.offset);
        }
        LONG value = 7;
        EXPECT_EQ(SafeArrayPutElement(sa, index, &value), c.hr);
        EXPECT_EQ(SafeArrayGetElement(sa, index, &value), c.hr);
    }
    ASSERT_EQ(SafeArrayUnaccessData(sa), S_OK);
    EXPECT_EQ(SafeArrayDestroy(sa), S_OK);

    SAFEARRAYBOUND empty{0, 42};
    sa = SafeArrayCreate(VT_I4, 1, &empty);
    ASSERT_NE(sa, nullptr);
    ASSERT_EQ(SafeArrayGetUBound(sa, 1, &l), S_OK);
    EXPECT_EQ(l, 41);
    EXPECT_EQ(SafeArrayDestroy(sa), S_OK);
}

TEST(SafeArray, TypesSizesAndFeatures) {
    const struct {
        VARTYPE vt;
        UINT size;
        USHORT features;
    } cases[] = {
        {VT_I2, 2, FADF_HAVEVARTYPE},
        {VT_UI1, 1, FADF_HAVEVARTYPE},
        {VT_I8, 8, FADF_HAVEVARTYPE},
        {VT_INT, 4, FADF_HAVEVARTYPE},
        {VT_BOOL, 2, FADF_HAVEVARTYPE},
        {VT_DECIMAL, 16, FADF_HAVEVARTYPE},
        {VT_BSTR, sizeof(BSTR), FADF_HAVEVARTYPE | FADF_BSTR},
        {VT_VARIANT, sizeof(VARIANT), FADF_HAVEVARTYPE | FADF_VARIANT},
        {VT_UNKNOWN, sizeof(void*), FADF_HAVEIID | FADF_UNKNOWN},
        {VT_DISPATCH, sizeof(void*), FADF_HAVEIID | FADF_DISPATCH},
        {VT_EMPTY, 0, 0},
        {VT_NULL, 0, 0},
        {VT_RECORD, 0, 0},
        {VT_VOID, 0, 0},
        {static_cast<VARTYPE>(-1), 0, 0},
    };
    SAFEARRAYBOUND bound{1, 0};
    for (const auto& c : cases) {
        SAFEARRAY* sa = SafeArrayCreate(c.vt, 1, &bound);
        if (!c.size) {
            EXPECT_EQ(sa, nullptr) << c.vt;
            continue;
        }
        ASSERT_NE(sa, nullptr) << c.vt;
        EXPECT_EQ(sa->cbElements, c.size) << c.vt;
        EXPECT_EQ(sa->fFeatures, c.features) << c.vt;
        VARTYPE vt = 0;
        ASSERT_EQ(SafeArrayGetVartype(sa, &vt), S_OK);
        EXPECT_EQ(vt, c.vt);
        SAFEARRAY* copy = nullptr;
        ASSERT_EQ(SafeArrayCopy(sa, &copy), S_OK);
        EXPECT_EQ(copy->fFeatures, c.features);
        EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
        EXPECT_EQ(SafeArrayDestroy(sa), S_OK);
    }
    EXPECT_EQ(SafeArrayCreate(VT_UI1, 65536, &bound), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_UI1, 1, nullptr), nullptr);

    SAFEARRAY* sa = nullptr;
    ASSERT_EQ(SafeArrayAllocDescriptorEx(VT_DISPATCH, 1, &sa), S_OK);
    VARTYPE vt = 0;
    ASSERT_EQ(SafeArrayGetVartype(sa, &vt), S_OK);
    EXPECT_EQ(vt, VT_UNKNOWN);  // without FADF_DISPATCH only the interface id is known
    GUID iid{};
    ASSERT_EQ(SafeArrayGetIID(sa, &iid), S_OK);
    EXPECT_TRUE(IsEqualGUID(iid, IID_IDispatch));
    EXPECT_EQ(SafeArrayDestroyDescriptor(sa), S_OK);
    ASSERT_EQ(SafeArrayAllocDescriptor(1, &sa), S_OK);
    EXPECT_EQ(SafeArrayGetVartype(sa, &vt), E_INVALIDARG);
    EXPECT_EQ(SafeArrayGetIID(sa, &iid), E_INVALIDARG);
    EXPECT_EQ(SafeArrayDestroyDescriptor(sa), S_OK);
    EXPECT_EQ(SafeArrayAllocDescriptor(0, &sa), E_INVALIDARG);
    EXPECT_EQ(SafeArrayAllocDescriptor(65536, &sa), E_INVALIDARG);
}

TEST(SafeArray, LocksAreCountedAndProtectTheArray) {
    SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, 10);
    ASSERT_NE(sa, nullptr);
    EXPECT_EQ(SafeArrayUnlock(sa), E_UNEXPECTED);
    int count = 0;
    HRESULT hr;
    while ((hr = SafeArrayLock(sa)) == S_OK) ++count;
    EXPECT_EQ(count, 65535);
    EXPECT_EQ(hr, E_UNEXPECTED);
    EXPECT_EQ(SafeArrayDestroy(sa), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayDestroyData(sa), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayDestroyDescriptor(sa), DISP_E_ARRAYISLOCKED);
    SAFEARRAYBOUND bound{5, 0};
    EXPECT_EQ(SafeArrayRedim(sa, &bound), DISP_E_ARRAYISLOCKED);
    while (SafeArrayUnlock(sa) == S_OK) --count;
    EXPECT_EQ(count, 0);

    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(sa, &data), S_OK);
    EXPECT_EQ(data, sa->pvData);
    EXPECT_EQ(SafeArrayDestroy(sa), DISP_E_ARRAYISLOCKED);
    ASSERT_EQ(SafeArrayUnaccessData(sa), S_OK);
    EXPECT_EQ(SafeArrayDestroy(sa), S_OK);
    EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
    EXPECT_EQ(SafeArrayLock(nullptr), E_INVALIDARG);
}

TEST(SafeArray, StringElementsAreCopiedInAndOut) {
    SAFEARRAYBOUND bound{2, 1};
    SAFEARRAY* sa = SafeArrayCreate(VT_BSTR, 1, &bound);
    ASSERT_NE(sa, nullptr);
    const char16_t withNull[] = {u'a', u'\0', u'b'};
    BSTR value = SysAllocStringLen(withNull, 3);
    LONG index = 1;
    ASSERT_EQ(SafeArrayPutElement(sa, &index, value), S_OK);
    ASSERT_EQ(SafeArrayPutElement(sa, &index, value), S_OK);  // replaces (and frees) the first copy
    BSTR got = nullptr;
    ASSERT_EQ(SafeArrayGetElement(sa, &index, &got), S_OK);
    EXPECT_NE(got, value);
    EXPECT_EQ(std::u16string(got, SysStringLen(got)), std::u16string(withNull, 3));
    SysFreeString(got);
    SysFreeString(value);

    index = 2;
    ASSERT_EQ(SafeArrayPutElement(sa, &index, nullptr), S_OK);
    got = SysAllocString(u"overwritten");
    BSTR owned = got;
    ASSERT_EQ(SafeArrayGetElement(sa, &index, &got), S_OK);
    EXPECT_EQ(got, nullptr);
    SysFreeString(owned);
    index = 3;
    EXPECT_EQ(SafeArrayGetElement(sa, &index, &got), DISP_E_BADINDEX);

    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(sa, &copy), S_OK);
    index = 1;
    ASSERT_EQ(SafeArrayGetElement(copy, &index, &got), S_OK);
    EXPECT_EQ(SysStringLen(got), 3u);
    SysFreeString(got);
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
    EXPECT_EQ(SafeArrayDestroy(sa), S_OK);
}

TEST(SafeArray, VariantAndInterfaceElementsOwnTheirValues) {
    SAFEARRAYBOUND bound{1, 0};
    SAFEARRAY* variants = SafeArrayCreate(VT_VARIANT, 1, &bound);
    ASSERT_NE(variants, nullptr);
    VARIANT value;
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocString(u"deep");
    LONG index = 0;
    ASSERT_EQ(SafeArrayPutElement(variants, &index, &value), S_OK);
    VariantClear(&value);
    VARIANT got;
    got.vt = 0xdead;  // an output: whatever it held is not released
    ASSERT_EQ(SafeArrayGetElement(variants, &index, &got), S_OK);
    EXPECT_EQ(got.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(got.bstrVal), u"deep");
    VariantClear(&got);
    EXPECT_EQ(SafeArrayDestroy(variants), S_OK);

    Counted object;
    bound.cElements = 2;
    bound.lLbound = 1;
    SAFEARRAY* unknowns = SafeArrayCreate(VT_UNKNOWN, 1, &bound);
    ASSERT_NE(unknowns, nullptr);
    index = 2;
    ASSERT_EQ(SafeArrayPutElement(unknowns, &index, static_cast<IUnknown*>(&object)), S_OK);
    EXPECT_EQ(object.refs, 2u);
    IUnknown* out = nullptr;
    ASSERT_EQ(SafeArrayGetElement(unknowns, &index, &out), S_OK);
    EXPECT_EQ(out, &object);
    EXPECT_EQ(object.refs, 3u);
    out->Release();
    // Shrinking releases the elements that go.
    bound.cElements = 1;
    ASSERT_EQ(SafeArrayRedim(unknowns, &bound), S_OK);
    EXPECT_EQ(object.refs, 1u);
    index = 1;
    ASSERT_EQ(SafeArrayPutElement(unknowns, &index, static_cast<IUnknown*>(&object)), S_OK);
    EXPECT_EQ(SafeArrayDestroy(unknowns), S_OK);
    EXPECT_EQ(object.refs, 1u);
}

TEST(SafeArray, RedimKeepsTheElementsThatRemain) {
    SAFEARRAY* sa = nullptr;
    ASSERT_EQ(SafeArrayAllocDescriptor(2, &sa), S_OK);
    sa->rgsabound[0] = {2, 1};
    sa->rgsabound[1] = {4, 1};
    sa->cbElements = 2;
    ASSERT_EQ(SafeArrayAllocData(sa), S_OK);
    LONG index[2] = {4, 2};
    WORD* cell = nullptr;
    ASSERT_EQ(SafeArrayPtrOfIndex(sa, index, reinterpret_cast<void**>(&cell)), S_OK);
    EXPECT_EQ(reinterpret_cast<char*>(cell) - static_cast<char*>(sa->pvData), 14);
    *cell = 0x55aa;

    SAFEARRAYBOUND bound{10, 1};
    ASSERT_EQ(SafeArrayRedim(sa, &bound), S_OK);
    ASSERT_EQ(SafeArrayPtrOfIndex(sa, index, reinterpret_cast<void**>(&cell)), S_OK);
    EXPECT_EQ(*cell, 0x55aa);
    bound.lLbound = 0;
    ASSERT_EQ(SafeArrayRedim(sa, &bound), S_OK);
    ASSERT_EQ(SafeArrayPtrOfIndex(sa, index, reinterpret_cast<void**>(&cell)), S_OK);
    EXPECT_EQ(*cell, 0);  // grown part zeroed
    index[1] = 1;
    ASSERT_EQ(SafeArrayPtrOfIndex(sa, index, reinterpret_cast<void**>(&cell)), S_OK);
    EXPECT_EQ(*cell, 0x55aa);
    EXPECT_EQ(SafeArrayDestroy(sa), S_OK);
}

TEST(SafeArray, CopyDataNeedsTheSameShape) {
    SAFEARRAYBOUND bounds[2] = {{3, 0}, {2, 5}};
    SAFEARRAY* a = SafeArrayCreate(VT_I4, 2, bounds);
    SAFEARRAY* b = SafeArrayCreate(VT_I4, 2, bounds);
    ASSERT_TRUE(a && b);
    static_cast<LONG*>(a->pvData)[5] = 99;
    ASSERT_EQ(SafeArrayCopyData(a, b), S_OK);
    EXPECT_EQ(static_cast<LONG*>(b->pvData)[5], 99);
    b->rgsabound[0].cElements += 1;
    EXPECT_EQ(SafeArrayCopyData(a, b), E_INVALIDARG);
    b->rgsabound[0].cElements -= 1;
    EXPECT_EQ(SafeArrayCopyData(nullptr, b), E_INVALIDARG);
    SAFEARRAY* none = reinterpret_cast<SAFEARRAY*>(1);
    ASSERT_EQ(SafeArrayCopy(nullptr, &none), S_OK);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
    EXPECT_EQ(SafeArrayDestroy(b), S_OK);
}

TEST(SafeArray, StaticDataIsClearedNotFreed) {
    SAFEARRAY* sa = SafeArrayCreateVector(VT_I4, 0, 4);
    ASSERT_NE(sa, nullptr);
    LONG index = 1, value = 0x1234;
    ASSERT_EQ(SafeArrayPutElement(sa, &index, &value), S_OK);
    void* data = sa->pvData;
    sa->fFeatures |= FADF_STATIC;
    ASSERT_EQ(SafeArrayDestroyData(sa), S_OK);
    EXPECT_EQ(sa->pvData, data);
    ASSERT_EQ(SafeArrayGetElement(sa, &index, &value), S_OK);
    EXPECT_EQ(value, 0);
    sa->fFeatures &= ~FADF_STATIC;
    EXPECT_EQ(SafeArrayDestroy(sa), S_OK);
}

}  // namespace
