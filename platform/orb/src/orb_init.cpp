#include <dlfcn.h>
#include <link.h>
#include <omniORB4/CORBA.h>
#include <omniORB4/omniORB.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "orb/oci_config.h"
#include "orb/orb.h"
#include "orb_state.h"

namespace orb {

namespace {

struct State {
    std::mutex lock;
    OrbSettings settings;
    int serverType = OCI_Config::kClientProcess;
    CORBA::ORB_ptr orb = CORBA::ORB::_nil();  // the ORB that CORBA_ORB_init started
    unsigned long references = 0;
};

State& state() {
    // Never destroyed: ORB references may be given back from static destructors.
    static State* s = new State;
    return *s;
}

const char kCallTimeoutArg[] = "-ORBclientCallTimeOutPeriod";
const char kConnectTimeoutArg[] = "-ORBclientConnectTimeOutPeriod";

// Takes the time-out pairs of an argument vector into the settings.
void scanArguments(int argc, char** argv, OrbSettings& settings) {
    if (!argv) return;
    for (int i = 0; i + 1 < argc; ++i) {
        if (!argv[i] || !argv[i + 1]) continue;
        unsigned long ms = 0;
        if (std::strcmp(argv[i], kCallTimeoutArg) == 0 && parseTimeoutMs(argv[i + 1], ms))
            settings.callTimeoutMs = ms;
        else if (std::strcmp(argv[i], kConnectTimeoutArg) == 0 && parseTimeoutMs(argv[i + 1], ms))
            settings.connectTimeoutMs = ms;
    }
}

// Once the ORB has run in the process its libraries stay: its threads and the tables that
// generated code registers with it must not be unmapped when the module that loaded them
// is unloaded.
void pinOrbLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::vector<std::string> paths;
        dl_iterate_phdr(
            [](dl_phdr_info* info, size_t, void* data) {
                const char* name = info->dlpi_name;
                if (name && *name) {
                    const char* base = std::strrchr(name, '/');
                    base = base ? base + 1 : name;
                    if (std::strncmp(base, "libomni", 7) == 0)
                        static_cast<std::vector<std::string>*>(data)->push_back(name);
                }
                return 0;
            },
            &paths);
        Dl_info self{};
        if (dladdr(reinterpret_cast<void*>(&pinOrbLibraries), &self) && self.dli_fname)
            paths.push_back(self.dli_fname);
        for (const std::string& path : paths)
            dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    });
}

CORBA::ORB_ptr startOrb(const OrbSettings& settings) {
    pinOrbLibraries();
    const std::string call = std::to_string(settings.callTimeoutMs);
    const std::string connect = std::to_string(settings.connectTimeoutMs);
    // Loopback only, both ways. Rules are matched in order: loopback addresses take TCP,
    // every other address nothing.
    const char* options[][2] = {
        {"endPoint", "giop:tcp:127.0.0.1:"},
        {"serverTransportRule", "localhost tcp"},
        {"serverTransportRule", "* none"},
        {"clientTransportRule", "localhost tcp"},
        {"clientTransportRule", "* none"},
        // Wide strings are UTF-16 code units (see wide_text.h).
        {"nativeWCharCodeSet", "UTF-16"},
        // Rowsets of large lists go in one message; omniORB's default cap is 2 MB.
        {"giopMaxMsgSize", "268435456"},
        {"clientCallTimeOutPeriod", call.c_str()},
        {"clientConnectTimeOutPeriod", connect.c_str()},
        {nullptr, nullptr}};
    // No configuration file of the machine is read.
    char program[] = "ovlov";
    char configArg[] = "-ORBconfigFile";
    char configFile[] = "/dev/null";
    char* argv[] = {program, configArg, configFile, nullptr};
    int argc = 3;
    return CORBA::ORB_init(argc, argv, "", options);
}

}  // namespace

void detail::setServerType(int type) {
    std::lock_guard<std::mutex> guard(state().lock);
    state().serverType = type;
}

int detail::serverType() {
    std::lock_guard<std::mutex> guard(state().lock);
    return state().serverType;
}

bool parseTimeoutMs(const std::string& text, unsigned long& ms) {
    size_t begin = text.find_first_not_of(" \t");
    size_t end = text.find_last_not_of(" \t");
    if (begin == std::string::npos) return false;
    const std::string digits = text.substr(begin, end - begin + 1);
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    const unsigned long value = std::strtoul(digits.c_str(), nullptr, 10);
    if (value == 0 || value > kMaxTimeoutMs) return false;
    ms = value;
    return true;
}

void OBProperties::init(int& argc, char** argv, bool reset) {
    std::lock_guard<std::mutex> guard(state().lock);
    if (reset) state().settings = OrbSettings();
    scanArguments(argc, argv, state().settings);
}

OrbSettings OBProperties::current() {
    std::lock_guard<std::mutex> guard(state().lock);
    return state().settings;
}

bool OBProperties::setCallTimeoutMs(unsigned long ms) {
    if (ms == 0 || ms > kMaxTimeoutMs) return false;
    std::lock_guard<std::mutex> guard(state().lock);
    state().settings.callTimeoutMs = ms;
    return true;
}

bool OBProperties::setConnectTimeoutMs(unsigned long ms) {
    if (ms == 0 || ms > kMaxTimeoutMs) return false;
    std::lock_guard<std::mutex> guard(state().lock);
    state().settings.connectTimeoutMs = ms;
    return true;
}

CORBA::ORB_ptr CORBA_ORB_init(int& argc, char** argv, const char* orbId, const char*) {
    if (orbId && *orbId) throw CORBA::BAD_PARAM(0, CORBA::COMPLETED_NO);
    std::lock_guard<std::mutex> guard(state().lock);
    scanArguments(argc, argv, state().settings);
    if (CORBA::is_nil(state().orb)) state().orb = startOrb(state().settings);
    ++state().references;
    return CORBA::ORB::_duplicate(state().orb);
}

void OBRelease(CORBA::ORB_ptr orb) {
    if (CORBA::is_nil(orb)) return;
    std::lock_guard<std::mutex> guard(state().lock);
    CORBA::release(orb);
    if (state().references == 0 || --state().references > 0) return;
    CORBA::ORB_ptr last = state().orb;
    state().orb = CORBA::ORB::_nil();
    if (CORBA::is_nil(last)) return;
    try {
        last->destroy();
    } catch (const CORBA::Exception&) {
        // Destroyed already by its owner; nothing more to end.
    }
    CORBA::release(last);
}

unsigned long orbReferenceCount() {
    std::lock_guard<std::mutex> guard(state().lock);
    return state().references;
}

PortableServer::POA_ptr BOA_init(CORBA::ORB_ptr orb, int&, char**, const char*) {
    if (CORBA::is_nil(orb)) throw CORBA::BAD_PARAM(0, CORBA::COMPLETED_NO);
    if (detail::serverType() != OCI_Config::kServerProcess) return PortableServer::POA::_nil();
    CORBA::Object_var root = orb->resolve_initial_references("RootPOA");
    return PortableServer::POA::_narrow(root);
}

bool ORB_conc_model(CORBA::ORB_ptr, int model) {
    return model == static_cast<int>(OrbConcModel::Threaded);
}

bool BOA_conc_model(PortableServer::POA_ptr, int model) {
    return model == static_cast<int>(BoaConcModel::ThreadPool);
}

void applyTimeouts() {
    const OrbSettings settings = OBProperties::current();
    omniORB::setClientCallTimeout(static_cast<CORBA::ULong>(settings.callTimeoutMs));
    omniORB::setClientConnectTimeout(static_cast<CORBA::ULong>(settings.connectTimeoutMs));
}

CORBA::ORB_ptr initServerOrb(int& argc, char** argv) {
    OrbSettings settings = OBProperties::current();
    scanArguments(argc, argv, settings);
    return startOrb(settings);
}

}  // namespace orb
