// Faults that tests put into the steps of the page server, named by the setting
// OVPAGESERVER_FAULT = "<step> <fault>", read at every step:
//   step   GetService (the session's "WQReportFactory" service), OpenDocument, DataInterface
//          and IWQMissingInfo (the document's interfaces), SetMaximumRecords,
//          GetMissingParameters, GetMissingConnections, createRowsetCursor
//   fault  a failure HRESULT in hexadecimal (0x...), answered with an error object;
//          "null": S_OK without the object asked for; "throw": a C++ exception leaves the
//          method, as it would from a broken server.
// Without the setting, or for another step, every step answers as usual.
#pragma once

#include <string_view>

#include "atl/atlcom.h"

namespace enterprise::server {

// S_OK when the step goes on (null then tells whether it answers S_OK without its object);
// the failure to answer; throws for "throw".
HRESULT pageServerFault(std::string_view step, REFIID iid, bool& null);

}  // namespace enterprise::server
