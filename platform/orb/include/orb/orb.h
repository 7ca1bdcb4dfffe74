// Start-up of the ORB of this process, in the steps the system's code takes with the old ORB
// (property set, ORB_init, object adapter, concurrency models), over omniORB.
//
// Whatever the settings say, the ORB talks only over loopback: it listens on 127.0.0.1 alone,
// accepts connections only from loopback peers and opens connections only to loopback
// addresses. omniORB's configuration file is not read, so that no file of the machine can
// widen that. Every remote call has a call time-out and a connect time-out.
#pragma once

#include <omniORB4/CORBA.h>

#include <string>

namespace orb {

// Defaults of the time-outs, in milliseconds. A call to a server that has died fails at
// once on loopback; these bound a server that is alive but does not answer.
inline constexpr unsigned long kDefaultCallTimeoutMs = 300000;
inline constexpr unsigned long kDefaultConnectTimeoutMs = 10000;
// Largest time-out a setting may ask for (one day); 0 (no time-out) is never taken.
inline constexpr unsigned long kMaxTimeoutMs = 86400000;

// The ORB settings that the next start-up uses.
struct OrbSettings {
    unsigned long callTimeoutMs = kDefaultCallTimeoutMs;
    unsigned long connectTimeoutMs = kDefaultConnectTimeoutMs;
};

// The property set of the process, filled before the ORB starts.
class OBProperties {
public:
    // Starts the set afresh from the defaults when `reset` is true, then takes the time-outs
    // given in argv as "-ORBclientCallTimeOutPeriod <ms>" and
    // "-ORBclientConnectTimeOutPeriod <ms>"; other arguments are left alone. argc may be 0 and
    // argv null.
    static void init(int& argc, char** argv, bool reset);

    static OrbSettings current();
    // Out-of-range values (0, above kMaxTimeoutMs) are refused: false, nothing changed.
    static bool setCallTimeoutMs(unsigned long ms);
    static bool setConnectTimeoutMs(unsigned long ms);
};

// Reads a time-out setting as text: decimal milliseconds within 1 .. kMaxTimeoutMs, else
// false.
bool parseTimeoutMs(const std::string& text, unsigned long& ms);

// Starts the client ORB of the process with the current properties, or, when it runs
// already, gives the running one. The caller owns one reference and gives it back with
// OBRelease. argc/argv may hold further "-ORB" time-out pairs (see OBProperties::init);
// orbId must be empty or null; the version text is not checked. Throws CORBA::INITIALIZE
// when omniORB cannot start.
CORBA::ORB_ptr CORBA_ORB_init(int& argc, char** argv, const char* orbId, const char* version);

// Gives back a reference that CORBA_ORB_init handed out; null is ignored. The last one
// destroys the ORB, as the old ORB ended with its last reference; a later CORBA_ORB_init
// starts a new one.
void OBRelease(CORBA::ORB_ptr orb);

// References handed out by CORBA_ORB_init and not yet given back.
unsigned long orbReferenceCount();

// The object adapter of the old start-up. A client process serves no objects, so it has
// none: the result is the nil POA, and no listening socket is opened. A process that the
// configuration hook marked as a server gets the root POA (its manager not yet active).
// The caller owns the result. Throws CORBA::BAD_PARAM for a nil ORB.
PortableServer::POA_ptr BOA_init(CORBA::ORB_ptr orb, int& argc, char** argv, const char* boaId);

// Concurrency models of the old ORB, by their numbers.
enum class OrbConcModel { Blocking = 0, Reactive = 1, Threaded = 2 };
enum class BoaConcModel {
    Blocking = 0,
    Reactive = 1,
    ThreadPerClient = 2,
    ThreadPerRequest = 3,
    ThreadPool = 4
};

// omniORB's client is always threaded (concurrent calls go out on connections of their own)
// and its server dispatches from a pool of threads, so the models the system asks for
// (Threaded, ThreadPool) are already in force: these return true for them and false for
// the models omniORB cannot give. Nothing is changed either way.
bool ORB_conc_model(CORBA::ORB_ptr orb, int model);
bool BOA_conc_model(PortableServer::POA_ptr boa, int model);

// The time-outs of the current properties, applied to a running ORB (omniORB takes start-up
// options only once per ORB).
void applyTimeouts();

// A server ORB for programs that serve objects to this system: the same loopback rules and
// time-outs, listening on 127.0.0.1 at a port the system chooses. argv is scanned like
// OBProperties::init. The caller owns the ORB and destroys it.
CORBA::ORB_ptr initServerOrb(int& argc, char** argv);

}  // namespace orb
