// Assertion reports of the database-driver layer: written through the module's logger while
// assertion reporting is on, and never stopping the operation that found them.
#pragma once

#include "ovlov/logger_facade.h"

namespace dbcommon::detail {

inline void reportAssertion(const char* sourceFile, int line, const char* text) {
    if (g_assertsEnabled) LogAssert(sourceFile, line, text);
}

}  // namespace dbcommon::detail

// Reports text when cond does not hold.
#define DB_ASSERT(cond, text)                                                    \
    do {                                                                         \
        if (g_assertsEnabled && !(cond)) LogAssert(kSourceFile, __LINE__, text); \
    } while (0)
// Reports text unconditionally (a branch that must not be reached).
#define DB_REPORT(text) ::dbcommon::detail::reportAssertion(kSourceFile, __LINE__, text)
