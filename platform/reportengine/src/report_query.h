// The report engine's work on SQLite: adding a table (its server, logon and database file)
// and running the cursor of a group path.
#pragma once

#include "report_document.h"

namespace reportengine {

// Resolves the table's server through the server list, checks the logon it requires (a wrong
// or missing one fails with kLogonFailed), checks that the table is there, and adds it with
// the parameters its database declares (table "ovlov_parameters": name, description,
// column_name). Throws.
void addTable(ReportState& report, ITOVTable* table);

// The distinct rows of the metadata's fields over the joined tables for the group of the
// path's level, filtered by the values above it and by the parameters' current values (a
// parameter without values fails with kParameterValuesMissing), ordered by the group's sort,
// at most the record limit. The rows are read out into a record store. Throws.
ATL::CComPtr<ITOVCursor> runCursor(ReportState& report, ITOVGroupPath* path,
                                   ITOVRowsetMetadata* metadata);

}  // namespace reportengine
