#include "registration.h"

#include "atl/atlbase.h"
#include "com/objbase.h"

namespace xmlserial {

HRESULT updateClassRegistry(REFCLSID clsid, const OLECHAR* progId, const OLECHAR* description,
                            BOOL bRegister) {
    OLECHAR text[40];
    if (StringFromGUID2(clsid, text, 40) == 0) return E_OUTOFMEMORY;
    ATL::_ATL_REGMAP_ENTRY map[] = {{u"ClassUUID", text},
                                    {u"ProgID", progId},
                                    {u"Description", description},
                                    {nullptr, nullptr}};
    return ATL::_pAtlModule->UpdateRegistryFromResource(IDR_XMLSERIAL_CLASS, bRegister, map);
}

}  // namespace xmlserial
