// The error objects of the persistence services.
#pragma once

#include <string>

#include "atl/exceptioncode.h"
#include "com/errorinfo.h"

namespace xmlserial {

// Sets the thread's error object (source: the service's ProgID) and returns hr.
HRESULT reportError(HRESULT hr, const char16_t* source, const std::u16string& description);

}  // namespace xmlserial
