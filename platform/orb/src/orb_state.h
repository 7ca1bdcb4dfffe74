// State of the ORB layer shared between its units.
#pragma once

namespace orb::detail {

// The process kind that the configuration hook recorded (OCI_Config::kClientProcess or
// kServerProcess).
void setServerType(int type);
int serverType();

}  // namespace orb::detail
