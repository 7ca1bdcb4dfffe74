#include "atl/moduleroot.h"

namespace ATL {

CAtlModule* _pAtlModule = nullptr;
GUID CAtlModule::m_libid{};

CAtlModule::CAtlModule() noexcept {
    // One module object per module; a second one would leave the objects counting on the
    // first.
    ATLASSERT(_pAtlModule == nullptr);
    if (_pAtlModule == nullptr) _pAtlModule = this;
}

CAtlModule::~CAtlModule() {
    runTermFuncs();
    if (_pAtlModule == this) _pAtlModule = nullptr;
}

HRESULT CAtlModule::AddTermFunc(void (*pFunc)(DWORD_PTR), DWORD_PTR dw) {
    if (pFunc == nullptr) return E_INVALIDARG;
    try {
        CComCritSecLock<CComAutoCriticalSection> lock(m_csStaticDataInitAndTypeInfo);
        m_termFuncs.push_back({pFunc, dw});
        return S_OK;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

void CAtlModule::runTermFuncs() {
    std::vector<TermFunc> funcs;
    {
        CComCritSecLock<CComAutoCriticalSection> lock(m_csStaticDataInitAndTypeInfo);
        funcs.swap(m_termFuncs);
    }
    for (auto it = funcs.rbegin(); it != funcs.rend(); ++it) {
        try {
            it->pFunc(it->dw);
        } catch (...) {
            // A clean-up function must not stop the others.
        }
    }
}

}  // namespace ATL
