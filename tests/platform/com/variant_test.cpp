#include <gtest/gtest.h>

#include <string>

#include "com/dispatch.h"
#include "com/oleauto.h"
#include "dispatch_stub.h"

namespace {

// An object that counts its references and is never deleted by them.
class Counted : public testsupport::DispatchStub<IDispatch> {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *ppv = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    ULONG refs = 1;
};

TEST(Variant, InitSetsOnlyTheType) {
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = 42;
    VariantInit(&v);
    EXPECT_EQ(v.vt, VT_EMPTY);
    EXPECT_EQ(v.lVal, 42);
}

TEST(Variant, ClearReleasesAnInterfaceExactlyOnce) {
    Counted object;
    VARIANT v;
    v.vt = VT_UNKNOWN;
    v.punkVal = &object;
    ASSERT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(object.refs, 0u);
    EXPECT_EQ(v.vt, VT_EMPTY);
    ASSERT_EQ(VariantClear(&v), S_OK);  // now empty: nothing more is released
    EXPECT_EQ(object.refs, 0u);

    object.refs = 1;
    v.vt = VT_DISPATCH;
    v.pdispVal = &object;
    ASSERT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(object.refs, 0u);

    // A reference owns nothing.
    object.refs = 1;
    IDispatch* pointer = &object;
    v.vt = VT_DISPATCH | VT_BYREF;
    v.ppdispVal = &pointer;
    ASSERT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(object.refs, 1u);
}

TEST(Variant, ClearFreesStringsAndArraysAndRefusesBadTypes) {
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"text");  // the leak checker sees it if it is not freed
    EXPECT_EQ(VariantClear(&v), S_OK);

    SAFEARRAYBOUND bound{3, 0};
    v.vt = VT_ARRAY | VT_BSTR;
    v.parray = SafeArrayCreate(VT_BSTR, 1, &bound);
    LONG index = 1;
    BSTR x = SysAllocString(u"x");
    ASSERT_EQ(SafeArrayPutElement(v.parray, &index, x), S_OK);  // the array keeps a copy
    SysFreeString(x);
    BSTR put = nullptr;
    ASSERT_EQ(SafeArrayGetElement(v.parray, &index, &put), S_OK);
    SysFreeString(put);
    EXPECT_EQ(VariantClear(&v), S_OK);

    const VARTYPE bad[] = {15,
                           VT_VOID,
                           VT_HRESULT,
                           VT_SAFEARRAY,
                           VT_LPWSTR,
                           VT_INT_PTR,
                           VT_FILETIME,
                           VT_BSTR_BLOB,
                           VT_I4 | VT_VECTOR,
                           VT_I4 | VT_RESERVED,
                           VT_EMPTY | VT_BYREF,
                           VT_NULL | VT_ARRAY};
    for (VARTYPE vt : bad) {
        v.vt = vt;
        EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE) << vt;
        EXPECT_EQ(v.vt, vt);
    }
}

TEST(Variant, ClearKeepsALockedArray) {
    SAFEARRAYBOUND bound{2, 0};
    VARIANT v;
    v.vt = VT_ARRAY | VT_UI1;
    v.parray = SafeArrayCreate(VT_UI1, 1, &bound);
    ASSERT_EQ(SafeArrayLock(v.parray), S_OK);
    EXPECT_EQ(VariantClear(&v), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(v.vt, VT_ARRAY | VT_UI1);
    ASSERT_EQ(SafeArrayUnlock(v.parray), S_OK);
    EXPECT_EQ(VariantClear(&v), S_OK);
}

TEST(Variant, CopyIsDeepForStringsAndArraysAndCountsInterfaces) {
    VARIANT src, dst;
    VariantInit(&dst);
    src.vt = VT_BSTR;
    const char bytes[] = {'T', 'e', 's'};
    src.bstrVal = SysAllocStringByteLen(bytes, 3);
    ASSERT_EQ(VariantCopy(&dst, &src), S_OK);
    EXPECT_NE(dst.bstrVal, src.bstrVal);
    EXPECT_EQ(SysStringByteLen(dst.bstrVal), 3u);  // odd byte counts survive the copy
    VariantClear(&src);
    VariantClear(&dst);

    // A null BSTR is copied as an empty one.
    src.vt = VT_BSTR;
    src.bstrVal = nullptr;
    ASSERT_EQ(VariantCopy(&dst, &src), S_OK);
    ASSERT_NE(dst.bstrVal, nullptr);
    EXPECT_EQ(SysStringLen(dst.bstrVal), 0u);
    VariantClear(&dst);

    Counted object;
    src.vt = VT_UNKNOWN;
    src.punkVal = &object;
    ASSERT_EQ(VariantCopy(&dst, &src), S_OK);
    EXPECT_EQ(object.refs, 2u);
    VariantClear(&dst);
    EXPECT_EQ(object.refs, 1u);

    IUnknown* pointer = &object;
    src.vt = VT_UNKNOWN | VT_BYREF;
    src.ppunkVal = &pointer;
    ASSERT_EQ(VariantCopy(&dst, &src), S_OK);
    EXPECT_EQ(dst.ppunkVal, &pointer);
    EXPECT_EQ(object.refs, 1u);

    SAFEARRAYBOUND bound{4, 1};
    src.vt = VT_ARRAY | VT_I4;
    src.parray = SafeArrayCreate(VT_I4, 1, &bound);
    ASSERT_EQ(VariantCopy(&dst, &src), S_OK);
    EXPECT_NE(dst.parray, src.parray);
    VariantClear(&dst);
    VariantClear(&src);
}

TEST(Variant, CopyChecksBothSides) {
    VARIANT src, dst;
    src.vt = VT_CLSID;
    VariantInit(&dst);
    EXPECT_EQ(VariantCopy(&dst, &src), DISP_E_BADVARTYPE);
    src.vt = VT_I4;
    src.lVal = 7;
    dst.vt = VT_VOID;  // a destination that cannot be cleared is not overwritten
    EXPECT_EQ(VariantCopy(&dst, &src), DISP_E_BADVARTYPE);
    EXPECT_EQ(dst.vt, VT_VOID);
    EXPECT_EQ(VariantCopy(&src, &src), S_OK);
    EXPECT_EQ(src.lVal, 7);
}

TEST(Variant, CopyIndFollowsReferences) {
    VARIANT src, dst;
    VariantInit(&dst);
    LONG value = 0x4321;
    src.vt = VT_I4 | VT_BYREF;
    src.plVal = &value;
    ASSERT_EQ(VariantCopyInd(&dst, &src), S_OK);
    EXPECT_EQ(dst.vt, VT_I4);
    EXPECT_EQ(dst.lVal, 0x4321);

    BSTR text = SysAllocString(u"referenced");
    src.vt = VT_BSTR | VT_BYREF;
    src.pbstrVal = &text;
    ASSERT_EQ(VariantCopyInd(&dst, &src), S_OK);
    EXPECT_EQ(dst.vt, VT_BSTR);
    EXPECT_NE(dst.bstrVal, text);
    EXPECT_EQ(std::u16string(dst.bstrVal), u"referenced");
    VariantClear(&dst);

    // A reference to a VARIANT is followed once, also when that VARIANT is itself a reference.
    VARIANT inner;
    inner.vt = VT_BSTR | VT_BYREF;
    inner.pbstrVal = &text;
    src.vt = VT_VARIANT | VT_BYREF;
    src.pvarVal = &inner;
    ASSERT_EQ(VariantCopyInd(&dst, &src), S_OK);
    EXPECT_EQ(dst.vt, VT_BSTR);
    VariantClear(&dst);
    VARIANT outer;
    outer.vt = VT_VARIANT | VT_BYREF;
    outer.pvarVal = &src;
    EXPECT_EQ(VariantCopyInd(&dst, &outer), E_INVALIDARG);

    // In place, with an interface: the reference becomes a counted value.
    Counted object;
    IUnknown* pointer = &object;
    src.vt = VT_UNKNOWN | VT_BYREF;
    src.ppunkVal = &pointer;
    ASSERT_EQ(VariantCopyInd(&src, &src), S_OK);
    EXPECT_EQ(src.vt, VT_UNKNOWN);
    EXPECT_EQ(object.refs, 2u);
    VariantClear(&src);
    SysFreeString(text);

    src.vt = VT_RECORD | VT_BYREF;
    src.byref = &value;
    EXPECT_EQ(VariantCopyInd(&dst, &src), E_INVALIDARG);
}

}  // namespace
