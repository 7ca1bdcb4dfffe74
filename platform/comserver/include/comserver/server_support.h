// What every class of the platform's in-process servers shares: the error convention (each
// method runs its body through guarded(), which turns every exception into a result and sets
// the thread's error object), text copies, the making of internal objects, and registration.
//
// Each server module that links this library defines kErrorSource once, and registers its
// classes through a registrar script as REGISTRY resource 101 (%ClassUUID%, %ProgID%,
// %viProgID%, %Description%).
#pragma once

#include <new>
#include <string>
#include <string_view>

#include "atl/atlcom.h"

namespace comserver {

// For interfaces that no registered type library describes.
inline constexpr GUID kNoTypeLibrary{};

// The source of every error object of the server module; defined by the module.
extern const char16_t* const kErrorSource;

// A failure with its text, thrown inside a method body.
struct Failure {
    HRESULT hr;
    const char16_t* text;
};
[[noreturn]] inline void fail(HRESULT hr, const char16_t* text) {
    throw Failure{hr, text};
}

// Sets the thread's error object (interface iid, kErrorSource, text) and returns hr.
HRESULT setError(HRESULT hr, REFIID iid, std::u16string_view text);

template <class F>
HRESULT guarded(REFIID iid, F&& body) noexcept {
    try {
        return body();
    } catch (const Failure& f) {
        return setError(f.hr, iid, f.text);
    } catch (const std::bad_alloc&) {
        return setError(E_OUTOFMEMORY, iid, u"Out of memory.");
    } catch (const ATL::CAtlException& e) {
        return setError(FAILED(e.m_hr) ? e.m_hr : E_FAIL, iid, u"The operation failed.");
    } catch (...) {
        return setError(E_UNEXPECTED, iid, u"Unexpected failure.");
    }
}

// A byte-for-byte copy of a BSTR (embedded nulls kept; null stays null). Throws
// std::bad_alloc.
BSTR copyBstr(BSTR text);
// Replaces target with a copy of text.
void assignBstr(ATL::CComBSTR& target, BSTR text);
// The text of a BSTR, for comparisons.
inline std::u16string_view bstrView(BSTR text) {
    return text == nullptr ? std::u16string_view() : std::u16string_view(text, SysStringLen(text));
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
template <class T, class Q>
HRESULT makeObject(Q** out) {
    return makeObject<T>(out, [](T&) {});
}

// Registers or unregisters a class with REGISTRY resource 101 and its names.
HRESULT updateClassRegistry(BOOL doRegister, const CLSID& clsid, const char16_t* progId,
                            const char16_t* versionIndependentProgId, const char16_t* description);

}  // namespace comserver

// The registration of a creatable class: its ProgIDs are "<prefix>.<name>.1" and
// "<prefix>.<name>", its description "<title> <name>". The three are narrow literals.
#define COMSERVER_CLASS_REGISTRY(clsid, prefix, title, name)                               \
    static HRESULT UpdateRegistry(BOOL doRegister) {                                       \
        return ::comserver::updateClassRegistry(doRegister, clsid, u"" prefix "." name ".1", \
                                                u"" prefix "." name, u"" title " " name);   \
    }
