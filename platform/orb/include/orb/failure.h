// How a failed remote call is judged.
//
// The old ORB reported a server that could not be reached, or a connection that broke, as
// COMM_FAILURE. omniORB reports a server that has gone away as TRANSIENT, a connection that
// broke during a call as COMM_FAILURE, and a call or connect that ran past its time-out as
// TIMEOUT (the time-outs stand in for a connection that died without telling). All three mean
// the same to the system: the server is lost. Every place that reacts to a communication
// failure asks this helper, so that none catches one kind and misses the others.
//
// A server that answers, even with OBJECT_NOT_EXIST, is reachable: that is not a
// communication failure.
#pragma once

#include <omniORB4/CORBA.h>

#include "vevid/swcharstring.h"

namespace orb {

bool isCommunicationFailure(const CORBA::Exception& e);

// The reason text of an exception, for error texts and traces: the exception's name, and for
// a system exception its minor code and completion status, e.g.
// "TRANSIENT (TRANSIENT_ConnectFailed, completed NO)".
vevid::SWCharString reasonText(const CORBA::Exception& e);

}  // namespace orb
