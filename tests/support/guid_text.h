// The braced text form of a GUID, as the registry and the type libraries write it. Header
// only, so that the test servers (which link nothing of gtest) use it too.
#pragma once

#include <string>

#include "com/objbase.h"

namespace testsupport {

inline std::u16string guidText(REFGUID guid) {
    OLECHAR text[40] = {};
    StringFromGUID2(guid, text, 40);
    return text;
}

}  // namespace testsupport
