#include "errors.h"

#include "atl/comptr.h"

namespace xmlserial {

HRESULT reportError(HRESULT hr, const char16_t* source, const std::u16string& description) {
    ATL::CComPtr<ICreateErrorInfo> create;
    if (SUCCEEDED(CreateErrorInfo(&create))) {
        create->SetSource(const_cast<LPOLESTR>(source));
        create->SetDescription(const_cast<LPOLESTR>(description.c_str()));
        ATL::CComPtr<IErrorInfo> info;
        if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))))
            SetErrorInfo(0, info);
    }
    return hr;
}

}  // namespace xmlserial
