// The checks of the arguments that hosts hand to the module's COM methods. A refused argument
// answers a clear code with the module's error object on the thread, and the method changes
// nothing before its arguments have passed.
#pragma once

#include <initializer_list>

#include "atl/comptr.h"
#include "ovlov/com_error.h"
#include "typelib/lovcontext.h"
#include "typelib/ovlovlib.h"
#include "typelib/tov.h"

namespace lovargs {

// The refusal: the error object of the module (class id of NXLOVDataSource, source
// "Ovlov.NXLOVDataSource") naming the method and what was wrong; hr.
HRESULT reject(HRESULT hr, const WCHAR* method, const WCHAR* reason);

// The refusal raised (the convention's COM exception, with the error object) for internal
// routines that raise their failures.
[[noreturn]] void raiseRejected(HRESULT hr, const WCHAR* method, const WCHAR* reason);

// An out pointer: E_POINTER when it is null.
HRESULT out(const void* pointer, const WCHAR* method);

// A text: the faults of textArgumentFault, named after what.
HRESULT text(BSTR value, TextArgument rule, const WCHAR* method, const WCHAR* what);

// Several texts, checked in order: the first fault.
struct TextCheck {
    BSTR value;
    TextArgument rule;
    const WCHAR* what;
};
HRESULT texts(std::initializer_list<TextCheck> checks, const WCHAR* method);

// An object that must answer iid: its interface into out (null for an allowed null).
HRESULT objectAs(IUnknown* object, REFIID iid, void** out, bool nullAllowed, const WCHAR* method,
                 const WCHAR* what);

template <class I>
HRESULT object(IUnknown* value, ATL::CComPtr<I>& out, bool nullAllowed, const WCHAR* method,
               const WCHAR* what) {
    out.Release();
    return objectAs(value, __uuidof(I), reinterpret_cast<void**>(&out), nullAllowed, method, what);
}

// The arguments of a value request of either data source: the context null or a context; the
// names a collection of one name at least (nullNames is the code for none at all).
HRESULT request(ILOVContext* context, ITOVStrings* names, HRESULT nullNames, const WCHAR* method);

// The target of CopyTo: a data source (E_INVALIDARG for null too), as out.
HRESULT copyTarget(ILOVDataSource* target, ATL::CComPtr<ILOVDataSource>& out, const WCHAR* method);

}  // namespace lovargs
