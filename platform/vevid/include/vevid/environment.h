// Reading the process environment.
#pragma once

#include "vevid/swcharstring.h"

namespace vevid {

// The value of a variable; the empty text when it is not set (or set to the empty text).
SWCharString getEnvironmentVariable(const SWCharString& name);

}  // namespace vevid
