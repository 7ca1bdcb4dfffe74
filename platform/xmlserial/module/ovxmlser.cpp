// The in-process server of the host's XML persistence services.
#include "atl/atlcom.h"
#include "context.h"
#include "creator.h"
#include "memory_stream.h"
#include "serializer.h"

namespace {

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_OVXmlSerializer, xmlserial::CXmlSerializer)
OBJECT_ENTRY(CLSID_XmlObjectCreator, xmlserial::CXmlObjectCreator)
OBJECT_ENTRY(CLSID_OVXmlSerializationContext, xmlserial::CXmlSerializationContext)
OBJECT_ENTRY(CLSID_MemoryStream, xmlserial::CMemoryStream)
END_OBJECT_MAP()

}  // namespace

OVLOV_SERVER_MODULE_ENTRY_POINTS(_Module, ObjectMap)
