#include "lovdatasource_common.h"

namespace lovds {

namespace {

constexpr UINT IDR_OVLOV = 101;

}  // namespace

HRESULT copyUpToNull(BSTR text, ATL::CComBSTR& target) {
    BSTR copy = nullptr;
    if (text != nullptr) {
        copy = SysAllocString(text);
        if (copy == nullptr) return E_OUTOFMEMORY;
    }
    target.Empty();
    target.Attach(copy);
    return S_OK;
}

HRESULT copyWhole(BSTR text, BSTR* out) {
    *out = nullptr;
    if (text == nullptr) return S_OK;
    *out = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(text), SysStringByteLen(text));
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT updateClassRegistry(BOOL bRegister, REFCLSID clsid, const OLECHAR* helpString,
                            const OLECHAR* progId, const OLECHAR* versionIndependentProgId) {
    OLECHAR classId[40];
    OLECHAR libraryId[40];
    if (StringFromGUID2(clsid, classId, 40) == 0 ||
        StringFromGUID2(LIBID_OVLOVLib, libraryId, 40) == 0)
        return E_OUTOFMEMORY;
    ATL::_ATL_REGMAP_ENTRY map[] = {
        {u"ClassUUID", classId},    {u"HelpString", helpString},
        {u"TypeLibVersion", u"12"}, {u"TypeLibUUID", libraryId},
        {u"ProgID", progId},        {u"viProgID", versionIndependentProgId},
        {nullptr, nullptr}};
    if (ATL::_pAtlModule == nullptr) return E_UNEXPECTED;
    return ATL::_pAtlModule->UpdateRegistryFromResource(IDR_OVLOV, bRegister, map);
}

}  // namespace lovds
