// The registration of the module's classes: one registrar script, the class's values filled
// in.
#pragma once

#include "com/guid.h"
#include "win32/types.h"

namespace xmlserial {

inline constexpr UINT IDR_XMLSERIAL_CLASS = 101;

HRESULT updateClassRegistry(REFCLSID clsid, const OLECHAR* progId, const OLECHAR* description,
                            BOOL bRegister);

}  // namespace xmlserial
