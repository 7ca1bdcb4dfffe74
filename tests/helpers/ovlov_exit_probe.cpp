// Child program of the module's stop tests: loads a module built like the LOV module, starts
// it through an entry point and ends by returning from main, so that the module stops at
// process exit. The commands after the module's path, in order:
//   keep  puts a counting object into the module's kept page-server document; each AddRef
//         and Release of it prints "AddRef N" or "Release N", N being the count after it
//   java  starts the Java server into the module's proxy; prints "java 1" or "java 0"
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "com/unknwn.h"

namespace {

void say(const char* text) {
    const std::size_t length = std::strlen(text);
    if (::write(STDOUT_FILENO, text, length) != static_cast<ssize_t>(length)) ::_exit(3);
}

void sayCount(const char* what, long count) {
    char line[48];
    std::snprintf(line, sizeof line, "%s %ld\n", what, count);
    say(line);
}

// Lives to the very end of the process (nothing to destroy), so that it can report a
// release that comes after the module's stop.
class CountingDocument final : public IUnknown {
public:
    HRESULT QueryInterface(REFIID riid, void** ppvObject) override {
        if (!ppvObject) return E_POINTER;
        *ppvObject = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown)) return E_NOINTERFACE;
        AddRef();
        *ppvObject = this;
        return S_OK;
    }
    ULONG AddRef() override {
        sayCount("AddRef", ++m_count);
        return static_cast<ULONG>(m_count);
    }
    ULONG Release() override {
        sayCount("Release", --m_count);
        return static_cast<ULONG>(m_count);
    }

private:
    long m_count = 1;  // the program's own reference
};

CountingDocument g_document;

template <class Function>
Function* entry(void* module, const char* name) {
    void* address = dlsym(module, name);
    if (!address) {
        std::fprintf(stderr, "%s is missing\n", name);
        ::_exit(2);
    }
    return reinterpret_cast<Function*>(address);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: ovlov_exit_probe MODULE [keep] [java]\n");
        return 2;
    }
    void* module = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 2;
    }
    entry<HRESULT()>(module, "DllCanUnloadNow")();
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "keep") == 0) {
            entry<void(IUnknown*)>(module, "ovlovProbeKeepDocument")(&g_document);
            g_document.Release();  // the kept document holds the one reference left
        } else if (std::strcmp(argv[i], "java") == 0) {
            say(entry<int()>(module, "ovlovProbeStartJavaServer")() == 1 ? "java 1\n" : "java 0\n");
        } else {
            std::fprintf(stderr, "unknown command %s\n", argv[i]);
            return 2;
        }
    }
    say("exit\n");
    return 0;
}
