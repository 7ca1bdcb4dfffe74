#include "xmlparser/parser_library.h"

#include <dlfcn.h>

#include <xercesc/util/PlatformUtils.hpp>

namespace xmlparser {

namespace {

// Keeps this library loaded until the process ends, and with it the parser library and what
// that loads, which it depends on: RTLD_NOLOAD takes only the copy already in the process,
// RTLD_NODELETE makes every later dlclose leave it in place.
void keepLoaded() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&startParserLibrary), &info) == 0 ||
        info.dli_fname == nullptr)
        return;
    // The handle is never closed: it is the process's own hold on the library.
    (void)dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

bool start() noexcept {
    try {
        XERCES_CPP_NAMESPACE::XMLPlatformUtils::Initialize();
    } catch (...) {
        return false;
    }
    keepLoaded();
    return true;
}

}  // namespace

bool startParserLibrary() noexcept {
    // A function-local static starts it once, and other first callers wait for that start.
    static const bool started = start();
    return started;
}

}  // namespace xmlparser
