#include <gtest/gtest.h>

#include <cstring>

#include "atl/atlcom.h"
#include "atl/comdef.h"
#include "test_interfaces.h"

_COM_SMARTPTR_TYPEDEF(IAtlTestValue, IID_IAtlTestValue);
_COM_SMARTPTR_TYPEDEF(IAtlTestOther, IID_IAtlTestOther);

namespace {

CComModule g_module;

// Sets an error object for IAtlTestValue calls.
class ATL_NO_VTABLE CValue : public CComObjectRootEx<CComMultiThreadModel>,
                             public CComCoClass<CValue>,
                             public IAtlTestValue,
                             public ISupportErrorInfoImpl<&IID_IAtlTestValue> {
public:
    BEGIN_COM_MAP(CValue)
    COM_INTERFACE_ENTRY(IAtlTestValue)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()
    HRESULT GetValue(LONG*) override { return Error(u"no value", IID_IAtlTestValue, E_FAIL); }
};

TEST(CComBSTRHolder, CopiesAppendsAndCompares) {
    const OLECHAR withNull[] = {u'a', 0, u'b'};
    CComBSTR a(3, withNull);
    CComBSTR copy(a);
    EXPECT_EQ(copy.Length(), 3u);
    EXPECT_EQ(std::memcmp(copy.m_str, withNull, sizeof(withNull)), 0);  // embedded null kept
    EXPECT_TRUE(copy == a);
    EXPECT_NE(copy.m_str, a.m_str);

    CComBSTR text(u"ab");
    EXPECT_EQ(text.Append(u"cd"), S_OK);
    EXPECT_EQ(text.AppendBSTR(a), S_OK);
    EXPECT_EQ(text.Length(), 7u);
    text += u"!";
    EXPECT_EQ(text.Length(), 8u);
    EXPECT_TRUE(CComBSTR(u"abc") < CComBSTR(u"abd"));
    EXPECT_TRUE(CComBSTR() == CComBSTR(u""));  // null equals empty
    EXPECT_TRUE(!CComBSTR());

    BSTR raw = text.Detach();
    EXPECT_TRUE(!text);
    text.Attach(raw);
    EXPECT_EQ(text.CopyTo(static_cast<BSTR*>(nullptr)), E_POINTER);
    CComVariant v;
    EXPECT_EQ(text.CopyTo(&v), S_OK);
    EXPECT_EQ(v.vt, VT_BSTR);

    CComBSTR narrow("caf\xe9");  // the ANSI code page (1252)
    EXPECT_TRUE(narrow == u"caf\u00e9");
    CComBSTR guid(IID_IUnknown);
    EXPECT_TRUE(guid == u"{00000000-0000-0000-C000-000000000046}");
    text = text;  // self-assignment keeps the text
    EXPECT_EQ(text.Length(), 8u);
    EXPECT_THROW(CComBSTR(-1), CAtlException);
}

TEST(CComVariantHolder, HoldsCopiesAndConverts) {
    CComVariant s(u"12");
    CComVariant copy(s);
    EXPECT_EQ(copy.vt, VT_BSTR);
    EXPECT_NE(copy.bstrVal, s.bstrVal);
    EXPECT_TRUE(copy == s);
    EXPECT_EQ(copy.ChangeType(VT_I4), S_OK);
    EXPECT_TRUE(copy == CComVariant(12));
    EXPECT_FALSE(copy == CComVariant(12u));  // another type
    EXPECT_EQ(CComVariant(true).boolVal, VARIANT_TRUE);
    CComVariant bad(u"x");
    EXPECT_EQ(bad.ChangeType(VT_I4), DISP_E_TYPEMISMATCH);

    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(s.Detach(&out), S_OK);
    EXPECT_EQ(s.vt, VT_EMPTY);
    EXPECT_EQ(out.vt, VT_BSTR);
    EXPECT_EQ(s.Attach(&out), S_OK);
    EXPECT_EQ(out.vt, VT_EMPTY);
    CComBSTR text;
    EXPECT_EQ(CComVariant(3.5).CopyTo(&text), S_OK);
    EXPECT_TRUE(text == u"3.5");

    CComObject<CValue>* object = nullptr;
    ASSERT_EQ(CComObject<CValue>::CreateInstance(&object), S_OK);
    CComPtr<IUnknown> unk(object->GetUnknown());
    {
        CComVariant held(unk.p);
        EXPECT_EQ(held.vt, VT_UNKNOWN);
        CComVariant twice(held);
    }
    unk.p->AddRef();
    EXPECT_EQ(unk.p->Release(), 1u);  // every copy gave its reference back
}

TEST(Conversions, FollowTheCodePage) {
    CW2A ansi(u"caf\u00e9");
    EXPECT_STREQ(static_cast<LPSTR>(ansi), "caf\xe9");
    CW2A utf8(u"caf\u00e9", CP_UTF8);
    EXPECT_STREQ(static_cast<LPSTR>(utf8), "caf\xc3\xa9");
    CA2W wide("caf\xc3\xa9", CP_UTF8);
    EXPECT_TRUE(CComBSTR(static_cast<LPWSTR>(wide)) == u"caf\u00e9");
    EXPECT_EQ(static_cast<LPSTR>(CW2A(nullptr)), nullptr);
    USES_CONVERSION;
    const char* a = W2A(u"one");
    const char* b = W2A(u"two");
    EXPECT_STREQ(a, "one");  // both live until the scope ends
    EXPECT_STREQ(b, "two");
    EXPECT_TRUE(CComBSTR(A2W("three")) == u"three");
}

TEST(ComError, CarriesTheErrorObject) {
    CComPtr<IAtlTestValue> value;
    ASSERT_EQ(CValue::CreateInstance(&value), S_OK);
    LONG v = 0;
    HRESULT hr = value->GetValue(&v);
    try {
        _com_issue_errorex(hr, value, IID_IAtlTestValue);
        FAIL();
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_FAIL);
        BSTR description = e.Description();
        EXPECT_TRUE(CComBSTR(description) == u"no value");
        SysFreeString(description);
        EXPECT_EQ(e.GUID(), IID_IAtlTestValue);
        _com_error copy(e);
        IErrorInfo* info = copy.ErrorInfo();
        ASSERT_NE(info, nullptr);
        info->Release();
    }
    // The error object was taken off the thread with the exception.
    CComPtr<IErrorInfo> left;
    EXPECT_EQ(GetErrorInfo(0, &left), S_FALSE);
    try {
        _com_issue_error(E_POINTER);
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_POINTER);
        EXPECT_EQ(e.Description(), nullptr);
        EXPECT_EQ(std::u16string(e.ErrorMessage()), u"Unknown error 0x80004003");
    }
}

TEST(BstrT, SharesAndConverts) {
    _bstr_t a(u"caf\u00e9");
    _bstr_t b(a);
    EXPECT_EQ(static_cast<const char16_t*>(a), static_cast<const char16_t*>(b));  // shared
    EXPECT_STREQ(static_cast<const char*>(b), "caf\xe9");
    _bstr_t c = a + _bstr_t("!");
    EXPECT_EQ(c.length(), 5u);
    EXPECT_TRUE(c > a);
    EXPECT_TRUE(_bstr_t() == _bstr_t(u""));
    BSTR detached = c.Detach();
    EXPECT_TRUE(!c);
    _bstr_t taken(detached, false);
    EXPECT_EQ(static_cast<BSTR>(taken), detached);
    BSTR copy = a.copy();
    EXPECT_NE(copy, static_cast<BSTR>(a));
    SysFreeString(copy);
}

TEST(VariantT, ConvertsOrThrows) {
    _variant_t number(u"12");
    EXPECT_EQ(static_cast<LONG>(number), 12);
    EXPECT_EQ(static_cast<double>(number), 12.0);
    _bstr_t text = _variant_t(7);
    EXPECT_TRUE(text == _bstr_t(u"7"));
    EXPECT_THROW(static_cast<void>(static_cast<LONG>(_variant_t(u"x"))), _com_error);
    _variant_t moved(std::move(number));
    EXPECT_EQ(number.vt, VT_EMPTY);
    EXPECT_EQ(moved.vt, VT_BSTR);
    VARIANT raw = moved.Detach();
    EXPECT_EQ(moved.vt, VT_EMPTY);
    VariantClear(&raw);
}

TEST(ComPtrT, QueriesAndThrowsOnNull) {
    IAtlTestValuePtr empty;
    EXPECT_THROW(empty->GetValue(nullptr), _com_error);
    EXPECT_FALSE(empty);

    CComPtr<IUnknown> unk;
    ASSERT_EQ(CValue::CreateInstance(&unk), S_OK);
    IAtlTestValuePtr value(unk.p);
    EXPECT_TRUE(value);
    IAtlTestOtherPtr none(unk.p);  // the object lacks it: null, not thrown
    EXPECT_FALSE(none);
    IUnknownPtr same(value);
    EXPECT_TRUE(value == unk.p);
    IAtlTestValue* raw = value.Detach();
    EXPECT_FALSE(value);
    value.Attach(raw);
    EXPECT_EQ(value.CreateInstance(u"No.Such.Class"), CO_E_CLASSSTRING);
}

}  // namespace
