// The one translation of the exception being handled into an HRESULT. Every COM boundary
// above the COM layer (object creators, the DOM and persistence services, the module and
// its XML persistence) ends its catch-all with it, so that a failure has the same code
// whichever layer catches it.
#pragma once

#include <new>

#include "atl/atldef.h"
#include "atl/comdef.h"
#include "com/errorinfo.h"

namespace ATL {

// Only while an exception is being handled. A _com_error gives its code and its error
// object, when it carries one, becomes the thread's (without one, the thread keeps what a
// nested call left there); a CAtlException gives its code; a code of 0 or above counts as
// E_FAIL. Running out of memory is E_OUTOFMEMORY, any other exception E_FAIL.
inline HRESULT hresultOfCurrentException() noexcept {
    try {
        throw;
    } catch (const _com_error& e) {
        if (IErrorInfo* info = e.ErrorInfo()) {
            SetErrorInfo(0, info);
            info->Release();
        }
        return FAILED(e.Error()) ? e.Error() : E_FAIL;
    } catch (const CAtlException& e) {
        return FAILED(e.m_hr) ? e.m_hr : E_FAIL;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

}  // namespace ATL
