// A report data source over a query definition described in a small text file, one item a
// line ('#' starts a comment line; names are single words):
//
//   table <name> <alias> <server>                  a table, read from that server of the
//                                                  report engine's server list
//   join <alias>.<field> <alias>.<field> [inner|left|right|full]
//                                                  the two tables linked on equal fields
//                                                  (inner when the kind is left out)
//   level <name> <alias>.<field> [ascending|descending|none]
//                                                  the next level down (ascending when left out)
//   description <name> <alias>.<field>             a description field of the level above it
//
// Every field is read as text. The engine finds a table's server in the list named by
// OVREPORTENGINE_SERVERS.
#pragma once

#include <string>

#include "atl/comptr.h"
#include "typelib/ovlovlib.h"

namespace host {

// The ProgID by which the report data source is created.
inline constexpr const char* kReportProgId = "OVLOV.ReportLOVDataSource";

// Creates the report data source through activation and gives it the file's query definition
// and levels. False with a message (the file's line for a line it cannot read).
bool makeReportSource(const std::string& file, ATL::CComPtr<ILOVDataSource>& source,
                      std::string& error);

}  // namespace host
