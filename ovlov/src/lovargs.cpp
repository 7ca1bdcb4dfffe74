#include "lovargs.h"

#include "atl/combstr.h"
#include "typelib/ovlovlib.h"

namespace lovargs {

HRESULT reject(HRESULT hr, const WCHAR* method, const WCHAR* reason) {
    return rejectArgument(hr, CLSID_NXLOVDataSource, kLOVErrorSource, method, reason);
}

void raiseRejected(HRESULT hr, const WCHAR* method, const WCHAR* reason) {
    raiseIfFailed(reject(hr, method, reason));
    raiseFixedCode(hr);  // a refusal is always a failure; not reached
}

HRESULT out(const void* pointer, const WCHAR* method) {
    return pointer != nullptr ? S_OK : reject(E_POINTER, method, u"the out pointer is null");
}

HRESULT text(BSTR value, TextArgument rule, const WCHAR* method, const WCHAR* what) {
    HRESULT hr = S_OK;
    const WCHAR* fault = textArgumentFault(value, rule, &hr);
    if (fault == nullptr) return S_OK;
    return reject(hr, method, (SWCharString(what) + u": " + fault).c_str());
}

HRESULT texts(std::initializer_list<TextCheck> checks, const WCHAR* method) {
    for (const TextCheck& check : checks) {
        const HRESULT hr = text(check.value, check.rule, method, check.what);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT objectAs(IUnknown* object, REFIID iid, void** out, bool nullAllowed, const WCHAR* method,
                 const WCHAR* what) {
    const HRESULT hr = objectArgument(object, iid, out, nullAllowed);
    if (SUCCEEDED(hr)) return hr;
    return reject(hr, method,
                  (SWCharString(what) + (hr == E_POINTER ? u" is null"
                                                         : u" does not offer the interface that "
                                                           u"the method needs"))
                      .c_str());
}

HRESULT request(ILOVContext* context, ITOVStrings* names, HRESULT nullNames, const WCHAR* method) {
    ATL::CComPtr<ILOVContext> checkedContext;
    HRESULT hr = object(context, checkedContext, true, method, u"the context");
    if (FAILED(hr)) return hr;
    if (names == nullptr) return reject(nullNames, method, u"the field names are null");
    ATL::CComPtr<ITOVStrings> checkedNames;
    hr = object(names, checkedNames, false, method, u"the field names");
    if (FAILED(hr)) return hr;
    LONG count = 0;
    hr = checkedNames->get_Count(&count);
    if (FAILED(hr)) return reject(hr, method, u"the field names cannot be counted");
    if (count <= 0) return reject(E_INVALIDARG, method, u"no field name is given");
    // The schema is searched with each name up to a null character: a name holding one would
    // find the field of the text before it.
    for (LONG i = 0; i < count; ++i) {
        ATL::CComBSTR name;
        hr = checkedNames->get_Item(i, &name);
        if (FAILED(hr)) return reject(hr, method, u"a field name cannot be read");
        hr = text(name, TextArgument::Optional, method, u"a field name");
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT copyTarget(ILOVDataSource* target, ATL::CComPtr<ILOVDataSource>& out, const WCHAR* method) {
    if (target == nullptr) return reject(E_INVALIDARG, method, u"the target is null");
    return object(target, out, false, method, u"the target");
}

}  // namespace lovargs
