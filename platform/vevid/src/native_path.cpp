#include "native_path.h"

namespace vevid::detail {

std::string nativePath(const SWCharString& path) {
    for (SWCharString::size_type i = 0; i < path.length(); ++i) {
        const char16_t c = path[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < path.length() && path[i + 1] >= 0xDC00 &&
            path[i + 1] <= 0xDFFF) {
            ++i;
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) return {};
    }
    if (path.length() >= 2 && path[1] == u':' &&
        ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z')))
        return {};
    std::string out = path.toUtf8();
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

}  // namespace vevid::detail
