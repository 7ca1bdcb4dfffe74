// The utility library's own diagnostics: a tracer that writes source file, line and message,
// and assertions that report (and never stop the caller) while they are enabled.
//
// Tracing is off unless the environment variable OVLOV_VEVID_TRACE names where it goes: a
// file (lines are appended, the file is created for the user alone) or "stderr". The variable
// is read at every trace, so it can be switched on and off while the process runs.
// Assertions are off until SLogger::Initialize finds OVLOV_VEVID_ASSERTS set to "1" or "true",
// or setAssertsEnabled switches them; their reports go to the trace when it is on, otherwise
// to stderr.
#pragma once

#include <concepts>
#include <type_traits>

#include "vevid/numbers.h"
#include "vevid/swcharstring.h"

namespace vevid {

inline constexpr const char16_t* kTraceVariable = u"OVLOV_VEVID_TRACE";
inline constexpr const char16_t* kAssertsVariable = u"OVLOV_VEVID_ASSERTS";

class STracer {
public:
    static bool isEnabled();
    // One line: local time, process and thread ids, the file's name, the line and the message.
    static void write(const char* file, int line, const SWCharString& message);

    // The pattern with %1 ... %9 replaced by the arguments (texts, numbers, booleans).
    template <typename... Args>
    static void writeArgs(const char* file, int line, const SWCharString& pattern,
                          const Args&... args) {
        if (!isEnabled()) return;
        write(file, line, SWCharString::formatArgs(pattern, {toText(args)...}));
    }

    static SWCharString toText(const SWCharString& s) { return s; }
    static SWCharString toText(const char16_t* s) { return SWCharString(s); }
    static SWCharString toText(const char* s) { return SWCharString::fromUtf8(s ? s : ""); }
    static SWCharString toText(bool b) { return SWCharString(b ? u"true" : u"false"); }
    static SWCharString toText(double d) { return doubleToText(d); }
    template <std::integral T>
    static SWCharString toText(T v) {
        if constexpr (std::is_signed_v<T>)
            return int64ToText(static_cast<long long>(v));
        else
            return uint64ToText(static_cast<unsigned long long>(v));
    }
};

bool assertsEnabled();
void setAssertsEnabled(bool enabled);
// Writes an assertion report: file, line, the failed expression and the message, if any.
void reportAssert(const char* file, int line, const char* expression,
                  const SWCharString& message = SWCharString());

}  // namespace vevid

using vevid::STracer;

// Traces a message; further arguments replace %1, %2, ... in it.
#define VEVID_TRACE(...) ::vevid::STracer::writeArgs(__FILE__, __LINE__, __VA_ARGS__)

// Reports a failed expression while assertions are enabled; the expression is evaluated only
// then. The caller goes on either way.
#define VEVID_ASSERT(expr)                                    \
    do {                                                      \
        if (::vevid::assertsEnabled() && !(expr))             \
            ::vevid::reportAssert(__FILE__, __LINE__, #expr); \
    } while (0)
#define VEVID_ASSERT_MSG(expr, message)                                  \
    do {                                                                 \
        if (::vevid::assertsEnabled() && !(expr))                        \
            ::vevid::reportAssert(__FILE__, __LINE__, #expr, (message)); \
    } while (0)
