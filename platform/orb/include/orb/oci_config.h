// The configuration hooks of the maker's ORB helper library: the start-up calls them around
// the ORB and adapter initialisation with an argument list and the registry location of the
// ORB settings.
//
// Settings read (milliseconds, as a number or decimal text):
//   "CallTimeout"     the call time-out of every remote call
//   "ConnectTimeout"  the time-out for opening a connection
// A missing or out-of-range value keeps the default (see orb.h). The argument list may carry
// the same settings as "-ORBclientCallTimeOutPeriod <ms>" / "-ORBclientConnectTimeOutPeriod
// <ms>"; they win over the registry.
#pragma once

#include <omniORB4/CORBA.h>

#include "vevid/param_line_args.h"
#include "vevid/registry.h"

namespace orb {

inline constexpr const char16_t* kCallTimeoutValue = u"CallTimeout";
inline constexpr const char16_t* kConnectTimeoutValue = u"ConnectTimeout";

class OCI_Config {
public:
    // Kinds of process the helper configures: a server process gets the root POA from
    // BOA_init, a client none.
    static constexpr int kServerProcess = 0;
    static constexpr int kClientProcess = 1;

    // Puts the settings into the property set that CORBA_ORB_init uses. serverType is
    // kClientProcess or kServerProcess; other values are taken as a client.
    static void Initialize_BeforeORBInit(const vevid::CParamLineArgs& args,
                                         const vevid::Registry& settings, int serverType);
    // Nothing to prepare: omniORB has no separate adapter set-up.
    static void Initialize_BeforeBOAInit(const vevid::CParamLineArgs& args,
                                         const vevid::Registry& settings);
    // Applies the settings to the running ORB, so that a second start-up with changed
    // settings takes effect. The references are borrowed; the adapter may be nil.
    static void Initialize_AfterORBBOAInit(const vevid::CParamLineArgs& args,
                                           const vevid::Registry& settings, CORBA::ORB_ptr orb,
                                           PortableServer::POA_ptr boa);

    // The process kind given to the latest Initialize_BeforeORBInit.
    static int serverType();
};

}  // namespace orb

using orb::OCI_Config;
