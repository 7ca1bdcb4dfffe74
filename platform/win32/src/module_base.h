// Internal: module handles for the other parts of the layer.
#pragma once

#include "win32/module.h"

namespace win32::detail {

// The handle of the executable.
HMODULE executableModule();
// The module for a handle argument: the executable for null, else the handle when it is the
// base of a loaded module, else null.
HMODULE resolveModule(HMODULE module);

}  // namespace win32::detail
