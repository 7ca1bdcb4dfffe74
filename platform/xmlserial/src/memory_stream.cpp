#include "memory_stream.h"

#include "registration.h"

namespace xmlserial {

HRESULT CMemoryStream::UpdateRegistry(BOOL bRegister) {
    return updateClassRegistry(CLSID_MemoryStream, kProgIdMemoryStream, u"Memory Stream",
                               bRegister);
}

}  // namespace xmlserial
