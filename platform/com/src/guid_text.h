// Internal: the braced GUID text, shared by the registry users of the COM layer.
#pragma once

#include <string>

#include "com/guid.h"

namespace com {

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
inline constexpr size_t kGuidTextChars = 38;

// Writes the braced upper-case text and a terminator (kGuidTextChars + 1 units).
void formatGuid(const GUID& g, char16_t* out);
std::u16string guidText(const GUID& g);
// The braced form, nothing before or after it; hex digits in either case.
bool parseGuid(const char16_t* text, GUID& out);
bool parseGuid(const std::u16string& text, GUID& out);

}  // namespace com
