#include "vevid/logger.h"

#include <mutex>

#include "vevid/environment.h"
#include "vevid/tracer.h"

namespace vevid {

namespace {

std::mutex g_mutex;
int g_initializations = 0;

}  // namespace

void SLogger::Initialize() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_initializations++ > 0) return;
    const SWCharString value = getEnvironmentVariable(kAssertsVariable).trimmed();
    setAssertsEnabled(value == u"1" || value.equalsNoCase(u"true"));
}

void SLogger::Terminate() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_initializations > 0) --g_initializations;
}

bool SLogger::IsInitialized() {
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_initializations > 0;
}

}  // namespace vevid
