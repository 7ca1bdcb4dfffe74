// The wire form of a value record: the IDL DbValue of the remote driver interface, whose
// data travels in an any.
#pragma once

#include "KTIdbdll.hh"
#include "dbcommon/dbvalue.h"

// Fills the wire value from the record. No record, or one without data, gives the default
// (a single string value with an empty any); kDbSuccess. A record that has no wire form (a
// range, several values, a field or parameter description, or a type the interface does not
// know) also leaves the default, and gives kDbNotSupported. structSize is never written.
unsigned copyDbValueToWire(KTI::KTIdbdll::DbValue& destination, const DbValue* source);
