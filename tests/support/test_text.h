// UTF-8 text as UTF-16 for the tests. Header only, so that the test servers (which link
// nothing of gtest) use it too.
#pragma once

#include <string>

#include "win32/text.h"

namespace testsupport {

inline std::u16string widen(const std::string& s) {
    return win32::fromUtf8(s);
}

}  // namespace testsupport
