// The module's one reference to the Java server: filled by the launcher, used for every LOV
// servant call and for the final shutdownServer. Set, replaced and released only while
// g_lovModuleLock is held.
#pragma once

#include "kti_names.h"

extern KTI_KTIjavaserver_JavaServer_var g_ktiOvLov;
