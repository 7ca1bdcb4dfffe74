// A library without resources of its own, loaded by the module and resource tests. It links
// the resource library, so that a lookup by its handle could wrongly reach a dependency's.
#include <unistd.h>

#include "win32/module.h"

extern "C" int resmod_marker();

extern "C" int plainmod_answer() {
    return 42;
}

extern "C" HMODULE plainmod_thisModule() {
    return win32_thisModule();
}

extern "C" int plainmod_dependency() {
    return resmod_marker();
}

// Set by the library's constructors (not a constant: it is worked out at load).
namespace {
const int g_constructed = ::getpid() > 0 ? 7 : 0;
}

extern "C" int plainmod_constructed() {
    return g_constructed;
}
