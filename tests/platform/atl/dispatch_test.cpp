#include <gtest/gtest.h>

#include "atl/atlcom.h"
#include "test_dispatch_map.h"
#include "test_interfaces.h"

namespace {

CComModule g_module;

const win32::StringResource kStrings[] = {{0x201, 0, u"from resource"}};

const CLSID CLSID_Named{0x5A1E4001, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
const GUID LIBID_Nowhere{0x5A1E4002, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};

class ATL_NO_VTABLE CNamed
    : public CComObjectRootEx<CComSingleThreadModel>,
      public CComCoClass<CNamed, &CLSID_Named>,
      public IDispatchImpl<IAtlTestName, &IID_IAtlTestName, &LIBID_Nowhere, 1, 0>,
      public ISupportErrorInfoImpl<&IID_IAtlTestName> {
public:
    BEGIN_COM_MAP(CNamed)
    COM_INTERFACE_ENTRY(IAtlTestName)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    HRESULT get_Name(BSTR* name) override { return m_name.CopyTo(name); }
    HRESULT put_Name(BSTR name) override {
        m_name = name;
        return S_OK;
    }
    HRESULT Add(LONG a, LONG b, LONG* sum) override {
        *sum = a + b;
        return S_OK;
    }
    HRESULT Fail(BSTR text) override { return Error(text, IID_IAtlTestName, E_INVALIDARG); }

    CComBSTR m_name;
};

class Dispatch : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CNamed::CreateInstance(&m_dispatch), S_OK); }

    HRESULT invoke(DISPID id, WORD flags, std::vector<CComVariant> args, VARIANT* result,
                   UINT* argErr = nullptr, EXCEPINFO* info = nullptr, bool namedPut = false) {
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS params{reversed.data(), namedPut ? &named : nullptr,
                          static_cast<UINT>(reversed.size()), namedPut ? 1u : 0u};
        return m_dispatch->Invoke(id, IID_NULL, 0, flags, &params, result, info, argErr);
    }

    CComPtr<IDispatch> m_dispatch;
};

TEST_F(Dispatch, NamesAreFoundWithoutCaseAndUnknownNamesRefused) {
    struct Case {
        const char16_t* name;
        HRESULT hr;
        DISPID id;
    };
    const Case cases[] = {{u"Add", S_OK, 2},
                          {u"aDD", S_OK, 2},
                          {u"NAME", S_OK, 1},
                          {u"Nope", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
                          {u"Ad", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN},
                          {u"", DISP_E_UNKNOWNNAME, DISPID_UNKNOWN}};
    for (const auto& c : cases) {
        LPOLESTR names[] = {const_cast<LPOLESTR>(c.name)};
        DISPID id = 12345;
        EXPECT_EQ(m_dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id), c.hr);
        EXPECT_EQ(id, c.id);
    }
    // The member is found; its parameter names are not known.
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"Add"), const_cast<LPOLESTR>(u"a")};
    DISPID ids[2] = {0, 0};
    EXPECT_EQ(m_dispatch->GetIDsOfNames(IID_NULL, names, 2, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], 2);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
    EXPECT_EQ(m_dispatch->GetIDsOfNames(IID_IAtlTestName, names, 1, 0, ids),
              DISP_E_UNKNOWNINTERFACE);
}

TEST_F(Dispatch, InvokeConvertsCallsAndRefuses) {
    CComVariant result;
    EXPECT_EQ(invoke(2, DISPATCH_METHOD, {CComVariant(40), CComVariant(u"2")}, &result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, 42);

    struct Refusal {
        DISPID id;
        WORD flags;
        std::vector<CComVariant> args;
        HRESULT hr;
        UINT argErr;
    };
    const Refusal refusals[] = {
        {2, DISPATCH_METHOD, {CComVariant(1)}, DISP_E_BADPARAMCOUNT, 99},
        {2, DISPATCH_METHOD, {CComVariant(1), CComVariant(u"x")}, DISP_E_TYPEMISMATCH, 0},
        {2, DISPATCH_METHOD, {CComVariant(u"x"), CComVariant(1)}, DISP_E_TYPEMISMATCH, 1},
        {9, DISPATCH_METHOD, {}, DISP_E_MEMBERNOTFOUND, 99},
        {2, DISPATCH_PROPERTYPUT, {CComVariant(1)}, DISP_E_MEMBERNOTFOUND, 99},
    };
    for (const auto& r : refusals) {
        UINT argErr = 99;
        CComVariant out;
        EXPECT_EQ(invoke(r.id, r.flags, r.args, &out, &argErr), r.hr) << r.id;
        EXPECT_EQ(argErr, r.argErr) << r.id;
        EXPECT_EQ(out.vt, VT_EMPTY);
    }
}

TEST_F(Dispatch, PropertiesAndFailuresGoThroughTheMap) {
    EXPECT_EQ(
        invoke(1, DISPATCH_PROPERTYPUT, {CComVariant(u"abc")}, nullptr, nullptr, nullptr, true),
        S_OK);
    CComVariant name;
    EXPECT_EQ(invoke(1, DISPATCH_PROPERTYGET | DISPATCH_METHOD, {}, &name), S_OK);
    EXPECT_EQ(name.vt, VT_BSTR);
    EXPECT_TRUE(CComBSTR(name.bstrVal) == u"abc");
    // Only a property put may name its argument.
    CComVariant unused;
    EXPECT_EQ(invoke(2, DISPATCH_METHOD, {CComVariant(1), CComVariant(2)}, &unused, nullptr,
                     nullptr, true),
              DISP_E_NONAMEDARGS);

    EXCEPINFO info{};
    EXPECT_EQ(invoke(3, DISPATCH_METHOD, {CComVariant(u"broken")}, nullptr, nullptr, &info),
              DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, E_INVALIDARG);
    EXPECT_TRUE(CComBSTR(info.bstrDescription) == u"broken");
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrHelpFile);
    // Without EXCEPINFO the method's code comes back, and the error object stays set.
    EXPECT_EQ(invoke(3, DISPATCH_METHOD, {CComVariant(u"again")}, nullptr), E_INVALIDARG);
    CComPtr<IErrorInfo> error;
    ASSERT_EQ(GetErrorInfo(0, &error), S_OK);
    CComBSTR description;
    error->GetDescription(&description);
    EXPECT_TRUE(description == u"again");
    GUID guid{};
    error->GetGUID(&guid);
    EXPECT_EQ(guid, IID_IAtlTestName);
}

TEST_F(Dispatch, TypeInfoAndErrorInfoSupport) {
    UINT count = 0;
    EXPECT_EQ(m_dispatch->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    CComPtr<ITypeInfo> typeInfo;
    EXPECT_EQ(m_dispatch->GetTypeInfo(0, 0, &typeInfo), TYPE_E_LIBNOTREGISTERED);
    CComQIPtr<ISupportErrorInfo> support(m_dispatch);
    ASSERT_TRUE(support);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IAtlTestName), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
}

TEST(ErrorHelpers, ReportErrorSetsTheThreadErrorObject) {
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(AtlReportError(CLSID_Named, u"text only"), DISP_E_EXCEPTION);
    CComPtr<IErrorInfo> error;
    ASSERT_EQ(GetErrorInfo(0, &error), S_OK);
    CComBSTR source, description;
    error->GetSource(&source);
    error->GetDescription(&description);
    EXPECT_TRUE(!source);  // no ProgID registered for the class
    EXPECT_TRUE(description == u"text only");
    error.Release();
    EXPECT_EQ(CNamed::Error(u"help", 7, u"/x/help.txt", GUID_NULL, E_FAIL), E_FAIL);
    ASSERT_EQ(GetErrorInfo(0, &error), S_OK);
    DWORD context = 0;
    error->GetHelpContext(&context);
    EXPECT_EQ(context, 7u);
    error.Release();

    // A description from the module's string resources.
    EXPECT_EQ(CNamed::Error(0x201u), MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x201));
    ASSERT_EQ(GetErrorInfo(0, &error), S_OK);
    description.Empty();
    error->GetDescription(&description);
    EXPECT_TRUE(description == u"from resource");
    error.Release();
    EXPECT_EQ(CNamed::Error(0x202u, GUID_NULL, E_FAIL), E_FAIL);
    ASSERT_EQ(GetErrorInfo(0, &error), S_OK);
    description.Empty();
    error->GetDescription(&description);
    EXPECT_TRUE(description == u"Unknown Error");

    CComBSTR loaded(u"kept");
    EXPECT_FALSE(loaded.LoadString(0x202u));
    EXPECT_TRUE(loaded == u"kept");
    EXPECT_TRUE(loaded.LoadString(0x201u));
    EXPECT_TRUE(loaded == u"from resource");
}

}  // namespace

OVLOV_MODULE_RESOURCES({}, kStrings);
