// The report engine's server module: its object map (the engine's classes and the query
// definition family), its error source, its persistable types
// and the four entry points.
#include "atl/atlcom.h"
#include "composite_cursor.h"
#include "query_definition.h"
#include "report_document.h"
#include "report_objects.h"

namespace comserver {

const char16_t* const kErrorSource = u"Tolvane.ReportEngine";

namespace persist {

ATL::CComPtr<ISPersistXml> createOwnType(std::u16string_view progId) {
    using namespace ::reportengine;
    if (names(progId, kTypeTOVQueryDefinition)) return make<CTOVQueryDefinition>();
    if (names(progId, kTypeTOVQueryJoin)) return make<CTOVQueryJoin>();
    if (names(progId, kTypeTOVQueryLink)) return make<CTOVQueryLink>();
    return {};
}

}  // namespace persist
}  // namespace comserver

namespace {

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_TOVQueryDefinition, reportengine::CTOVQueryDefinition)
OBJECT_ENTRY(CLSID_TOVQueryJoin, reportengine::CTOVQueryJoin)
OBJECT_ENTRY(CLSID_TOVQueryLink, reportengine::CTOVQueryLink)
OBJECT_ENTRY(CLSID_TOVReportDocument, reportengine::CTOVReportDocument)
OBJECT_ENTRY(CLSID_TOVTableJoin, reportengine::CTOVTableJoin)
OBJECT_ENTRY(CLSID_TOVGroup, reportengine::CTOVGroup)
OBJECT_ENTRY(CLSID_TOVFieldObject, reportengine::CTOVFieldObject)
OBJECT_ENTRY(CLSID_TOVCompositeCursor, reportengine::CTOVCompositeCursor)
END_OBJECT_MAP()

}  // namespace

OVLOV_SERVER_MODULE_ENTRY_POINTS(_Module, ObjectMap)
