// Makes the C library's locale one with a decimal comma, to show that a piece of code does
// not depend on it.
#pragma once

#include "test_support.h"

namespace testsupport {

// Sets LC_ALL to de_DE.UTF-8: an installed one, or one built with localedef into a temporary
// folder. Inactive when neither is possible. The C locale comes back with the object's end.
class DecimalCommaLocale {
public:
    DecimalCommaLocale();
    ~DecimalCommaLocale();
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;
    bool active() const { return m_active; }

private:
    bool tryLocale();
    TempDir m_dir;
    bool m_active = false;
};

}  // namespace testsupport
