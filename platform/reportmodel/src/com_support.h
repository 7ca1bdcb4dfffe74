// What every class of the report-model server shares: the platform servers' common support
// (error convention, text copies, internal objects, registration) and this server's names.
#pragma once

#include "comserver/server_support.h"

namespace reportmodel {

using namespace ::comserver;

// The registration of a creatable class: its ProgIDs are "Tolvane.ReportModel.<name>.1" and
// "Tolvane.ReportModel.<name>".
#define REPORTMODEL_REGISTRY(clsid, name) \
    COMSERVER_CLASS_REGISTRY(clsid, "Tolvane.ReportModel", "Report model", name)

}  // namespace reportmodel
