// Child program of the LOV module's tests: creates each data source named by a ProgID on its
// command line through COM activation, in its own process, and prints the ClassName that the
// object reports (asked late-bound, through IDispatch).
#include <cstdio>
#include <string>

#include "com/dispatch.h"
#include "com/objbase.h"
#include "com/oleauto.h"

namespace {

constexpr DISPID kClassNameDispId = 1004;

std::string narrow(const char16_t* text) {
    std::string out;
    for (; text != nullptr && *text != 0; ++text)
        out += *text < 0x80 ? static_cast<char>(*text) : '?';
    return out;
}

HRESULT classNameOf(const std::u16string& progId, std::string& name) {
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(progId.c_str(), &clsid);
    if (FAILED(hr)) return hr;
    IDispatch* object = nullptr;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                          reinterpret_cast<void**>(&object));
    if (FAILED(hr)) return hr;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    hr = object->Invoke(kClassNameDispId, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result,
                        nullptr, nullptr);
    if (SUCCEEDED(hr) && result.vt == VT_BSTR) name = narrow(result.bstrVal);
    VariantClear(&result);
    object->Release();
    return hr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ovlov_create_by_progid PROGID...\n");
        return 2;
    }
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return 1;
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::string name;
        const HRESULT hr = classNameOf(std::u16string(arg.begin(), arg.end()), name);
        if (SUCCEEDED(hr)) {
            std::printf("%s=%s\n", arg.c_str(), name.c_str());
        } else {
            std::printf("%s failed 0x%08X\n", arg.c_str(), static_cast<unsigned>(hr));
            status = 1;
        }
    }
    CoFreeUnusedLibraries();
    CoUninitialize();
    return status;
}
