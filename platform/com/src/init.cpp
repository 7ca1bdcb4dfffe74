// Apartments. There is no marshalling here, so an apartment is only bookkeeping: the kind a
// thread chose and how often it initialised, so that the results follow Windows.
#include <atomic>

#include "com/objbase.h"
#include "errorinfo_state.h"
#include "init_state.h"

namespace {

enum class Kind { None, SingleThreaded, MultiThreaded };

// Threads that are in the multithreaded apartment now; while there is one, every thread of
// the process may activate, as in the implicit MTA of Windows.
std::atomic<int> g_mtaThreads{0};

struct ThreadApartment {
    Kind kind = Kind::None;
    unsigned count = 0;

    // A thread that ends without CoUninitialize leaves its apartment.
    ~ThreadApartment() {
        if (count && kind == Kind::MultiThreaded) g_mtaThreads.fetch_sub(1);
    }
};

thread_local ThreadApartment t_apartment;

constexpr DWORD kKnownFlags =
    COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE | COINIT_SPEED_OVER_MEMORY;

}  // namespace

bool com::threadMayActivate() {
    return t_apartment.count > 0 || g_mtaThreads.load() > 0;
}

STDAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) {
    if (pvReserved || (dwCoInit & ~kKnownFlags)) return E_INVALIDARG;
    const Kind kind =
        (dwCoInit & COINIT_APARTMENTTHREADED) ? Kind::SingleThreaded : Kind::MultiThreaded;
    ThreadApartment& apartment = t_apartment;
    if (apartment.count == 0) {
        apartment.kind = kind;
        apartment.count = 1;
        if (kind == Kind::MultiThreaded) g_mtaThreads.fetch_add(1);
        return S_OK;
    }
    if (apartment.kind != kind) return RPC_E_CHANGED_MODE;
    ++apartment.count;
    return S_FALSE;
}

STDAPI CoInitialize(LPVOID pvReserved) {
    return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
}

STDAPI_(void) CoUninitialize() {
    ThreadApartment& apartment = t_apartment;
    if (apartment.count == 0) return;  // unbalanced: ignored, as on Windows
    if (--apartment.count > 0) return;
    if (apartment.kind == Kind::MultiThreaded) g_mtaThreads.fetch_sub(1);
    apartment.kind = Kind::None;
    com::clearThreadErrorInfo();
}

STDAPI OleInitialize(LPVOID pvReserved) {
    if (pvReserved) return E_INVALIDARG;
    return CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

STDAPI_(void) OleUninitialize() {
    CoUninitialize();
}
