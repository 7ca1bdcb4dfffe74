// The module's one process-wide re-entrant lock. It guards the Java-server proxy and its
// start and stop, the kept page-server document, the resource-string manager and the module
// start-up and clean-up; it is taken before the logging facade's lock and before the
// Java-server launcher's lock.
#pragma once

#include "vevid/cs_wrapper.h"

extern CS_Wrapper g_lovModuleLock;
