// The task allocator: plain malloc, so that memory from any module of the process can be
// freed by any other.
#include <malloc.h>

#include <cstdlib>

#include "com/objbase.h"

STDAPI_(LPVOID) CoTaskMemAlloc(SIZE_T cb) {
    // Windows hands out a valid block for 0 bytes.
    return std::malloc(cb ? cb : 1);
}

STDAPI_(LPVOID) CoTaskMemRealloc(LPVOID pv, SIZE_T cb) {
    if (!pv) return CoTaskMemAlloc(cb);
    if (cb == 0) {
        std::free(pv);
        return nullptr;
    }
    return std::realloc(pv, cb);
}

STDAPI_(void) CoTaskMemFree(LPVOID pv) {
    std::free(pv);
}

namespace {

class TaskAllocator final : public IMalloc {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IMalloc) {
            *ppv = static_cast<IMalloc*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // One object for the process, never freed.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    void* Alloc(SIZE_T cb) override { return CoTaskMemAlloc(cb); }
    void* Realloc(void* pv, SIZE_T cb) override { return CoTaskMemRealloc(pv, cb); }
    void Free(void* pv) override { CoTaskMemFree(pv); }
    SIZE_T GetSize(void* pv) override {
        return pv ? malloc_usable_size(pv) : static_cast<SIZE_T>(-1);
    }
    // malloc cannot tell its own blocks: "unknown", as the interface allows.
    int DidAlloc(void* pv) override { return pv ? -1 : 0; }
    void HeapMinimize() override { malloc_trim(0); }
};

TaskAllocator g_taskAllocator;

}  // namespace

STDAPI CoGetMalloc(DWORD dwMemContext, LPMALLOC* ppMalloc) {
    if (!ppMalloc) return E_INVALIDARG;
    *ppMalloc = nullptr;
    if (dwMemContext != MEMCTX_TASK) return E_INVALIDARG;
    *ppMalloc = &g_taskAllocator;
    return S_OK;
}
