// The enterprise server's module: its object map and the four entry points.
#include "atl/atlcom.h"
#include "session.h"

namespace {

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_SessionMgr, enterprise::server::CSessionMgr)
END_OBJECT_MAP()

}  // namespace

OVLOV_SERVER_MODULE_ENTRY_POINTS(_Module, ObjectMap)
