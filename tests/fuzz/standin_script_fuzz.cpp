// The stand-in Java server's test script reader over any text: a script is read or refused
// with a message that names the line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    standin::Script script;
    std::string error;
    if (!standin::Script::parse(text, script, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    // The answers of a few calls, as the servant asks for them.
    for (const char* operation : {"initialization", "getBatchSize", "fetch", "getBatchSize"})
        script.next(operation, 1);
    script.next("shutdown", std::nullopt);
    return 0;
}
