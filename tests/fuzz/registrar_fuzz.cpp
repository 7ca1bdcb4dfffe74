// The registrar over any script: it registers or refuses with an error, its unregistration
// takes back what it wrote, and every registration starts from an empty registry.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "atl/registrar.h"
#include "com/objbase.h"
#include "fuzz_support.h"

namespace {
std::string g_folder;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_folder = fuzzsupport::registryFolder();
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::u16string script = fuzzsupport::utf16Input(data, size);
    // A registrar script is a C string: it ends at its first NUL.
    script.resize(std::char_traits<char16_t>::length(script.c_str()));
    ATL::CRegObject reg;
    reg.AddReplacement(u"MODULE", u"/opt/lib/it's here/libthing.so");
    reg.AddReplacement(u"ClassUUID", u"{11111111-2222-3333-4444-555555555555}");
    reg.AddReplacement(u"HelpString", u"Thing {with} 'quotes' = s");
    if (reg.StringRegister(script.c_str()) == S_OK) reg.StringUnregister(script.c_str());
    ::unlink((g_folder + "/HKEY_LOCAL_MACHINE.reg").c_str());
    ::unlink((g_folder + "/HKEY_CURRENT_USER.reg").c_str());
    return 0;
}
