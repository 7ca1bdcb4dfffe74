// Where the user default locale comes from: the value Windows keeps it in,
// HKEY_CURRENT_USER\Control Panel\International "Locale", eight hex digits ("00000407").
#include "locale_data.h"
#include "win32/registry.h"

namespace win32::detail {

LCID userLocaleFromRegistry() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Control Panel\\International", 0, KEY_QUERY_VALUE,
                      &key) != ERROR_SUCCESS) {
        return 0;
    }
    char16_t text[16] = {};
    DWORD type = 0;
    DWORD size = sizeof(text) - sizeof(char16_t);  // keeps a terminator
    const LSTATUS status =
        RegQueryValueExW(key, u"Locale", nullptr, &type, reinterpret_cast<LPBYTE>(text), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || type != REG_SZ) return 0;
    LCID lcid = 0;
    int digits = 0;
    for (const char16_t* p = text; *p != 0; ++p, ++digits) {
        unsigned v;
        if (*p >= u'0' && *p <= u'9') {
            v = *p - u'0';
        } else if (*p >= u'a' && *p <= u'f') {
            v = *p - u'a' + 10;
        } else if (*p >= u'A' && *p <= u'F') {
            v = *p - u'A' + 10;
        } else {
            return 0;
        }
        if (digits == 8) return 0;
        lcid = (lcid << 4) | v;
    }
    return digits == 0 ? 0 : lcid;
}

}  // namespace win32::detail
