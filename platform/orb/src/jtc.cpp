#include "orb/jtc.h"

#include <atomic>

namespace orb {

namespace {
std::atomic<unsigned long> g_instances{0};
}

JTCInitialize::JTCInitialize() {
    ++g_instances;
}

JTCInitialize::~JTCInitialize() {
    --g_instances;
}

unsigned long JTCInitialize::instances() {
    return g_instances.load();
}

}  // namespace orb
