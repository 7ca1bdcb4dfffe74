#include "com_support.h"

#include "com/errorinfo.h"

namespace enterprise::server {

HRESULT setError(HRESULT hr, REFIID iid, std::u16string_view text) {
    ATL::CComPtr<ICreateErrorInfo> create;
    if (FAILED(CreateErrorInfo(&create))) return hr;
    const std::u16string description(text);
    create->SetGUID(iid);
    create->SetSource(const_cast<LPOLESTR>(kErrorSource));
    create->SetDescription(const_cast<LPOLESTR>(description.c_str()));
    ATL::CComPtr<IErrorInfo> info;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info))))
        SetErrorInfo(0, info);
    return hr;
}

HRESULT integerIndex(const VARIANT& index, LONG& value) {
    ATL::CComVariant direct;
    HRESULT hr = VariantCopyInd(&direct, &index);
    if (FAILED(hr)) return hr;
    switch (direct.vt) {
        case VT_I1:
        case VT_UI1:
        case VT_I2:
        case VT_UI2:
        case VT_I4:
        case VT_UI4:
        case VT_INT:
        case VT_UINT:
        case VT_I8:
        case VT_UI8:
            break;
        default:
            return DISP_E_TYPEMISMATCH;
    }
    ATL::CComVariant converted;
    hr = VariantChangeType(&converted, &direct, 0, VT_I4);
    if (FAILED(hr)) return DISP_E_BADINDEX;
    value = converted.lVal;
    return S_OK;
}

HRESULT updateClassRegistry(BOOL doRegister, const CLSID& clsid, const char16_t* progId,
                            const char16_t* versionIndependentProgId, const char16_t* description) {
    OLECHAR text[40];
    if (StringFromGUID2(clsid, text, 40) == 0) return E_OUTOFMEMORY;
    ATL::_ATL_REGMAP_ENTRY map[] = {{u"ClassUUID", text},
                                    {u"ProgID", progId},
                                    {u"viProgID", versionIndependentProgId},
                                    {u"Description", description},
                                    {nullptr, nullptr}};
    return ATL::_pAtlModule->UpdateRegistryFromResource(101, doRegister, map);
}

}  // namespace enterprise::server
