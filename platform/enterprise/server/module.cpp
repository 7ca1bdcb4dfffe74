// The enterprise server's module: its object map and the four entry points.
#include "atl/atlcom.h"
#include "page_server.h"
#include "session.h"

namespace {

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_SessionMgr, enterprise::server::CSessionMgr)
OBJECT_ENTRY(CLSID_WQRowsetRequest, enterprise::server::CWQRowsetRequest)
OBJECT_ENTRY(CLSID_WQRequestContext, enterprise::server::CWQRequestContext)
OBJECT_ENTRY(CLSID_WQMissingInfoRequest, enterprise::server::CWQMissingInfoRequest)
END_OBJECT_MAP()

}  // namespace

OVLOV_SERVER_MODULE_ENTRY_POINTS(_Module, ObjectMap)
