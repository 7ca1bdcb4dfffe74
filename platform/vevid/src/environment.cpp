#include "vevid/environment.h"

#include <string>

#include "win32/env.h"

namespace vevid {

SWCharString getEnvironmentVariable(const SWCharString& name) {
    if (name.isEmpty()) return {};
    std::u16string value(256, u'\0');
    // The value may grow between the calls; ask again a few times.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD n =
            GetEnvironmentVariableW(name.c_str(), value.data(), static_cast<DWORD>(value.size()));
        if (n == 0) return {};
        if (n < value.size()) {
            value.resize(n);
            return SWCharString(std::move(value));
        }
        value.assign(n, u'\0');
    }
    return {};
}

}  // namespace vevid
