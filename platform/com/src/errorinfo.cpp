// The thread's error object (SetErrorInfo / GetErrorInfo).
#include "com/errorinfo.h"

#include "errorinfo_state.h"

namespace {

// Holds one reference; released when the thread ends.
struct ThreadErrorInfo {
    IErrorInfo* object = nullptr;

    ~ThreadErrorInfo() { replace(nullptr); }

    // Installs next (already referenced) and releases the previous object afterwards, so
    // that its release may itself use the slot.
    void replace(IErrorInfo* next) {
        IErrorInfo* previous = object;
        object = next;
        if (previous) previous->Release();
    }
};

thread_local ThreadErrorInfo t_errorInfo;

}  // namespace

void com::clearThreadErrorInfo() {
    t_errorInfo.replace(nullptr);
}

STDAPI SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo) {
    if (dwReserved != 0) return E_INVALIDARG;
    if (perrinfo) perrinfo->AddRef();
    t_errorInfo.replace(perrinfo);
    return S_OK;
}

STDAPI GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo) {
    if (dwReserved != 0 || !pperrinfo) return E_INVALIDARG;
    // The caller takes over the slot's reference.
    *pperrinfo = t_errorInfo.object;
    t_errorInfo.object = nullptr;
    return *pperrinfo ? S_OK : S_FALSE;
}
