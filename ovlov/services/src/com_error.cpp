/*
 * Carries failures between HRESULTs, the calling thread's COM error object and _com_error
 * exceptions. setComErrorInfo installs a new error object on the thread, and raiseLOVError and
 * rejectArgument compose the description it stores. The raiseIfFailed overloads turn a failed code
 * into an exception, and reportComError turns an exception back into a code plus a thread error
 * object. The argument checks install nothing; they only yield a code, and for text also a reason,
 * for the caller to pass on.
 */
#include "ovlov/com_error.h"

#include <string_view>

#include "atl/comptr.h"
#include "ovlov/logger_facade.h"

namespace {

// ICreateErrorInfo's setters take non-const pointers but only read the text, so the cast is never
// used to write.
LPOLESTR olestr(const SWCharString& s) {
    return const_cast<LPOLESTR>(s.c_str());
}

}  // namespace

// Returns a code and does not throw. The space is added even without a detail, so "abc" with an
// empty detail is stored as "abc ".
HRESULT raiseLOVError(HRESULT hr, REFCLSID clsid, const SWCharString& source,
                      const SWCharString& text, const SWCharString& detail) {
    SWCharString description = text;
    description += u' ';
    if (!detail.isEmpty()) description += detail;
    return setComErrorInfo(hr, clsid, source, description);
}

HRESULT setComErrorInfo(HRESULT hr, REFCLSID clsid, const SWCharString& source,
                        const SWCharString& description) {
    ATL::CComPtr<ICreateErrorInfo> create;
    // Without an error object the caller's code is returned unchanged; a failure in a later step
    // replaces it instead.
    if (FAILED(CreateErrorInfo(&create)) || !create) return hr;
    HRESULT step = create->SetGUID(clsid);
    if (SUCCEEDED(step)) step = create->SetSource(olestr(source));
    if (SUCCEEDED(step)) step = create->SetDescription(olestr(description));
    ATL::CComPtr<IErrorInfo> info;
    if (SUCCEEDED(step)) step = create.QueryInterface(&info);
    if (SUCCEEDED(step) && !info) step = E_NOINTERFACE;
    // SetErrorInfo takes its own reference, so the smart pointers may release theirs on return.
    if (SUCCEEDED(step)) step = SetErrorInfo(0, info);
    return FAILED(step) ? step : hr;
}

HRESULT reportComError(const _com_error& error) {
    {
        // Without error objects nothing can be installed: leave the thread's one alone.
        ATL::CComPtr<ICreateErrorInfo> probe;
        if (FAILED(CreateErrorInfo(&probe)) || !probe) return error.Error();
    }
    ATL::CComPtr<IErrorInfo> info;
    // ErrorInfo() hands out a reference already counted, so it is attached; assigning it would
    // count it twice and leak. A null one clears the thread's error object.
    info.Attach(error.ErrorInfo());
    const HRESULT installed = SetErrorInfo(0, info);
    return FAILED(installed) ? installed : error.Error();
}

HRESULT rejectArgument(HRESULT hr, REFCLSID clsid, const SWCharString& source, const WCHAR* method,
                       const WCHAR* reason) {
    SWCharString description(hr == E_POINTER ? u"NULL Pointer@" : u"Invalid argument@");
    description += method;
    description += u": ";
    description += reason;
    // The caller's code stands even when no error object could be made.
    setComErrorInfo(hr, clsid, source, description);
    return hr;
}

const WCHAR* textArgumentFault(BSTR text, TextArgument rule, HRESULT* hr) {
    *hr = S_OK;
    if (text == nullptr) {
        if (rule == TextArgument::Optional) return nullptr;
        *hr = E_POINTER;
        return u"the text is null";
    }
    // The length comes from the BSTR's prefix, not from a terminator, which is what lets the
    // search below find a null inside the text: "a", null, "b" has length 3 and is refused.
    const UINT length = SysStringLen(text);
    if (length == 0 && rule == TextArgument::Required) {
        *hr = E_INVALIDARG;
        return u"the text is empty";
    }
    if (std::u16string_view(text, length).find(u'\0') != std::u16string_view::npos) {
        *hr = E_INVALIDARG;
        return u"the text holds a null character";
    }
    return nullptr;
}

HRESULT objectArgument(IUnknown* object, REFIID iid, void** out, bool nullAllowed) {
    *out = nullptr;
    if (object == nullptr) return nullAllowed ? S_OK : E_POINTER;
    const HRESULT hr = object->QueryInterface(iid, out);
    if (FAILED(hr) || *out == nullptr) {
        // A refusing object gave no reference, whatever it left in the out pointer.
        *out = nullptr;
        return E_INVALIDARG;
    }
    return S_OK;
}

void raiseIfFailed(HRESULT hr) {
    if (SUCCEEDED(hr)) return;
    IErrorInfo* info = nullptr;
    // GetErrorInfo also removes the object from the thread, and returns S_FALSE when there was
    // none.
    if (GetErrorInfo(0, &info) != S_OK) info = nullptr;
    throw _com_error(hr, info);  // takes the reference over
}

void raiseIfFailed(HRESULT hr, IUnknown* object, REFIID riid) {
    // Unlike the overload above, this asks the object through ISupportErrorInfo whether the
    // thread's error object applies to riid before using it.
    if (FAILED(hr)) _com_issue_errorex(hr, object, riid);
}

void raiseFixedCode(HRESULT hr) {
    // Carries the code alone: the thread's error object is neither read nor removed.
    throw _com_error(hr);
}

void raiseFixedCode(HRESULT hr, const char* sourceFile, int line, const WCHAR* text) {
    LogTrace(sourceFile, line, text, 1);
    raiseFixedCode(hr);
}
