// Start and end of the utility library's diagnostics for a module. Calls nest: each Initialize
// needs its Terminate.
#pragma once

namespace vevid {

class SLogger {
public:
    // Reads the assertion switch (OVLOV_VEVID_ASSERTS, see tracer.h) on the first call.
    static void Initialize();
    static void Terminate();
    static bool IsInitialized();
};

}  // namespace vevid

using vevid::SLogger;
