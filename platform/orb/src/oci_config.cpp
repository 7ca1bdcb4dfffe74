#include "orb/oci_config.h"

#include <string>
#include <vector>

#include "orb/orb.h"
#include "orb_state.h"

namespace orb {

namespace {

// A time-out setting of the registry location; false when it is missing or out of range.
bool readTimeout(const vevid::Registry& settings, const char16_t* name, unsigned long& ms) {
    vevid::SWCharString text;
    if (!settings.queryValue(name, text)) return false;
    return parseTimeoutMs(text.toUtf8(), ms);
}

// The argument list as the argument vector that OBProperties reads.
void scanArguments(const vevid::CParamLineArgs& args) {
    std::vector<std::string> texts;
    texts.reserve(args.arguments().size());
    for (const vevid::SWCharString& arg : args.arguments()) texts.push_back(arg.toUtf8());
    std::vector<char*> argv;
    argv.reserve(texts.size() + 1);
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(texts.size());
    OBProperties::init(argc, argv.data(), false);
}

}  // namespace

void OCI_Config::Initialize_BeforeORBInit(const vevid::CParamLineArgs& args,
                                          const vevid::Registry& settings, int serverType) {
    detail::setServerType(serverType == kServerProcess ? kServerProcess : kClientProcess);
    unsigned long ms = 0;
    if (readTimeout(settings, kCallTimeoutValue, ms)) OBProperties::setCallTimeoutMs(ms);
    if (readTimeout(settings, kConnectTimeoutValue, ms)) OBProperties::setConnectTimeoutMs(ms);
    scanArguments(args);
}

void OCI_Config::Initialize_BeforeBOAInit(const vevid::CParamLineArgs&, const vevid::Registry&) {}

void OCI_Config::Initialize_AfterORBBOAInit(const vevid::CParamLineArgs&, const vevid::Registry&,
                                            CORBA::ORB_ptr orb, PortableServer::POA_ptr) {
    if (!CORBA::is_nil(orb)) applyTimeouts();
}

int OCI_Config::serverType() {
    return detail::serverType();
}

}  // namespace orb
