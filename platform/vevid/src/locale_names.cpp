#include "vevid/locale_names.h"

#include "win32/locale.h"

namespace vevid {

LCID rfc1766ToLcid(const SWCharString& name) {
    SWCharString n = name.trimmed();
    if (n.isEmpty()) return 0;
    n.replace(u'_', u'-');
    return LocaleNameToLCID(n.c_str(), 0);
}

}  // namespace vevid
