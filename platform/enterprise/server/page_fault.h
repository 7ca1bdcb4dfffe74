// Faults that tests put into the steps of the page server, named by the setting
// OVPAGESERVER_FAULT = "<step> <fault>", read at every step:
//   step   GetService (the session's "WQReportFactory" service), OpenDocument, DataInterface
//          and IWQMissingInfo (the document's interfaces), SetMaximumRecords,
//          GetMissingParameters, GetMissingConnections, createRowsetCursor, and rowset: the
//          reading of the rowset cursor that createRowsetCursor gives
//   fault  a failure HRESULT in hexadecimal (0x...), answered with an error object;
//          "null": S_OK without the object asked for; "throw": a C++ exception leaves the
//          method, as it would from a broken server. A rowset fault acts at the cursor's
//          first move past its first record; its "null" is a current record given as null.
// Without the setting, or for another step, every step answers as usual.
#pragma once

#include <optional>
#include <string_view>

#include "atl/atlcom.h"
#include "typelib/tov.h"

namespace enterprise::server {

struct StepFault {
    enum class Kind { Fail, Null, Throw } kind;
    HRESULT hr;  // for Fail
};

// The fault the setting puts at the step, if any.
std::optional<StepFault> faultAt(std::string_view step);

// S_OK when the step goes on (null then tells whether it answers S_OK without its object);
// the failure to answer; throws for "throw".
HRESULT pageServerFault(std::string_view step, REFIID iid, bool& null);

// A fault of the step: true when the step answers hr at once, its out pointer (when given)
// set to null.
template <class T>
bool faulted(std::string_view step, REFIID iid, T** out, HRESULT& hr) {
    bool null = false;
    hr = pageServerFault(step, iid, null);
    if (SUCCEEDED(hr) && !null) return false;
    if (out != nullptr) *out = nullptr;
    return true;
}

// The records of a rowset cursor, read through a cursor that acts out the fault.
HRESULT faultyRowset(ITOVCursor* records, const StepFault& fault, ITOVCursor** out);

}  // namespace enterprise::server
