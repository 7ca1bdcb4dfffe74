#include "comserver/server_support.h"

#include "com/errorinfo.h"

namespace comserver {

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

BSTR copyBstr(BSTR text) {
    if (text == nullptr) return nullptr;
    BSTR copy = SysAllocStringLen(text, SysStringLen(text));
    if (copy == nullptr) throw std::bad_alloc();
    return copy;
}

void assignBstr(ATL::CComBSTR& target, BSTR text) {
    BSTR copy = copyBstr(text);
    target.Empty();
    target.Attach(copy);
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

}  // namespace comserver
