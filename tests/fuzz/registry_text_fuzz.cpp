// The registry file reader over any text: it parses or reports an error, and what it parses
// is written back as a text that parses to the same tree.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "registry_text.h"

using namespace win32::registry_detail;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    RegKey root;
    if (parseRegistryText(text, "HKEY_LOCAL_MACHINE", root)) return 0;
    const std::string written = formatRegistryText(root, "HKEY_LOCAL_MACHINE");
    RegKey again;
    if (parseRegistryText(written, "HKEY_LOCAL_MACHINE", again)) std::abort();
    if (formatRegistryText(again, "HKEY_LOCAL_MACHINE") != written) std::abort();
    return 0;
}
