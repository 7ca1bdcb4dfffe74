// Child program of the ATL module tests: creates the test server's class from the ProgID
// given as its argument, in its own process, and prints what its interfaces answer, early
// and late bound.
#include <cstdio>
#include <string>

#include "../platform/atl/test_interfaces.h"
#include "com/objbase.h"
#include "com/oleauto.h"
#include "com/typelib.h"

namespace {

std::string narrow(const char16_t* s) {
    std::string out;
    for (; s != nullptr && *s; ++s) out += *s < 0x80 ? static_cast<char>(*s) : '?';
    return out;
}

unsigned code(HRESULT hr) {
    return static_cast<unsigned>(hr);
}

// Calls a member of the object by name; the result (if any) lands in result.
HRESULT call(IDispatch* dispatch, const char16_t* name, WORD flags, VARIANT* args, UINT count,
             VARIANT* result, EXCEPINFO* info) {
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    if (FAILED(hr)) return hr;
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{args, flags == DISPATCH_PROPERTYPUT ? &named : nullptr, count,
                      flags == DISPATCH_PROPERTYPUT ? 1u : 0u};
    UINT argErr = 0;
    return dispatch->Invoke(id, IID_NULL, 0, flags, &params, result, info, &argErr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: atl_server_client PROGID\n");
        return 2;
    }
    const std::string arg = argv[1];
    const std::u16string progId(arg.begin(), arg.end());  // ASCII ProgIDs only
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
    int status = 1;
    CLSID clsid;
    IAtlTestValue* value = nullptr;
    IDispatch* dispatch = nullptr;
    HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IAtlTestValue,
                              reinterpret_cast<void**>(&value));
    if (SUCCEEDED(hr))
        hr = value->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    if (FAILED(hr)) {
        std::fprintf(stderr, "activation failed: 0x%08X\n", code(hr));
    } else {
        LONG v = 0;
        value->GetValue(&v);
        std::printf("value=%d\n", static_cast<int>(v));

        VARIANT args[2];
        args[1].vt = VT_I4;  // the first argument comes last
        args[1].lVal = 2;
        args[0].vt = VT_BSTR;
        args[0].bstrVal = SysAllocString(u"3");  // converted to the parameter's type
        VARIANT result;
        VariantInit(&result);
        hr = call(dispatch, u"aDD", DISPATCH_METHOD, args, 2, &result, nullptr);
        std::printf("add=0x%08X vt=%d %d\n", code(hr), result.vt, static_cast<int>(result.lVal));
        VariantClear(&args[0]);

        DISPID id = 0;
        LPOLESTR names[] = {const_cast<LPOLESTR>(u"Nope")};
        std::printf("unknown=0x%08X\n", code(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id)));

        args[0].vt = VT_BSTR;
        args[0].bstrVal = SysAllocString(u"hello");
        hr = call(dispatch, u"Name", DISPATCH_PROPERTYPUT, args, 1, nullptr, nullptr);
        VariantClear(&args[0]);
        VariantInit(&result);
        HRESULT hr2 = call(dispatch, u"name", DISPATCH_PROPERTYGET | DISPATCH_METHOD, nullptr, 0,
                           &result, nullptr);
        std::printf("name=0x%08X 0x%08X %s\n", code(hr), code(hr2),
                    narrow(result.vt == VT_BSTR ? result.bstrVal : nullptr).c_str());
        VariantClear(&result);

        args[0].vt = VT_BSTR;
        args[0].bstrVal = SysAllocString(u"bad input");
        EXCEPINFO info{};
        hr = call(dispatch, u"Fail", DISPATCH_METHOD, args, 1, nullptr, &info);
        VariantClear(&args[0]);
        std::printf("fail=0x%08X scode=0x%08X source=%s description=%s\n", code(hr),
                    code(info.scode), narrow(info.bstrSource).c_str(),
                    narrow(info.bstrDescription).c_str());
        SysFreeString(info.bstrSource);
        SysFreeString(info.bstrDescription);
        SysFreeString(info.bstrHelpFile);

        ITypeInfo* typeInfo = nullptr;
        hr = dispatch->GetTypeInfo(0, 0, &typeInfo);
        BSTR typeName = nullptr;
        if (SUCCEEDED(hr))
            typeInfo->GetDocumentation(MEMBERID_NIL, &typeName, nullptr, nullptr, nullptr);
        std::printf("typeinfo=0x%08X %s\n", code(hr), narrow(typeName).c_str());
        SysFreeString(typeName);
        if (typeInfo) typeInfo->Release();
        status = 0;
    }
    if (dispatch) dispatch->Release();
    if (value) value->Release();
    CoFreeUnusedLibraries();
    CoUninitialize();
    return status;
}
