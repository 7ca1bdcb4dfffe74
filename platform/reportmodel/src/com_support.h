// What every class of the report-model server shares: the error convention (each method
// runs its body through guarded(), which turns every exception into a result and sets the
// thread's error object), text copies, the making of internal objects, and registration.
#pragma once

#include <new>
#include <string>
#include <string_view>

#include "atl/atlcom.h"

namespace reportmodel {

// For interfaces that no registered type library describes.
inline constexpr GUID kNoTypeLibrary{};

// The source of every error object of this server.
inline constexpr const char16_t* kErrorSource = u"Tolvane.ReportModel";

// A failure with its text, thrown inside a method body.
struct Failure {
    HRESULT hr;
    const char16_t* text;
};
[[noreturn]] inline void fail(HRESULT hr, const char16_t* text) {
    throw Failure{hr, text};
}

// Raises a failed result of a call, for guarded() to return.
inline void throwIfFailed(HRESULT hr) {
    if (FAILED(hr)) throw ATL::CAtlException(hr);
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

// A copy of a value, a by-reference value stored as what it points at. Throws.
ATL::CComVariant variantCopy(const VARIANT& value);

// Property bodies over a member of object self (a CComObjectRootEx), under its lock.
template <class T>
HRESULT readText(T* self, REFIID iid, const ATL::CComBSTR& member, BSTR* out) {
    return guarded(iid, [&]() -> HRESULT {
        if (out == nullptr) return E_POINTER;
        typename T::ObjectLock lock(self);
        *out = copyBstr(member);
        return S_OK;
    });
}
template <class T>
HRESULT writeText(T* self, REFIID iid, ATL::CComBSTR& member, BSTR text) {
    return guarded(iid, [&]() -> HRESULT {
        ATL::CComBSTR copy;
        copy.Attach(copyBstr(text));
        typename T::ObjectLock lock(self);
        member.Attach(copy.Detach());
        return S_OK;
    });
}
template <class T>
HRESULT readVariant(T* self, REFIID iid, const ATL::CComVariant& member, VARIANT* out) {
    return guarded(iid, [&]() -> HRESULT {
        if (out == nullptr) return E_POINTER;
        VariantInit(out);
        typename T::ObjectLock lock(self);
        return VariantCopy(out, &member);
    });
}
template <class T>
HRESULT writeVariant(T* self, REFIID iid, ATL::CComVariant& member, const VARIANT& value) {
    return guarded(iid, [&]() -> HRESULT {
        ATL::CComVariant copy = variantCopy(value);
        ATL::CComVariant previous;  // released outside the lock
        typename T::ObjectLock lock(self);
        previous.Attach(&member);
        member.Attach(&copy);
        return S_OK;
    });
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

// The registration of a creatable class: its ProgIDs are "Tolvane.ReportModel.<name>.1" and
// "Tolvane.ReportModel.<name>".
#define REPORTMODEL_REGISTRY(clsid, name)                                                       \
    static HRESULT UpdateRegistry(BOOL doRegister) {                                            \
        return ::reportmodel::updateClassRegistry(                                              \
            doRegister, clsid, u"Tolvane.ReportModel." name ".1", u"Tolvane.ReportModel." name, \
            u"Report model " name);                                                             \
    }

}  // namespace reportmodel
