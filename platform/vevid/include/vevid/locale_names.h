// Locale names of RFC 1766 ("en-US", "de") turned into locale ids.
#pragma once

#include "vevid/swcharstring.h"
#include "win32/types.h"

namespace vevid {

// The locale id of an RFC 1766 name, matched without regard to case and with blanks around it
// ignored; "_" may stand for "-". A bare language gives its primary locale ("de": 0x0407).
// 0 for an empty or unknown name.
LCID rfc1766ToLcid(const SWCharString& name);

}  // namespace vevid
