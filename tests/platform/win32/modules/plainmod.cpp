// A library without resources of its own, loaded by the module and resource tests. It links
// the resource library, so that a lookup by its handle could wrongly reach a dependency's.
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
