// The error convention of the module and of the XML persistence: inside, a failure travels
// as the COM exception _com_error with its HRESULT and, usually, an error object. It is raised
// only through raiseIfFailed and raiseFixedCode, and caught only at a comBoundary, which puts
// the error object where the caller's convention wants it and returns the HRESULT.
#pragma once

#include "atl/comdef.h"
#include "atl/exceptioncode.h"
#include "vevid/swcharstring.h"

// The host must call GetMissingInfo, answer the prompt groups, hand them back with
// SetMissingInfo and call GetValues again.
inline constexpr HRESULT LOV_E_MISSING_INFO = static_cast<HRESULT>(0x80044001u);
// The Java server lacks connection information (its result 4097).
inline constexpr HRESULT LOV_E_MISSING_CONNECTION_INFO = static_cast<HRESULT>(0x80044064u);
// The Java server lacks parameter values (its result 4098).
inline constexpr HRESULT LOV_E_MISSING_PARAMETER_VALUES = static_cast<HRESULT>(0x80044065u);

// The source of every error object the module makes.
inline constexpr const OLECHAR* kLOVErrorSource = u"Ovlov.NXLOVDataSource";

// Sets the thread's error object with the description text + " " + detail (the blank always,
// the detail when not empty); hr, or the failure of setting the object. Texts such as
// "getDbSchema " name the failed operation.
HRESULT raiseLOVError(HRESULT hr, REFCLSID clsid, const SWCharString& source,
                      const SWCharString& text, const SWCharString& detail);
// Sets the thread's error object; hr, or the failure of a step. When no error object can be
// made at all, hr and the thread's error object stays as it was.
HRESULT setComErrorInfo(HRESULT hr, REFCLSID clsid, const SWCharString& source,
                        const SWCharString& description);
// For a COM method's catch handler: the exception's error object becomes the thread's (none
// clears it); the exception's HRESULT, or the failure of installing the object.
HRESULT reportComError(const _com_error& error);

// ---- Raising ----------------------------------------------------------------------------

// The failure of a call: a failed hr is raised with the thread's error object, which leaves
// the thread; a result of 0 or above returns.
void raiseIfFailed(HRESULT hr);
// The failure of a call to object: a failed hr is raised with the object's error object, when
// the object says (ISupportErrorInfo) that it sets them for riid.
void raiseIfFailed(HRESULT hr, IUnknown* object, REFIID riid);
// A code of our own: raised without an error object, so that none that a platform call left
// on the thread travels with it.
[[noreturn]] void raiseFixedCode(HRESULT hr);
// The same after writing the diagnostic text (such as "NULL Pointer@getFirstArchinode") to the
// logging facade at level 1.
[[noreturn]] void raiseFixedCode(HRESULT hr, const char* sourceFile, int line, const WCHAR* text);

// ---- Arguments --------------------------------------------------------------------------

// How a COM method takes a text argument.
enum class TextArgument {
    // Null and empty are allowed; the text is used whole.
    Optional,
    // Null is E_POINTER, empty E_INVALIDARG.
    Required,
};

// The refusal of a bad argument at a COM method: the thread's error object (class id clsid,
// source `source`) has the description "NULL Pointer@" (E_POINTER) or "Invalid argument@"
// (any other code) + method + ": " + reason. The argument itself never goes into it: it may
// be a secret. Returns hr.
HRESULT rejectArgument(HRESULT hr, REFCLSID clsid, const SWCharString& source, const WCHAR* method,
                       const WCHAR* reason);
// Why a text argument is refused, or null when it is good: null or empty where `rule` wants a
// text, or a null character within its length (most readers of the text stop there and would
// take a shorter text for the whole).
const WCHAR* textArgumentFault(BSTR text, TextArgument rule, HRESULT* hr);
// The interface iid of an object argument into *out (null for a null object); S_OK, or a
// fault: E_POINTER for a null object unless nullAllowed, E_INVALIDARG for an object that does
// not answer iid. Nothing is set on the thread: the caller reports the fault.
HRESULT objectArgument(IUnknown* object, REFIID iid, void** out, bool nullAllowed);

// ---- The boundary -----------------------------------------------------------------------

// Where a boundary leaves the error object of the COM exception it catches.
enum class ErrorObjectAtBoundary {
    // A COM method of the module: it becomes the thread's (reportComError); an exception
    // without one clears the thread's.
    Report,
    // A COM method of the XML persistence: it becomes the thread's; without one, the thread
    // keeps what a nested object's failure left there.
    Keep,
    // A routine of the module called for its result: only the HRESULT comes back.
    Drop,
};

// Runs body (which returns an HRESULT) so that no exception leaves it: the COM exception
// gives its HRESULT, its error object handled as `errorObject` says; any other exception
// gives the code of ATL::hresultOfCurrentException (E_OUTOFMEMORY for running out of memory,
// E_FAIL for the unknown).
template <class Body>
HRESULT comBoundary(Body&& body,
                    ErrorObjectAtBoundary errorObject = ErrorObjectAtBoundary::Report) noexcept {
    try {
        return body();
    } catch (const _com_error& e) {
        if (errorObject == ErrorObjectAtBoundary::Report) return reportComError(e);
        if (errorObject == ErrorObjectAtBoundary::Drop) return e.Error();
        return ATL::hresultOfCurrentException();
    } catch (...) {
        return ATL::hresultOfCurrentException();
    }
}
