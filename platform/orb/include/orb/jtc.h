// The ORB's thread library as the system's code uses it: an object that keeps the library
// initialised, and a scoped adoption of the calling thread.
//
// omniORB serves calls from any thread, so neither needs to do much: the adoption gives the
// calling thread an omni_thread identity for its length (which per-thread ORB settings
// need), and the initialisation only counts its holders.
#pragma once

#include <omnithread.h>

namespace orb {

class JTCInitialize {
public:
    JTCInitialize();
    ~JTCInitialize();
    JTCInitialize(const JTCInitialize&) = delete;
    JTCInitialize& operator=(const JTCInitialize&) = delete;

    // Objects alive in the process.
    static unsigned long instances();
};

// On the stack, around a stretch of ORB work on a thread the ORB did not create. Nests.
class JTCAdoptCurrentThread {
public:
    JTCAdoptCurrentThread() = default;
    JTCAdoptCurrentThread(const JTCAdoptCurrentThread&) = delete;
    JTCAdoptCurrentThread& operator=(const JTCAdoptCurrentThread&) = delete;

private:
    omni_thread::ensure_self m_self;
};

}  // namespace orb

using orb::JTCAdoptCurrentThread;
using orb::JTCInitialize;
