// Child program of the activation tests: creates the test widget from the ProgID given as
// its argument, in its own process, and prints the widget's answer.
#include <cstdio>
#include <string>

#include "../platform/com/servers/widget.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: com_create_widget PROGID\n");
        return 2;
    }
    const std::string arg = argv[1];
    const std::u16string progId(arg.begin(), arg.end());  // ASCII ProgIDs only
    HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(hr)) {
        std::fprintf(stderr, "CoInitializeEx: 0x%08X\n", static_cast<unsigned>(hr));
        return 1;
    }
    int status = 1;
    CLSID clsid;
    IWidget* widget = nullptr;
    LONG answer = 0;
    hr = CLSIDFromProgID(progId.c_str(), &clsid);
    if (SUCCEEDED(hr))
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IWidget,
                              reinterpret_cast<void**>(&widget));
    if (SUCCEEDED(hr)) hr = widget->GetAnswer(&answer);
    if (SUCCEEDED(hr)) {
        std::printf("answer=%d\n", static_cast<int>(answer));
        status = 0;
    } else {
        std::fprintf(stderr, "activation failed: 0x%08X\n", static_cast<unsigned>(hr));
    }
    if (widget) widget->Release();
    CoFreeUnusedLibraries();
    CoUninitialize();
    return status;
}
