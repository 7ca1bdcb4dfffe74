// What every class of the enterprise server shares: the error convention (each method runs
// its body through guarded(), which turns every exception into a result and sets the
// thread's error object), the making of internal objects, and class registration.
#pragma once

#include <new>
#include <string>
#include <string_view>

#include "atl/atlcom.h"
#include "enterprise/enterprise_errors.h"
#include "enterprise/repository_model.h"
#include "query_parser.h"
#include "win32/text.h"

namespace enterprise::server {

// The server has no type library: its interfaces give no type information.
inline constexpr GUID kNoTypeLibrary{};

// The source of every error object of this server.
inline constexpr const char16_t* kErrorSource = u"Tolvane.Enterprise";

// A failure with its text, thrown inside a method body.
struct Failure {
    HRESULT hr;
    std::u16string text;
};
[[noreturn]] inline void fail(HRESULT hr, std::u16string text) {
    throw Failure{hr, std::move(text)};
}

// Sets the thread's error object (interface iid, kErrorSource, text) and returns hr.
HRESULT setError(HRESULT hr, REFIID iid, std::u16string_view text);

// An index argument: any integer type, by value or by reference.
HRESULT integerIndex(const VARIANT& index, LONG& value);

template <class F>
HRESULT guarded(REFIID iid, F&& body) noexcept {
    try {
        return body();
    } catch (const Failure& f) {
        return setError(f.hr, iid, f.text);
    } catch (const detail::QueryRefused& e) {
        return setError(
            ENT_E_QUERY_REFUSED, iid,
            u"The query service does not answer this query: " + win32::fromUtf8(e.what()));
    } catch (const RepositoryError& e) {
        return setError(ENT_E_REPOSITORY, iid, win32::fromUtf8(e.what()));
    } catch (const std::bad_alloc&) {
        return setError(E_OUTOFMEMORY, iid, u"Out of memory.");
    } catch (const ATL::CAtlException& e) {
        return setError(FAILED(e.m_hr) ? e.m_hr : E_FAIL, iid, u"The operation failed.");
    } catch (...) {
        return setError(E_UNEXPECTED, iid, u"Unexpected failure.");
    }
}

// A new internal object of class T, set up by init (which may throw), queried for Q.
template <class T, class Q, class Init>
HRESULT makeObject(Q** out, Init&& init) {
    ATL::CComObject<T>* p = nullptr;
    HRESULT hr = ATL::CComObject<T>::CreateInstance(&p);
    if (FAILED(hr)) return hr;
    ATL::CComPtr<IUnknown> hold(p->GetUnknown());
    init(*p);
    return p->QueryInterface(__uuidof(Q), reinterpret_cast<void**>(out));
}

// Registers or unregisters a class with REGISTRY resource 101 and its names.
HRESULT updateClassRegistry(BOOL doRegister, const CLSID& clsid, const char16_t* progId,
                            const char16_t* versionIndependentProgId, const char16_t* description);

}  // namespace enterprise::server
