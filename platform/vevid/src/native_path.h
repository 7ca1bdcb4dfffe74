// Paths as the system writes them (UTF-16, "\" or "/") turned into the paths Linux opens, by
// the Win32 file layer's rule, for the few places that must call the system themselves.
#pragma once

#include <string>

#include "vevid/swcharstring.h"

namespace vevid::detail {

// UTF-8 with "/" as the separator; the empty text (which opens nothing) for an empty path, a
// drive prefix ("C:"), which names nothing here, and a lone surrogate.
std::string nativePath(const SWCharString& path);

}  // namespace vevid::detail
